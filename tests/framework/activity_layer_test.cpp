// The shared shape of an activity layer: set-up, input switches, the three
// ways of closing, handing over, and the code table that selects classes.
#include <set>

#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"

namespace {

using engine::Vec2;
using kit::StubMap;
using kit::StubStore;
using kit::TestActivity;

class ActivityLayerTest : public kit::FrameworkFixture {};

TEST_F(ActivityLayerTest, SetUpShape) {
    struct Case {
        engine::Size size;
        PopKind pop;
        bool shrinkOnPhone;
        int selectedBefore, selectedAfter;
        float ownScaleX;
    };
    const Case cases[] = {
        {kTablet, PopKind::Customer, true, 0, kCakeView, 1.0f},
        {kPhone, PopKind::Customer, true, 0, kCakeView, 0.8f},
        {kPhone, PopKind::Manager, true, 0, kCakeView, 0.8f},
        {kPhone, PopKind::FunZone, false, kBagView, kBagView, 1.0f},
        // A fun-zone game keeps the code its map set.
        {kTablet, PopKind::FunZone, false, kLightView, kLightView, 1.0f},
    };
    for (const Case& c : cases) {
        auto store = launchWithHost<StubStore>(c.size);
        SelectedLevel = c.selectedBefore;
        ActivityTraits traits;
        traits.code = c.pop == PopKind::FunZone ? c.selectedBefore : kCakeView;
        traits.pop = c.pop;
        traits.overlayZ = c.pop == PopKind::FunZone ? 110 : 10000;
        traits.shrinkOnPhone = c.shrinkOnPhone;
        auto activity = TestActivity::create(traits);
        ASSERT_NE(activity, nullptr);
        SCOPED_TRACE(static_cast<int>(c.pop));
        EXPECT_EQ(SelectedLevel, c.selectedAfter);
        EXPECT_FLOAT_EQ(activity->getScaleX(), c.ownScaleX);
        EXPECT_FLOAT_EQ(activity->getScaleY(), 1.0f);
        ASSERT_NE(activity->hint(), nullptr);
        EXPECT_EQ(activity->hint()->getParent(), activity.get());
        EXPECT_EQ(activity->hint()->getLocalZOrder(), traits.overlayZ);
        EXPECT_EQ(activity->hint()->getPosition(), (Vec2{0, 0}));
        EXPECT_TRUE(activity->touchListener()->isEnabled());
        EXPECT_EQ(activity->keyListener(), nullptr);

        // The opener's x scale replaces the activity's own.
        openActivity(store.get(), activity);
        EXPECT_EQ(store->getChildByTag(kActivityTag), activity.get());
        EXPECT_EQ(activity->getLocalZOrder(), kActivityZ);
        EXPECT_FLOAT_EQ(activity->getScaleX(), 1.0f);

        wait(1.95);
        EXPECT_EQ(activity->keyListener(), nullptr);
        wait(0.1);
        ASSERT_NE(activity->keyListener(), nullptr);
        EXPECT_TRUE(activity->keyListener()->isEnabled());
    }
}

TEST_F(ActivityLayerTest, TouchesReachTheActivityAndTouchMethodPausesThem) {
    auto store = launchWithHost<StubStore>();
    auto activity = open(store.get(), kItemPick, PopKind::Customer);
    tap(kit::kTestActivitySpritePosition);
    ASSERT_EQ(activity->touchesBegan().size(), 1u);
    EXPECT_EQ(activity->touchesBegan()[0], kit::kTestActivitySpritePosition);
    EXPECT_EQ(activity->touchesEnded().size(), 1u);

    activity->TouchMethod(0.5f);
    EXPECT_FALSE(activity->touchListener()->isEnabled());
    tap(300, 300);
    EXPECT_EQ(activity->touchesBegan().size(), 1u);
    wait(0.45);
    EXPECT_FALSE(activity->touchListener()->isEnabled());
    wait(0.1);
    EXPECT_TRUE(activity->touchListener()->isEnabled());

    // A touch the system cancels ends like any other.
    session().touchDown({300, 300});
    step();
    session().touchCancel({310, 300});
    ASSERT_EQ(activity->touchesEnded().size(), 2u);
    EXPECT_EQ(activity->touchesEnded()[1], (Vec2{310, 300}));
}

TEST_F(ActivityLayerTest, BackKeySwitchesOffOnlyTheActivitysOwnKeys) {
    auto store = launchWithHost<StubStore>();
    auto activity = open(store.get(), kItemPick, PopKind::Customer);
    wait(2.1);
    back();
    EXPECT_EQ(activity->keyReleases(), 1);
    EXPECT_FALSE(activity->keyListener()->isEnabled());
    // The overlay still got the key: it asks whether to leave.
    EXPECT_EQ(countEvents("alert", "show"), 1u);
    EXPECT_EQ(activity->getParent(), store.get());
    back();
    EXPECT_EQ(activity->keyReleases(), 1);
}

TEST_F(ActivityLayerTest, StoreActivitiesReportTheirSlotOnClosing) {
    struct Case {
        PopKind pop;
        bool done;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {PopKind::Customer, true, {"Checkbuyer", "checkAd"}},
        {PopKind::Customer, false, {"checkAd"}},
        {PopKind::Manager, true, {"CheckManager", "checkAd"}},
        {PopKind::Manager, false, {"checkAd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.pop)) + (c.done ? " done" : " left early"));
        kit::ScopedTestActivity guard(kCandyPick, {.pop = c.pop});
        auto store = launchWithHost<StubStore>();
        LevelTag = 6;
        isBuyer[6] = isDanger[6] = true;
        auto activity = guard.create();
        openActivity(store.get(), activity);
        if (c.done) {
            activity->complete();
            wait(0.6);
            tap(984, 730);  // the next button
        } else {
            activity->PopView();
        }
        EXPECT_EQ(store->calls, c.calls);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
        // Only the activity's own kind of flag changes.
        EXPECT_EQ(isBuyer[6], !(c.done && c.pop == PopKind::Customer));
        EXPECT_EQ(isDanger[6], !(c.done && c.pop == PopKind::Manager));
        step();
        // A second, late close of a closed activity does nothing, also to
        // the activity opened after it.
        auto next = open(store.get(), kItemPick, c.pop);
        activity->PopView();
        EXPECT_EQ(store->calls, c.calls);
        EXPECT_EQ(SelectedLevel, kItemPick);
        EXPECT_EQ(store->getChildByTag(kActivityTag), next.get());
    }
}

// Every store activity the registry builds, left early right after it
// opened or once the back key works, by the previous button or the back
// key: the slot stays pending, the store only takes its ads back, nothing
// the activity had planned happens later, and the slot opens again.
TEST_F(ActivityLayerTest, EveryStoreActivityLeftEarlyKeepsItsSlotPending) {
    struct Way {
        const char* name;
        double after;
        bool backKey;
    };
    const Way ways[] = {
        {"previous button at once", 0.5, false},
        {"previous button", 2.1, false},
        // The back key offers leaving from two seconds on.
        {"back key", 2.1, true},
    };
    struct Slot {
        int slot;
        int code;
        bool manager;
    };
    std::vector<Slot> slots;
    for (int slot = 0;
         customerActivityCode(slot) != kActivityNone || managerActivityCode(slot) != kActivityNone;
         ++slot) {
        slots.push_back({slot, managerActivityCode(slot), true});
        slots.push_back({slot, customerActivityCode(slot), false});
    }
    int built = 0;
    for (const Slot& s : slots) {
        const ActivityEntry* entry = ActivityRegistry::find(s.code);
        if (!entry) continue;
        ++built;
        bool& flag = s.manager ? isDanger[s.slot] : isBuyer[s.slot];
        for (const Way& way : ways) {
            SCOPED_TRACE(entry->className + " in slot " + std::to_string(s.slot) + ", " + way.name);
            auto store = launchWithHost<StubStore>();
            LevelTag = s.slot;
            flag = true;
            for (int i = 0; i < 4; ++i)
                GlobelBuyItem[i] = i + 1;
            auto activity = entry->create();
            ASSERT_NE(activity, nullptr);
            openActivity(store.get(), activity);
            wait(way.after);
            if (way.backKey)
                back();
            else
                tapNode(activity->hint()->previousButton());
            ASSERT_EQ(countEvents("alert", "show"), 1u);
            ASSERT_TRUE(session().answerAlert(-1));
            step();
            // Most close at once; the sale board first saves its picture and
            // returns two seconds later. The slot stays pending all along.
            for (int frame = 0; frame < 180 && store->getChildByTag(kActivityTag); ++frame) {
                step();
                ASSERT_TRUE(flag);
            }
            EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
            EXPECT_TRUE(flag);
            EXPECT_EQ(store->calls, std::vector<std::string>{"checkAd"});
            EXPECT_EQ(SelectedLevel, 0);
            // Nothing the activity had planned happens after it has gone.
            wait(3);
            EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
            EXPECT_TRUE(flag);
            EXPECT_EQ(store->calls, std::vector<std::string>{"checkAd"});

            // Playable again: the slot's activity opens as it did the first time.
            LevelTag = s.slot;
            auto again = entry->create();
            ASSERT_NE(again, nullptr);
            openActivity(store.get(), again);
            step();
            EXPECT_EQ(store->getChildByTag(kActivityTag), again.get());
            EXPECT_EQ(SelectedLevel, s.code);
            EXPECT_TRUE(flag);
        }
    }
    EXPECT_GT(built, 0) << "no store activity is built";
}

TEST_F(ActivityLayerTest, FunZoneGameReturnsToItsMap) {
    auto map = launchWithHost<StubMap>();
    auto game = open(map.get(), kFoodCourt, PopKind::FunZone);
    EXPECT_EQ(SelectedLevel, kFoodCourt);
    game->PopView();
    EXPECT_EQ(map->getChildByTag(kActivityTag), nullptr);
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_FLOAT_EQ(map->backButton()->getScaleX(), 0.3f);
    EXPECT_FLOAT_EQ(map->backButton()->getScaleY(), 0.3f);
    EXPECT_EQ(map->delays, std::vector<float>{1.0f});
    // The map's touches stay off for exactly one second.
    wait(0.98);
    EXPECT_FALSE(map->touchesEnabled());
    wait(0.04);
    EXPECT_TRUE(map->touchesEnabled());
}

TEST_F(ActivityLayerTest, HandOverPutsTheNextActivityInPlaceWithoutClosing) {
    auto store = launchWithHost<StubStore>(kPhone);
    LevelTag = 1;
    isBuyer[1] = true;
    auto picking = open(store.get(), kItemPick, PopKind::Customer);
    tap(40 - 132, 730);  // a dialog of the first must not outlive it
    ActivityTraits checkout;
    checkout.code = kBillPayView;
    checkout.pop = PopKind::Customer;
    auto bill = TestActivity::create(checkout);
    EXPECT_FLOAT_EQ(bill->getScaleX(), 0.8f);
    picking->handOverTo(bill);

    EXPECT_EQ(picking->getParent(), nullptr);
    EXPECT_EQ(picking->popViewCount(), 0);
    EXPECT_EQ(store->getChildByTag(kActivityTag), bill.get());
    EXPECT_EQ(bill->getLocalZOrder(), kActivityZ);
    EXPECT_FLOAT_EQ(bill->getScaleX(), 1.0f);
    EXPECT_EQ(SelectedLevel, kBillPayView);
    EXPECT_TRUE(store->calls.empty());
    EXPECT_FALSE(NativeAlert::hasPendingFor(picking->hint()));
    EXPECT_TRUE(isBuyer[1]);
}

TEST_F(ActivityLayerTest, RandomSetIsDrawnAtSetUp) {
    auto store = launchWithHost<StubStore>();
    ActivityTraits traits;
    traits.code = kVegetablePick;
    traits.randomCount = 4;
    traits.randomMinimum = 1;
    traits.randomMaximum = 12;
    auto activity = open(store.get(), traits);
    std::set<int> seen;
    for (int p = 1; p <= 4; ++p) {
        int v = activity->randomSet().value(p);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 12);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ActivityLayerTest, RegistryTablesAndTestEntries) {
    const int customer[] = {kVegetablePick, kItemPick,      kWeightMachinView, kCakeView,
                            kBillPayView,   kColdDrinkView, kCandyPick};
    const int manager[] = {kFireSafty,       kVegetableReplacement, kSaleBoard,
                           kItemReplacement, kTrollyView,           kToyView,
                           kCandyMixture};
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(customerActivityCode(slot), customer[slot]);
        EXPECT_EQ(managerActivityCode(slot), manager[slot]);
    }
    for (int slot : {-1, 7, 9, 1000}) {
        EXPECT_EQ(customerActivityCode(slot), 0);
        EXPECT_EQ(managerActivityCode(slot), 0);
    }

    launch();
    const ActivityEntry* before = ActivityRegistry::find(kToyView);
    std::string beforeName = before ? before->className : "";
    {
        kit::ScopedTestActivity guard(kToyView, {.pop = PopKind::Manager});
        const ActivityEntry* entry = ActivityRegistry::find(kToyView);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->className, "TestActivity");
        auto made = entry->create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->traits().code, kToyView);
        EXPECT_EQ(SelectedLevel, kToyView);
        {
            // A nested guard replaces the entry and puts it back.
            kit::ScopedTestActivity inner(kToyView, {.pop = PopKind::Customer});
            EXPECT_EQ(ActivityRegistry::find(kToyView)->create()->traits().pop, PopKind::Customer);
        }
        EXPECT_EQ(ActivityRegistry::find(kToyView)->create()->traits().pop, PopKind::Manager);
    }
    const ActivityEntry* after = ActivityRegistry::find(kToyView);
    EXPECT_EQ(after != nullptr, before != nullptr);
    if (after) {
        EXPECT_EQ(after->className, beforeName);
    }

    // An entry that cannot make anything is refused; reset restores the
    // built-in table.
    ActivityRegistry::add({99, "Nothing", nullptr});
    EXPECT_EQ(ActivityRegistry::find(99), nullptr);
    ActivityRegistry::add({99, "TestActivity", [] { return TestActivity::create({.code = 99}); }});
    EXPECT_NE(ActivityRegistry::find(99), nullptr);
    ActivityRegistry::reset();
    EXPECT_EQ(ActivityRegistry::find(99), nullptr);
}

}  // namespace
