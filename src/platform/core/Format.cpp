#include "platform/core/Format.h"

#include <charconv>
#include <cmath>

namespace engine {

std::string Format::Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    // Round half away from zero at the requested digit, then print exactly that many.
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0) rounded = 0.0; // no "-0.0"
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

} // namespace engine
