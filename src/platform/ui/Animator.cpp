#include "platform/ui/Animator.h"

#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::vector<Animator*>& Registry() {
    static std::vector<Animator*> v = [] {
        std::vector<Animator*> x;
        x.reserve(64);
        return x;
    }();
    return v;
}

const char* PropertyName(AnimatedProperty p) {
    switch (p) {
    case AnimatedProperty::CanvasGroupAlpha: return "CanvasGroupAlpha";
    case AnimatedProperty::GraphicAlpha: return "GraphicAlpha";
    case AnimatedProperty::AnchoredPositionX: return "AnchoredPositionX";
    case AnimatedProperty::AnchoredPositionY: return "AnchoredPositionY";
    case AnimatedProperty::LocalScale: return "LocalScale";
    case AnimatedProperty::LocalRotationZ: return "LocalRotationZ";
    }
    return "?";
}

} // namespace

void AnimatorTrack::Describe(FieldVisitor& v) {
    Visit(v, "path", path);
    Visit(v, "property", property);
    Visit(v, "curve", curve);
}

void AnimatorState::Describe(FieldVisitor& v) {
    Visit(v, "name", name);
    Visit(v, "length", length);
    Visit(v, "loop", loop);
    Visit(v, "tracks", tracks);
}

const std::vector<Animator*>& Animator::Enabled() { return Registry(); }

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, so identifiers can live in data.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    const int id = static_cast<int>(h);
    return id == 0 ? 1 : id; // 0 means "the current state"
}

const AnimatorState* Animator::currentState() const {
    if (current_ < 0 || current_ >= static_cast<int>(states.size())) return nullptr;
    return &states[static_cast<std::size_t>(current_)];
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name != stateName) continue;
        StartState(static_cast<int>(i), normalizedTime);
        return;
    }
    Log::Error(ToString() + ": no state named \"" + std::string(stateName) + "\"");
}

void Animator::Play(int stateId, float normalizedTime) {
    if (stateId == 0) {
        int index = current_ >= 0 ? current_ : defaultState;
        if (index < 0 || index >= static_cast<int>(states.size())) {
            if (states.empty()) return; // nothing authored: nothing to replay
            index = 0;
        }
        StartState(index, normalizedTime);
        return;
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (StringToHash(states[i].name) != stateId) continue;
        StartState(static_cast<int>(i), normalizedTime);
        return;
    }
    Log::Error(ToString() + ": no state with identifier " + std::to_string(stateId));
}

void Animator::StartState(int index, float normalizedTime) {
    current_ = index;
    const AnimatorState& s = states[static_cast<std::size_t>(index)];
    time_ = Mathf::Clamp01(normalizedTime) * std::max(s.length, 0.0f);
    playing_ = true;
    targets_.resize(s.tracks.size());
    reported_.assign(s.tracks.size(), false);
    for (std::size_t i = 0; i < s.tracks.size(); ++i) {
        const std::string& path = s.tracks[i].path;
        Transform* t = path.empty() ? &transform() : transform().Find(path);
        targets_[i].Reset(t ? &t->sceneObject() : nullptr);
    }
    Apply();
}

void Animator::Advance(float deltaTime) {
    const AnimatorState* s = currentState();
    if (!s || !playing_) return;
    const float length = std::max(s->length, 0.0f);
    time_ += deltaTime * speed;
    if (s->loop && length > 0.0f) {
        time_ = Mathf::Repeat(time_, length);
    } else if (time_ >= length) {
        time_ = length;
        playing_ = false;
    } else if (time_ < 0.0f) {
        time_ = 0.0f;
    }
    Apply();
}

void Animator::Apply() {
    const AnimatorState* s = currentState();
    if (!s) return;
    for (std::size_t i = 0; i < s->tracks.size() && i < targets_.size(); ++i) ApplyTrack(i, time_);
}

void Animator::ApplyTrack(std::size_t i, float t) {
    const AnimatorTrack& track = states[static_cast<std::size_t>(current_)].tracks[i];
    SceneObject* o = targets_[i].Get();
    auto report = [&](const std::string& what) {
        if (reported_[i]) return;
        reported_[i] = true;
        Log::Error(ToString() + ": state \"" + states[static_cast<std::size_t>(current_)].name + "\" track " +
                   PropertyName(track.property) + ": " + what + "; skipped");
    };
    if (!o) {
        report("no object at \"" + track.path + "\"");
        return;
    }
    const float value = track.curve.Evaluate(t);
    switch (track.property) {
    case AnimatedProperty::CanvasGroupAlpha:
        if (auto* g = o->GetComponent<CanvasGroup>()) {
            g->alpha = value;
        } else {
            report(o->name() + " has no CanvasGroup");
        }
        return;
    case AnimatedProperty::GraphicAlpha:
        if (auto* g = o->GetComponent<Graphic>()) {
            g->color.a = value;
        } else {
            report(o->name() + " has no Graphic");
        }
        return;
    case AnimatedProperty::AnchoredPositionX:
    case AnimatedProperty::AnchoredPositionY:
        if (auto* rt = o->GetComponent<RectTransform>()) {
            Vector2 p = rt->anchoredPosition();
            (track.property == AnimatedProperty::AnchoredPositionX ? p.x : p.y) = value;
            rt->SetAnchoredPosition(p);
        } else {
            report(o->name() + " has no RectTransform");
        }
        return;
    case AnimatedProperty::LocalScale: {
        const Vector3 s = o->transform().localScale();
        o->transform().SetLocalScale(Vector3(value, value, s.z));
        return;
    }
    case AnimatedProperty::LocalRotationZ: {
        Vector3 e = o->transform().localEulerAngles();
        o->transform().SetLocalEulerAngles(Vector3(e.x, e.y, value));
        return;
    }
    }
}

void Animator::OnEnable() {
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
    if (defaultState >= 0 && defaultState < static_cast<int>(states.size())) StartState(defaultState, 0.0f);
}

void Animator::OnDisable() { std::erase(Registry(), this); }

void Animator::Describe(FieldVisitor& v) {
    Visit(v, "states", states);
    Visit(v, "defaultState", defaultState);
    Visit(v, "speed", speed);
    Visit(v, "unscaledTime", unscaledTime);
}

} // namespace engine
