#pragma once
#include <bit>
#include <cstdint>

// The bits of a number, for tests that compare results exactly: signed zeros,
// NaN payloads and the last ulp all count.
namespace testsupport {

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

} // namespace testsupport
