// What the store guards against: layers opened twice, taps on hidden
// targets, a dead back key, press effects that shrink for good, and call
// backs that outlive the scene.
#include <algorithm>

#include "StoreFixture.h"
#include "engine/scene/Director.h"
#include "framework/HintAnimation.h"

namespace {

using namespace storetest;

class StoreGuardsTest : public StoreFixture {
  protected:
    size_t layersOverTheStore() {
        size_t count = 0;
        for (auto& child : store()->getChildren())
            if (child->getTag() == 555) ++count;
        return count;
    }
};

// A fun-zone bubble's tap switches the store's touches off until its map
// lies over the store: nothing tapped in the 0.3 s between opens a second
// layer.
TEST_F(StoreGuardsTest, ABubbleTapOpensOneLayerWhateverIsTappedNext) {
    enum Next { SameBubble, ShopBubble, TaskMark, Customer };
    for (Next next : {SameBubble, ShopBubble, TaskMark, Customer}) {
        SCOPED_TRACE(static_cast<int>(next));
        enterStore();
        playUntilManagerTasks();
        if (next == Customer) {
            doManagerTasks();
            openShopAndWaitForCustomers();
        }
        int slot = next == Customer ? slotsOf("waiting")[0] : slotsOf("managerTasks")[0];
        tapNode(findByName("FunZoneBubble"));
        EXPECT_FALSE(state().get("touchEnabled").asBool());
        wait(0.1);
        switch (next) {
            case SameBubble:
                tapNode(findByName("FunZoneBubble"));
                break;
            case ShopBubble:
                tapNode(findByName("ShopBubble"));
                break;
            case TaskMark:
                tapMark(slot);
                break;
            case Customer:
                tapNode(thinkBubble(slot));
                break;
        }
        wait(1);
        EXPECT_EQ(layersOverTheStore(), 1u);
        EXPECT_NE(findByClass("LevelScreen2"), nullptr);
        EXPECT_EQ(findByClass("LevelScreen3"), nullptr);
        EXPECT_EQ(openActivity(), nullptr);
        EXPECT_TRUE(state().get("touchEnabled").asBool());
    }
}

TEST_F(StoreGuardsTest, OnlyTheFirstChoiceOpensInTheHalfSecondBeforeItsActivity) {
    enterStore();
    playUntilManagerTasks();
    std::vector<int> tasks = slotsOf("managerTasks");
    tapMark(tasks[0]);
    wait(0.2);
    tapMark(tasks[1]);
    tapNode(findByName("HomeButton"));
    wait(0.5);
    EXPECT_EQ(layersOverTheStore(), 1u);
    EXPECT_EQ(LevelTag, tasks[0]);
    EXPECT_EQ(sceneName(), "LevelScreen");
}

TEST_F(StoreGuardsTest, AfterTheClosedSignNothingInTheStoreReacts) {
    enterStore();
    playUntilCustomersWait();
    serveCustomers();
    wait(5.1);
    ASSERT_TRUE(state().get("signShowing").asBool());
    tapNode(findByName("Sign"));
    EXPECT_FALSE(state().get("signShowing").asBool());
    EXPECT_FALSE(state().get("touchEnabled").asBool());
    tapNode(findByName("HomeButton"));
    tapNode(findByName("FunZoneBubble"));
    wait(0.9);
    EXPECT_EQ(layersOverTheStore(), 0u);
    EXPECT_EQ(sceneName(), "LevelScreen");
    wait(0.2);
    EXPECT_EQ(sceneName(), "DayChangeScreen");
}

// A game that was open when the last store went would otherwise keep
// SelectedLevel above 0, and the next store's back key would never act.
TEST_F(StoreGuardsTest, ANewStoreSceneStartsWithNoActivityOpen) {
    enterStore();
    SelectedLevel = kFoodCourt;
    engine().director().replaceScene(LevelScreen::createScene(), 0);
    step();
    EXPECT_EQ(SelectedLevel, 0);
    wait(2.1);
    back();
    step();
    EXPECT_EQ(sceneName(), "MainScreen");
}

// A hidden mark or bubble has a box of zero size at its position; the box
// is closed, so without a scale check it would hold its own centre.
TEST_F(StoreGuardsTest, HiddenMarksAndBubblesAreNeverHitEvenAtTheirCentre) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        enterStore(kTablet, seed);
        playUntilManagerTasks();
        std::vector<int> tasks = slotsOf("managerTasks");
        // Mark 0 lies under the fun-zone bubble by design; 7 is the spare.
        for (int k = 1; k < 8; ++k) {
            if (std::count(tasks.begin(), tasks.end(), k)) continue;
            ASSERT_EQ(taskMark(k)->getScaleX(), 0);
            LevelTag = -1;
            tapStore(taskMark(k)->getPosition());
            wait(0.6);
            EXPECT_NE(LevelTag, k) << "mark " << k;
            // A section under the point may open its own pending task.
            if (openActivity()) leaveActivityEarly();
        }
        doManagerTasks();
        // Customers still walking in are waiting already, but their bubbles
        // do not show yet.
        tapNode(findByName("Sign"));
        wait(6);
        for (int k : slotsOf("waiting")) {
            ASSERT_EQ(thinkBubble(k)->getScaleX(), 0);
            LevelTag = -1;
            tapStore(thinkBubble(k)->getPosition());
            EXPECT_NE(LevelTag, k) << "walking customer " << k;
            wait(0.6);
            if (openActivity()) leaveActivityEarly();
        }
        wait(5.0 * static_cast<double>(slotsOf("customers").size()) + 7);
        std::vector<int> waiting = slotsOf("waiting");
        for (int k = 0; k < 7; ++k) {
            if (std::count(waiting.begin(), waiting.end(), k)) continue;
            ASSERT_EQ(thinkBubble(k)->getScaleX(), 0);
            LevelTag = -1;
            tapStore(thinkBubble(k)->getPosition());
            wait(0.6);
            EXPECT_NE(LevelTag, k) << "bubble " << k;
            if (openActivity()) leaveActivityEarly();
        }
    }
}

TEST_F(StoreGuardsTest, PressEffectsEndAtTheRestingScale) {
    enterStore();
    playUntilManagerTasks();
    int task = slotsOf("managerTasks")[0];
    // Chosen, left early, chosen again at once: the mark is whole again.
    for (int i = 0; i < 2; ++i) {
        tapMark(task);
        wait(0.6);
        leaveActivityEarly();
    }
    wait(0.4);
    EXPECT_FLOAT_EQ(taskMark(task)->getScaleX(), 1);
    EXPECT_FLOAT_EQ(taskMark(task)->getScaleY(), 1);

    doManagerTasks();
    openShopAndWaitForCustomers();
    int buyer = slotsOf("waiting")[0];
    tapNode(thinkBubble(buyer));
    wait(0.6);
    leaveActivityEarly();
    // Back in its pulse between 0.5 and 0.6.
    for (int i = 0; i < 30; ++i) {
        step(3);
        EXPECT_GE(thinkBubble(buyer)->getScaleX(), 0.5f - 1e-4f);
        EXPECT_LE(thinkBubble(buyer)->getScaleX(), 0.6f + 1e-4f);
    }

    // The sale board squashed over and over stays at its own scale.
    for (int i = 0; i < 5; ++i) {
        tapNode(section(7));
        step(4);
    }
    wait(0.6);
    EXPECT_FLOAT_EQ(section(7)->getScaleX(), 0.32f);
    EXPECT_FLOAT_EQ(section(7)->getScaleY(), 0.32f);

    serveCustomers();
    wait(5.1);
    EXPECT_FLOAT_EQ(findByName("Sign")->getScaleX(), 1);
}

// Whatever was pending when the store goes does not act afterwards.
TEST_F(StoreGuardsTest, NothingActsOnTheStoreAfterItHasGone) {
    enum Pending { MapOpening, TaskOpening, ClosingDay, CleaningSound };
    for (Pending pending : {MapOpening, TaskOpening, ClosingDay, CleaningSound}) {
        SCOPED_TRACE(static_cast<int>(pending));
        enterStore(kTablet, pending == CleaningSound ? seedFor(1) : 1);
        if (pending == CleaningSound) {
            openClock();
            session().touchDown(centreOf(findByName("CleaningTool")));
            step();
        } else {
            playUntilManagerTasks();
        }
        if (pending == MapOpening) tapNode(findByName("FunZoneBubble"));
        if (pending == TaskOpening) tapMark(slotsOf("managerTasks")[0]);
        if (pending == ClosingDay) {
            doManagerTasks();
            openShopAndWaitForCustomers();
            serveCustomers();
            wait(5.1);
            tapNode(findByName("Sign"));
        }
        clearEvents();
        back();
        step();
        ASSERT_EQ(sceneName(), "MainScreen");
        if (pending == CleaningSound) {
            // The looping sound of the held tool stops with the scene.
            EXPECT_EQ(countEvents("sound", "stop"), 1u);
            session().touchUp({100, 100});
        }
        wait(1.5);
        EXPECT_EQ(sceneName(), "MainScreen");
        EXPECT_EQ(findByClass("LevelScreen2"), nullptr);
        EXPECT_EQ(findByClass("TestActivity"), nullptr);
    }
}

}  // namespace
