#pragma once
// The one pseudo-random generator of the process, seeded once from the time of day when first used.
#include <cstdint>

namespace tarnwick::block {

// A draw from 0 to bound - 1 (bound above 0).
std::uint64_t randomBelow(std::uint64_t bound);
// A number from 0 up to but excluding 1.
double randomUnit();

}  // namespace tarnwick::block
