/*
 * Keeps keys sorted by time and interpolates between the two that bracket a query. SetKeys and
 * AddKey maintain that order, which the binary searches in AddKey and Evaluate depend on.
 * SmoothTangents computes slopes from the keys as they stand, so it has to be called again after
 * keys change.
 */
#include "platform/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::FromPoints(std::initializer_list<std::pair<float, float>> points) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (const auto& [t, v] : points) keys.push_back({t, v, 0.0f, 0.0f});
    return AnimationCurve(std::move(keys));
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // Stable, so keys that share a time keep the caller's order. Unlike AddKey this accepts such
    // duplicates, and between other keys they act as a jump.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys_.end() && it->time == key.time) return -1;
    it = keys_.insert(it, key);
    return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::SmoothTangents() {
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n; ++i) {
        float slope = 0.0f;
        if (i > 0 && i + 1 < n) {
            // Neighbours at times 0 and 4 with values 1 and 3 give 2 / 4 = 0.5, whatever this
            // key's own value is.
            const float dt = keys_[i + 1].time - keys_[i - 1].time;
            slope = dt != 0.0f ? (keys_[i + 1].value - keys_[i - 1].value) / dt : 0.0f;
        }
        keys_[i].inTangent = keys_[i].outTangent = slope;
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (std::isnan(time)) return keys_.front().value;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // Binary search: curves are short, but this also runs per wheel per step.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    // The end checks above leave time strictly between the first and last key, so both neighbours
    // exist.
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    const float t = (time - k0.time) / dt;
    const float t2 = t * t, t3 = t2 * t;
    // At t = 0.5 the four weights are 0.5, 0.125, 0.5 and -0.125. Tangents are slopes per unit of
    // time, hence the factor dt on them below.
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h11 = t3 - t2;
    // Infinite tangents (stepped keys) hold the left value.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

} // namespace engine
