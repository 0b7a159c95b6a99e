#pragma once
// RandomSource: the one random source of a run. Seeded once, it makes the
// same sequence on every platform and library version, so a seed and an input
// script replay a run exactly.
//
// Algorithm: PCG32 (64-bit linear congruential state, XSH-RR output), seeded
// like the reference pcg32_srandom_r with the seed as initial state and the
// fixed stream 54, so seed 42 yields the reference demo's sequence
// 0xa15c02b7, 0x7b47f409, ...

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace engine {

class RandomSource {
  public:
    explicit RandomSource(uint64_t seed) { this->seed(seed); }

    void seed(uint64_t seed);
    // Uniform 32-bit number.
    uint32_t next();
    // In [0, 1], both ends included: next() / (2^32 - 1).
    float uniform();

    // In-place Fisher-Yates shuffle: for i from the last index down to 1,
    // swap element i with element next() % (i + 1).
    template <std::random_access_iterator It>
    void shuffle(It first, It last) {
        const auto count = last - first;
        for (decltype(last - first) i = count - 1; i > 0; --i) {
            const auto j = static_cast<decltype(i)>(next() % (static_cast<uint64_t>(i) + 1));
            std::iter_swap(first + i, first + j);
        }
    }

  private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

}  // namespace engine
