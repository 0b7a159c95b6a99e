#pragma once
// The store scene driven through the test kit: entering it from the title
// screen's play button, and "play until" helpers that get a day to each of
// its phases the way a player does (taps and drags at design points).
//
// Every manager and customer code has a test activity registered for the
// fixture's lifetime, so choosing a task or a customer opens a real
// activity layer with a hint overlay.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityRegistry.h"
#include "framework/HintAnimation.h"
#include "kit/GameFixture.h"
#include "kit/TestActivity.h"
#include "store/LevelScreen.h"

namespace storetest {

using engine::Vec2;

inline constexpr engine::Size kTablet{1024, 768};
inline constexpr engine::Size kPhone{1920, 1080};
inline constexpr Vec2 kPlayButton{516, 410};
// A point of the clock's tap area, in the clock popup's coordinates.
inline constexpr Vec2 kClockPoint{513, 565};

// Seconds from the store's set-up until the clock popup has grown.
inline constexpr double kClockShownAfter = 0.8;
// From the clock tap until the cleaning tool is ready (note, pause, close,
// tool arriving).
inline constexpr double kToolReadyAfter = 7.4;
// From the last piece of dirt until the task marks show.
inline constexpr double kMarksShownAfter = 1.8;

class StoreFixture : public kit::GameFixture {
  protected:
    void SetUp() override {
        for (int slot = 0; slot < LevelScreen::kSlots; ++slot) {
            guards_.push_back(std::make_unique<kit::ScopedTestActivity>(
                managerActivityCode(slot), ActivityTraits{.pop = PopKind::Manager}));
            guards_.push_back(std::make_unique<kit::ScopedTestActivity>(
                customerActivityCode(slot), ActivityTraits{.pop = PopKind::Customer}));
        }
    }
    void TearDown() override {
        kit::GameFixture::TearDown();
        guards_.clear();
    }

    // Launches and taps the title's play button after 2 s, as a player does;
    // returns with the store just set up (0.1 s in).
    void enterStore(engine::Size size = kTablet, uint64_t seed = 1) {
        launch(size, seed);
        wait(2);
        tap(kPlayButton);
        // The play button's 0.5 s, then the scene fade.
        for (int frame = 0; frame < 120 && sceneName() != "LevelScreen"; ++frame)
            step();
        ASSERT_EQ(sceneName(), "LevelScreen");
        wait(0.1);
    }

    // The first seed whose store day starts in the phase (1 dirt spots, 2
    // wet floor) on that screen class; found once per run.
    uint64_t seedFor(int phase, engine::Size size = kTablet) {
        static std::map<std::pair<int, float>, uint64_t> found;
        auto key = std::make_pair(phase, size.width);
        if (auto it = found.find(key); it != found.end()) return it->second;
        for (uint64_t seed = 1; seed < 64; ++seed) {
            launch(size, seed);
            wait(2);
            tap(kPlayButton);
            wait(1);
            if (store() && store()->storePhase() == phase) return found[key] = seed;
        }
        ADD_FAILURE() << "no seed starts in phase " << phase;
        return 1;
    }

    LevelScreen* store() { return dynamic_cast<LevelScreen*>(findByClass("LevelScreen")); }
    engine::Json state() { return store()->stateForDump(); }
    int phase() { return store()->storePhase(); }
    std::vector<int> slotsOf(const char* field) {
        std::vector<int> slots;
        engine::Json now = state();
        for (const auto& v : now.get(field).asArray())
            slots.push_back(static_cast<int>(v.asNumber()));
        return slots;
    }

    // Store coordinates to the screen's (they differ on the phone class).
    Vec2 screenPoint(Vec2 storePoint) { return store()->convertToWorldSpace(storePoint); }
    void tapStore(Vec2 storePoint) { tap(screenPoint(storePoint)); }

    std::vector<engine::Node*> named(const std::string& name) {
        return findAll([&](const engine::Node& n) { return n.getName() == name; });
    }
    engine::Node* taskMark(int slot) { return findByName("TaskMark" + std::to_string(slot)); }
    // Taps a task mark right of its centre: the fun-zone bubble sways over
    // the left half of mark 0.
    void tapMark(int slot) {
        engine::Rect box = taskMark(slot)->getWorldBoundingBox();
        tap(box.midX() + box.size.width / 4, box.midY());
    }
    engine::Node* thinkBubble(int slot) { return findByName("ThinkBubble" + std::to_string(slot)); }
    engine::Node* customer(int slot) { return findByName("Customer" + std::to_string(slot)); }
    // Section i of the store's list: the store's sprite with its picture at
    // its place.
    engine::Sprite* section(int index);

    kit::TestActivity* openActivity() {
        return dynamic_cast<kit::TestActivity*>(findByClass("TestActivity"));
    }
    // Completes the open test activity and taps its next button.
    void completeActivity() {
        auto* activity = openActivity();
        ASSERT_NE(activity, nullptr);
        activity->complete();
        tapNode(activity->hint()->nextButton());
        wait(0.1);
    }
    // Leaves the open test activity through the leave confirmation ("Back").
    void leaveActivityEarly() {
        auto* activity = openActivity();
        ASSERT_NE(activity, nullptr);
        tapNode(activity->hint()->previousButton());
        ASSERT_TRUE(session().answerAlert(-1));
        wait(0.1);
    }

    // --- play until ------------------------------------------------------------
    // The clock tapped as soon as the popup shows; returns with the tool ready.
    void openClock() {
        wait(kClockShownAfter);
        auto* popup = findByName("ClockPopup");
        ASSERT_NE(popup, nullptr);
        tap(popup->convertToWorldSpace(kClockPoint));
        wait(kToolReadyAfter);
    }
    // Drags the tool over every piece of dirt in one drag.
    void cleanFloor();
    // Plays from the store's set-up until the task marks show (phase 3).
    void playUntilManagerTasks() {
        openClock();
        cleanFloor();
        wait(kMarksShownAfter + 0.1);
    }
    // Does every pending manager task; returns with the open sign showing.
    void doManagerTasks() {
        for (int slot : slotsOf("managerTasks")) {
            tapMark(slot);
            wait(0.6);
            completeActivity();
        }
        wait(1.1);
    }
    // Taps the open sign and waits until every customer waits at its section.
    void openShopAndWaitForCustomers() {
        tapNode(findByName("Sign"));
        int count = static_cast<int>(slotsOf("customers").size());
        wait(5.0 * count + 12);
    }
    // From the store's set-up until every customer waits (phase 4).
    void playUntilCustomersWait() {
        playUntilManagerTasks();
        doManagerTasks();
        openShopAndWaitForCustomers();
    }
    // Serves every waiting customer; returns with phase 5 just begun.
    void serveCustomers() {
        for (int slot : slotsOf("waiting")) {
            tapNode(thinkBubble(slot));
            wait(0.6);
            completeActivity();
        }
    }

  private:
    std::vector<std::unique_ptr<kit::ScopedTestActivity>> guards_;
};

}  // namespace storetest
