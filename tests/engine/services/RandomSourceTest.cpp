/*
 * Pins the random generator down from raw numbers to shuffles. Exact sequences are fixed for three
 * seeds, and the later tests build on that by running two generators from one seed in step, so
 * that a draw too many or too few in uniform() or shuffle() shows up as a mismatch. The seeds are
 * constants, so even the statistical checks give the same result on each run.
 */
#include "engine/services/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace engine {
namespace {

// Pinned outputs: a change of algorithm or seeding would silently change
// every recorded run, so it must fail here first.
TEST(RandomSource, KnownSequencesArePinned) {
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 6> first;
    };
    const std::vector<Case> table = {
        // The PCG32 reference demo's sequence for state 42, stream 54.
        {42, {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e}},
        // The engine's default seed.
        {1, {0x9b6bdda9, 0x0c31fc48, 0xce97f8ef, 0x822c03d4, 0x943e8cf2, 0x1b75dde3}},
        {0, {0x47c28b93, 0xb98f6a27, 0x7d3dcb1e, 0xf0761116, 0x9cc33f5b, 0xbe0e744d}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.seed);
        RandomSource random(row.seed);
        for (uint32_t expected : row.first)
            EXPECT_EQ(random.next(), expected);
    }
}

TEST(RandomSource, TheSameSeedGivesTheSameSequenceAndReseedingRestartsIt) {
    RandomSource a(2024);
    RandomSource b(2024);
    RandomSource other(2025);
    std::vector<uint32_t> first;
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(a.next());
        EXPECT_EQ(first.back(), b.next());
        if (first.back() != other.next()) ++differences;
    }
    // Two unrelated sequences may agree by chance now and then, so up to nine equal values in 1000
    // are tolerated.
    EXPECT_GT(differences, 990);

    // The generator is 1000 draws along by now, so the replay only matches if seed() resets the
    // whole state.
    a.seed(2024);
    for (uint32_t value : first)
        ASSERT_EQ(a.next(), value);
}

// The divisor is 2^32 - 1, not 2^32, so the largest draw gives exactly 1.0 and both ends can
// occur. Because the twin draws once per turn, the test also shows that uniform() uses up one
// number per call.
TEST(RandomSource, UniformIsNextScaledToTheClosedUnitInterval) {
    RandomSource random(7);
    RandomSource twin(7);
    double sum = 0;
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        const float u = random.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        EXPECT_FLOAT_EQ(u, static_cast<float>(twin.next() / 4294967295.0));
        sum += u;
    }
    EXPECT_NEAR(sum / count, 0.5, 0.02);
}

TEST(RandomSource, ShuffleIsADeterministicPermutation) {
    std::vector<int> numbers(10);
    std::iota(numbers.begin(), numbers.end(), 0);
    RandomSource random(42);
    // The first number, 0xa15c02b7, is 2707161783; modulo 10 it gives 3, so slots 9 and 3 swap and
    // 3 ends up last. The second, 2068313097 modulo 9, is 3 again and moves the 9 now in slot 3 to
    // slot 8.
    random.shuffle(numbers.begin(), numbers.end());
    // Follows from the pinned seed-42 numbers: i = 9 down to 1,
    // swap with next() % (i + 1).
    EXPECT_EQ(numbers, (std::vector<int>{8, 2, 6, 4, 5, 1, 7, 0, 9, 3}));

    std::vector<std::string> names = {"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2"};
    RandomSource first(99);
    RandomSource second(99);
    std::vector<std::string> copy = names;
    for (int round = 0; round < 50; ++round) {
        first.shuffle(names.begin(), names.end());
        second.shuffle(copy.begin(), copy.end());
        ASSERT_EQ(names, copy);
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted,
                  (std::vector<std::string>{"Boy_New2", "Girls_New", "NBoy_New2", "NGirls_New"}));
    }
}

TEST(RandomSource, ShuffleDrawsOneNumberPerElementAfterTheFirst) {
    // Sizes 0 and 1 must draw nothing, or an empty shuffle would shift the numbers that later
    // callers get.
    for (size_t size : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(size);
        std::vector<int> values(size, 3);
        RandomSource shuffled(5);
        RandomSource counted(5);
        shuffled.shuffle(values.begin(), values.end());
        for (size_t i = 1; i < size; ++i)
            counted.next();
        EXPECT_EQ(shuffled.next(), counted.next());
    }
    // Every order of three elements comes up, with about equal chance.
    RandomSource random(3);
    std::array<int, 6> seen{};
    for (int round = 0; round < 6000; ++round) {
        std::array<int, 3> order = {0, 1, 2};
        random.shuffle(order.begin(), order.end());
        // The index is the place of the order in the lexicographic list: {1, 0, 2} comes after 012
        // and 021, so it counts under 2.
        int index = 0;
        std::array<int, 3> sorted = {0, 1, 2};
        do {
            if (sorted == order) break;
            ++index;
        } while (std::next_permutation(sorted.begin(), sorted.end()));
        ++seen[index];
    }
    // 6000 rounds over six orders average 1000 each with a standard deviation near 29, so 150
    // leaves about five deviations.
    for (int count : seen)
        EXPECT_NEAR(count, 1000, 150);
}

}  // namespace
}  // namespace engine
