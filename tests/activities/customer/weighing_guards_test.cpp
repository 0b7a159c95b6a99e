// The weighing customer's guards: what a wrong touch, a touch during an
// animation, a release away from the target and a cancelled touch leave
// behind, printing again, and leaving early.
#include <functional>

#include "weighing_fixture.h"

namespace weighingtest {
namespace {

class WeighingGuardsTest : public WeighingFixture {
  protected:
    // Everything a touch could change, read from the scene. (A released
    // sticker comes back one step higher, z 1, still under the machine's
    // front: not a change of play.)
    struct Snapshot {
        Vec2 sticker, good;
        int goodZ = 0, barcode = 0;
        std::vector<Vec2> copies;
        std::vector<std::string> buttonPictures;
        std::vector<int> buttonReds;
        std::vector<Vec2> buttonScales;
        std::string display, stickerState, goodState;
        int goodsDone = 0;
        bool stickerPending = false, waiting = false;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s;
        s.sticker = sticker()->getPosition();
        s.good = scaleGood()->getPosition();
        s.goodZ = scaleGood()->getLocalZOrder();
        s.barcode = goodBarcode()->getOpacity();
        for (engine::Node* copy : basketCopies())
            s.copies.push_back(copy->getPosition());
        for (int n = 1; n <= 8; ++n) {
            s.buttonPictures.push_back(button(n)->getTextureName());
            s.buttonReds.push_back(button(n)->getColor().g);
            s.buttonScales.push_back({button(n)->getScaleX(), button(n)->getScaleY()});
        }
        engine::Json state = weighState();
        s.display = display();
        s.stickerState = state.get("sticker").asString();
        s.goodState = state.get("good").asString();
        s.goodsDone = static_cast<int>(state.get("goodsDone").asNumber());
        s.stickerPending = state.get("stickerPending").asBool();
        s.waiting = isBuyer[kSlot];
        return s;
    }
    int wrongButton() { return kindOnScale() % 8 + 1; }
    // A drag that ends on the spot where it started, through kEmptySpot.
    void dragAway(Vec2 from) { drag(from, onScreen(kEmptySpot), 0.2); }
};

TEST_F(WeighingGuardsTest, WrongTouchesAndTouchesDuringAnimationsChangeNothing) {
    using Step = std::function<void()>;
    struct Case {
        const char* name;
        Step reach;         // the moment of play
        Step act;           // the wrong touch
        Step baseline;      // what the control run does instead
        const char* sound;  // the only sound the touch may make, or none
    };
    auto landed = [&] { waitForGood(); };
    auto pending = [&] {
        waitForGood();
        printSticker();
    };
    auto stuck = [&] {
        pending();
        stickOn();
    };
    auto tapButton = [&](std::function<int()> which) {
        return [this, which] { tapNode(button(which())); };
    };
    auto right = [&] { return kindOnScale(); };
    auto wrong = [&] { return wrongButton(); };
    const Case cases[] = {
        {"a wrong button", landed, tapButton(wrong), [] {}, "WrongTap.mp3"},
        {"the right button while the good lands", [&] { wait(2.1); }, tapButton(right), [] {},
         "WrongTap.mp3"},
        {"the right button again while the sticker waits", pending, tapButton(right), [] {},
         "WrongTap.mp3"},
        {"the right button between two goods",
         [&] {
             stuck();
             dropInBasket();
             wait(0.3);
         },
         tapButton(right), [] {}, "WrongTap.mp3"},
        {"a button during its own press", landed,
         [&] {
             int n = wrongButton();
             tapNode(button(n));
             step(6);
             tapNode(button(n));
         },
         [&] {
             tapNode(button(wrongButton()));
             step(7);
         },
         "WrongTap.mp3"},
        {"a drag that starts on nothing", landed,
         [&] { drag(onScreen(kEmptySpot), mouthCentre(), 0.3); }, [] {}, nullptr},
        {"the good to the basket before its sticker", landed, [&] { dropInBasket(); }, [] {},
         nullptr},
        {"the sticker before it is printed", landed,
         [&] { drag(onScreen(kStickerRest), centreOf(scaleGood()), 0.3); }, [] {}, nullptr},
        {"the sticker while it comes out",
         [&] {
             waitForGood();
             tapNode(button(kindOnScale()));
             // Out above y 300, still moving.
             wait(0.7);
         },
         [&] { drag(centreOf(sticker()), centreOf(scaleGood()), 0.2); }, [&] { wait(0.2); },
         nullptr},
        {"the sticker dropped on the basket", pending,
         [&] { drag(centreOf(sticker()), mouthCentre(), 0.3); }, [] {}, "TapSound.mp3"},
        {"the good dropped on the machine", stuck,
         [&] { drag(centreOf(scaleGood()), centreOf(button(1)), 0.3); }, [] {}, "TapSound.mp3"},
        {"a button while the customer cheers",
         [&] {
             for (int i = 0; i < 4; ++i)
                 weighOne();
             wait(1.2);
         },
         tapButton(wrong), [] {}, "WrongTap.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot control, touched;
        for (bool touch : {false, true}) {
            ASSERT_NE(openWeighing(kTablet, 7), nullptr);
            c.reach();
            clearEvents();
            if (touch)
                c.act();
            else
                c.baseline();
            step();
            std::vector<std::string> heard = sounds();
            if (touch) {
                // The touch at most made its one sound.
                std::vector<std::string> allowed;
                if (c.sound) allowed.push_back(c.sound);
                EXPECT_EQ(heard, allowed);
            }
            wait(0.4);
            (touch ? touched : control) = snapshot();
        }
        EXPECT_TRUE(touched == control);
        EXPECT_EQ(touched.sticker, control.sticker);
        EXPECT_EQ(touched.good, control.good);
        EXPECT_EQ(touched.goodsDone, control.goodsDone);
        EXPECT_EQ(touched.stickerPending, control.stickerPending);
        EXPECT_EQ(touched.copies, control.copies);
    }
}

TEST_F(WeighingGuardsTest, AWrongButtonFlashesRedForAMoment) {
    ASSERT_NE(openWeighing(), nullptr);
    waitForGood();
    int n = wrongButton();
    tapNode(button(n));
    EXPECT_EQ(button(n)->getColor(), (engine::Color3B{255, 0, 0}));
    EXPECT_EQ(button(kindOnScale())->getColor(), (engine::Color3B{255, 255, 255}));
    wait(0.35);
    EXPECT_EQ(button(n)->getColor(), (engine::Color3B{255, 255, 255}));
    EXPECT_FLOAT_EQ(button(n)->getScaleX(), 1);
    EXPECT_FALSE(weighState().get("stickerPending").asBool());
    // The right one lights up instead.
    tapNode(button(kindOnScale()));
    EXPECT_EQ(button(kindOnScale())->getTextureName(), "WM_MachinButton2.png");
    wait(0.35);
    EXPECT_EQ(button(kindOnScale())->getTextureName(), "WM_MachinButton1.png");
    EXPECT_FLOAT_EQ(button(kindOnScale())->getScaleX(), 1);
}

TEST_F(WeighingGuardsTest, ReleasedAwayOrCancelledTheStickerAndTheGoodGoBack) {
    struct Case {
        const char* name;
        bool good;    // the good with its sticker, else the printed sticker
        bool cancel;  // the system cancels the touch instead of a release
    };
    const Case cases[] = {{"sticker released", false, false},
                          {"sticker cancelled", false, true},
                          {"good released", true, false},
                          {"good cancelled", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openWeighing(), nullptr);
        waitForGood();
        printSticker();
        if (c.good) stickOn();
        engine::Sprite* held = c.good ? scaleGood() : sticker();
        Vec2 before = held->getPosition();
        Vec2 from = centreOf(held);
        session().touchDown(from);
        for (int i = 1; i <= 10; ++i) {
            step();
            session().touchMove(from + (onScreen(kEmptySpot) - from) * (i / 10.0f));
        }
        EXPECT_EQ(weighState().get(c.good ? "good" : "sticker").asString(), "dragged");
        EXPECT_EQ(held->getLocalZOrder(), 10);
        if (c.cancel)
            session().touchCancel(onScreen(kEmptySpot));
        else
            session().touchUp(onScreen(kEmptySpot));
        step();
        EXPECT_EQ(held->getPosition(), before);
        EXPECT_EQ(held->getLocalZOrder(), c.good ? 5 : 1);
        EXPECT_EQ(weighState().get(c.good ? "good" : "sticker").asString(), "available");
        // Nothing stays held: the play goes on from where it was.
        if (!c.good) stickOn();
        EXPECT_EQ(goodBarcode()->getOpacity(), 255);
        dropInBasket();
        EXPECT_EQ(scaleGood()->getPosition(), kWaitingPoint);
        waitForGood();
        EXPECT_EQ(weighInt("goodsDone"), 2);
    }
}

TEST_F(WeighingGuardsTest, AStuckStickerLetsTheRightButtonPrintAgain) {
    ASSERT_NE(openWeighing(), nullptr);
    waitForGood();
    printSticker();
    stickOn();
    // The good is still on the scale: a second sticker comes out.
    clearEvents();
    printSticker();
    EXPECT_EQ(soundCount("BarcodeSfx.mp3"), 1);
    EXPECT_TRUE(weighState().get("stickerPending").asBool());
    stickOn();
    EXPECT_FALSE(weighState().get("stickerPending").asBool());
    EXPECT_EQ(soundCount("BarcodePut.mp3"), 1);
    // A third one, left waiting when the good goes into the basket, still
    // blocks the next good's button until it is stuck on that good.
    printSticker();
    dropInBasket();
    waitForGood();
    EXPECT_EQ(weighInt("goodsDone"), 2);
    clearEvents();
    tapNode(button(kindOnScale()));
    EXPECT_EQ(sounds(), (std::vector<std::string>{"WrongTap.mp3"}));
    wait(0.35);
    stickOn();
    EXPECT_EQ(goodBarcode()->getOpacity(), 255);
    printSticker();
    EXPECT_TRUE(weighState().get("stickerPending").asBool());
}

TEST_F(WeighingGuardsTest, LeftEarlyTheCustomerKeepsWaitingUnlessServed) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* name;
        int goodsWeighed;  // before leaving
        double extraWait;  // after the last drop
        bool waiting;
        Calls calls;
    };
    const Case cases[] = {
        // Before the first good it keeps waiting, like every store
        // activity left early (activity_layer_test.cpp).
        {"after two goods", 2, 0.2, true, {"checkAd"}},
        // The fourth good's return serves the customer before the checkout
        // opens; leaving then sends the customer out.
        {"while the customer cheers", 4, 1.5, false, {"Checkbuyer", "checkAd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeightMachinView* layer = openWeighing();
        ASSERT_NE(layer, nullptr);
        wait(0.5);
        for (int i = 0; i < c.goodsWeighed; ++i)
            weighOne();
        wait(c.extraWait);
        tapNode(layer->hint()->previousButton());
        ASSERT_TRUE(session().answerAlert(-1));
        step();
        EXPECT_EQ(weighing(), nullptr);
        EXPECT_EQ(isBuyer[kSlot], c.waiting);
        EXPECT_EQ(store_->calls, c.calls);
        EXPECT_EQ(SelectedLevel, 0);
        // Nothing the layer had planned happens after it has gone.
        wait(3);
        EXPECT_EQ(checkout(), nullptr);
        EXPECT_EQ(store_->calls, c.calls);
    }
}

}  // namespace
}  // namespace weighingtest
