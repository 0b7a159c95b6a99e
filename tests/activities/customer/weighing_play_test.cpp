// The weighing customer played to its end: the scene it builds, each good
// weighed, stickered and dropped, the hints of the first good, and the
// hand-over to the checkout.
#include <algorithm>
#include <set>

#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "store/LevelScreen.h"
#include "weighing_fixture.h"

namespace weighingtest {
namespace {

class WeighingPlayTest : public WeighingFixture {};

// "0X.YY" with X from 1 to 3 and YY from 10 to 99.
bool isWeight(const std::string& text) {
    // The length is tested first, so the indexing after it never reads past a shorter text. The
    // idle display "00.00" fails here because its second character must be 1 to 3, so a match also
    // shows that a good has been weighed.
    return text.size() == 5 && text[0] == '0' && text[1] >= '1' && text[1] <= '3' &&
           text[2] == '.' && text[3] >= '1' && text[3] <= '9' && text[4] >= '0' && text[4] <= '9';
}

// A plain TEST is enough: weightText is called on the class itself, so no engine, store or layer
// has to be started.
TEST(WeighingDisplay, TheWeightIsAlwaysZeroXDotYY) {
    struct Case {
        uint32_t whole, fraction;
        const char* shown;
    };
    // The expected texts follow whole % 3 + 1 and fraction % 90 + 10: for {1, 47} that is 2 and
    // 57, shown as "02.57". The third row is the first to wrap in both parts, and the last two
    // check that values near the top of uint32_t don't overflow.
    const Case cases[] = {
        {0, 0, "01.10"},
        {2, 89, "03.99"},
        {3, 90, "01.10"},
        {1, 47, "02.57"},
        {4294967295u, 0, "01.10"},            // 2^32 - 1 is 0 mod 3
        {4294967294u, 4294967295u, "03.85"},  // 2^32 - 1 is 75 mod 90
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeightMachinView::weightText(c.whole, c.fraction), c.shown);
    // Covers more than two full cycles of each part, 7 values against a cycle of 3 and 200 against
    // a cycle of 90. ASSERT stops at the first bad text instead of reporting up to 1400 of them.
    for (uint32_t whole = 0; whole < 7; ++whole)
        for (uint32_t fraction = 0; fraction < 200; ++fraction)
            ASSERT_TRUE(isWeight(WeightMachinView::weightText(whole, fraction)));
}

TEST_F(WeighingPlayTest, PlayedToItsEndTheCheckoutOpensWithTheFourGoods) {
    struct Case {
        const char* name;
        engine::Size size;
        int edge;  // iWidth / 2
    };
    const Case cases[] = {{"tablet", kTablet, 0}, {"phone", kPhone, 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeightMachinView* layer = openWeighing(c.size);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(SelectedLevel, kWeightMachinView);
        // Over a store the layer keeps scale 1 even on the phone size; the 0.8 shrink belongs to
        // the stand-alone scene tested further down.
        EXPECT_FLOAT_EQ(layer->getScaleX(), 1);
        // Drawn at set-up: four distinct kinds, also in GlobelBuyItem.
        std::vector<int> kinds = goods();
        // Must be an ASSERT, since kinds[0] to kinds[3] are indexed from here to the end of the
        // pass.
        ASSERT_EQ(kinds.size(), 4u);
        EXPECT_EQ(std::set<int>(kinds.begin(), kinds.end()).size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(kinds[i], 1);
            EXPECT_LE(kinds[i], 8);
            // openWeighing zeroed these entries, so a match proves that this opening wrote them.
            EXPECT_EQ(GlobelBuyItem[i], kinds[i]);
        }

        // The machine's labels.
        auto* weight = dynamic_cast<engine::Label*>(findByName("Display"));
        auto* unit = dynamic_cast<engine::Label*>(findByName("Unit"));
        ASSERT_NE(weight, nullptr);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(weight->getString(), "00.00");
        EXPECT_EQ(weight->getFontFile(), "digital.ttf");
        EXPECT_FLOAT_EQ(weight->getFontSize(), 75);
        EXPECT_EQ(weight->getPosition(), (Vec2{800, 612}));
        EXPECT_EQ(unit->getString(), "kg");
        EXPECT_EQ(unit->getFontFile(), "Arial_Rounded_MT_Bold.ttf");
        EXPECT_FLOAT_EQ(unit->getFontSize(), 40);
        for (engine::Label* label : {weight, unit}) {
            EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 255, 255, 255}));
            EXPECT_EQ(label->getTextStyle().outlineColor, (engine::Color4B{0, 0, 255, 255}));
            EXPECT_FLOAT_EQ(label->getTextStyle().outlineWidth, 1);
        }
        // The basket sits iWidth / 2 further out on the phone class.
        EXPECT_EQ(findByTexture("VegRep_BasketBack.png")->getPosition(),
                  (Vec2{177.0f - c.edge, 232}));
        auto* customer = dynamic_cast<engine::Skeleton*>(findByClass("Skeleton"));
        ASSERT_NE(customer, nullptr);
        EXPECT_EQ(customer->getSkeletonName(), "Girls_New");

        HintAnimation* hint = layer->hint();
        // Positions are kept as pairs because a std::set needs an ordering. Two goods landing on
        // the same point would leave fewer than four entries and fail the comparison after the
        // loop.
        std::set<std::pair<float, float>> landed;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // The good jumps in only 2 s after set-up, then 1 s after each drop.
            if (i == 0) {
                // Stops 0.1 s short of the 2 s delay to catch the good still waiting; waitForGood
                // then covers the rest of the delay and the jump.
                wait(1.9);
                EXPECT_EQ(scaleGood()->getPosition(), kWaitingPoint);
            }
            waitForGood();
            EXPECT_EQ(kindOnScale(), kinds[i]);
            // The count goes up when a good arrives, not when it reaches the basket: it is already
            // 1 while the first good lies on the scale.
            EXPECT_EQ(weighInt("goodsDone"), i + 1);
            step(3);
            EXPECT_TRUE(isWeight(display())) << display();
            // One weighing sound per good: the events were last cleared at opening for the first
            // good, and just before the previous drop for the later ones.
            EXPECT_EQ(soundCount("WeightMachin.mp3"), 1);

            // The arrow points at the good's button for the first good only.
            Vec2 arrowAt = hint->arrow()->getPosition();
            Vec2 buttonAt = button(kinds[i])->getPosition();
            if (i == 0) {
                EXPECT_NEAR(arrowAt.x, buttonAt.x, 0.01);
                // The tolerance accepts an arrow 50 to 70 above the button's position. A hidden
                // arrow or hand is parked at (10000, 10000), which is what the checks for the
                // later goods compare with.
                EXPECT_NEAR(arrowAt.y, buttonAt.y + 60, 10.01);
            } else {
                EXPECT_EQ(arrowAt, (Vec2{10000, 10000}));
            }

            printSticker();
            EXPECT_EQ(sticker()->getPosition(), kStickerPrinted);
            EXPECT_TRUE(weighState().get("stickerPending").asBool());
            EXPECT_EQ(hint->arrow()->getPosition(), (Vec2{10000, 10000}));
            // The hand shows the sticker's way for the first good only.
            step(2);
            bool handShows = hint->hand()->getPosition() != Vec2{10000, 10000};
            EXPECT_EQ(handShows, i == 0);

            // Cleared here so that the exact sound list below holds just this drag: TapSound.mp3
            // for the grab, then the two sounds of a sticker that hit the good.
            clearEvents();
            stickOn();
            EXPECT_EQ(goodBarcode()->getOpacity(), 255);
            // The sticker sprite itself goes straight back to its rest, ready for the next print;
            // what stays on the good is its own barcode child, turned opaque.
            EXPECT_EQ(sticker()->getPosition(), kStickerRest);
            EXPECT_FALSE(weighState().get("stickerPending").asBool());
            EXPECT_EQ(sounds(), (std::vector<std::string>{"TapSound.mp3", "BarcodePut.mp3",
                                                          "successparticle.mp3"}));
            EXPECT_TRUE(dynamic_cast<engine::ParticleSystem*>(findByName("ItemBurst"))->isActive());

            clearEvents();
            dropInBasket();
            // The same sprite serves all four goods: after a drop it is back at the waiting point
            // with its barcode hidden, while a separate copy goes into the basket.
            EXPECT_EQ(scaleGood()->getPosition(), kWaitingPoint);
            EXPECT_EQ(goodBarcode()->getOpacity(), 0);
            EXPECT_EQ(sounds(), (std::vector<std::string>{"TapSound.mp3", "successparticle.mp3"}));
            EXPECT_TRUE(isBuyer[kSlot]);
            // Long enough for the copy to land, yet short of the 1 s after which the next good
            // jumps in or, after the fourth, the weighing ends.
            wait(0.55);
            // The copy of this good has landed in the basket.
            engine::Node* copy = basketCopies()[static_cast<size_t>(i)];
            EXPECT_EQ(dynamic_cast<engine::Sprite*>(copy)->getTextureName(),
                      "WM_Item" + std::to_string(kinds[i]) + ".png");
            EXPECT_FLOAT_EQ(copy->getPositionY(), 220);
            landed.insert({copy->getPositionX(), copy->getPositionY()});
        }
        // Each good at its own basket point.
        std::set<std::pair<float, float>> points;
        // On the phone the x values become 29, 109, 179 and 144. The comparison is exact but
        // ignores which good took which point.
        for (float x : {95, 175, 245, 210})
            points.insert({x - static_cast<float>(c.edge), 220});
        EXPECT_EQ(landed, points);

        // The fourth good's return ends the weighing: cheering, then the
        // checkout in its place.
        clearEvents();
        EXPECT_TRUE(isBuyer[kSlot]);
        // The customer is still waiting 0.55 s after the last drop and is served when the good's
        // return comes due, about 1 s after it.
        ASSERT_TRUE(waitUntil([&] { return !isBuyer[kSlot]; }, 1));
        EXPECT_EQ(display(), "00.00");
        EXPECT_EQ(soundCount("finishparticle.mp3"), 1);
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Tap");
        EXPECT_TRUE(dynamic_cast<engine::ParticleSystem*>(findByName("FinishBurst"))->isActive());
        // The two waits bracket the 2 s of cheering: at 1.9 s the weighing layer is still there,
        // at 2.1 s the checkout has replaced it. From then on layer, hint and customer must not be
        // used, as the weighing layer is gone.
        wait(1.9);
        EXPECT_NE(weighing(), nullptr);
        EXPECT_EQ(checkout(), nullptr);
        wait(0.2);
        EXPECT_EQ(weighing(), nullptr);
        BillPayView* next = checkout();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->getParent(), store_.get());
        EXPECT_EQ(next->getTag(), 555);
        EXPECT_EQ(next->getLocalZOrder(), 1000000000);
        EXPECT_FLOAT_EQ(next->getScaleX(), 1);
        EXPECT_EQ(SelectedLevel, kBillPayView);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GlobelBuyItem[i], kinds[i]);
        // Multisets ignore the order of the checkout's goods but still fail on a missing, extra or
        // doubled picture.
        std::multiset<std::string> pictures, wanted;
        for (engine::Node* good : allNamed("Good"))
            pictures.insert(dynamic_cast<engine::Sprite*>(good)->getTextureName());
        for (int kind : kinds)
            wanted.insert("WM_Item" + std::to_string(kind) + ".png");
        EXPECT_EQ(pictures, wanted);
        // The hand-over closes nothing in the store.
        EXPECT_TRUE(store_->calls.empty());
        // Still one since the clear before the cheering, so the hand-over doesn't play the finish
        // sound again.
        EXPECT_EQ(soundCount("finishparticle.mp3"), 1);
    }
}

TEST_F(WeighingPlayTest, GoodsAreDistinctKindsInTheOrderTheyAreWeighed) {
    // A single seed could give four distinct kinds by luck, so the draw is repeated with forty.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_NE(openWeighing(kTablet, seed), nullptr);
        std::vector<int> kinds = goods();
        std::set<int> distinct(kinds.begin(), kinds.end());
        EXPECT_EQ(distinct.size(), 4u);
        EXPECT_GE(*distinct.begin(), 1);
        EXPECT_LE(*distinct.rbegin(), 8);
        // The first good already carries its picture while it waits, before it jumps to the scale.
        EXPECT_EQ(scaleGood()->getTextureName(), "WM_Item" + std::to_string(kinds[0]) + ".png");
        // The basket copies wait off screen, one per good in order.
        std::vector<engine::Node*> copies = basketCopies();
        ASSERT_EQ(copies.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(dynamic_cast<engine::Sprite*>(copies[i])->getTextureName(),
                      "WM_Item" + std::to_string(kinds[i]) + ".png");
            EXPECT_EQ(copies[i]->getPosition(), (Vec2{10000, 10000}));
        }
    }
}

TEST_F(WeighingPlayTest, OnThePhoneClassTheStandAloneLayerShrinksAboutTheCentre) {
    struct Case {
        const char* name;
        engine::Size size;
        float scaleX, backgroundScaleX;
    };
    // The background is stretched against the layer's shrink: 0.8 * 1.26 = 1.008, so it still
    // spans the full width.
    const Case cases[] = {{"tablet", kTablet, 1, 1}, {"phone", kPhone, 0.8f, 1.26f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch(c.size);
        // openWeighing isn't used here, so the slot and its customer's name are set by hand,
        // before createScene builds the layer.
        LevelTag = kSlot;
        spName[kSlot] = "Boy_New2";
        engine().director().replaceScene(WeightMachinView::createScene());
        step();
        ASSERT_NE(weighing(), nullptr);
        EXPECT_FLOAT_EQ(weighing()->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(findByTexture("WM_Bg.jpg")->getScaleX(), c.backgroundScaleX);
        // The weighing machine at x 802 lands where the shrink about the
        // centre puts it.
        Vec2 machine = centreOf(findByTexture("WM_Machin.png"));
        // On the phone this is 512 + 290 * 0.8 = 744; on the tablet it stays 802.
        EXPECT_NEAR(machine.x, 512 + (802 - 512) * c.scaleX, 0.5);
        // Touches still find the buttons.
        waitForGood();
        clearEvents();
        tapNode(button(kindOnScale()));
        EXPECT_EQ(soundCount("TapSound.mp3"), 1);
        EXPECT_TRUE(weighState().get("stickerPending").asBool());
    }
}

TEST_F(WeighingPlayTest, InTheStoreSceneTheCheckoutTakesItsPlace) {
    // Over the real store, whose own x scale shrinks everything on phones.
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        launch(size);
        engine().director().replaceScene(LevelScreen::createScene());
        wait(0.1);
        auto* store = dynamic_cast<LevelScreen*>(findByClass("LevelScreen"));
        ASSERT_NE(store, nullptr);
        LevelTag = kSlot;
        spName[kSlot] = "NGirls_New";
        isBuyer[kSlot] = true;
        openActivity(store, WeightMachinView::create());
        ASSERT_NE(weighing(), nullptr);
        // Read before play, because goods() asks the weighing layer, which no longer exists once
        // the checkout is open.
        std::vector<int> kinds = goods();
        for (int i = 0; i < 4; ++i)
            weighOne();
        // Four seconds cover the 1 s until the last good's return and the 2 s of cheering.
        ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr; }, 4));
        EXPECT_EQ(weighing(), nullptr);
        EXPECT_EQ(checkout()->getParent(), store);
        EXPECT_EQ(checkout()->getTag(), 555);
        EXPECT_FALSE(isBuyer[kSlot]);
        EXPECT_EQ(SelectedLevel, kBillPayView);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GlobelBuyItem[i], kinds[static_cast<size_t>(i)]);
    }
}

TEST_F(WeighingPlayTest, ASlotOutsideTheTablesStillPlaysToTheCheckout) {
    // One slot below the tables, the first one past their ten entries, and one further out. For
    // these openWeighing writes neither a name nor a waiting flag, so the layer has to play
    // without them.
    for (int slot : {-1, 10, 12}) {
        SCOPED_TRACE(slot);
        ASSERT_NE(openWeighing(kTablet, 3, slot), nullptr);
        for (int i = 0; i < 4; ++i)
            weighOne();
        EXPECT_TRUE(waitUntil([&] { return checkout() != nullptr; }, 4));
        EXPECT_EQ(weighing(), nullptr);
        EXPECT_TRUE(store_->calls.empty());
    }
}

}  // namespace
}  // namespace weighingtest
