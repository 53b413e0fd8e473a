#pragma once
#include <string>

namespace engine {

// Number formatting for on-screen text, independent of the process locale
// (a German locale must not turn "12.5" into "12,5" on the dashboard).
class Format {
public:
    // Fixed decimals, rounding half away from zero as UI readouts expect ("F1" style).
    static std::string Fixed(double value, int decimals);
    // Whole number ("F0").
    static std::string Whole(double value) { return Fixed(value, 0); }
};

} // namespace engine
