#pragma once
// The cake customer driven like a player: opened over a recording store
// stand-in, then played through taps and drags at the named nodes of its
// scene. The oven's steps are here one by one (the tests stop between
// them); a whole play reuses the kit's solver.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activities/customer/CakeView.h"
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ProgressTimer.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"

namespace caketest {

using engine::Vec2;

class CakeFixture : public kit::FrameworkFixture {
  protected:
    static constexpr int kSlot = 3;
    // Somewhere on the background, away from everything that takes touches.
    static constexpr Vec2 kEmptySpot{100, 650};

    void SetUp() override {
        if (const ActivityEntry* previous = ActivityRegistry::find(kCakeView))
            previous_ = *previous;
        ActivityRegistry::add({kCakeView, "CakeView", [] { return CakeView::create(); }});
    }
    void TearDown() override {
        store_.reset();
        kit::FrameworkFixture::TearDown();
        if (previous_)
            ActivityRegistry::add(*previous_);
        else
            ActivityRegistry::remove(kCakeView);
    }

    // Launches with a store stand-in as the running scene.
    void launchStore(engine::Size size = kTablet, uint64_t seed = 1) {
        store_ = launchWithHost<kit::StubStore>(size, seed);
    }
    // Opens the cake customer for the slot over the store stand-in, the way
    // the store opens it: the customer is waiting.
    CakeView* openCake() {
        if (!store_) launchStore();
        LevelTag = kSlot;
        isBuyer[kSlot] = true;
        auto layer = CakeView::create();
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        openActivity(store_.get(), layer);
        clearEvents();
        return layer.get();
    }

    CakeView* cake() { return dynamic_cast<CakeView*>(findByClass("CakeView")); }
    engine::Json state() { return cake()->stateForDump(); }
    int stateInt(const char* field) { return static_cast<int>(state().get(field).asNumber()); }
    std::string stateText(const char* field) { return state().get(field).asString(); }
    engine::Node* named(const std::string& name) { return findByName(name); }
    engine::Sprite* sprite(const std::string& name) {
        return dynamic_cast<engine::Sprite*>(named(name));
    }
    std::string texture(const std::string& name) {
        engine::Sprite* s = sprite(name);
        return s ? s->getTextureName() : std::string();
    }
    // A point of the layer's own coordinates on the screen.
    Vec2 onScreen(Vec2 layerPoint) { return cake()->convertToWorldSpace(layerPoint); }
    Vec2 spot(const char* marker) { return onScreen(named(marker)->getPosition()); }
    float progress() {
        auto* fill = dynamic_cast<engine::ProgressTimer*>(named("ProgressFill"));
        return fill ? fill->getPercentage() : -1;
    }
    bool badgeShown(int option) {
        engine::Node* button = named("OptionButton" + std::to_string(option));
        return button && button->getChildByName("LockBadge")->isVisible();
    }
    // The lock table as the dump reports it: locked(category, option).
    bool locked(int category, int option) {
        return state()
            .get("locked")
            .asArray()[static_cast<size_t>(category - 1)]
            .asArray()[static_cast<size_t>(option - 1)]
            .asBool();
    }
    int soundCount(const std::string& file) {
        int n = 0;
        for (const engine::Json& e : events("sound", "play"))
            n += e.get("file").asString() == file;
        return n;
    }

    bool waitUntil(const std::function<bool()>& done, double seconds = 10) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool still(const char* name) { return named(name)->getNumberOfRunningActions() == 0; }

    // --- the player's moves ---------------------------------------------------
    void tapHandle() { tapNode(named("DoorHandle")); }
    void tapDoorBottom() { tapNode(named("DoorBottom")); }
    void tapOvenButton() { tapNode(named("OvenButton")); }
    void cupcakeTo(const char* marker) { drag(centreOf(named("Cupcake")), spot(marker), 0.2); }
    void tapCategory(int category) {
        tapNode(named("CategoryButton" + std::to_string(category)));
        // The list runs to its bottom and back to its top.
        wait(0.6);
    }
    // Taps the option where it is, whether the list shows it or not.
    void tapOption(int option) {
        engine::Node* button = named("OptionButton" + std::to_string(option));
        waitUntil([&] { return button->getNumberOfRunningActions() == 0; }, 1);
        tapNode(button);
    }

    bool optionInSight(int option) {
        engine::Node* button = named("OptionButton" + std::to_string(option));
        return named("OptionList")->getWorldBoundingBox().containsPoint(centreOf(button));
    }
    // Scrolls the option list by dragging a blank strip of it until the
    // option is in sight.
    void scrollToShow(int option) {
        engine::Rect list = named("OptionList")->getWorldBoundingBox();
        Vec2 from{list.minX() + 10, list.midY()};
        for (int attempt = 0; attempt < 4 && !optionInSight(option); ++attempt) {
            float off = list.midY() - centreOf(named("OptionButton" + std::to_string(option))).y;
            drag(from, {from.x, from.y + off}, 0.3);
            wait(0.5);
        }
        ASSERT_TRUE(optionInSight(option)) << "option " << option;
    }
    // A category and then one of its options, the way a child does it.
    void choose(int category, int option) {
        if (stateInt("category") != category) tapCategory(category);
        scrollToShow(option);
        tapOption(option);
    }

    // The oven's steps in the order of its button's stages, each to its
    // settled result.
    void openDoor() {
        tapHandle();
        wait(0.3);
    }
    void putInOven() {
        cupcakeTo("OvenSpot");
        ASSERT_TRUE(waitUntil([&] { return stateInt("buttonStage") == 1; }, 1));
    }
    void closeDoor() {
        tapDoorBottom();
        ASSERT_TRUE(waitUntil([&] { return stateInt("buttonStage") == 4; }, 1));
    }
    void bake() {
        tapOvenButton();
        ASSERT_TRUE(waitUntil([&] { return stateInt("buttonStage") == 6; }, 4));
        waitUntil([&] { return still("OvenButton"); }, 1);
    }
    void stopOven() {
        tapOvenButton();
        waitUntil([&] { return still("OvenButton"); }, 1);
    }
    void takeOut() {
        tapHandle();
        wait(0.3);
    }
    void putOnPlate() {
        cupcakeTo("PlateSpot");
        ASSERT_TRUE(waitUntil([&] { return still("Cupcake") && still("OptionList"); }, 2));
    }
    // Through the oven to the decorating panels.
    void bakeTheCupcake() {
        openDoor();
        putInOven();
        closeDoor();
        bake();
        stopOven();
        takeOut();
        putOnPlate();
    }

    std::shared_ptr<kit::StubStore> store_;

  private:
    std::optional<ActivityEntry> previous_;
};

}  // namespace caketest
