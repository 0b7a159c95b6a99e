// The cake's oven: its steps in the order of the oven button's stages, with
// every other move tried before each step and found to do nothing; taps
// during the baking; drops away from the targets; the door that stays open
// while decorating.
#include <functional>
#include <ostream>

#include "cake_fixture.h"

namespace caketest {
namespace {

class CakeOvenTest : public CakeFixture {
  protected:
    // Everything a move could change in the oven's play.
    struct Snapshot {
        int stage = 0, buttonStage = 0;
        std::string door, cupcakeTexture, doorTexture, lightTexture;
        bool carried = false;
        Vec2 cupcake;
        float progress = 0;
        int successes = 0;
        bool operator==(const Snapshot&) const = default;
        friend void PrintTo(const Snapshot& s, std::ostream* os) {
            *os << "stage " << s.stage << ", button " << s.buttonStage << ", door " << s.door
                << (s.carried ? ", carried" : "") << ", cupcake at (" << s.cupcake.x << ", "
                << s.cupcake.y << ") " << s.cupcakeTexture << ", " << s.doorTexture << ", "
                << s.lightTexture << ", progress " << s.progress << ", successes " << s.successes;
        }
    };
    Snapshot snapshot() {
        Snapshot s;
        s.stage = stateInt("stage");
        s.buttonStage = stateInt("buttonStage");
        s.door = stateText("door");
        s.carried = state().get("carried").asBool();
        s.cupcake = named("Cupcake")->getPosition();
        s.cupcakeTexture = texture("Cupcake");
        s.doorTexture = texture("OvenDoor");
        s.lightTexture = texture("OvenLight");
        s.progress = progress();
        s.successes = soundCount("successparticle.mp3");
        return s;
    }
};

TEST_F(CakeOvenTest, StepsWorkOnlyInTheOrderOfTheButtonsStages) {
    openCake();
    using Move = std::function<void()>;
    // Every move the oven knows, by name.
    const std::pair<const char*, Move> moves[] = {
        {"tap the door handle", [&] { tapHandle(); }},
        {"cupcake into the oven", [&] { cupcakeTo("OvenSpot"); }},
        {"tap the door bottom", [&] { tapDoorBottom(); }},
        {"tap the oven button", [&] { tapOvenButton(); }},
        {"cupcake onto the plate", [&] { cupcakeTo("PlateSpot"); }},
        {"cupcake onto the background",
         [&] { drag(centreOf(named("Cupcake")), onScreen(kEmptySpot), 0.2); }},
        {"a drag from nothing into the oven",
         [&] { drag(onScreen(kEmptySpot), spot("OvenSpot"), 0.2); }},
    };
    struct Step {
        const char* move;  // the right move, one of the above
        Move settle;       // what the step then waits for
        int stage, buttonStage;
        const char* door;
    };
    const Step steps[] = {
        {"tap the door handle", [&] { wait(0.3); }, 1, 0, "open"},
        {"cupcake into the oven", [&] { wait(0.4); }, 2, 1, "open"},
        {"tap the door bottom", [&] { wait(0.6); }, 2, 4, "baking"},
        {"tap the oven button", [&] { wait(3.4); }, 2, 6, "baking"},
        {"tap the oven button", [&] { wait(0.4); }, 2, 7, "baking"},
        {"tap the door handle", [&] { wait(0.3); }, 3, 8, "open"},
        {"cupcake onto the plate", [&] { wait(1.2); }, 2, 8, "open"},
        // After the oven: nothing of it answers any more.
        {nullptr, [] {}, 2, 8, "open"},
    };
    wait(2.1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.move ? step.move : "after the oven");
        for (const auto& [name, move] : moves) {
            if (step.move && std::string(name) == step.move) continue;
            Snapshot before = snapshot();
            move();
            wait(0.4);
            EXPECT_EQ(snapshot(), before) << "out of order: " << name;
        }
        if (!step.move) break;
        for (const auto& [name, move] : moves)
            if (std::string(name) == step.move) move();
        step.settle();
        EXPECT_EQ(stateInt("stage"), step.stage);
        EXPECT_EQ(stateInt("buttonStage"), step.buttonStage);
        EXPECT_EQ(stateText("door"), step.door);
    }
    // The oven's pictures along the way ended baked, light off, door open.
    EXPECT_EQ(texture("Cupcake"), "CV_CupCake2.png");
    EXPECT_EQ(named("Cupcake")->getChildren().front()->getOpacity(), 255);
    EXPECT_EQ(texture("OvenLight"), "CV_OvenLight1.png");
    EXPECT_EQ(texture("OvenDoor"), "CV_Oven3.png");
    EXPECT_EQ(progress(), 100);
    EXPECT_EQ(named("Cupcake")->getPosition(), Vec2(267, 307));
}

TEST_F(CakeOvenTest, BakingFillsTheBarInThreeSecondsAndTurnsTheCupcake) {
    openCake();
    openDoor();
    putInOven();
    closeDoor();
    EXPECT_EQ(named("OvenDoor")->getGlobalZOrder(), 2);
    tapOvenButton();
    EXPECT_EQ(texture("OvenLight"), "CV_OvenLight2.png");
    EXPECT_EQ(stateInt("buttonStage"), 5);
    wait(1.5);
    EXPECT_EQ(texture("Cupcake"), "CV_CupCake2.png");
    EXPECT_NEAR(progress(), 50, 2);
    // Taps on the running oven change nothing.
    for (int i = 0; i < 3; ++i) {
        tapOvenButton();
        tapHandle();
        tapDoorBottom();
    }
    EXPECT_EQ(stateInt("buttonStage"), 5);
    EXPECT_EQ(stateText("door"), "baking");
    wait(1.45);
    EXPECT_EQ(stateInt("buttonStage"), 6);
    EXPECT_EQ(progress(), 100);
}

TEST_F(CakeOvenTest, ACupcakeReleasedAwayFromItsTargetGoesBackWhereItWasPickedUp) {
    openCake();
    openDoor();
    // Raw, from the plate: released over the door handle, short of the oven.
    drag(centreOf(named("Cupcake")), centreOf(named("DoorBottom")), 0.2);
    EXPECT_EQ(named("Cupcake")->getPosition(), Vec2(267, 307));
    EXPECT_FALSE(state().get("carried").asBool());
    EXPECT_EQ(stateInt("stage"), 1);
    // Baked, from the oven: released beside the plate.
    putInOven();
    closeDoor();
    bake();
    stopOven();
    takeOut();
    Vec2 inOven = named("Cupcake")->getPosition();
    EXPECT_EQ(inOven, Vec2(778, 374));
    drag(centreOf(named("Cupcake")), onScreen({560, 600}), 0.2);
    EXPECT_EQ(named("Cupcake")->getPosition(), inOven);
    EXPECT_EQ(stateInt("stage"), 3);
    // A touch the system cancels lets go the same way.
    session().touchDown(centreOf(named("Cupcake")));
    step();
    session().touchMove(onScreen({500, 600}));
    session().touchCancel(onScreen({500, 600}));
    step();
    EXPECT_EQ(named("Cupcake")->getPosition(), inOven);
    EXPECT_FALSE(state().get("carried").asBool());
}

TEST_F(CakeOvenTest, AfterTheOvenItsDoorBottomNoLongerClosesTheDoor) {
    openCake();
    bakeTheCupcake();
    ASSERT_EQ(stateInt("stage"), 2);
    ASSERT_EQ(stateText("door"), "open");
    // The rectangle is where it was, though the oven has gone.
    tap(onScreen({755, 115}));
    wait(0.6);
    EXPECT_EQ(stateText("door"), "open");
    EXPECT_EQ(texture("OvenDoor"), "CV_Oven3.png");
    EXPECT_EQ(stateInt("buttonStage"), 8);
    // The oven, the door and the bar have left; the panels have come in.
    EXPECT_EQ(named("Oven")->getPositionX(), 770 + 1024);
    EXPECT_EQ(named("ProgressFrame")->getPositionX(), 791 + 1024);
    EXPECT_EQ(named("CategoryPanel")->getPositionX(), 942);
    EXPECT_EQ(named("OptionPanel")->getPositionX(), 774);
}

}  // namespace
}  // namespace caketest
