// The unique random set: its rules over a table of ranges and seeds, and
// the exact order of its redraws against a model of the rule.
#include <functional>
#include <set>
#include <vector>

#include "engine/services/RandomSource.h"
#include "framework/UniqueRandomSet.h"
#include "kit/EngineFixture.h"

namespace {

class UniqueRandomSetTest : public EngineFixture {
  protected:
    // Call this before the set draws: the engine's one source then starts at a known point, and
    // each case can be replayed from its seed.
    void seed(uint64_t s) { engine_->random().seed(s); }
};

TEST_F(UniqueRandomSetTest, RulesHoldForEveryRangeAndSeed) {
    auto noFour = [](int v) { return v == 4; };
    struct Case {
        const char* name;
        int count, minimum, maximum;
        bool zeroBased;
        std::function<bool(int)> rule;
        int usable;             // positions drawn
        std::set<int> exactly;  // the values, when they are forced
    };
    // The usable count is the smallest of the count asked for, the allowed values in the range and
    // the 14 positions. Six slots from 0..6 without 4 leave exactly six values, so the result is
    // forced, while 20 of 1..100 stops at 14.
    const Case cases[] = {
        {"permutation of 1..4", 4, 1, 4, false, nullptr, 4, {1, 2, 3, 4}},
        {"4 of 1..12", 4, 1, 12, false, nullptr, 4, {}},
        {"all 14 positions", 14, 1, 14, false, nullptr, 14, {}},
        {"zero-based 4 of 1..10", 4, 1, 10, true, nullptr, 4, {}},
        {"day set without slot 4", 4, 0, 6, true, noFour, 4, {}},
        {"day set of 6 slots", 6, 0, 6, true, noFour, 6, {0, 1, 2, 3, 5, 6}},
        {"more than the range holds", 5, 1, 4, false, nullptr, 4, {1, 2, 3, 4}},
        {"more than the rule allows", 3, 0, 2, false, [](int v) { return v == 1; }, 2, {0, 2}},
        {"nothing allowed", 2, 4, 4, false, noFour, 0, {}},
        {"more than the positions", 20, 1, 100, false, nullptr, 14, {}},
        {"empty range", 3, 5, 2, false, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        for (uint64_t s = 1; s <= 40; ++s) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(s));
            seed(s);
            UniqueRandomSet set(c.count, c.minimum, c.maximum, c.zeroBased);
            // No range in the table reaches below 0, so -1 marks a position that was never drawn.
            set.fill(-1);
            if (c.rule) set.setDisallowed(c.rule);
            set.random();
            // The loop below reads this many positions, so a wrong count has to end the test here.
            ASSERT_EQ(set.count(), c.usable);
            // A one-based set starts at position 1, so its position 0 counts as outside and must
            // keep the fill.
            int first = c.zeroBased ? 0 : 1;
            std::set<int> seen;
            for (int p = first; p < first + c.usable; ++p) {
                int v = set.value(p);
                EXPECT_GE(v, c.minimum);
                EXPECT_LE(v, c.maximum);
                if (c.rule) {
                    EXPECT_FALSE(c.rule(v));
                }
                EXPECT_TRUE(set.contains(v));
                seen.insert(v);
            }
            // The std::set drops duplicates, so a size equal to the usable count proves that the
            // values are all different.
            EXPECT_EQ(static_cast<int>(seen.size()), c.usable);
            if (!c.exactly.empty()) {
                EXPECT_EQ(seen, c.exactly);
            }
            // Positions outside the set keep their fill.
            for (int p = 0; p < UniqueRandomSet::kPositions; ++p)
                if (p < first || p >= first + c.usable) {
                    EXPECT_EQ(set.value(p), -1) << p;
                }
        }
    }
}

// The rule itself: draw every position, then while some pair (a, b),
// scanned a ascending and b ascending, is equal, draw b again and start
// the scan over.
std::vector<int> modelDraw(engine::RandomSource& random, std::vector<int> values, int minimum,
                           int maximum, int redrawPosition) {
    // Each draw takes exactly one number from the source. With 1..5, a remainder of 3 gives the
    // value 4. The maximum must not be below the minimum.
    auto draw = [&] { return minimum + static_cast<int>(random.next() % (maximum - minimum + 1)); };
    // Position 0 is only filler that keeps the indices one-based. It is neither drawn nor compared
    // here.
    if (redrawPosition < 0)
        for (size_t p = 1; p < values.size(); ++p)
            values[p] = draw();
    else
        values[redrawPosition] = draw();
    // Clearing the flag ends both inner loops, so the scan starts again at the first pair. With 2,
    // 3, 2, 3 in positions 1 to 4, position 3 is redrawn before the pair of 3s is looked at. The
    // loop can only end if the range has at least as many values as there are positions.
    for (bool clean = false; !clean;) {
        clean = true;
        for (size_t a = 1; a < values.size() && clean; ++a)
            for (size_t b = a + 1; b < values.size() && clean; ++b)
                if (values[a] == values[b]) {
                    values[b] = draw();
                    clean = false;
                }
    }
    return values;
}

TEST_F(UniqueRandomSetTest, RedrawsTheLaterPositionOfTheFirstEqualPair) {
    // A narrow range makes equal pairs common.
    const int count = 4, minimum = 1, maximum = 5;
    int sawLaterPositionRedrawn = 0;
    for (uint64_t s = 1; s <= 200; ++s) {
        SCOPED_TRACE(s);
        seed(s);
        // A second source with the same seed. It stays in step only while the set takes as many
        // numbers as the model, so one extra draw in random() would also upset the comparison
        // after createRandom(2).
        engine::RandomSource model(s);
        UniqueRandomSet set(count, minimum, maximum);
        set.random();
        std::vector<int> expected =
            modelDraw(model, std::vector<int>(count + 1, 0), minimum, maximum, -1);
        for (int p = 1; p <= count; ++p)
            ASSERT_EQ(set.value(p), expected[p]);

        std::vector<int> before = expected;
        set.createRandom(2);
        expected = modelDraw(model, expected, minimum, maximum, 2);
        for (int p = 1; p <= count; ++p)
            ASSERT_EQ(set.value(p), expected[p]);
        // Position 1 is never the later one of a pair.
        EXPECT_EQ(set.value(1), before[1]);
        // The new value at position 2 can equal the one at 3 or 4, which is then redrawn. Counting
        // this shows that the seeds really reach that case.
        if (set.value(3) != before[3] || set.value(4) != before[4]) ++sawLaterPositionRedrawn;
    }
    EXPECT_GT(sawLaterPositionRedrawn, 0);
}

TEST_F(UniqueRandomSetTest, CountOneDrawsOnceAndNeverAgain) {
    for (uint64_t s = 1; s <= 20; ++s) {
        seed(s);
        engine::RandomSource model(s);
        UniqueRandomSet set(1, 1, 3);
        set.random();
        EXPECT_EQ(set.value(1), 1 + static_cast<int>(model.next() % 3));
        // Exactly one number was taken from the source.
        EXPECT_EQ(engine_->random().next(), model.next());
        // One position forms no pair, so the check may take nothing from the source. The next
        // numbers of both sources would differ otherwise.
        set.checkRandom();
        EXPECT_EQ(engine_->random().next(), model.next());
    }
}

TEST_F(UniqueRandomSetTest, CreateRandomOutsideTheSetChangesNothing) {
    UniqueRandomSet set(3, 1, 10);
    set.random();
    std::vector<int> before{set.value(0), set.value(1), set.value(2), set.value(3), set.value(4)};
    // Positions 0 and 4 border the valid 1 to 3, and the other two lie far outside on either side.
    for (int position : {0, 4, -3, 99})
        set.createRandom(position);
    std::vector<int> after{set.value(0), set.value(1), set.value(2), set.value(3), set.value(4)};
    EXPECT_EQ(after, before);
}

}  // namespace
