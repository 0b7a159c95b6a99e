// The manager's tasks, the ways out of the store (home button, back key,
// fun-zone maps) and the return of an activity into the store.
#include <algorithm>

#include "StoreFixture.h"
#include "engine/media/ParticleSystem.h"
#include "framework/HintAnimation.h"
#include "menus/LevelScreen2.h"
#include "menus/MainScreen.h"

namespace {

using namespace storetest;

// The section of each manager slot.
constexpr int kManagerSection[7] = {9, 2, 7, 1, 10, 6, 5};

// Drives the store through its manager phase and out of it again, by taps, back keys and waits on
// either side of a delay. A tap on a mark or its section sets LevelTag and switches the store's
// touches off; half a second later the activity for that slot lies over the store with tag 555.
// Its return either clears the task or leaves it pending, and the touches come back on. Many tests
// read a task's slot from managerTasks first, because the draw differs from day to day.
class StoreManagerTest : public StoreFixture {
  protected:
    engine::ParticleSystem* stars() {
        // The emitter is recognised by its particle file; without a match the result is null.
        return dynamic_cast<engine::ParticleSystem*>(findFirst([](const engine::Node& n) {
            auto* p = dynamic_cast<const engine::ParticleSystem*>(&n);
            return p && p->getFileName() == "smallstarexpor.plist";
        }));
    }
    // A day whose manager tasks include the slot.
    void enterStoreWithTask(int slot, engine::Size size = kTablet) {
        // Each seed builds a whole new store, and the first whose draw holds the slot is left
        // running for the caller. FAIL ends only this helper, so a calling test would carry on
        // after it.
        for (uint64_t seed = 1; seed < 100; ++seed) {
            enterStore(size, seed);
            auto tasks = slotsOf("managerTasks");
            if (std::count(tasks.begin(), tasks.end(), slot)) return;
        }
        FAIL() << "no day with manager task " << slot;
    }
    engine::Node* funZoneMap() { return findByClass("LevelScreen2"); }
};

TEST_F(StoreManagerTest, ATaskOpensFromItsMarkOrItsSectionHalfASecondLater) {
    for (bool byMark : {true, false}) {
        SCOPED_TRACE(byMark ? "by mark" : "by section");
        enterStore();
        playUntilManagerTasks();
        int slot = slotsOf("managerTasks")[0];
        // The local variable hides the fixture's method of the same name, so the call needs
        // this->.
        engine::Sprite* section = this->section(kManagerSection[slot]);
        // A section carries 100 plus its manager slot as its tag: with slot 2, section 7 has tag
        // 102.
        ASSERT_EQ(section->getTag(), 100 + slot);
        clearEvents();
        if (byMark)
            tapMark(slot);
        else
            tapNode(section);
        // The touches go off at the tap itself, not when the activity appears, so no other choice
        // can slip into the half second between.
        EXPECT_FALSE(state().get("touchEnabled").asBool());
        EXPECT_EQ(LevelTag, slot);
        // Stars where it was chosen, the squash on the section.
        Vec2 chosenAt = byMark ? taskMark(slot)->getPosition() : section->getPosition();
        EXPECT_NEAR(stars()->getPositionX(), chosenAt.x, 0.01);
        EXPECT_TRUE(stars()->isActive());
        // The section is squashed even when the tap was on the mark.
        EXPECT_GE(section->getNumberOfRunningActions(), 1);
        auto sounds = events("sound", "play");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].get("file").asString(), "successparticle.mp3");
        // 0.45 s is just short of the half second and the next 0.1 s just past it, so the delay is
        // pinned from both sides.
        wait(0.45);
        EXPECT_EQ(openActivity(), nullptr);
        wait(0.1);
        auto* activity = openActivity();
        ASSERT_NE(activity, nullptr);
        EXPECT_EQ(activity->getTag(), 555);
        EXPECT_EQ(activity->getLocalZOrder(), 1000000000);
        EXPECT_EQ(SelectedLevel, managerActivityCode(slot));
        // The squash is over and the section back at its resting scale.
        float rest = kManagerSection[slot] == 7 ? 0.32f : 1.0f;
        // Slot 2 belongs to section 7, which rests at 0.32; the other manager sections rest at 1.
        // A squash that ended elsewhere would change the size for good.
        EXPECT_FLOAT_EQ(section->getScaleX(), rest);
        EXPECT_FLOAT_EQ(section->getScaleY(), rest);
    }
}

TEST_F(StoreManagerTest, MarksCountBeforeTheyShowSectionsOnlyAfter) {
    enterStore();
    openClock();
    cleanFloor();
    // The day's tasks are drawn when the scene is made, so the slot is known before its mark can
    // be seen.
    int slot = slotsOf("managerTasks")[0];
    // The marks are still transparent: the section does not open the task.
    tapNode(section(kManagerSection[slot]));
    EXPECT_NE(LevelTag, slot);
    EXPECT_TRUE(state().get("touchEnabled").asBool());
    wait(0.5);
    tapMark(slot);
    EXPECT_EQ(LevelTag, slot);
    wait(0.6);
    EXPECT_NE(openActivity(), nullptr);
}

TEST_F(StoreManagerTest, ATaskLeftEarlyStaysPendingAndItsMarkKeepsBouncing) {
    enterStore();
    playUntilManagerTasks();
    int slot = slotsOf("managerTasks")[0];
    tapMark(slot);
    wait(0.6);
    clearEvents();
    leaveActivityEarly();
    // Leaving early must not count as done: the flag and the phase stay, while SelectedLevel
    // returns to 0 and touches come on so that the store can be played.
    EXPECT_TRUE(isDanger[slot]);
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_TRUE(state().get("touchEnabled").asBool());
    // checkAd: the store's banner is back.
    auto ads = events("ad");
    ASSERT_GE(ads.size(), 2u);
    // The last two events are read by index from the end. The size is unsigned, so the assertion
    // above has to stop the test before size - 2 can wrap round.
    EXPECT_EQ(ads[ads.size() - 2].get("op").asString(), "hide");
    EXPECT_EQ(ads[ads.size() - 2].get("placement").asString(), "home");
    EXPECT_EQ(ads.back().get("op").asString(), "show");
    EXPECT_EQ(ads.back().get("placement").asString(), "top_banner");
    // The press effect ended at the resting scale; the dip goes on.
    EXPECT_FLOAT_EQ(taskMark(slot)->getScaleX(), 1);
    // Exactly one action is left, the dip. A second would mean that the press effect was still
    // running or that the dip had been started twice.
    EXPECT_EQ(taskMark(slot)->getNumberOfRunningActions(), 1);
    EXPECT_EQ(taskMark(slot)->getOpacity(), 255);
    // And it can be chosen again.
    tapMark(slot);
    wait(0.6);
    EXPECT_NE(openActivity(), nullptr);
}

TEST_F(StoreManagerTest, TheOpenSignShowsOnceASecondAfterTheLastTask) {
    enterStore();
    playUntilManagerTasks();
    std::vector<int> tasks = slotsOf("managerTasks");
    for (int slot : tasks) {
        tapMark(slot);
        wait(0.6);
        completeActivity();
    }
    ASSERT_EQ(phase(), 4);
    // The count is taken after the last task, since only the advert that comes with the sign is of
    // interest here.
    size_t fullAds = countEvents("ad", "showFull");
    // A late second report of the same task changes nothing.
    LevelTag = tasks[1];
    // CheckManager learns from LevelTag which task is reported, so it is set just before the call.
    // The slot is already cleared, and the report must not start a second countdown.
    store()->CheckManager();
    // completeActivity has already waited 0.1 s, so this is 0.9 s after the return and the next
    // wait makes it 1.1 s, either side of the full second.
    wait(0.8);
    EXPECT_FALSE(state().get("signShowing").asBool());
    wait(0.2);
    EXPECT_TRUE(state().get("signShowing").asBool());
    EXPECT_EQ(countEvents("ad", "showFull"), fullAds + 1);
    // Two more seconds give a second countdown, had one been started, time to show its own advert.
    wait(2);
    EXPECT_EQ(countEvents("ad", "showFull"), fullAds + 1);
}

TEST_F(StoreManagerTest, ASectionWithNothingToDoSquashesOnlyInPhases3And4) {
    enterStore();
    openClock();
    // Phases 1 and 2: nothing.
    clearEvents();
    // Section 4 is not in kManagerSection, so no draw can give it a manager task.
    tapNode(section(4));
    EXPECT_EQ(countEvents("sound", "play"), 0u);
    EXPECT_EQ(section(4)->getNumberOfRunningActions(), 0);

    cleanFloor();
    wait(kMarksShownAfter);
    clearEvents();
    // The cakes have no manager task: a sound and a squash...
    tapNode(section(4));
    EXPECT_EQ(countEvents("sound", "play"), 1u);
    EXPECT_EQ(events("sound", "play")[0].get("file").asString(), "TapSound.mp3");
    // Partway through the squash the scale is off 1, which proves that the second tap falls within
    // it.
    wait(0.1);
    EXPECT_NE(section(4)->getScaleX(), 1);
    // ...and a second tap during the squash does nothing.
    tapNode(section(4));
    EXPECT_EQ(countEvents("sound", "play"), 1u);
    wait(0.5);
    EXPECT_FLOAT_EQ(section(4)->getScaleX(), 1);
    EXPECT_FLOAT_EQ(section(4)->getScaleY(), 1);
    // Unlike a chosen task, a plain squash leaves the store's touches on.
    EXPECT_TRUE(state().get("touchEnabled").asBool());

    // Phase 5: nothing again.
    doManagerTasks();
    openShopAndWaitForCustomers();
    serveCustomers();
    ASSERT_EQ(phase(), 5);
    clearEvents();
    tapNode(section(9));
    EXPECT_EQ(countEvents("sound", "play"), 0u);
}

// The home button and the back key lead to the title screen in every phase.
TEST_F(StoreManagerTest, HomeButtonAndBackKeyLeaveInEveryPhase) {
    struct Phase {
        const char* name;
        int phase;
    };
    // A phase of 0 stands for no check, because the cleaning phase is 1 or 2 depending on the
    // seed.
    for (Phase p :
         {Phase{"cleaning", 0}, Phase{"manager", 3}, Phase{"customers", 4}, Phase{"closing", 5}}) {
        for (bool useHome : {true, false}) {
            SCOPED_TRACE(testing::Message() << p.name << (useHome ? " home" : " back key"));
            enterStore();
            openClock();
            // The steps build on each other: the closing case runs all three blocks, the manager
            // case only this one.
            if (p.phase >= 3) playUntilManagerTasks();
            if (p.phase >= 4) {
                doManagerTasks();
                openShopAndWaitForCustomers();
            }
            if (p.phase >= 5) serveCustomers();
            if (p.phase) {
                ASSERT_EQ(phase(), p.phase);
            }
            if (useHome) {
                tapNode(findByName("HomeButton"));
                // The home button leaves between 0.25 and 0.35 s after the tap, while the back key
                // needs a single step.
                wait(0.25);
                EXPECT_EQ(sceneName(), "LevelScreen");
                wait(0.1);
            } else {
                back();
                step();
            }
            EXPECT_EQ(sceneName(), "MainScreen");
        }
    }
}

TEST_F(StoreManagerTest, TheBackKeyDuringATaskIsLeftToTheActivity) {
    enterStore();
    playUntilManagerTasks();
    tapMark(slotsOf("managerTasks")[0]);
    wait(2.6);  // the activity's own back key comes on after 2 s
    ASSERT_NE(openActivity(), nullptr);
    back();
    // The second press comes while the confirmation is up and must not bring another.
    back();
    step();
    EXPECT_EQ(sceneName(), "LevelScreen");
    // Only the activity's leave confirmation, once.
    EXPECT_EQ(countEvents("alert", "show"), 1u);
    ASSERT_TRUE(session().answerAlert(-2));  // Keep Playing
    EXPECT_NE(openActivity(), nullptr);
    EXPECT_EQ(phase(), 3);
}

TEST_F(StoreManagerTest, AFunZoneMapInPhase3LeavesTheTasksAsTheyWere) {
    enterStore();
    playUntilManagerTasks();
    // A copy of the state before the map opens, to compare with the state after it closes.
    auto before = state();
    std::vector<int> tasks = slotsOf("managerTasks");
    clearEvents();
    tapNode(findByName("FunZoneBubble"));
    EXPECT_EQ(countEvents("sound", "play"), 1u);
    // The map comes between 0.25 and 0.35 s after the tap, sooner than an activity does.
    wait(0.25);
    EXPECT_EQ(funZoneMap(), nullptr);
    wait(0.1);
    engine::Node* map = funZoneMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getTag(), 555);
    EXPECT_EQ(map->getParent(), store());

    // The store ignores its own touches under the map.
    tapMark(tasks[0]);
    // Longer than the half second an activity needs, so a tap that had got through would show by
    // now.
    wait(0.6);
    EXPECT_EQ(openActivity(), nullptr);

    auto* host = dynamic_cast<LevelMapHost*>(map);
    ASSERT_NE(host, nullptr);
    tapNode(host->backButton());
    wait(0.4);
    EXPECT_EQ(funZoneMap(), nullptr);
    EXPECT_EQ(state().get("phase"), before.get("phase"));
    EXPECT_EQ(state().get("managerTasks"), before.get("managerTasks"));
    for (int slot : tasks) {
        EXPECT_FLOAT_EQ(taskMark(slot)->getScaleX(), 1);
        EXPECT_EQ(taskMark(slot)->getOpacity(), 255);
        EXPECT_EQ(taskMark(slot)->getNumberOfRunningActions(), 1);
    }
    // The store is in play again.
    tapMark(tasks[0]);
    wait(0.6);
    EXPECT_NE(openActivity(), nullptr);
}

TEST_F(StoreManagerTest, TheShopBubbleOpensTheSecondMap) {
    enterStore();
    playUntilManagerTasks();
    tapNode(findByName("ShopBubble"));
    wait(0.35);
    engine::Node* map = findByClass("LevelScreen3");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getTag(), 555);
    EXPECT_FLOAT_EQ(map->getScaleX(), 1);
}

TEST_F(StoreManagerTest, TheBackKeyOverAFunZoneMapGoesToTheTitle) {
    enterStore();
    playUntilManagerTasks();
    tapNode(findByName("FunZoneBubble"));
    wait(0.35);
    ASSERT_NE(funZoneMap(), nullptr);
    // A map is not an activity: SelectedLevel stays 0, and so the store's own back key still acts.
    ASSERT_EQ(SelectedLevel, 0);
    back();
    step();
    EXPECT_EQ(sceneName(), "MainScreen");
}

TEST_F(StoreManagerTest, TheTrolleyTaskKeepsItsOwnScaleOnTheTablet) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        // A stand-in that shrinks itself the way the trolley task does.
        ActivityRegistry::add({kTrollyView, "TrollyView", [] {
                                   auto layer = kit::TestActivity::create(
                                       {.code = kTrollyView, .pop = PopKind::Manager});
                                   // The layer shrinks itself on both axes, as it would need to on
                                   // a tablet, where the store does not shrink.
                                   layer->setScale(0.8f);
                                   return std::shared_ptr<ActivityLayer>(layer);
                               }});
        enterStoreWithTask(4, size);
        playUntilManagerTasks();
        tapMark(4);
        wait(0.6);
        auto* trolleys = findByTag(555);
        ASSERT_NE(trolleys, nullptr);
        // On the phone the store already shrinks x by 0.8, so the layer's x goes back to 1. The
        // store leaves y at 1, so the layer keeps its own 0.8 there, and both axes end at 0.8 on
        // the screen.
        EXPECT_FLOAT_EQ(trolleys->getScaleX(), size == kTablet ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(trolleys->getScaleY(), 0.8f);
    }
}

TEST_F(StoreManagerTest, ACodeWithoutAnActivityLeavesTheStoreInPlay) {
    enterStore();
    playUntilManagerTasks();
    int slot = slotsOf("managerTasks")[0];
    // The code depends on the drawn slot, so the entry can be taken out only once the store is up.
    ActivityRegistry::remove(managerActivityCode(slot));
    tapMark(slot);
    wait(0.6);
    EXPECT_EQ(findByTag(555), nullptr);
    EXPECT_TRUE(isDanger[slot]);
    // Choosing the mark switched the touches off. With no activity to return, the store itself has
    // to switch them on again, or no later tap would be heard.
    EXPECT_TRUE(state().get("touchEnabled").asBool());
}

}  // namespace
