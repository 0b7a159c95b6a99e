// The checkout's scanning phase: the goods of each customer, the belt, the
// scanner and the display's arithmetic.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "bill_pay_fixture.h"
#include "store/LevelScreen.h"

namespace billpaytest {
namespace {

class BillPayScanningTest : public BillPayFixture {};

TEST(BillPayArithmetic, EveryOrderOfEveryPriceListEndsAtTheTotal) {
    for (int total : BillPayView::kBillTotals) {
        SCOPED_TRACE(total);
        std::array<float, 4> prices = BillPayView::priceList(total);
        std::array<int, 4> order{0, 1, 2, 3};
        do {
            float running = 0;
            for (int index : order) {
                running += prices[static_cast<size_t>(index)];
                std::string shown = BillPayView::displayText(running);
                // Two digits before the point, two after.
                ASSERT_EQ(shown.size(), 5u) << shown;
                EXPECT_NEAR(std::stof(shown), running, 0.005f);
            }
            EXPECT_EQ(BillPayView::displayText(running), std::to_string(total) + ".00");
        } while (std::next_permutation(order.begin(), order.end()));
        // Candy shows the whole total at once.
        EXPECT_EQ(BillPayView::candyDisplayText(total), std::to_string(total) + ".00");
    }
    struct Case {
        float running;
        const char* shown;
    };
    for (const Case& c : {Case{7.35f, "07.35"}, Case{5.75f, "05.75"}, Case{9.99f, "09.99"},
                          Case{10.0f, "10.00"}, Case{17.6f, "17.60"}})
        EXPECT_EQ(BillPayView::displayText(c.running), c.shown);
    EXPECT_EQ(BillPayView::priceList(50), (std::array<float, 4>{}));
}

TEST_F(BillPayScanningTest, GoodsComeByLevelTagAndTheDisplayAddsUpTheBill) {
    struct Case {
        int slot;
        std::vector<std::string> pictures;  // of the goods, any order
        float scale;
        bool barcode;
    };
    // Kinds 3, 7, 1, 10 as vegetables show pictures 2, 11, 1, 8.
    const Case cases[] = {
        {0, {"WM_Item2.png", "WM_Item11.png", "WM_Item1.png", "WM_Item8.png"}, 1, true},
        {1, {"IR_Panel3.png", "IR_Panel7.png", "IR_Panel1.png", "IR_Panel10.png"}, 2, false},
        {2, {"WM_Item3.png", "WM_Item7.png", "WM_Item1.png", "WM_Item10.png"}, 1, true},
        {6, {"BP_Candy.png"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_NE(openCheckout(c.slot), nullptr);
        EXPECT_EQ(SelectedLevel, kBillPayView);
        EXPECT_EQ(spName[c.slot], "NBoy_New2");
        std::multiset<std::string> pictures;
        for (engine::Node* node : allNamed("Good")) {
            auto* good = dynamic_cast<engine::Sprite*>(node);
            pictures.insert(good->getTextureName());
            EXPECT_FLOAT_EQ(good->getScaleX(), c.scale);
            EXPECT_EQ(good->getChildren().size(), c.barcode ? 1u : 0u);
            // Waiting off screen at the left.
            EXPECT_LT(good->getWorldBoundingBox().maxX(), 0);
        }
        EXPECT_EQ(pictures, std::multiset<std::string>(c.pictures.begin(), c.pictures.end()));

        int total = stateInt("billTotal");
        std::vector<std::string> shown = scanAll();
        ASSERT_EQ(shown.size(), c.pictures.size());
        EXPECT_EQ(shown.back(), std::to_string(total) + ".00");
        if (c.slot != 6) {
            // Each scan adds one price of the total's list, each price once.
            std::vector<float> added;
            float previous = 0;
            for (const std::string& s : shown) {
                added.push_back(std::stof(s) - previous);
                previous = std::stof(s);
            }
            std::array<float, 4> prices = BillPayView::priceList(total);
            for (float price : prices) {
                auto found = std::find_if(added.begin(), added.end(),
                                          [&](float a) { return std::fabs(a - price) < 0.01f; });
                ASSERT_NE(found, added.end()) << price;
                added.erase(found);
            }
            EXPECT_EQ(shown.front().size(), 5u);
            if (std::stof(shown.front()) < 10) {
                EXPECT_EQ(shown.front()[0], '0');
            }
        }
        EXPECT_TRUE(waitUntil([&] { return popupReady(); }, 6));
        // Scanned goods have left to the right.
        for (engine::Node* good : allNamed("Good"))
            EXPECT_GT(good->getWorldBoundingBox().minX(), 1024);
        EXPECT_EQ(stateText("phase"), "payment");
    }
}

TEST_F(BillPayScanningTest, WithoutGoodsPaymentStartsRightAfterTheWalkIn) {
    // Slot 4 is the store's own dispatch; any other tag without goods (even
    // one outside the slots) plays the same.
    for (int slot : {3, 4, 5, -1, 12}) {
        SCOPED_TRACE(slot);
        ASSERT_NE(openCheckout(slot), nullptr);
        EXPECT_TRUE(allNamed("Good").empty());
        wait(1.9);
        EXPECT_EQ(stateText("phase"), "scanning");
        wait(0.2);
        EXPECT_EQ(stateText("phase"), "payment");
        // The walk aside (3 s), then the popup grows (0.3 s).
        EXPECT_TRUE(waitUntil([&] { return popupReady(); }, 3.5));
        EXPECT_EQ(text("Display"), "00.00");
        for (const engine::Json& e : events("sound", "play"))
            EXPECT_NE(e.get("file").asString(), "Track.mp3");
    }
}

TEST_F(BillPayScanningTest, OnlyTheGoodOnTheBeltCanBeTakenAndAMissGoesBack) {
    ASSERT_NE(openCheckout(2), nullptr);
    HintAnimation* hint = checkout()->hint();
    // The first good is on its way: it cannot be taken while it moves.
    ASSERT_TRUE(waitUntil([&] { return stateInt("beltIndex") == 0; }));
    step(30);
    engine::Node* moving = nullptr;
    for (engine::Node* good : allNamed("Good"))
        if (good->getNumberOfRunningActions() > 0) moving = good;
    ASSERT_NE(moving, nullptr);
    Vec2 before = moving->getPosition();
    drag(centreOf(moving), screenOf("ScanPoint"), 0.2);
    EXPECT_EQ(stateInt("scanned"), 0);

    // Arrived: the hand shows it the way to the scanner, for this good only.
    ASSERT_TRUE(waitUntil([&] { return goodOnBelt() != nullptr; }));
    engine::Node* good = goodOnBelt();
    EXPECT_EQ(good, moving);
    EXPECT_GT(good->getPosition().x, before.x);
    step(2);
    EXPECT_LT(hint->hand()->getPosition().x, 1024);

    // Released away from the scanner, or cancelled, it goes back; the
    // first touch hides the hand.
    struct Release {
        const char* name;
        bool cancel;
    };
    for (const Release& r : {Release{"released", false}, Release{"cancelled", true}}) {
        SCOPED_TRACE(r.name);
        Vec2 home = good->getPosition();
        session().touchDown(centreOf(good));
        step();
        session().touchMove({600, 500});
        step();
        EXPECT_EQ(good->getPosition(), checkout()->convertToNodeSpace({600, 500}));
        if (r.cancel)
            session().touchCancel({600, 500});
        else
            session().touchUp({600, 500});
        step();
        EXPECT_EQ(good->getPosition(), home);
        EXPECT_EQ(hint->hand()->getPosition(), (Vec2{10000, 10000}));
    }
    // A drag that starts on nothing moves nothing.
    drag({600, 600}, screenOf("ScanPoint"), 0.2);
    EXPECT_EQ(stateInt("scanned"), 0);

    // Scanned: touches pause for 3 s; the next good gets no hand.
    drag(centreOf(good), screenOf("ScanPoint"), 0.3);
    EXPECT_EQ(stateInt("scanned"), 1);
    EXPECT_EQ(good->getPosition(), checkout()->getChildByName("ScanPoint")->getPosition());
    EXPECT_FALSE(state().get("touchEnabled").asBool());
    wait(2.9);
    EXPECT_FALSE(state().get("touchEnabled").asBool());
    wait(0.2);
    EXPECT_TRUE(state().get("touchEnabled").asBool());
    ASSERT_TRUE(waitUntil([&] { return goodOnBelt() != nullptr; }));
    step(5);
    EXPECT_EQ(hint->hand()->getPosition(), (Vec2{10000, 10000}));
}

TEST_F(BillPayScanningTest, TheStoreOpensTheCheckoutForSlotFour) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        launch(size);
        auto scene = LevelScreen::createScene();
        engine().director().replaceScene(scene);
        step();
        auto* store = dynamic_cast<LevelScreen*>(findByClass("LevelScreen"));
        ASSERT_NE(store, nullptr);
        LevelTag = 4;
        store->OpenBuyerActivities();
        BillPayView* view = checkout();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getParent(), store);
        EXPECT_EQ(view->getTag(), kActivityTag);
        EXPECT_EQ(view->getLocalZOrder(), kActivityZ);
        EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
        float stretch = size == kPhone ? 1.26f : 1.0f;
        EXPECT_FLOAT_EQ(findByTexture("VegRep_Bg.jpg")->getScaleX(), stretch);
        EXPECT_FLOAT_EQ(findByTexture("BP_Tabel.png")->getScaleX(), stretch);
        EXPECT_TRUE(allNamed("Good").empty());
        // Played through on the store, whose phone-class shrink the touches
        // pass through; it returns into the store's own dispatch.
        playUntilPayment(1);
        sortNotes();
        handOverBillAndLeave();
        EXPECT_EQ(checkout(), nullptr);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_TRUE(store->stateForDump().get("touchEnabled").asBool());
    }
}

}  // namespace
}  // namespace billpaytest
