/*
 * Drives a scroll view by touches, jumps and timed scrolls, and reads the result from the y
 * position of its inner container. That position runs from the view height minus the container
 * height, at the top, up to 0 at the bottom, so scrolling towards the end raises it. Timed
 * movement advances with stepped frames of 1/60 s, which lets the tests check the last frame
 * before an end and the end itself. The last two tests cover touches shared with children and
 * lower layers, and clipping on screen.
 */
#include "engine/ui/ScrollView.h"

#include <vector>

#include "UiTestKit.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

namespace uitest {
namespace {

using engine::ScrollView;
using engine::Vec2;

// A 200 x 100 view at (100, 100) onto a 200 x 300 container: the container's
// y runs from -200 (top) to 0 (bottom).
class ScrollViewTest : public UiTest {
  protected:
    ScrollViewTest() {
        view = ScrollView::create();
        view->setPosition(100, 100);
        view->setContentSize({200, 100});
        view->setInnerContainerSize({200, 300});
        scene_->addChild(view);
    }

    float innerY() const { return view->getInnerContainerPosition().y; }

    std::shared_ptr<ScrollView> view;
};

TEST_F(ScrollViewTest, StartsAtTheTopAndJumpsToBothEnds) {
    EXPECT_FLOAT_EQ(innerY(), -200);
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(), 0);
    view->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(), -200);

    // A container shorter than the view stays at the top.
    view->setInnerContainerSize({200, 60});
    // 100 - 60 = 40 puts the short container's top at the view's top. With nothing to scroll, the
    // bottom is the same place.
    EXPECT_FLOAT_EQ(innerY(), 40);
    view->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(), 40);

    // Content children go into the container.
    auto child = engine::Node::create();
    view->addChild(child, 3, 77);
    // The child's parent is the container and not the view, so its position scrolls along; the
    // lookup shows that the tag is passed on.
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getInnerContainer()->getChildByTag(77), child.get());
}

TEST_F(ScrollViewTest, DragFollowsTheFingerWithinItsRange) {
    struct Case {
        const char* name;
        float startY;  // where the container starts
        Vec2 from, to;
        float expectedY;
    };
    // The container moves with the finger and is held between -200 and 0: up by 50 takes -200 to
    // -150, and up by 495 stops at 0. Sideways movement is ignored, a start at y 90 lies below the
    // view's lower edge at 100, and 5 points are too few to count as a drag.
    const std::vector<Case> cases = {
        {"up by 50", -200, {200, 120}, {200, 170}, -150},
        {"sideways moves nothing", -200, {150, 150}, {290, 150}, -200},
        {"up past the bottom", -200, {200, 105}, {200, 600}, 0},
        {"down past the top", -100, {200, 190}, {200, -300}, -200},
        {"starting outside the view", -200, {200, 90}, {200, 190}, -200},
        {"tap-sized wobble", -100, {200, 150}, {200, 155}, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setInnerContainerPosition({0, c.startY});
        drag(c.from, c.to);
        // Half a second after the release, so that the position checked is the one where the
        // container rests.
        step(30);
        EXPECT_FLOAT_EQ(innerY(), c.expectedY);
        EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, 0);
    }

    view->jumpToTop();
    view->setTouchEnabled(false);
    drag({200, 120}, {200, 170});
    EXPECT_FLOAT_EQ(innerY(), -200);
}

TEST_F(ScrollViewTest, BounceOvershootsThenSpringsBackInItsTime) {
    view->setBounceEnabled(true);
    director().touchBegan({200, 190});
    // Six moves of 10 points, from 190 down to 130, make the 60 points of pull; half of that takes
    // the container from -200 to -230.
    for (int y = 180; y >= 130; y -= 10) {
        step();
        director().touchMoved({200, float(y)});
    }
    // Pulled 60 points down past the top: the container follows half of it.
    EXPECT_FLOAT_EQ(innerY(), -230);
    director().touchEnded({200, 130});
    // Rounding to the nearest frame keeps a product just under a whole number from losing one.
    int frames = static_cast<int>(std::lround(ScrollView::bounceBackSeconds * 60));
    // One frame short of the end, the container must still be on its way back; the next frame has
    // to land exactly.
    step(frames - 1);
    EXPECT_LT(innerY(), -200);
    EXPECT_GT(innerY(), -230);
    step();
    EXPECT_FLOAT_EQ(innerY(), -200);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, ScrollsReachTheEndsInTheGivenTime) {
    for (bool attenuated : {false, true}) {
        SCOPED_TRACE(attenuated ? "attenuated" : "linear");
        view->jumpToTop();
        view->scrollToBottom(0.5f, attenuated);
        // 15 frames are 0.25 s, half of the 0.5 s scroll, so linear movement is at -100.
        step(15);
        float halfway = innerY();
        if (attenuated)
            EXPECT_GT(halfway, -100) << "easing out covers more in the first half";
        else
            EXPECT_NEAR(halfway, -100, 0.5f);
        // This makes 29 of the 30 frames: close to the end but not there yet.
        step(14);
        EXPECT_LT(innerY(), 0);
        step();
        EXPECT_FLOAT_EQ(innerY(), 0);
        view->scrollToTop(1, attenuated);
        step(60);
        EXPECT_FLOAT_EQ(innerY(), -200);
        // Further frames must not carry the container past its end.
        step(10);
        EXPECT_FLOAT_EQ(innerY(), -200);
    }
    // With no duration the scroll takes effect at once, without a frame being stepped.
    view->scrollToBottom(0, true);
    EXPECT_FLOAT_EQ(innerY(), 0);
}

TEST_F(ScrollViewTest, ChildButtonsStillGetTaps) {
    auto button = engine::Button::create("item.png");
    int ended = 0;
    button->addTouchEventListener([&](engine::Button*, engine::Button::TouchEventType type) {
        if (type == engine::Button::TouchEventType::Ended) ++ended;
    });
    // At the top of the container, so visible at the view's top.
    button->setPosition(100, 260);
    view->addChild(button);
    // The container's offset is part of the button's place on screen: 100 + (-200) + 260 = 160.
    EXPECT_EQ(button->getWorldBoundingBox().midY(), 160);
    tap({200, 160});
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(innerY(), -200);

    // A view that does not swallow lets the layer below see its touches.
    auto backstop = addBackstop();
    view->setSwallowTouches(false);
    // This point is inside the view but clear of the button, which spans x 160 to 240 and y 140 to
    // 180, so the view alone decides whether the touch goes on.
    tap({150, 110});
    EXPECT_EQ(backstop->began, 1);
    view->setSwallowTouches(true);
    tap({150, 110});
    EXPECT_EQ(backstop->began, 1);
}

TEST_F(ScrollViewTest, ClipsItsContentAndDrawsTheBar) {
    auto big = engine::Sprite::create("white.png");
    big->setPosition(100, 150);  // far larger than the view
    view->addChild(big);
    // The bar would tint white pixels near the right edge, where one of the checks looks.
    view->setScrollBarEnabled(false);
    // The container starts at screen y 100 - 200 = -100, so the 300 x 300 sprite spans x 50 to 350
    // and y -100 to 200. Just left, right and below the view there is white that clipping has to
    // remove.
    engine::Image screen = render();
    auto white = [&](int x, int y) { return screenPixel(screen, x, y).r == 255; };
    EXPECT_TRUE(white(100, 100));
    EXPECT_TRUE(white(299, 199));
    EXPECT_FALSE(white(99, 150));
    EXPECT_FALSE(white(300, 150));
    EXPECT_FALSE(white(200, 99));
    EXPECT_FALSE(white(200, 200));

    // The bar sits at the right edge, at the top while the view is at the top.
    view->setScrollBarEnabled(true);
    screen = render();
    // The content here is pure white, so any lower red value is the bar drawn over it. The lambda
    // refers to the screen variable itself and therefore sees each new render assigned to it.
    auto bar = [&](int y) { return screenPixel(screen, 296, y).r < 255; };
    EXPECT_TRUE(bar(190));
    EXPECT_FALSE(bar(110));
    view->jumpToBottom();
    screen = render();
    EXPECT_FALSE(bar(190));
    EXPECT_TRUE(bar(110));
}

}  // namespace
}  // namespace uitest
