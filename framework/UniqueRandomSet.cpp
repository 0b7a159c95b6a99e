/*
 * Draws a set of different random values into a fixed array. A call to random() fills the
 * positions in use, then checkRandom() redraws clashes until none is left. Both take their bounds
 * from count(), which limits the positions to what the range and the rule can supply. So
 * setRange() and any rule must come before random(), and changing either changes which positions
 * are in use without drawing again.
 */
#include "framework/UniqueRandomSet.h"

#include <algorithm>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/services/RandomSource.h"

void UniqueRandomSet::setRange(int count, int minimum, int maximum) {
    count_ = count;
    minimum_ = minimum;
    maximum_ = maximum;
}

void UniqueRandomSet::fill(int value) {
    std::fill(std::begin(values_), std::end(values_), value);
}

int UniqueRandomSet::count() const {
    int wanted = std::clamp(count_, 0, kPositions - first());
    if (wanted == 0 || maximum_ < minimum_) return 0;
    // More positions than allowed values would never finish drawing.
    int allowed = 0;
    // Counting stops once enough values are found, so a wide range stays cheap. The 64-bit counter
    // can step past the largest int. Asking for 5 values from 1 to 3 gives 3.
    for (int64_t v = minimum_; v <= maximum_ && allowed < wanted; ++v)
        if (!disallowed_ || !disallowed_(static_cast<int>(v))) ++allowed;
    return allowed;
}

int UniqueRandomSet::draw() const {
    if (maximum_ <= minimum_) return minimum_;
    // Widened before subtracting, so a full int range does not overflow. From -2 to 3 the span is
    // 6, and r = 10 gives -2 + 4 = 2.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maximum_) - minimum_) + 1;
    uint64_t r = engine::Engine::current()->random().next();
    return static_cast<int>(minimum_ + static_cast<int64_t>(r % span));
}

void UniqueRandomSet::random() {
    int n = count();
    for (int p = first(); p < first() + n; ++p)
        values_[p] = draw();
    checkRandom();
}

void UniqueRandomSet::checkRandom() {
    int n = count();
    int last = first() + n;  // one past the last position
    bool clean = false;
    while (!clean) {
        clean = true;
        // The scan starts over after every draw; a disallowed value counts
        // as a duplicate of itself.
        for (int a = first(); a < last && clean; ++a) {
            if (disallowed_ && disallowed_(values_[a])) {
                values_[a] = draw();
                clean = false;
                break;
            }
            if (n < 2) continue;
            for (int b = a + 1; b < last; ++b) {
                if (values_[a] == values_[b]) {
                    values_[b] = draw();
                    clean = false;
                    break;
                }
            }
        }
    }
}

void UniqueRandomSet::createRandom(int position) {
    if (position < first() || position >= first() + count()) return;
    // The new value stays if it equals one further on: checkRandom() redraws the later position.
    values_[position] = draw();
    checkRandom();
}

int UniqueRandomSet::value(int position) const {
    return values_[clamp(position)];
}

bool UniqueRandomSet::contains(int value) const {
    int last = first() + count();
    for (int p = first(); p < last; ++p)
        if (values_[p] == value) return true;
    return false;
}
