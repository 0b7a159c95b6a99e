/*
 * Drives a button with simulated touches and checks the events it sends, the image it shows, its
 * scale and what reaches the nodes below it. Touches go in through the director, so hit testing
 * and swallowing are part of what is tested. The press zoom runs over several frames, so tests
 * step the scene before they read a scale.
 */
#include "engine/ui/Button.h"

#include <vector>

#include "UiTestKit.h"
#include "engine/scene/Sprite.h"

namespace uitest {
namespace {

using engine::Button;
using engine::Vec2;
using Event = Button::TouchEventType;

// Puts one button in the scene and collects its events in order. The fixture holds its own shared
// pointer, so tests can take the button out of the scene and still look at it.
class ButtonTest : public UiTest {
  protected:
    ButtonTest() {
        button = Button::create("normal.png", "pressed.png", "disabled.png");
        button->setPosition(300, 300);  // box 250..350 x 275..325
        button->addTouchEventListener([this](Button* sender, Event type) {
            EXPECT_EQ(sender, button.get());
            events.push_back(type);
        });
        scene_->addChild(button);
    }

    std::string shown() const { return button->getShownTexture()->name(); }

    std::shared_ptr<Button> button;
    std::vector<Event> events;
};

// The size comes from the image, 100 by 50 here, and an empty image name gives no button at all.
TEST_F(ButtonTest, ContentSizeIsTheNormalImage) {
    EXPECT_EQ(button->getContentSize(), engine::Size(100, 50));
    EXPECT_FALSE(Button::create(""));
}

// What decides between Ended and Canceled is where the touch is released, not where it has been:
// leaving the box and coming back still counts as a tap. A system cancel gives Canceled even
// inside the box.
TEST_F(ButtonTest, EventsForEachWayATouchCanGo) {
    struct Case {
        const char* name;
        std::vector<Vec2> moves;
        Vec2 end;
        bool systemCancel;
        std::vector<Event> expected;
    };
    const std::vector<Case> cases = {
        {"tap inside", {}, {300, 300}, false, {Event::Began, Event::Ended}},
        {"wander out and back",
         {{500, 500}, {320, 310}},
         {320, 310},
         false,
         {Event::Began, Event::Moved, Event::Moved, Event::Ended}},
        {"released outside",
         {{600, 300}},
         {600, 300},
         false,
         {Event::Began, Event::Moved, Event::Canceled}},
        {"on the border", {}, {350, 325}, false, {Event::Began, Event::Ended}},
        {"system cancel inside", {}, {300, 300}, true, {Event::Began, Event::Canceled}},
    };
    button->setPressedActionEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        director().touchBegan({300, 300});
        EXPECT_EQ(shown(), "pressed.png");
        // Five frames are enough for the zoom to finish; the default zoom adds a tenth, giving
        // 1.1.
        step(5);
        EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
        for (Vec2 m : c.moves) {
            director().touchMoved(m);
            step();
        }
        if (c.systemCancel)
            director().touchCancelled(c.end);
        else
            director().touchEnded(c.end);
        step(5);
        EXPECT_EQ(events, c.expected);
        // Nothing stays pressed.
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_EQ(shown(), "normal.png");
        EXPECT_FLOAT_EQ(button->getScaleX(), 1);
        EXPECT_FLOAT_EQ(button->getScaleY(), 1);
    }
}

TEST_F(ButtonTest, TouchesOutsideOrOnDisabledOrHiddenButtonsGoBelow) {
    auto backstop = addBackstop();
    // The left edge is at x = 250, so this is one unit outside.
    tap({249, 300});
    EXPECT_EQ(backstop->began, 1);

    button->setEnabled(false);
    EXPECT_EQ(shown(), "disabled.png");
    tap({300, 300});
    EXPECT_EQ(backstop->began, 2);

    button->setEnabled(true);
    auto parent = engine::Node::create();
    button->removeFromParent(false);
    parent->addChild(button);
    scene_->addChild(parent);
    // The button itself stays visible and enabled; a hidden parent is enough to keep touches from
    // it.
    parent->setVisible(false);
    tap({300, 300});
    EXPECT_EQ(backstop->began, 3);
    EXPECT_TRUE(events.empty());

    parent->setVisible(true);
    tap({300, 300});
    EXPECT_EQ(backstop->began, 3) << "an enabled button swallows";
    button->setSwallowTouches(false);
    tap({300, 300});
    EXPECT_EQ(backstop->began, 4);
    // Two taps reached the button, each with Began and Ended. Without swallowing, the last one
    // counted for both the button and the backstop.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ButtonTest, DisablingMidPressReleasesWithoutEvent) {
    button->setPressedActionEnabled(true);
    director().touchBegan({300, 300});
    step(2);
    button->setEnabled(false);
    director().touchEnded({300, 300});
    step(5);
    EXPECT_EQ(events, std::vector<Event>{Event::Began});
    EXPECT_FLOAT_EQ(button->getScale(), 1);
}

// A press that begins while the scale is still moving must not take that in-between value as the
// resting one, or the button would grow or shrink a little with repeated taps.
TEST_F(ButtonTest, RepeatedPressesKeepTheRestingScale) {
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.2f);
    button->setScale(0.8f, 0.5f);
    // Presses that start before, during and after the zoom back.
    for (int framesBetween : {0, 1, 2, 5, 0, 1}) {
        director().touchBegan({300, 300});
        step(framesBetween + 1);
        director().touchEnded({300, 300});
        step(framesBetween);
    }
    director().touchBegan({300, 300});
    step(4);
    // The zoom multiplies each axis by 1 + 0.2, so 0.8 becomes 0.96 and 0.5 becomes 0.6, keeping
    // the proportions.
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f * 1.2f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.5f * 1.2f);
    director().touchEnded({300, 300});
    step(4);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(button->getScaleY(), 0.5f);

    // Taken off the screen mid-press, it comes back at rest.
    director().touchBegan({300, 300});
    step();
    button->removeFromParent(false);
    scene_->addChild(button);
    // No frame is stepped after the removal, so the scale has to be reset at once and not by an
    // animation.
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTest, CallbackMayRemoveTheButton) {
    int ended = 0;
    button->addTouchEventListener([&](Button* sender, Event type) {
        if (type != Event::Ended) return;
        ++ended;
        // The button leaves the scene while it is still handling the touch. The second tap then
        // finds nothing, so the count stays at 1.
        sender->removeFromParent();
    });
    button->setPressedActionEnabled(true);
    tap({300, 300});
    tap({300, 300});
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(scene_->getChildren().empty());
}

TEST_F(ButtonTest, DrawsTheShownImageOverItsBox) {
    auto plain = Button::create("white.png");
    plain->setPosition(600, 400);
    plain->setColor({0, 0, 255});
    scene_->addChild(plain);
    engine::Image screen = render();
    EXPECT_EQ(screenPixel(screen, 600, 400), (engine::Color4B{0, 0, 255, 255}));
    // The box spans 450 to 750 across and 250 to 550 up. Pixel 450 is covered and 750 is not, so
    // neighbouring boxes would not overlap by a pixel.
    EXPECT_EQ(screenPixel(screen, 450, 400).b, 255);
    EXPECT_EQ(screenPixel(screen, 449, 400).b, 0);
    EXPECT_EQ(screenPixel(screen, 749, 549).b, 255);
    EXPECT_EQ(screenPixel(screen, 750, 549).b, 0);
}

}  // namespace
}  // namespace uitest
