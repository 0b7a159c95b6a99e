#pragma once
// The checkout driven like a player: opened over a recording store
// stand-in (or the real store), then played through taps and drags at
// positions read from the scene. Its steps are the kit's checkout solver's
// (the one the end-to-end days play), taken one at a time.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activities/customer/BillPayView.h"
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "engine/services/RandomSource.h"
#include "engine/ui/Label.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"

namespace billpaytest {

using engine::Vec2;

// Goods the picking activities leave in GlobelBuyItem.
inline constexpr int kWantedKinds[4] = {3, 7, 1, 10};

class BillPayFixture : public kit::FrameworkFixture {
  protected:
    void SetUp() override {
        if (const ActivityEntry* previous = ActivityRegistry::find(kBillPayView))
            previous_ = *previous;
        ActivityRegistry::add({kBillPayView, "BillPayView", [] { return BillPayView::create(); }});
    }
    void TearDown() override {
        kit::FrameworkFixture::TearDown();
        if (previous_)
            ActivityRegistry::add(*previous_);
        else
            ActivityRegistry::remove(kBillPayView);
    }

    // Opens the checkout for the slot over a store stand-in. A total (and,
    // for 61, the type of its second note) picks the first seed that draws
    // it. isBuyer[slot] is set to `waiting` before the checkout opens.
    BillPayView* openCheckout(int slot, int total = 0, int secondNote = 0,
                              engine::Size size = kTablet, bool waiting = false) {
        store_ = launchWithHost<kit::StubStore>(size);
        LevelTag = slot;
        for (int i = 0; i < 4; ++i)
            GlobelBuyItem[i] = kWantedKinds[i];
        if (slot >= 0 && slot < 10) isBuyer[slot] = waiting;
        std::shared_ptr<BillPayView> layer;
        for (uint64_t seed = 1; seed < 400 && !layer; ++seed) {
            engine().random().seed(seed);
            auto candidate = BillPayView::create();
            if (!candidate) continue;
            engine::Json state = candidate->stateForDump();
            if (total && state.get("billTotal").asNumber() != total) continue;
            if (secondNote && !holdsNote(*candidate, secondNote)) continue;
            layer = candidate;
        }
        EXPECT_NE(layer, nullptr) << "no seed draws total " << total;
        if (!layer) return nullptr;
        openActivity(store_.get(), layer);
        clearEvents();
        return layer.get();
    }

    BillPayView* checkout() { return dynamic_cast<BillPayView*>(findByClass("BillPayView")); }
    engine::Json state() { return checkout()->stateForDump(); }
    int stateInt(const char* field) { return static_cast<int>(state().get(field).asNumber()); }
    std::string stateText(const char* field) { return state().get(field).asString(); }
    engine::Node* named(const std::string& name) { return findByName(name); }
    std::vector<engine::Node*> allNamed(const std::string& name) {
        return findAll([&](const engine::Node& n) { return n.getName() == name; });
    }
    // A point of the checkout's own coordinates on the screen.
    Vec2 screen(Vec2 layerPoint) { return checkout()->convertToWorldSpace(layerPoint); }
    Vec2 screenOf(const char* name) { return screen(named(name)->getPosition()); }
    std::string text(const char* name) {
        auto* label = dynamic_cast<engine::Label*>(named(name));
        return label ? label->getString() : std::string();
    }

    // Steps frames until the condition holds (at most `seconds`).
    bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // The kit's checkout solver over the running session.
    kit::DaySolver solver() { return kit::DaySolver(session()); }
    static kit::Payment payment(int option) {
        return option == 1 ? kit::Payment::Cash : kit::Payment::Card;
    }

    // The good lying still on the belt, on screen; null when none.
    engine::Node* goodOnBelt() { return solver().checkoutGoodOnBelt(checkout()); }
    // Scans every good; returns the display after each scan.
    std::vector<std::string> scanAll() {
        std::vector<std::string> shown;
        EXPECT_EQ(solver().scanCheckoutGoods(checkout(), &shown), "");
        return shown;
    }

    bool popupReady() {
        engine::Node* popup = named("PaymentPopup");
        return popup->getScaleX() == 1 && popup->getNumberOfRunningActions() == 0;
    }
    // Scans everything and chooses cash (1) or card (2) when the popup shows.
    void playUntilPayment(int option) {
        scanAll();
        ASSERT_EQ(solver().chooseCheckoutPayment(checkout(), payment(option)), "");
    }

    // Notes still to sort (scale 1), in creation order.
    std::vector<engine::Node*> looseNotes() { return solver().looseCheckoutNotes(); }
    int notesAtScale1() { return static_cast<int>(looseNotes().size()); }
    Vec2 compartmentCentre(int type) {
        return centreOf(named("DrawerCompartment" + std::to_string(type)));
    }
    // Sorts the notes into their compartments, the topmost first, until
    // `leave` are left.
    void sortNotes(size_t leave = 0) {
        EXPECT_EQ(solver().sortCheckoutNotes(checkout(), leave), "");
    }

    void tapKey(int key) {
        tapNode(named(key == BillPayView::kOkKey ? "KeyOK" : "Key" + std::to_string(key)));
        wait(0.25);
    }
    // Inserts the card and waits until the machine asks for the amount.
    void insertCard() { ASSERT_EQ(solver().insertCheckoutCard(checkout()), ""); }
    // The amount as the machine shows it, OK, a PIN, OK.
    void payByCard() { ASSERT_EQ(solver().payCheckoutByCard(checkout()), ""); }
    // Drags above the drawer and down into the target, so that the way
    // crosses no other compartment.
    void dragAbove(Vec2 from, Vec2 to) {
        const Vec2 path[] = {{from.x, 400}, {to.x, 400}, to};
        session().touchDown(from);
        Vec2 at = from;
        for (Vec2 corner : path) {
            for (int i = 1; i <= 8; ++i) {
                step();
                session().touchMove(at + (corner - at) * (static_cast<float>(i) / 8));
            }
            at = corner;
        }
        session().touchUp(to);
        step();
    }
    // Hands the carried object to the customer.
    void handOver(const char* name) {
        drag(centreOf(named(name)), centreOf(named("CustomerArea")), 0.3);
    }
    // Hands over the printed bill and taps the next button.
    void handOverBillAndLeave() { ASSERT_EQ(solver().handOverCheckoutBill(checkout()), ""); }

    std::shared_ptr<kit::StubStore> store_;

  private:
    static bool holdsNote(const engine::Node& layer, int type) {
        std::string file = "BP_Note" + std::to_string(type) + ".png";
        for (const auto& child : layer.getChildren()) {
            auto* sprite = dynamic_cast<const engine::Sprite*>(child.get());
            if (sprite && sprite->getName() == "Note" && sprite->getTextureName() == file)
                return true;
        }
        return false;
    }
    std::optional<ActivityEntry> previous_;
};

}  // namespace billpaytest
