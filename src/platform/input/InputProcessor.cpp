/*
 * Turns a parsed processor entry into a kind with up to three numbers, and applies it to a value
 * in place. Create looks the name up in a constant table that gives the kind, the parameter names
 * and their defaults; Apply then switches on the kind and reads the numbers by position. The
 * table's parameter order and the indexes used in Apply must therefore agree. Deadzone limits left
 * at 0 are taken from the settings at each call, so a changed default takes effect on the next
 * Apply.
 */
#include "platform/input/InputProcessor.h"

#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputSettings.h"
#include "platform/input/InputText.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

struct ProcessorInfo {
    const char* name;
    InputProcessor::Kind kind;
    std::array<const char*, 3> parameters; // null ends the list
    // Used for parameters the entry leaves out, in the same order as the names.
    std::array<float, 3> defaults;
};

constexpr ProcessorInfo kProcessors[] = {
    {"Scale", InputProcessor::Kind::Scale, {"factor", nullptr, nullptr}, {1, 0, 0}},
    {"ScaleVector2", InputProcessor::Kind::ScaleVector2, {"x", "y", nullptr}, {1, 1, 0}},
    {"ScaleVector3", InputProcessor::Kind::ScaleVector3, {"x", "y", "z"}, {1, 1, 1}},
    {"Invert", InputProcessor::Kind::Invert, {nullptr, nullptr, nullptr}, {0, 0, 0}},
    {"InvertVector2", InputProcessor::Kind::InvertVector2, {"invertX", "invertY", nullptr}, {1, 1, 0}},
    {"InvertVector3", InputProcessor::Kind::InvertVector3, {"invertX", "invertY", "invertZ"}, {1, 1, 1}},
    {"Clamp", InputProcessor::Kind::Clamp, {"min", "max", nullptr}, {0, 0, 0}},
    {"Normalize", InputProcessor::Kind::Normalize, {"min", "max", "zero"}, {0, 0, 0}},
    {"NormalizeVector2", InputProcessor::Kind::NormalizeVector2, {nullptr, nullptr, nullptr}, {0, 0, 0}},
    {"NormalizeVector3", InputProcessor::Kind::NormalizeVector3, {nullptr, nullptr, nullptr}, {0, 0, 0}},
    {"AxisDeadzone", InputProcessor::Kind::AxisDeadzone, {"min", "max", nullptr}, {0, 0, 0}},
    {"StickDeadzone", InputProcessor::Kind::StickDeadzone, {"min", "max", nullptr}, {0, 0, 0}},
};

// Zero stands for "not set", so writing min=0 explicitly also selects the fallback.
float Or(float value, float fallback) { return value == 0.0f ? fallback : value; }

} // namespace

bool InputProcessor::Create(const InputNameAndParameters& entry, InputProcessor& out, std::string& error) {
    for (const ProcessorInfo& info : kProcessors) {
        if (!inputtext::EqualsIgnoreCase(info.name, entry.name)) continue;
        out.kind_ = info.kind;
        // Defaults go in first and written parameters replace them: "ScaleVector2(x=0.25)" ends up
        // as 0.25 and 1. An unknown name never gets here and leaves the output as it was, but a
        // bad parameter leaves it partly filled.
        for (int i = 0; i < 3; ++i) out.p_[i] = info.defaults[static_cast<std::size_t>(i)];
        for (const auto& [key, value] : entry.parameters) {
            int index = -1;
            for (int i = 0; i < 3; ++i)
                if (info.parameters[static_cast<std::size_t>(i)] &&
                    inputtext::EqualsIgnoreCase(info.parameters[static_cast<std::size_t>(i)], key))
                    index = i;
            if (index < 0) {
                error = "processor \"" + entry.name + "\" has no parameter \"" + key + "\"";
                return false;
            }
            // A key written twice keeps its last value. "true" and "false" arrive as 1 and 0,
            // which is how the invert flags are stored.
            if (!InputNameAndParameters::ToNumber(value, out.p_[index])) {
                error = "processor \"" + entry.name + "\": parameter \"" + key + "\" is not a number (\"" + value + "\")";
                return false;
            }
        }
        return true;
    }
    error = "unknown processor \"" + entry.name + "\"";
    return false;
}

// The zero argument only chooses the output range; it is not itself mapped to 0. With min -1, max
// 1 and zero 0, the value 0.5 gives t = 0.75 and the result 0.5. Values outside min..max are not
// clamped: 15 in 0..10 gives 1.5.
float InputProcessor::Normalize(float value, float min, float max, float zero) {
    if (zero < min) zero = min;
    // Returns the low end of the range, and keeps an empty range from dividing by zero below.
    if (value == min || max == min) return min < zero ? -1.0f : 0.0f;
    const float t = (value - min) / (max - min);
    return min < zero ? 2.0f * t - 1.0f : t;
}

// Rescales the magnitude so that output starts from 0 at min and reaches 1 at max, without a jump
// at the edge, and keeps the sign. With min 0.2 and max 1, -0.6 gives -0.5.
float InputProcessor::DeadzoneAdjust(float value, float min, float max) {
    const float a = std::fabs(value);
    if (a < min) return 0.0f;
    // When max is not above min there is no range to divide by, so anything that reaches min
    // becomes full deflection.
    if (a > max || max <= min) return value < 0.0f ? -1.0f : 1.0f;
    const float t = (a - min) / (max - min);
    return value < 0.0f ? -t : t;
}

// Changes only the components its kind covers; a scalar kind leaves y and z alone.
void InputProcessor::Apply(Vector3& v, const InputSettings& s) const {
    switch (kind_) {
    case Kind::Scale: v.x *= p_[0]; break;
    case Kind::ScaleVector2:
        v.x *= p_[0];
        v.y *= p_[1];
        break;
    case Kind::ScaleVector3:
        v.x *= p_[0];
        v.y *= p_[1];
        v.z *= p_[2];
        break;
    case Kind::Invert: v.x = -v.x; break;
    case Kind::InvertVector2:
    case Kind::InvertVector3:
        if (p_[0] != 0.0f) v.x = -v.x;
        if (p_[1] != 0.0f) v.y = -v.y;
        if (kind_ == Kind::InvertVector3 && p_[2] != 0.0f) v.z = -v.z;
        break;
    case Kind::Clamp: v.x = v.x < p_[0] ? p_[0] : (v.x > p_[1] ? p_[1] : v.x); break;
    case Kind::Normalize: v.x = Normalize(v.x, p_[0], p_[1], p_[2]); break;
    case Kind::NormalizeVector2: {
        const float m = std::sqrt(v.x * v.x + v.y * v.y);
        // A vector this short has no usable direction, and dividing by its length could blow up,
        // so it becomes zero. (3, 4) has length 5 and gives (0.6, 0.8).
        if (m > 1e-6f) {
            v.x /= m;
            v.y /= m;
        } else {
            v.x = v.y = 0.0f;
        }
        break;
    }
    case Kind::NormalizeVector3: {
        const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (m > 1e-6f) {
            v.x /= m;
            v.y /= m;
            v.z /= m;
        } else {
            v = Vector3{};
        }
        break;
    }
    case Kind::AxisDeadzone:
        v.x = DeadzoneAdjust(v.x, Or(p_[0], s.defaultDeadzoneMin), Or(p_[1], s.defaultDeadzoneMax));
        break;
    case Kind::StickDeadzone: {
        // The deadzone works on the length and scales both components by one factor, so the
        // direction is kept. With limits 0.2 and 1, (0.36, 0.48) has length 0.6, which is adjusted
        // to 0.5 and gives (0.3, 0.4).
        const float m = std::sqrt(v.x * v.x + v.y * v.y);
        const float adjusted = DeadzoneAdjust(m, Or(p_[0], s.defaultDeadzoneMin), Or(p_[1], s.defaultDeadzoneMax));
        if (adjusted == 0.0f) {
            v.x = v.y = 0.0f;
        } else {
            v.x *= adjusted / m;
            v.y *= adjusted / m;
        }
        break;
    }
    }
}

} // namespace engine
