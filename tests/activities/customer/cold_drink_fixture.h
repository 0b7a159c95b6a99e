/*
 * Opens a cold-drink layer over a stub store and offers the player's moves as helpers for the
 * tests. A play runs in a fixed order: openDrinks sets the store's globals and creates the layer,
 * payAll feeds the notes, dispense presses the wanted button and handOver drags the drink to the
 * customer. Progress is read from the layer's state dump and from named nodes, so the helpers wait
 * for a state to be reached instead of relying on fixed times.
 */
#pragma once
// The cold-drink customer driven like a player: opened over a recording
// store stand-in, then played through taps and drags at positions read
// from the scene.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activities/customer/ColdDrinkView.h"
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "engine/services/RandomSource.h"
#include "engine/ui/Label.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"
#include "framework/HintAnimation.h"

namespace colddrinktest {

using engine::Vec2;

// Swaps in its own registry entry for the cold drinks while a test runs. The state helpers go
// through drinks(), which is null once the layer has closed, so they may be called only while it
// is open.
class ColdDrinkFixture : public kit::FrameworkFixture {
  protected:
    static constexpr int kSlot = 5;
    // In the layer's own coordinates, like the points below; onScreen turns them into the
    // positions touches need.
    static constexpr Vec2 kMoneySlot{821, 517};
    static constexpr Vec2 kHandCentre{167.5f, 325};
    // Somewhere on the background, away from everything that takes touches.
    static constexpr Vec2 kEmptySpot{850, 300};

    void SetUp() override {
        // Copied by value, because the add that follows may replace the entry the pointer refers
        // to.
        if (const ActivityEntry* previous = ActivityRegistry::find(kColdDrinkView))
            previous_ = *previous;
        ActivityRegistry::add(
            {kColdDrinkView, "ColdDrinkView", [] { return ColdDrinkView::create(); }});
    }
    void TearDown() override {
        // The framework is taken down first, while the layer's registry entry still exists; after
        // that the earlier entry is put back, or ours removed if there was none.
        kit::FrameworkFixture::TearDown();
        if (previous_)
            ActivityRegistry::add(*previous_);
        else
            ActivityRegistry::remove(kColdDrinkView);
    }

    // Opens the cold drinks for slot 5 over a store stand-in, the way the
    // store opens them: the customer is waiting. A wanted drink (1 to 9)
    // picks the first seed that draws it.
    ColdDrinkView* openDrinks(int wanted = 0, engine::Size size = kTablet) {
        store_ = launchWithHost<kit::StubStore>(size);
        LevelTag = kSlot;
        spName[kSlot] = "Girls_New";
        isBuyer[kSlot] = true;
        std::shared_ptr<ColdDrinkView> layer;
        // The drink is drawn during creation, so layers are created with seeds 1 to 399 until one
        // wants the right drink; the others are dropped. With 0 the first layer created is taken.
        // The same drink gives the same seed each time, which makes two plays comparable.
        for (uint64_t seed = 1; seed < 400 && !layer; ++seed) {
            engine().random().seed(seed);
            auto candidate = ColdDrinkView::create();
            if (!candidate) continue;
            if (wanted && candidate->stateForDump().get("wanted").asNumber() != wanted) continue;
            layer = candidate;
        }
        EXPECT_NE(layer, nullptr) << "no seed draws drink " << wanted;
        if (!layer) return nullptr;
        openActivity(store_.get(), layer);
        clearEvents();
        return layer.get();
    }

    ColdDrinkView* drinks() { return dynamic_cast<ColdDrinkView*>(findByClass("ColdDrinkView")); }
    engine::Json state() { return drinks()->stateForDump(); }
    int stateInt(const char* field) { return static_cast<int>(state().get(field).asNumber()); }
    std::string stateText(const char* field) { return state().get(field).asString(); }
    engine::Sprite* sprite(const std::string& name) {
        return dynamic_cast<engine::Sprite*>(findByName(name));
    }
    std::vector<engine::Sprite*> notes() {
        std::vector<engine::Sprite*> out;
        for (engine::Node* n :
             findAll([](const engine::Node& n) { return n.getName() == "TrayNote"; }))
            out.push_back(dynamic_cast<engine::Sprite*>(n));
        return out;
    }
    engine::Sprite* button(int drink) { return sprite("DrinkButton" + std::to_string(drink)); }
    engine::Sprite* wantedButton() { return button(stateInt("wanted")); }
    // Steps to the next drink and wraps round: 4 gives 5 and 9 gives 1, so the result differs from
    // the wanted drink for all nine.
    engine::Sprite* wrongButton() { return button(stateInt("wanted") % 9 + 1); }
    engine::Sprite* drink() { return sprite("DispensedDrink"); }
    std::string display() {
        auto* label = dynamic_cast<engine::Label*>(findByName("Display"));
        return label ? label->getString() : std::string();
    }
    Vec2 onScreen(Vec2 layerPoint) { return drinks()->convertToWorldSpace(layerPoint); }

    std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const engine::Json& e : events("sound", "play"))
            files.push_back(e.get("file").asString());
        return files;
    }
    int soundCount(const std::string& file) {
        int n = 0;
        for (const std::string& s : sounds())
            n += s == file;
        return n;
    }
    // Counts 60 frames to the second. The condition is tested before each frame and once more
    // after the last, so one that already holds costs no time.
    bool waitUntil(const std::function<bool()>& done, double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // --- the player's steps ----------------------------------------------------
    // The first note still on the tray (z-order 5), or null.
    engine::Sprite* noteOnTray() {
        for (engine::Sprite* note : notes())
            if (note->getLocalZOrder() == 5) return note;
        return nullptr;
    }
    void waitForNotes() {
        ASSERT_TRUE(waitUntil(
            [&] {
                // A note that is still moving has a running action; the notes are ready when none
                // has.
                for (engine::Sprite* note : notes())
                    if (note->getNumberOfRunningActions() != 0) return false;
                return true;
            },
            4));
    }
    // One note into the slot, and its arrival there.
    void feedOne() {
        engine::Sprite* note = noteOnTray();
        ASSERT_NE(note, nullptr);
        // Compared with the count before the drag, so the helper works for any note in the row.
        int before = stateInt("paid");
        drag(centreOf(note), onScreen(kMoneySlot), 0.2);
        ASSERT_TRUE(waitUntil([&] { return stateInt("paid") == before + 1; }, 1));
    }
    void payAll() {
        waitForNotes();
        // A failed ASSERT in feedOne returns only from feedOne. Without the failure check, a note
        // that stays on the tray would keep this loop running for ever.
        while (noteOnTray() && !HasFatalFailure())
            feedOne();
    }
    void dispense() {
        tapNode(wantedButton());
        ASSERT_TRUE(waitUntil([&] { return stateText("drink") == "outlet"; }, 2));
    }
    void handOver() { drag(centreOf(drink()), onScreen(kHandCentre), 0.2); }

    std::shared_ptr<kit::StubStore> store_;

  private:
    // Empty when no cold-drink entry was registered before the test.
    std::optional<ActivityEntry> previous_;
};

}  // namespace colddrinktest
