#pragma once
#include "platform/math/Vector3.h"

#include <string>

namespace engine {

struct InputNameAndParameters;
struct InputSettings;

// A value processor of a binding or action ("Scale(factor=2)", "StickDeadzone").
// Parsed once when a definition loads; applying it allocates nothing.
class InputProcessor {
public:
    enum class Kind {
        Scale,            // factor (1)
        ScaleVector2,     // x, y (1, 1)
        ScaleVector3,     // x, y, z (1, 1, 1)
        Invert,
        InvertVector2,    // invertX, invertY (true, true)
        InvertVector3,    // invertX, invertY, invertZ (true, true, true)
        Clamp,            // min, max (0, 0)
        Normalize,        // min, max, zero: maps min..max onto 0..1 (or -1..1 when zero > min)
        NormalizeVector2, // to unit length
        NormalizeVector3,
        AxisDeadzone,     // min, max; 0 means the settings' default
        StickDeadzone,    // min, max on the length of a 2-D value
    };

    // Makes a processor from "Name(param=value,...)"; false with `error` set for an
    // unknown name, an unknown parameter or a value that is not a number.
    static bool Create(const InputNameAndParameters& entry, InputProcessor& out, std::string& error);

    // `v` holds a scalar in x, or a 2-D/3-D value.
    void Apply(Vector3& v, const InputSettings& settings) const;

    Kind kind() const { return kind_; }
    float parameter(int i) const { return p_[i]; }

    // The shared helpers, also used by the classic axes.
    static float Normalize(float value, float min, float max, float zero);
    static float DeadzoneAdjust(float value, float min, float max);

private:
    Kind kind_ = Kind::Scale;
    float p_[3] = {1.0f, 1.0f, 1.0f};
};

} // namespace engine
