// The hint overlay driven inside a test activity on a stand-in store.
#include <cmath>

#include "app/NativeAlert.h"
#include "app/PressEffect.h"
#include "engine/media/ParticleSystem.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"

namespace {

using engine::Vec2;
using kit::StubStore;
using kit::TestActivity;

constexpr Vec2 kParked{10000, 10000};

class HintAnimationTest : public kit::FrameworkFixture {
  protected:
    // A customer activity (code 9, slot 1) with a waiting customer.
    std::shared_ptr<TestActivity> openCustomer(StubStore* store) {
        LevelTag = 1;
        isBuyer[1] = true;
        return open(store, kItemPick, PopKind::Customer);
    }
    std::vector<std::string> playedSounds() {
        std::vector<std::string> files;
        for (const auto& e : events("sound", "play"))
            files.push_back(e.get("file").asString());
        return files;
    }
    size_t played(const std::string& file) {
        size_t n = 0;
        for (const auto& f : playedSounds())
            n += f == file;
        return n;
    }
    static void expectNear(Vec2 actual, Vec2 expected, float tolerance = 0.01f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }
    static std::vector<engine::Node*> particles(HintAnimation* hint) {
        std::vector<engine::Node*> out;
        for (const auto& child : hint->getChildren())
            if (child->getTag() == HintAnimation::kParticleTag) out.push_back(child.get());
        return out;
    }
};

TEST_F(HintAnimationTest, ButtonsAndAdsFollowTheCodeAndScreenClass) {
    struct Case {
        int code;
        PopKind pop;
        float y, nextX;
        bool homeBanner;
    };
    const Case cases[] = {
        {0, PopKind::FunZone, 636, 984, true},
        {kFireSafty, PopKind::Manager, 730, 818, true},
        {kVegetableReplacement, PopKind::Manager, 730, 984, true},
        {kVegetablePick, PopKind::Customer, 730, 984, true},
        {kCandyPick, PopKind::Customer, 730, 984, true},
        {kFoodCourt, PopKind::FunZone, 636, 984, false},
        {kFruitView, PopKind::FunZone, 636, 984, false},
    };
    for (engine::Size size : {kTablet, kPhone}) {
        for (const Case& c : cases) {
            auto store = launchWithHost<StubStore>(size);
            auto activity = open(store.get(), c.code, c.pop);
            ASSERT_NE(activity, nullptr);
            SCOPED_TRACE("code " + std::to_string(c.code) + (isIphone ? " phone" : " tablet"));
            HintAnimation* hint = activity->hint();
            float out = isIphone ? 132 : 0;
            expectNear(hint->previousButton()->getPosition(), {40 - out, c.y});
            expectNear(hint->nextButton()->getPosition(), {c.nextX + out, c.y});
            EXPECT_EQ(hint->nextButton()->getScaleX(), 0);
            EXPECT_EQ(hint->previousButton()->getScaleX(), 1);

            auto shown = events("ad", "show");
            auto hidden = events("ad", "hide");
            ASSERT_EQ(shown.size(), 1u);
            ASSERT_EQ(hidden.size(), 1u);
            EXPECT_EQ(shown[0].get("placement").asString(), c.homeBanner ? "home" : "top_banner");
            EXPECT_EQ(hidden[0].get("placement").asString(), c.homeBanner ? "top_banner" : "home");
        }
    }
    // The phone's edge buttons lie outside the design area.
    auto store = launchWithHost<StubStore>(kPhone);
    auto activity = open(store.get(), kVegetableReplacement, PopKind::Manager);
    EXPECT_FLOAT_EQ(activity->hint()->previousButton()->getPositionX(), -92);
    EXPECT_FLOAT_EQ(activity->hint()->nextButton()->getPositionX(), 1116);
}

TEST_F(HintAnimationTest, PhoneButtonsAreReachedThroughTheStoresShrink) {
    auto store = launchWithHost<StubStore>(kPhone);
    // The store scene shrinks itself horizontally about the screen centre.
    store->setAnchorPoint({0.5f, 0.5f});
    store->setPosition(512, 384);
    store->setScaleX(0.8f);
    auto activity = open(store.get(), kVegetableReplacement, PopKind::Manager);
    HintAnimation* hint = activity->hint();
    EXPECT_NEAR(hint->previousButton()->getWorldBoundingBox().midX(), 28.8f, 0.01);
    EXPECT_NEAR(hint->nextButton()->convertToWorldSpace({0, 0}).x, 995.2f, 0.01);

    hint->ShowNextButton();
    wait(0.5);
    EXPECT_NEAR(hint->nextButton()->getWorldBoundingBox().midX(), 995.2f, 0.01);
    wait(0.5);
    tap(995.2f, 730);
    EXPECT_EQ(played("TapSound.mp3"), 1u);
}

TEST_F(HintAnimationTest, FullScreenAdComesHalfASecondAfterSetUp) {
    auto store = launchWithHost<StubStore>();
    openCustomer(store.get());
    wait(0.45);
    EXPECT_EQ(countEvents("ad", "showFull"), 0u);
    wait(0.1);
    EXPECT_EQ(countEvents("ad", "showFull"), 1u);
}

TEST_F(HintAnimationTest, BlinkHintFadesInStaysAndVanishes) {
    auto store = launchWithHost<StubStore>();
    HintAnimation* hint = openCustomer(store.get())->hint();
    hint->BlinkHint({300, 200}, 5);
    expectNear(hint->hand()->getPosition(), {300, 200});
    struct Mark {
        double at;
        int opacity;
    };
    // One cycle lasts 0.15 + 0.7 + 0.2 s.
    const Mark marks[] = {{0.5, 255}, {0.95, 0}, {1.3, 255}, {2.0, 0}};
    double now = 0;
    for (const Mark& m : marks) {
        wait(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_EQ(hint->hand()->getOpacity(), m.opacity);
    }
    expectNear(hint->hand()->getPosition(), {300, 200});
}

TEST_F(HintAnimationTest, OneWayHintWaitsForItsDelayAndHideHintCancelsIt) {
    auto store = launchWithHost<StubStore>();
    HintAnimation* hint = openCustomer(store.get())->hint();
    const Vec2 from{100, 100}, to{400, 100};

    hint->hand()->setOpacity(90);
    hint->OneWayHint(from, to, 30, 1.0, 2.0);
    EXPECT_EQ(hint->hand()->getOpacity(), 255);
    EXPECT_EQ(hint->hand()->getRotation(), 30);
    wait(1.9);
    expectNear(hint->hand()->getPosition(), kParked);
    wait(0.6);
    // Sliding from -> to, about half way.
    EXPECT_NEAR(hint->hand()->getPositionY(), 100, 0.01);
    EXPECT_GT(hint->hand()->getPositionX(), 180);
    EXPECT_LT(hint->hand()->getPositionX(), 320);
    wait(0.55);
    // Jumped back to the start for the next stroke.
    EXPECT_LT(hint->hand()->getPositionX(), 150);

    hint->OneWayHint(from, to, 0, 1.0, 2.0);
    wait(1.0);
    hint->HideHint();
    wait(2.0);
    expectNear(hint->hand()->getPosition(), kParked);
    EXPECT_EQ(hint->hand()->getNumberOfRunningActions(), 0);
}

TEST_F(HintAnimationTest, ArrowHintStrokesByItsDirection) {
    auto store = launchWithHost<StubStore>();
    HintAnimation* hint = openCustomer(store.get())->hint();
    const Vec2 at{500, 300};
    for (int direction = 0; direction <= 9; ++direction) {
        SCOPED_TRACE(direction);
        hint->ArrowHint(at, 45, direction, 0.5);
        EXPECT_EQ(hint->arrow()->getRotation(), 45);
        wait(0.45);
        expectNear(hint->arrow()->getPosition(), kParked);
        wait(0.25);
        // About two thirds of a stroke of 0.3 s; directions above 7 stay still.
        Vec2 step = HintAnimation::arrowStep(direction);
        Vec2 moved = hint->arrow()->getPosition() - at;
        float fraction = std::abs(step.x) > 0   ? moved.x / step.x
                         : std::abs(step.y) > 0 ? moved.y / step.y
                                                : 0;
        if (direction > 7) {
            expectNear(moved, {0, 0});
        } else {
            EXPECT_NEAR(fraction, 0.6, 0.15);
            expectNear(moved, step * fraction, 0.01f);
        }
        hint->HideArrowHint();
    }
    EXPECT_EQ(HintAnimation::arrowStep(HintAnimation::ARROW_DOWN_LEFT), (Vec2{-10, -10}));
    EXPECT_EQ(HintAnimation::arrowStep(-1), (Vec2{0, 0}));
}

TEST_F(HintAnimationTest, HideArrowHintLeavesTheExtraArrows) {
    auto store = launchWithHost<StubStore>();
    HintAnimation* hint = openCustomer(store.get())->hint();
    hint->ArrowHint({500, 300}, 0, HintAnimation::ARROW_UP, 1.0);
    hint->arrowShow({200, 200}, 90, HintAnimation::ARROW_RIGHT, 3);
    hint->arrowShow({700, 200}, 180, HintAnimation::ARROW_DOWN, 3);
    wait(0.3);
    hint->HideArrowHint();
    wait(1.0);
    // The pending delayed arrow was cancelled too.
    expectNear(hint->arrow()->getPosition(), kParked);
    EXPECT_EQ(hint->arrow()->getNumberOfRunningActions(), 0);

    ASSERT_EQ(hint->extraArrows().size(), 2u);
    auto* right = hint->extraArrows()[0];
    auto* down = hint->extraArrows()[1];
    EXPECT_EQ(right->getParent(), hint);
    EXPECT_EQ(static_cast<engine::Sprite*>(right)->getTextureName(), "CommonArrow.png");
    EXPECT_EQ(right->getRotation(), 90);
    EXPECT_EQ(down->getRotation(), 180);
    EXPECT_EQ(right->getNumberOfRunningActions(), 1);
    // Each stroke starts at its position and moves by its step in 0.5 s.
    EXPECT_NEAR(right->getPositionY(), 200, 0.01);
    EXPECT_GE(right->getPositionX(), 200);
    EXPECT_LE(right->getPositionX(), 210.01);
    EXPECT_NEAR(down->getPositionX(), 700, 0.01);
    EXPECT_LE(down->getPositionY(), 200);
}

TEST_F(HintAnimationTest, ResetParticleKeepsOneParticleTheLatest) {
    auto store = launchWithHost<StubStore>();
    HintAnimation* hint = openCustomer(store.get())->hint();

    // A second call within the delay replaces the first before it shows.
    hint->ResetParticle(false, {100, 100}, 0.5);
    hint->ResetParticle(true, {600, 400}, 0.5);
    wait(0.45);
    EXPECT_TRUE(particles(hint).empty());
    wait(0.1);
    auto shown = particles(hint);
    ASSERT_EQ(shown.size(), 1u);
    auto* big = dynamic_cast<engine::ParticleSystem*>(shown[0]);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getFileName(), "StarBigSparkle.plist");
    expectNear(big->getPosition(), {600, 400});
    EXPECT_EQ(big->getLocalZOrder(), 0);
    EXPECT_EQ(played("finishparticle.mp3"), 1u);
    EXPECT_EQ(played("successparticle.mp3"), 0u);

    // A later call removes the shown one.
    hint->ResetParticle(false, {300, 300}, 0);
    wait(0.05);
    shown = particles(hint);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(dynamic_cast<engine::ParticleSystem*>(shown[0])->getFileName(),
              "smallstarexpor.plist");
    expectNear(shown[0]->getPosition(), {300, 300});
    EXPECT_EQ(played("successparticle.mp3"), 1u);
}

TEST_F(HintAnimationTest, NextButtonWorksOnlyAfterShowNextButtonAndNotDuringAPress) {
    // Code 9 gets no class here, so a tap leaves the activity open and the
    // button can be tapped again.
    struct WithoutClass {
        WithoutClass() { ActivityRegistry::remove(kItemPick); }
        ~WithoutClass() { ActivityRegistry::reset(); }
    } withoutClass;
    auto store = launchWithHost<StubStore>();
    auto activity = openCustomer(store.get());
    HintAnimation* hint = activity->hint();
    const Vec2 next{984, 730};

    wait(0.5);
    tap(next);
    EXPECT_EQ(played("TapSound.mp3"), 0u);

    // Called twice, it still leaves one pulse and a tappable button.
    hint->ShowNextButton();
    hint->ShowNextButton();
    EXPECT_EQ(hint->previousButton()->getScaleX(), 0);
    EXPECT_TRUE(hint->nextButton()->isVisible());
    EXPECT_EQ(hint->nextButton()->getNumberOfRunningActions(), 1);
    wait(0.7);
    EXPECT_GE(hint->nextButton()->getScaleX(), 0.9f - 1e-4f);
    EXPECT_LE(hint->nextButton()->getScaleX(), 1.0f + 1e-4f);

    // Tapped mid-pulse, the press still ends on the resting scale.
    float atTap = hint->nextButton()->getScaleX();
    ASSERT_LT(atTap, 0.99f);
    tap(next);
    EXPECT_EQ(played("TapSound.mp3"), 1u);
    EXPECT_NE(hint->nextButton()->getActionByTag(kPressEffectTag), nullptr);
    wait(0.1);
    tap(next);
    EXPECT_EQ(played("TapSound.mp3"), 1u);
    for (int frame = 0; frame < 30 && hint->nextButton()->getActionByTag(kPressEffectTag); ++frame)
        step();
    EXPECT_EQ(hint->nextButton()->getActionByTag(kPressEffectTag), nullptr);
    EXPECT_NEAR(hint->nextButton()->getScaleX(), 1.0f, 1e-4);
    EXPECT_EQ(hint->nextButton()->getNumberOfRunningActions(), 1);
    tap(next);
    EXPECT_EQ(played("TapSound.mp3"), 2u);
    wait(0.35);
    // Back on the pulse about the resting scale.
    EXPECT_GE(hint->nextButton()->getScaleX(), 0.9f - 1e-4f);
    EXPECT_LE(hint->nextButton()->getScaleX(), 1.0f + 1e-4f);
    // The previous button is gone for good, even at its old centre.
    tap(40, 730);
    EXPECT_EQ(countEvents("alert", "show"), 0u);
}

TEST_F(HintAnimationTest, NextButtonScale) {
    struct Case {
        engine::Size size;
        int code;
        float scale;
    };
    const Case cases[] = {
        {kTablet, kTrollyView, 1.2f}, {kPhone, kTrollyView, 1.0f}, {kTablet, kToyView, 1.0f}};
    for (const Case& c : cases) {
        auto store = launchWithHost<StubStore>(c.size);
        HintAnimation* hint = open(store.get(), c.code, PopKind::Manager)->hint();
        hint->ShowNextButton();
        SCOPED_TRACE(c.code);
        EXPECT_FLOAT_EQ(hint->nextButton()->getScaleX(), c.scale);
        wait(0.5);
        EXPECT_NEAR(hint->nextButton()->getScaleX(), c.scale - 0.1f, 1e-4);
        EXPECT_NEAR(hint->nextButton()->getScaleY(), c.scale - 0.1f, 1e-4);
    }
}

TEST_F(HintAnimationTest, LeaveConfirmationBackLeavesAndKeepPlayingStays) {
    kit::ScopedTestActivity guard(kItemPick, {.pop = PopKind::Customer});
    auto store = launchWithHost<StubStore>();
    auto activity = openCustomer(store.get());
    HintAnimation* hint = activity->hint();
    const Vec2 previous{40, 730};

    tap(previous);
    auto shown = events("alert", "show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get("title").asString(), "");
    EXPECT_EQ(shown[0].get("message").asString(), "Are you sure you want to quit the game?");
    EXPECT_EQ(shown[0].get("buttons"),
              (engine::Json(engine::Json::Array{"Keep Playing", "Back", ""})));
    EXPECT_EQ(shown[0].get("tag").asNumber(), 100);
    // The overlay does not swallow: the activity got the touch too.
    EXPECT_EQ(activity->touchesBegan().size(), 1u);

    // While it is open, neither the button nor the back key opens another.
    tap(previous);
    wait(2.1);
    back();
    EXPECT_EQ(countEvents("alert", "show"), 1u);

    ASSERT_TRUE(session().answerAlert(-2));  // "Keep Playing"
    EXPECT_EQ(countEvents("sound", "stopAll"), 0u);
    EXPECT_EQ(activity->getParent(), store.get());
    EXPECT_TRUE(store->calls.empty());
    EXPECT_EQ(SelectedLevel, kItemPick);

    back();
    EXPECT_EQ(countEvents("alert", "show"), 2u);
    ASSERT_TRUE(session().answerAlert(-1));  // "Back"
    EXPECT_EQ(countEvents("sound", "stopAll"), 1u);
    EXPECT_EQ(activity->popViewCount(), 1);
    EXPECT_EQ(activity->getParent(), nullptr);
    EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
    // Left early: the customer still waits; the store only takes its ads back.
    EXPECT_EQ(store->calls, std::vector<std::string>{"checkAd"});
    EXPECT_TRUE(isBuyer[1]);
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_FALSE(NativeAlert::hasPendingFor(hint));
    EXPECT_EQ(NativeAlert::pendingCount(), 0u);
}

TEST_F(HintAnimationTest, BackKeyOffersLeavingFromTwoSecondsOnEvenAfterTheNextButton) {
    auto store = launchWithHost<StubStore>();
    auto activity = openCustomer(store.get());
    wait(1.9);
    back();
    EXPECT_EQ(countEvents("alert", "show"), 0u);
    wait(0.15);
    activity->hint()->ShowNextButton();
    back();
    EXPECT_EQ(countEvents("alert", "show"), 1u);
}

TEST_F(HintAnimationTest, OverlayRemovedWhileItsDialogIsOpenIgnoresTheLateAnswer) {
    kit::ScopedTestActivity guard(kItemPick, {.pop = PopKind::Customer});
    auto store = launchWithHost<StubStore>();
    auto activity = openCustomer(store.get());
    tap(40, 730);
    ASSERT_TRUE(NativeAlert::hasPendingFor(activity->hint()));

    activity->removeFromParent();
    step();
    EXPECT_FALSE(NativeAlert::hasPendingFor(activity->hint()));
    EXPECT_TRUE(session().answerAlert(-1));
    EXPECT_EQ(countEvents("sound", "stopAll"), 0u);
    EXPECT_EQ(activity->popViewCount(), 0);
    EXPECT_TRUE(store->calls.empty());

    // Gone altogether with a dialog open: nothing is left behind either.
    auto second = openCustomer(store.get());
    tap(40, 730);
    EXPECT_EQ(NativeAlert::pendingCount(), 1u);
    second->removeFromParent();
    second.reset();
    activity.reset();
    step();
    EXPECT_EQ(NativeAlert::pendingCount(), 0u);
    EXPECT_TRUE(session().answerAlert(-1));
    EXPECT_TRUE(store->calls.empty());
}

TEST_F(HintAnimationTest, PopCurrentViewActsOnlyOnItsOwnActivityOfARegisteredCode) {
    kit::ScopedTestActivity guard(kItemPick, {.pop = PopKind::Customer});
    auto store = launchWithHost<StubStore>();

    // Code 0: the buttons sit low and nothing closes.
    auto none = open(store.get(), 0, PopKind::FunZone);
    none->hint()->PopCurrentView();
    EXPECT_EQ(none->popViewCount(), 0);
    EXPECT_EQ(none->getParent(), store.get());
    none->removeFromParent();

    // An overlay on a plain layer has no activity to close.
    SelectedLevel = kItemPick;
    auto plain = engine::Layer::create();
    auto loose = HintAnimation::create();
    plain->addChild(loose);
    store->addChild(plain);
    loose->PopCurrentView();
    EXPECT_EQ(plain->getParent(), store.get());
    EXPECT_TRUE(store->calls.empty());

    auto activity = openCustomer(store.get());
    activity->hint()->PopCurrentView();
    EXPECT_EQ(activity->popViewCount(), 1);
    EXPECT_EQ(store->calls, std::vector<std::string>{"checkAd"});
}

}  // namespace
