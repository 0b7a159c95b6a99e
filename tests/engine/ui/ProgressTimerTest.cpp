/*
 * Checks how much of a sprite a progress timer shows, as a bar or as a radial sweep, by counting
 * coloured pixels in a full screen render. Bar tests compare the rectangle that the timer reports
 * with the one actually drawn, both in the image's own pixels with y down. The radial test counts
 * pixels by halves, in design points with y up. Solid images on a background without their colour
 * make the counts exact.
 */
#include "engine/ui/ProgressTimer.h"

#include <vector>

#include "UiTestKit.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Sprite.h"

namespace uitest {
namespace {

using engine::PixelRect;
using engine::ProgressTimer;
using engine::Vec2;

// The red pixels of the screen over the bar's box, in the bar image's own
// pixels (y down), as their bounding rectangle and their count.
struct Coverage {
    PixelRect box;
    int count = 0;
};

class ProgressTimerTest : public UiTest {
  protected:
    ProgressTimerTest() {
        bar = ProgressTimer::create(engine::Sprite::create("bar.png"));  // 100 x 20
        bar->setType(ProgressTimer::Type::Bar);
        bar->setAnchorPoint({0, 0});
        bar->setPosition(10, 10);
        scene_->addChild(bar);
    }

    Coverage coverage() {
        engine::Image screen = render();
        // The bounds start inside out, so the first red pixel found sets all four of them.
        int left = 100, top = 20, right = 0, bottom = 0;
        Coverage c;
        // One pixel of margin all round: nothing may spill out.
        for (int y = -1; y <= 20; ++y) {
            for (int x = -1; x <= 100; ++x) {
                // The bar's lower edge is at design y 10 and it is 20 high, so its top row on the
                // 768-high screen is 768 - 10 - 20 = 738.
                engine::Color4B p = screen.straightPixel(10 + x, 738 + y);
                if (p.r == 0) continue;
                // Cut edges must fall on whole pixels; a blended edge would give a partial red.
                EXPECT_EQ(p.r, 255);
                ++c.count;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
        // With no red at all the box keeps its default value, which the cases write as {}.
        if (c.count > 0) c.box = {left, top, right - left, bottom - top};
        return c;
    }

    std::shared_ptr<ProgressTimer> bar;
};

TEST_F(ProgressTimerTest, BarCoversExactlyTheExpectedPixels) {
    struct Case {
        const char* name;
        Vec2 midpoint, rate;
        float percentage;
        bool reverse;
        PixelRect expected;  // in the image, y down; width 0 = nothing
    };
    // The midpoint is the point the bar grows from, with y up, whereas the expected boxes have y
    // down: 50 percent from the bottom is rows 10 to 19. The rate says how far each axis follows
    // the percentage, and 0 leaves it full. Growing from the middle at 50 percent gives 50 x 10
    // pixels, inset by 25 and 5.
    const std::vector<Case> cases = {
        {"from the left", {0, 0.5f}, {1, 0}, 30, false, {0, 0, 30, 20}},
        {"from the right", {1, 0.5f}, {1, 0}, 30, false, {70, 0, 30, 20}},
        {"from the left, reversed", {0, 0.5f}, {1, 0}, 30, true, {70, 0, 30, 20}},
        {"from the bottom", {0.5f, 0}, {0, 1}, 50, false, {0, 10, 100, 10}},
        {"from the top", {0.5f, 1}, {0, 1}, 25, false, {0, 0, 100, 5}},
        {"out from the middle", {0.5f, 0.5f}, {1, 1}, 50, false, {25, 5, 50, 10}},
        {"rounded to the pixel", {0, 0}, {1, 0}, 33.3f, false, {0, 0, 33, 20}},
        {"no rate keeps both axes full", {0, 0}, {0, 0}, 10, false, {0, 0, 100, 20}},
        {"empty", {0, 0}, {1, 0}, 0, false, {}},
        {"full", {0, 0}, {1, 0}, 100, false, {0, 0, 100, 20}},
        {"above 100 clamps", {1, 0}, {1, 1}, 250, false, {0, 0, 100, 20}},
        {"below 0 clamps", {0, 0}, {1, 0}, -20, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One bar serves all cases, so each sets all four properties and inherits nothing from the
        // case before.
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setReverseDirection(c.reverse);
        bar->setPercentage(c.percentage);
        EXPECT_EQ(bar->barPixels(), c.expected);
        Coverage seen = coverage();
        EXPECT_EQ(seen.box, c.expected);
        // A count equal to the box's area rules out gaps inside the bounding rectangle.
        EXPECT_EQ(seen.count, c.expected.width * c.expected.height);
    }
}

TEST_F(ProgressTimerTest, ProgressToDrivesThePercentage) {
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->runAction(engine::ProgressTo::create(1, 100));
    // Thirty frames of 1/60 s are half of the one-second action, so the bar should be half full.
    step(30);
    EXPECT_NEAR(bar->getPercentage(), 50, 1e-3);
    EXPECT_EQ(coverage().box, (PixelRect{0, 0, 50, 20}));
    step(30);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100);
    EXPECT_EQ(coverage().count, 100 * 20);
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTheTop) {
    auto disc = ProgressTimer::create(engine::Sprite::create("disc.png"));  // 40 x 40 green
    disc->setAnchorPoint({0, 0});
    disc->setPosition(500, 500);
    scene_->addChild(disc);
    // Green pixels in the left and right halves, the upper and lower halves.
    struct Quarters {
        int right = 0, left = 0, upper = 0, lower = 0;
    };
    // Every green pixel is counted twice, once by side and once by height, so left + right alone
    // is the total. Here y points up, which makes 520 and above the upper half.
    auto count = [&] {
        engine::Image screen = render();
        Quarters q;
        for (int y = 500; y < 540; ++y) {
            for (int x = 500; x < 540; ++x) {
                if (screenPixel(screen, x, y).g == 0) continue;
                (x < 520 ? q.left : q.right) += 1;
                (y < 520 ? q.lower : q.upper) += 1;
            }
        }
        return q;
    };
    // A quarter of 40 x 40 is 400 pixels. Finding all 400 on the right and all 400 in the upper
    // half places them in the upper right quarter.
    disc->setPercentage(25);
    Quarters quarter = count();
    EXPECT_EQ(quarter.right, 400);
    EXPECT_EQ(quarter.upper, 400);
    EXPECT_EQ(quarter.left, 0);

    disc->setPercentage(50);
    Quarters half = count();
    EXPECT_EQ(half.right, 800);
    EXPECT_EQ(half.left, 0);

    // The percentage stays at 50, so the reversed sweep must fill exactly the other half.
    disc->setReverseDirection(true);
    Quarters reversed = count();
    EXPECT_EQ(reversed.left, 800);
    EXPECT_EQ(reversed.right, 0);

    disc->setPercentage(100);
    EXPECT_EQ(count().left + count().right, 1600);
}

TEST_F(ProgressTimerTest, NoSpriteNoTimer) {
    EXPECT_FALSE(ProgressTimer::create(nullptr));
}

}  // namespace
}  // namespace uitest
