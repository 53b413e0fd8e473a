#pragma once
#include "platform/math/Vector3.h"

#include <string>
#include <string_view>

namespace engine {

struct InputNameAndParameters;

// A binding made of parts: "1DAxis(minValue=0)" from a negative and a positive
// part, "2DVector(mode=2)" from up, down, left and right. Parsed once; evaluating
// allocates nothing.
class InputBindingComposite {
public:
    enum class Kind { Axis1D, Vector2D };
    // 1DAxis: which part wins while both are held.
    enum class WhichSideWins { Neither = 0, Positive = 1, Negative = 2 };
    // 2DVector: parts read as buttons and the result scaled to unit length, as
    // buttons without scaling, or as analogue values.
    enum class Mode { DigitalNormalized = 0, Digital = 1, Analog = 2 };

    static constexpr int MaxParts = 4;

    // False with `error` set for an unknown composite or parameter.
    static bool Create(const InputNameAndParameters& entry, InputBindingComposite& out, std::string& error);

    Kind kind() const { return kind_; }
    const char* Name() const { return kind_ == Kind::Axis1D ? "1DAxis" : "2DVector"; }
    // Index of a part by name ("negative", "positive"; "up", "down", "left", "right"), or -1.
    int PartIndex(std::string_view partName) const;
    int PartCount() const { return kind_ == Kind::Axis1D ? 2 : 4; }
    // 1 for an axis, 2 for a vector.
    int Dimensions() const { return kind_ == Kind::Axis1D ? 1 : 2; }

    // The composite's value from its parts' values (one per part index, 0 when
    // unbound). `pressPoint` is where a digital part counts as held.
    // A 1DAxis centres on its range's midpoint, except one whose negative side
    // has no binding (`negativeBound` false): that is a one-sided pedal whose
    // positive part sweeps from 0 (kept inside the range) to the maximum, so a
    // 0..1 throttle on an analogue trigger follows the trigger rather than
    // jumping to half at the first touch.
    Vector3 Evaluate(const float* parts, float pressPoint, bool negativeBound = true) const;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    Mode mode() const { return mode_; }

private:
    Kind kind_ = Kind::Axis1D;
    float minValue_ = -1.0f;
    float maxValue_ = 1.0f;
    WhichSideWins whichSideWins_ = WhichSideWins::Neither;
    Mode mode_ = Mode::DigitalNormalized;
};

} // namespace engine
