// The store's layout on the tablet and the phone class.
#include "StoreFixture.h"
#include "engine/media/Skeleton.h"
#include "engine/ui/Label.h"

namespace {

using namespace storetest;

// Checks where things stand once a store scene is up, and how they move. The first test enters the
// store on both screen classes and compares positions and scales with a table; the second opens a
// manager task on the phone to see how the store's shrink reaches a child layer; the third samples
// the cars at chosen moments and then looks at the manager. Node positions are read in the store's
// own coordinates, while centreOf gives the point on the screen.
class StoreLayoutTest : public StoreFixture {};

TEST_F(StoreLayoutTest, ThePhoneShrinksTheSceneAndMovesItsEdgesOut) {
    struct Case {
        engine::Size size;
        float shrink;
        float edge;  // iWidth
        Vec2 candyBubble;
        bool candyBubbleMirrored;
    };
    // One formula serves both rows for most nodes, because the edge of 0 or 132 is added to or
    // taken from the tablet's x. The candy bubble needs full positions of its own: it moves by 109
    // and 4 points and also changes its mirroring.
    for (Case c :
         {Case{kTablet, 1.0f, 0, {940, 262}, true}, Case{kPhone, 0.8f, 132, {1049, 258}, false}}) {
        SCOPED_TRACE(c.size.width);
        enterStore(c.size);
        wait(1);
        EXPECT_FLOAT_EQ(store()->getScaleX(), c.shrink);
        EXPECT_FLOAT_EQ(store()->getScaleY(), 1);
        // The shrink is about the screen's centre.
        auto onScreen = [&](float x) { return 512 + (x - 512) * c.shrink; };

        // On the phone the button's own x is 40 - 132 = -92, outside the scene, and the shrink
        // brings it back to 512 + (-92 - 512) * 0.8 = 28.8 on the screen.
        engine::Node* home = findByName("HomeButton");
        EXPECT_NEAR(home->getPositionX(), 40 - c.edge, 0.01);
        EXPECT_FLOAT_EQ(home->getPositionY(), 636);
        EXPECT_NEAR(centreOf(home).x, onScreen(40 - c.edge), 0.01);

        // The bubble's x is held to a range of 20 points, 1062 to 1082 on the phone, not to one
        // value.
        engine::Node* funZone = findByName("FunZoneBubble");
        EXPECT_GE(funZone->getPositionX(), 930 + c.edge - 0.01);
        EXPECT_LE(funZone->getPositionX(), 950 + c.edge + 0.01);
        EXPECT_FLOAT_EQ(funZone->getScaleX(), 0.3f);
        engine::Node* shop = findByName("ShopBubble");
        EXPECT_LE(shop->getPositionX(), 101 - c.edge + 0.01);
        EXPECT_GE(shop->getPositionX(), 81 - c.edge - 0.01);
        EXPECT_TRUE(shop->isFlippedX());

        EXPECT_EQ(findByTexture("Level_Calender.png")->getPosition(), (Vec2{152 - c.edge, 592}));
        auto* day = dynamic_cast<engine::Label*>(findByText("Day"));
        auto* number = dynamic_cast<engine::Label*>(findByName("DayNumber"));
        ASSERT_NE(day, nullptr);
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(day->getPosition(), (Vec2{150 - c.edge, 602}));
        EXPECT_EQ(number->getPosition(), (Vec2{164 - c.edge, 570}));
        for (engine::Label* label : {day, number}) {
            EXPECT_EQ(label->getFontFile(), "Roboto-Black.ttf");
            EXPECT_FLOAT_EQ(label->getRotation(), -15);
            EXPECT_EQ(label->getLocalZOrder(), 100);
        }

        engine::Node* candy = thinkBubble(6);
        EXPECT_EQ(candy->getPosition(), c.candyBubble);
        EXPECT_EQ(candy->isFlippedX(), c.candyBubbleMirrored);
        // The icon sits 25 points off the bubble's centre, towards its tail.
        engine::Size bubble = candy->getContentSize();
        // The icon is taken from the front of the child list, so it must stay the bubble's first
        // child.
        engine::Node* icon = candy->getChildren().front().get();
        float iconOffset = c.candyBubbleMirrored ? -25 : 25;
        EXPECT_EQ(icon->getPosition(), (Vec2{bubble.width / 2 + iconOffset, bubble.height / 2}));
        EXPECT_FLOAT_EQ(icon->getScaleX(), 0.3f);

        // The stretch makes up for the store's shrink: 1.26 * 0.8 = 1.008, so the backdrop keeps
        // just over its tablet width. The right door is the same picture mirrored, hence the
        // negative scale.
        float stretch = c.shrink == 1 ? 1 : 1.26f;
        EXPECT_FLOAT_EQ(findByTexture("Level_BG.png")->getScaleX(), stretch);
        EXPECT_FLOAT_EQ(findByTexture("Level_Road.jpg")->getScaleX(), stretch);
        EXPECT_FLOAT_EQ(findByName("LeftDoor")->getScaleX(), stretch);
        EXPECT_FLOAT_EQ(findByName("RightDoor")->getScaleX(), -stretch);
        if (c.shrink != 1) {
            EXPECT_EQ(findByName("LeftDoor")->getPosition(), (Vec2{432, 567}));
            EXPECT_EQ(findByName("RightDoor")->getPosition(), (Vec2{594, 567}));
        }
    }
}

// An activity opened in the store shrinks once, with the store: its edge
// buttons, placed iWidth further out, land near the screen's edges.
TEST_F(StoreLayoutTest, AnActivityOnThePhoneShrinksOnceWithTheStore) {
    enterStore(kPhone);
    playUntilManagerTasks();
    tapMark(slotsOf("managerTasks")[0]);
    wait(0.6);
    auto* activity = openActivity();
    ASSERT_NE(activity, nullptr);
    EXPECT_FLOAT_EQ(activity->getScaleX(), 1);
    EXPECT_NEAR(activity->hint()->previousButton()->getPositionX(), -92, 0.01);
    // Only the store's 0.8 may apply. A second 0.8 on the activity about the same centre would put
    // the button near 125 instead of 28.8.
    EXPECT_NEAR(centreOf(activity->hint()->previousButton()).x, 28.8f, 0.01);
}

TEST_F(StoreLayoutTest, CarsCrossTheStreetOverAndOverAndTheManagerIdles) {
    enterStore();
    std::vector<engine::Node*> cars = named("Car");
    ASSERT_EQ(cars.size(), 2u);
    struct Pass {
        Vec2 start, end;
        float scaleX;
    };
    // The first car drives leftwards and is mirrored by its negative scale; the second drives
    // rightwards.
    const Pass passes[2] = {{{1300, 523}, {-500, 523}, -0.5f}, {{-300, 474}, {1500, 474}, 0.5f}};
    // Each car shows one of its three bodies.
    for (engine::Node* node : cars) {
        auto* car = dynamic_cast<engine::Skeleton*>(node);
        int shown = 0;
        for (const char* slot : {"Car", "Car_2", "Car_3"})
            if (car->findSlot(slot)->getOpacity() == 1) ++shown;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(car->getCurrentAnimationName(1), "Run");
        EXPECT_EQ(car->getLocalZOrder(), -2);
    }
    // (the store was set up about 0.1 s ago)
    wait(3.7);
    // About 3.8 s after set-up both cars are still on their way; the next 0.2 s brings them to
    // their end points.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(cars[static_cast<size_t>(i)]->getScaleX(), passes[i].scaleX);
        EXPECT_NE(cars[static_cast<size_t>(i)]->getPosition(), passes[i].end);
    }
    wait(0.2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cars[static_cast<size_t>(i)]->getPosition(), passes[i].end);
    // A wait of 3 to 5 whole seconds, then the next pass from the start.
    wait(2.7);
    // About 6.7 s after set-up, the shortest wait of 3 s from the arrival at about 4 s is not over
    // yet.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cars[static_cast<size_t>(i)]->getPosition(), passes[i].end);
    wait(2.5);
    // At about 9.2 s even the longest wait of 5 s has passed, and a car that left at 7 s is still
    // short of its end.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(cars[static_cast<size_t>(i)]->getPosition(), passes[i].end);

    auto* manager = dynamic_cast<engine::Skeleton*>(findByName("Manager"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getPosition(), (Vec2{300, 325}));
    EXPECT_FLOAT_EQ(manager->getScaleX(), 0.25f);
    // Which idle plays at this moment is not fixed, so one of the four will do.
    std::string idle = manager->getCurrentAnimationName(1);
    EXPECT_TRUE(idle == "Full_Happy" || idle == "Happy" || idle == "Idle" || idle == "Idle_EB")
        << idle;
}

}  // namespace
