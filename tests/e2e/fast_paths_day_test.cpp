// Whole solved days drawn at the tablet's two device sizes, each sampled
// frame drawn with the rasteriser's fast paths and without: the screens must
// be identical. Every screen's first frame is compared, then every
// kEveryFrames-th frame (a day is some 6,000 frames; drawing each twice at
// 2048x1536 would take minutes).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/render/Rasterizer.h"
#include "engine/scene/Director.h"
#include "kit/DaySolver.h"
#include "kit/FrameWatcher.h"
#include "kit/GameFixture.h"

namespace {

constexpr int kEveryFrames = 20;

class FastPathsDayTest : public kit::GameFixture {
  protected:
    void TearDown() override {
        engine::setRasterizerFastPaths(true);
        kit::GameFixture::TearDown();
    }

    // The first seed whose day plays through, found without drawing.
    uint64_t solvableSeed(engine::Size size) {
        for (uint64_t seed = 1; seed < 200; ++seed) {
            launch(size, seed);
            if (kit::DaySolver(session()).playDay().empty()) return seed;
        }
        return 0;
    }

    // Plays that day again comparing frames; returns how many were compared.
    int compareDay(engine::Size size) {
        uint64_t seed = solvableSeed(size);
        if (!seed) {
            ADD_FAILURE() << "no seed plays a whole day";
            return 0;
        }
        launch(size, seed);
        int compared = 0, differing = 0;
        std::set<std::string> screens;
        uint64_t frame = 0;
        std::string firstDifference;
        engine::Image general(int(size.width), int(size.height));
        engine::Image fast(int(size.width), int(size.height));
        kit::FrameWatcher watcher(session(), [&] {
            std::string screen = kit::FrameWatcher::screenName(session());
            bool first = screens.insert(screen).second;
            if (!first && frame++ % kEveryFrames != 0) return;
            engine::setRasterizerFastPaths(false);
            engine().director().render(general);
            engine::setRasterizerFastPaths(true);
            engine().director().render(fast);
            ++compared;
            if (!std::equal(general.data(),
                            general.data() + size_t(general.width()) * general.height(),
                            fast.data()) &&
                differing++ == 0) {
                firstDifference = screen + " at " + std::to_string(session().time()) + " s";
            }
        });
        EXPECT_EQ(kit::DaySolver(session()).playDay(), "") << "seed " << seed;
        EXPECT_EQ(differing, 0) << "first on " << firstDifference << " (seed " << seed << ")";
        // The title, the store, the night and at least two activities.
        EXPECT_GE(screens.size(), 5u);
        return compared;
    }
};

TEST_F(FastPathsDayTest, TabletFramesAt1024x768) {
    EXPECT_GT(compareDay({1024, 768}), 100);
}

TEST_F(FastPathsDayTest, TabletFramesAt2048x1536) {
    EXPECT_GT(compareDay({2048, 1536}), 100);
}

}  // namespace
