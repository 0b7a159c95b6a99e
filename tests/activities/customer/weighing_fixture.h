#pragma once
// The weighing customer driven like a player: opened over a recording
// store stand-in, then played through taps and drags at positions read
// from the scene. The small solver reads the kind of the good on the scale
// from its picture, presses that button, sticks the printed sticker on the
// good and drops the good into the basket mouth.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "activities/customer/WeightMachinView.h"
#include "bill_pay_fixture.h"

namespace weighingtest {

using engine::Vec2;

class WeighingFixture : public billpaytest::BillPayFixture {
  protected:
    static constexpr int kSlot = 2;
    static constexpr Vec2 kScalePoint{800, 397};
    static constexpr Vec2 kWaitingPoint{1300, 397};
    static constexpr Vec2 kStickerRest{498, 246};
    static constexpr Vec2 kStickerPrinted{498, 346};
    // Somewhere on the background, away from everything that takes touches.
    static constexpr Vec2 kEmptySpot{420, 620};

    void SetUp() override {
        BillPayFixture::SetUp();
        if (const ActivityEntry* previous = ActivityRegistry::find(kWeightMachinView))
            previousWeighing_ = *previous;
        ActivityRegistry::add(
            {kWeightMachinView, "WeightMachinView", [] { return WeightMachinView::create(); }});
    }
    void TearDown() override {
        if (previousWeighing_)
            ActivityRegistry::add(*previousWeighing_);
        else
            ActivityRegistry::remove(kWeightMachinView);
        BillPayFixture::TearDown();
    }

    // Opens the weighing customer for slot 2 over a store stand-in, the way
    // the store opens it: the customer is waiting.
    WeightMachinView* openWeighing(engine::Size size = kTablet, uint64_t seed = 1,
                                   int slot = kSlot) {
        store_ = launchWithHost<kit::StubStore>(size, seed);
        LevelTag = slot;
        if (slot >= 0 && slot < 10) {
            spName[slot] = "Girls_New";
            isBuyer[slot] = true;
        }
        for (int i = 0; i < 4; ++i)
            GlobelBuyItem[i] = 0;
        auto layer = WeightMachinView::create();
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        openActivity(store_.get(), layer);
        clearEvents();
        return layer.get();
    }

    WeightMachinView* weighing() {
        return dynamic_cast<WeightMachinView*>(findByClass("WeightMachinView"));
    }
    engine::Json weighState() { return weighing()->stateForDump(); }
    int weighInt(const char* field) { return static_cast<int>(weighState().get(field).asNumber()); }
    std::vector<int> goods() {
        std::vector<int> kinds;
        engine::Json state = weighState();
        for (const engine::Json& kind : state.get("goods").asArray())
            kinds.push_back(static_cast<int>(kind.asNumber()));
        return kinds;
    }

    engine::Sprite* sprite(const std::string& name) {
        return dynamic_cast<engine::Sprite*>(findByName(name));
    }
    engine::Sprite* scaleGood() { return sprite("ScaleGood"); }
    engine::Sprite* sticker() { return sprite("Sticker"); }
    engine::Sprite* button(int n) { return sprite("MachineButton" + std::to_string(n)); }
    engine::Sprite* goodBarcode() {
        return dynamic_cast<engine::Sprite*>(scaleGood()->getChildren().front().get());
    }
    std::vector<engine::Node*> basketCopies() { return allNamed("BasketCopy"); }
    std::string display() {
        auto* label = dynamic_cast<engine::Label*>(findByName("Display"));
        return label ? label->getString() : std::string();
    }
    // A point of the layer's own coordinates on the screen.
    Vec2 onScreen(Vec2 layerPoint) { return weighing()->convertToWorldSpace(layerPoint); }
    Vec2 mouthCentre() { return centreOf(findByName("BasketMouth")); }

    // The kind of the good on the scale, read from its picture.
    int kindOnScale() {
        int kind = 0;
        std::sscanf(scaleGood()->getTextureName().c_str(), "WM_Item%d.png", &kind);
        return kind;
    }
    bool goodLanded() {
        return scaleGood()->getPosition() == kScalePoint &&
               scaleGood()->getNumberOfRunningActions() == 0;
    }
    bool stickerPrinted() {
        return sticker()->getPositionY() > 300 && sticker()->getNumberOfRunningActions() == 0;
    }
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

    // --- the solver's steps ---------------------------------------------------
    void waitForGood() {
        ASSERT_TRUE(waitUntil([&] { return goodLanded(); }, 4));
    }
    // Presses the button of the good's kind and waits for the sticker.
    void printSticker() {
        tapNode(button(kindOnScale()));
        ASSERT_TRUE(waitUntil([&] { return stickerPrinted(); }, 2));
    }
    void stickOn() { drag(centreOf(sticker()), centreOf(scaleGood()), 0.3); }
    void dropInBasket() { drag(centreOf(scaleGood()), mouthCentre(), 0.3); }
    // One whole good: it lands, is weighed, gets its sticker, goes into
    // the basket.
    void weighOne() {
        waitForGood();
        printSticker();
        stickOn();
        ASSERT_EQ(goodBarcode()->getOpacity(), 255);
        dropInBasket();
    }

  private:
    std::optional<ActivityEntry> previousWeighing_;
};

}  // namespace weighingtest
