/*
 * Steps a 64-bit state and scrambles its previous value into each 32-bit result.
 */
#include "engine/services/RandomSource.h"

namespace engine {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kStream = 54;
}  // namespace

void RandomSource::seed(uint64_t seed) {
    state_ = 0;
    // The low bit keeps the increment odd: 54 gives 109.
    increment_ = (kStream << 1) | 1;
    next();
    state_ += seed;
    next();
}

uint32_t RandomSource::next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    // For rotation 0 the mask turns 32 into 0, avoiding an undefined full-width shift.
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

float RandomSource::uniform() {
    return static_cast<float>(static_cast<double>(next()) / 4294967295.0);
}

}  // namespace engine
