/*
 * Draws uniform whole numbers and fractions from one shared 64-bit Mersenne Twister, each draw
 * made under the generator's lock so that threads take turns on its state.
 */
#include "tarnwick/block/functions/random_source.h"

#include <chrono>
#include <mutex>
#include <random>

namespace tarnwick::block {

namespace {

struct Generator {
    std::mutex lock;
    std::mt19937_64 engine{static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
};

Generator& generator() {
    static Generator g;
    return g;
}

}  // namespace

std::uint64_t randomBelow(std::uint64_t bound) {
    Generator& g = generator();
    std::lock_guard guard(g.lock);
    // Both ends are included, hence the minus 1: bound 6 gives 0 to 5.
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(g.engine);
}

double randomUnit() {
    Generator& g = generator();
    std::lock_guard guard(g.lock);
    return std::uniform_real_distribution<double>(0.0, 1.0)(g.engine);
}

}  // namespace tarnwick::block
