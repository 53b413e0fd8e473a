#pragma once
#include <vector>

namespace engine {

// One key of a curve: value at time, with the slopes arriving and leaving.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// Piecewise cubic Hermite curve through its keys, constant before the first
// and after the last key. Used for torque over engine speed, steering over speed, ...
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Keys from (time, value) pairs with flat tangents.
    static AnimationCurve FromPoints(std::initializer_list<std::pair<float, float>> points);

    float Evaluate(float time) const;
    int AddKey(const Keyframe& key); // keeps keys sorted; returns the index, -1 if a key has that time
    void SetKeys(std::vector<Keyframe> keys);
    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return static_cast<int>(keys_.size()); }
    // Sets every key's tangents to the Catmull-Rom slope of its neighbours (end keys flat).
    void SmoothTangents();

private:
    std::vector<Keyframe> keys_;
};

} // namespace engine
