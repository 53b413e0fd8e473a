/*
 * Turns a parsed composite entry into a small settings object, then combines the values of its
 * parts into one axis or vector. Create picks the kind from the name and reads the parameters,
 * keeping the defaults for those not given. PartIndex gives the position of each named part, and
 * Evaluate expects the part values in that same order. Evaluate changes nothing in the object, so
 * one created composite can be evaluated again and again.
 */
#include "platform/input/InputBindingComposite.h"

#include "platform/input/InputNameAndParameters.h"
#include "platform/input/InputText.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// A part counts as held above this (float noise on a resting axis is not a press).
constexpr float kPartEpsilon = 1e-6f;

// Accepts whole numbers from lo to hi, both included. A fraction such as 1.5 differs from its
// floor and is refused, and so is NaN, which equals nothing. The range is checked before the cast,
// so the callers can turn the result straight into an enum value.
bool ReadInt(const std::string& composite, const std::string& key, const std::string& value, int lo, int hi, int& out,
             std::string& error) {
    float number = 0.0f;
    if (!InputNameAndParameters::ToNumber(value, number) || number != std::floor(number) || number < static_cast<float>(lo) ||
        number > static_cast<float>(hi)) {
        error = "composite \"" + composite + "\": parameter \"" + key + "\" must be a whole number from " +
                std::to_string(lo) + " to " + std::to_string(hi) + " (got \"" + value + "\")";
        return false;
    }
    out = static_cast<int>(number);
    return true;
}
} // namespace

bool InputBindingComposite::Create(const InputNameAndParameters& entry, InputBindingComposite& out, std::string& error) {
    // Start from the defaults, so nothing from an earlier use of out survives. A later failure can
    // leave out partly filled: use it only when this returns true.
    out = InputBindingComposite{};
    if (inputtext::EqualsIgnoreCase(entry.name, "1DAxis") || inputtext::EqualsIgnoreCase(entry.name, "Axis")) {
        out.kind_ = Kind::Axis1D;
        for (const auto& [key, value] : entry.parameters) {
            if (inputtext::EqualsIgnoreCase(key, "minValue") || inputtext::EqualsIgnoreCase(key, "maxValue")) {
                float number = 0.0f;
                if (!InputNameAndParameters::ToNumber(value, number)) {
                    error = "composite \"" + entry.name + "\": parameter \"" + key + "\" is not a number (\"" + value + "\")";
                    return false;
                }
                (inputtext::EqualsIgnoreCase(key, "minValue") ? out.minValue_ : out.maxValue_) = number;
            } else if (inputtext::EqualsIgnoreCase(key, "whichSideWins")) {
                int side = 0;
                if (!ReadInt(entry.name, key, value, 0, 2, side, error)) return false;
                out.whichSideWins_ = static_cast<WhichSideWins>(side);
            } else {
                error = "composite \"" + entry.name + "\" has no parameter \"" + key + "\"";
                return false;
            }
        }
        return true;
    }
    if (inputtext::EqualsIgnoreCase(entry.name, "2DVector") || inputtext::EqualsIgnoreCase(entry.name, "Dpad")) {
        out.kind_ = Kind::Vector2D;
        for (const auto& [key, value] : entry.parameters) {
            if (inputtext::EqualsIgnoreCase(key, "mode")) {
                int mode = 0;
                if (!ReadInt(entry.name, key, value, 0, 2, mode, error)) return false;
                out.mode_ = static_cast<Mode>(mode);
            } else if (inputtext::EqualsIgnoreCase(key, "normalize")) {
                // The older spelling of the mode: normalize=false is Digital.
                float number = 1.0f;
                if (!InputNameAndParameters::ToNumber(value, number)) {
                    error = "composite \"" + entry.name + "\": parameter \"normalize\" is not a boolean (\"" + value + "\")";
                    return false;
                }
                // Only the default mode gives way here, so "mode=2,normalize=false" stays Analog
                // in either order: a mode read later overwrites Digital, and one read earlier is
                // left alone.
                if (number == 0.0f && out.mode_ == Mode::DigitalNormalized) out.mode_ = Mode::Digital;
            } else {
                error = "composite \"" + entry.name + "\" has no parameter \"" + key + "\"";
                return false;
            }
        }
        return true;
    }
    error = "unknown composite \"" + entry.name + "\"";
    return false;
}

// The order of these tables is the order in which Evaluate reads its array, so the two must change
// together.
int InputBindingComposite::PartIndex(std::string_view partName) const {
    static constexpr const char* kAxisParts[] = {"negative", "positive"};
    static constexpr const char* kVectorParts[] = {"up", "down", "left", "right"};
    if (kind_ == Kind::Axis1D) {
        for (int i = 0; i < 2; ++i)
            if (inputtext::EqualsIgnoreCase(kAxisParts[i], partName)) return i;
    } else {
        for (int i = 0; i < 4; ++i)
            if (inputtext::EqualsIgnoreCase(kVectorParts[i], partName)) return i;
    }
    return -1;
}

// The array must hold PartCount() values: two for an axis, four for a vector.
Vector3 InputBindingComposite::Evaluate(const float* parts, float pressPoint, bool negativeBound) const {
    if (kind_ == Kind::Axis1D) {
        const float negative = std::fabs(parts[0]);
        const float positive = std::fabs(parts[1]);
        if (!negativeBound) {
            // std::clamp needs its lower bound first, and a binding may give minValue above
            // maxValue. For a range of 2 to 4 the rest value is 2, and a half-pressed positive
            // part gives 2 + (4 - 2) * 0.5 = 3.
            const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
            const float rest = std::clamp(0.0f, lo, hi);
            return {rest + (maxValue_ - rest) * positive, 0.0f, 0.0f};
        }
        bool negativeHeld = negative > kPartEpsilon;
        bool positiveHeld = positive > kPartEpsilon;
        const float mid = (maxValue_ + minValue_) * 0.5f;
        // Equal flags mean both parts are held or neither is. With neither held, the two other
        // choices also end at the midpoint, give or take the tiny noise below the epsilon.
        if (negativeHeld == positiveHeld) {
            switch (whichSideWins_) {
            case WhichSideWins::Neither: return {mid, 0.0f, 0.0f};
            case WhichSideWins::Positive: negativeHeld = false; break;
            case WhichSideWins::Negative: positiveHeld = false; break;
            }
        }
        // Each part sweeps from the midpoint to its own end. With a range of 0 to 1 the midpoint
        // is 0.5, so a full negative gives 0 and a half-pressed positive gives 0.75.
        if (negativeHeld) return {mid - (mid - minValue_) * negative, 0.0f, 0.0f};
        return {mid + (maxValue_ - mid) * positive, 0.0f, 0.0f};
    }
    const float up = parts[0], down = parts[1], left = parts[2], right = parts[3];
    // Analogue parts skip the press point and the scaling, so a diagonal can be longer than 1.
    if (mode_ == Mode::Analog) return {right - left, up - down, 0.0f};
    const auto held = [pressPoint](float v) { return v >= pressPoint ? 1.0f : 0.0f; };
    Vector3 v{held(right) - held(left), held(up) - held(down), 0.0f};
    // Only a diagonal needs scaling: (1, 1) becomes about (0.707, 0.707). Opposite parts held
    // together have already cancelled to 0.
    if (mode_ == Mode::DigitalNormalized && v.x != 0.0f && v.y != 0.0f) {
        const float inv = 1.0f / std::sqrt(2.0f);
        v.x *= inv;
        v.y *= inv;
    }
    return v;
}

} // namespace engine
