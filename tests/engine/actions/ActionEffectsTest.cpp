// What the actions do to their node: stacking of relative actions, hops,
// blinking, spawns of unequal length, easing, progress targets, reverses,
// clones and degenerate input.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionFixture.h"

namespace {

using namespace engine;
using actiontest::ActionFixture;
using actiontest::kFrame;

// Runs actions on the fixture's node in steps of 1/60 s and compares the node's state with values
// worked out by hand. Durations turn into frame counts, so 0.5 s is 30 frames, and many tests look
// at the node in the middle of a run as well as at its end. Where several variants share a rule, a
// table of named cases goes through one loop that sets up the node, runs the action and checks it.
// Time passes for a node only when a test steps it, so tests that use a second node must step that
// one themselves.
class ActionEffects : public ActionFixture {};

// The three deltas add up on one node, although they end on different frames: x is 5 + 100 - 20 =
// 85 and y is 5 + 50 = 55. The hops add nothing in the end, since a jump is back at height 0 when
// it lands. An action that wrote its own start plus progress would wipe out what the others did.
TEST_F(ActionEffects, RelativeMovesRunningTogetherBothTakeFullEffect) {
    node_->setPosition(5, 5);
    node_->runAction(MoveBy::create(1, {100, 0}));
    node_->runAction(MoveBy::create(0.5f, {0, 50}));
    node_->runAction(JumpBy::create(0.75f, {-20, 0}, 30, 2));
    frames(60);
    EXPECT_NEAR(node_->getPositionX(), 85, 1e-3f);
    EXPECT_NEAR(node_->getPositionY(), 55, 1e-3f);
}

// A relative action may apply only its own share of change in a frame, on top of whatever the node
// holds by then. The changes made half way must therefore survive to the end.
TEST_F(ActionEffects, RelativeActionsKeepChangesMadeFromOutside) {
    node_->runAction(MoveBy::create(1, {100, 0}));
    node_->runAction(RotateBy::create(1, 90));
    node_->runAction(ScaleBy::create(1, 2));
    frames(30);
    node_->setPosition(node_->getPosition() + Vec2(0, 40));
    node_->setRotation(node_->getRotation() + 10);
    // Scale combines by factors, not by sums: 1 * 2 from the action and * 3 from here give 6. An
    // action that added its remaining growth as a fixed amount would miss that value.
    node_->setScale(node_->getScale() * 3);
    frames(30);
    EXPECT_NEAR(node_->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(node_->getPositionY(), 40, 1e-3f);
    EXPECT_NEAR(node_->getRotation(), 100, 1e-3f);
    EXPECT_NEAR(node_->getScale(), 6, 1e-3f);
}

// Two hops in 60 frames make 30 frames a hop, so frame 15 is a top: a quarter of the way gives x =
// 10 + 25, and y is 20 + 50.
TEST_F(ActionEffects, JumpByHopsAndEndsAtStartPlusDelta) {
    node_->setPosition(10, 20);
    node_->runAction(JumpBy::create(1, {100, 0}, 50, 2));
    frames(15);  // the top of the first hop
    EXPECT_NEAR(node_->getPositionX(), 35, 1e-3f);
    EXPECT_NEAR(node_->getPositionY(), 70, 1e-3f);
    frames(15);  // the first landing
    EXPECT_NEAR(node_->getPositionY(), 20, 1e-3f);
    frames(8);
    // 8 of the 30 frames into the second hop. The bound is loose: it shows that there is a second
    // hop without fixing the exact height at this frame.
    EXPECT_GT(node_->getPositionY(), 40);
    frames(22);
    // Compared without tolerance, because the landing must be exactly start plus delta and keep no
    // rest of the hop height.
    EXPECT_EQ(node_->getPosition(), Vec2(110, 20));
}

// Five blinks in 60 frames take 12 frames each: about 6 hidden, then 6 visible. The checks sit on
// frames 1 and 7, clear of the switch at frame 6, where rounding could tip the result either way.
TEST_F(ActionEffects, BlinkTogglesEvenlyAndRestoresVisibility) {
    node_->runAction(Blink::create(1, 5));
    int changes = 0;
    bool visible = node_->isVisible();
    for (int i = 0; i < 60; ++i) {
        frames(1);
        if (node_->isVisible() != visible) ++changes;
        visible = node_->isVisible();
        if (frame_ == 1) {
            EXPECT_FALSE(visible);
        }
        if (frame_ == 7) {
            EXPECT_TRUE(visible);  // second half of the first blink
        }
    }
    // Each blink switches the node off and on again, so 5 * 2 = 10 changes. The end of the action
    // must not add another one.
    EXPECT_EQ(changes, 10);
    EXPECT_TRUE(node_->isVisible());
    EXPECT_EQ(running(), 0);
}

// Stopping has to reach a blink through whatever wraps it: a sequence, a spawn, an ease or a
// repeat must pass the stop on to the child that is running. What comes back is the visibility
// from before the action, which for the hidden node is false, so simply showing the node would be
// wrong.
TEST_F(ActionEffects, BlinkStoppedEarlyRestoresVisibility) {
    struct Case {
        std::string name;
        bool visibleBefore;
        std::function<std::shared_ptr<Action>()> make;
    };
    // In the sequence, the delay of 0.01 s is shorter than a frame of about 0.0167 s, so the blink
    // already starts within the first frame and is under way when the loop stops it after two.
    const std::vector<Case> cases = {
        {"alone", true, [] { return Blink::create(1, 5); }},
        {"hidden node", false, [] { return Blink::create(1, 5); }},
        {"in a sequence", true,
         [] { return Sequence::create(DelayTime::create(0.01f), Blink::create(1, 5)); }},
        {"in a spawn", true,
         [] {
             return Spawn::create(MoveBy::create(2, {1, 1}), Blink::create(1, 5));
         }},
        {"eased", true, [] { return EaseSineInOut::create(Blink::create(1, 5)); }},
        {"repeated", true, [] { return RepeatForever::create(Blink::create(0.25f, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_->setVisible(c.visibleBefore);
        node_->runAction(c.make());
        frames(2);
        // Shows that the blink has really changed the node. Without this, the check after the stop
        // would also pass for an action that had done nothing.
        ASSERT_NE(node_->isVisible(), c.visibleBefore);
        node_->stopAllActions();
        EXPECT_EQ(node_->isVisible(), c.visibleBefore);
    }
}

// The move ends at frame 30 and the scaling at frame 60. In between, the finished move must
// neither run on nor fall back, and the call back after the spawn has to wait for the longer
// child.
TEST_F(ActionEffects, SpawnLastsAsLongAsItsLongestActionAndShorterOnesHoldTheirEnd) {
    std::vector<int> calls;
    auto spawn = Spawn::create(MoveTo::create(0.5f, {50, 0}), ScaleTo::create(1, 2));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1);
    node_->runAction(Sequence::create(spawn, recordFrame(calls)));
    frames(30);
    EXPECT_EQ(node_->getPosition(), Vec2(50, 0));
    EXPECT_LT(node_->getScale(), 2);
    // Frame 45 lies between the two ends: the move is over while the spawn still runs.
    frames(15);
    EXPECT_EQ(node_->getPosition(), Vec2(50, 0));
    frames(15);
    EXPECT_EQ(node_->getScale(), 2);
    EXPECT_EQ(calls, std::vector<int>{60});
}

// An ease changes how progress runs over time but not the duration. Each wrapper is compared with
// its curve on 41 inner frames, then the end is checked exactly, since a curve computed in floats
// need not give precisely 1 at t = 1.
TEST_F(ActionEffects, EasingWrappersFollowTheirCurveAndEndExactly) {
    using Wrap = std::function<std::shared_ptr<Action>(std::shared_ptr<Action>)>;
    struct Case {
        std::string name;
        Wrap wrap;
        std::function<float(float)> curve;
    };
    // The elastic wrappers made without a second argument are held to the curve with 0.3, so the
    // table also fixes that default. A rate works as a power for EaseIn and as a root for EaseOut:
    // 2 gives t * t and 3 gives the cube root.
    const std::vector<Case> cases = {
        {"BounceIn", [](auto a) { return EaseBounceIn::create(a); }, easing::bounceIn},
        {"BounceOut", [](auto a) { return EaseBounceOut::create(a); }, easing::bounceOut},
        {"BounceInOut", [](auto a) { return EaseBounceInOut::create(a); }, easing::bounceInOut},
        {"ElasticIn", [](auto a) { return EaseElasticIn::create(a); },
         [](float t) { return easing::elasticIn(t, 0.3f); }},
        {"ElasticOut", [](auto a) { return EaseElasticOut::create(a); },
         [](float t) { return easing::elasticOut(t, 0.3f); }},
        {"ElasticOut 0.45", [](auto a) { return EaseElasticOut::create(a, 0.45f); },
         [](float t) { return easing::elasticOut(t, 0.45f); }},
        {"ExponentialIn", [](auto a) { return EaseExponentialIn::create(a); },
         easing::exponentialIn},
        {"ExponentialOut", [](auto a) { return EaseExponentialOut::create(a); },
         easing::exponentialOut},
        {"SineIn", [](auto a) { return EaseSineIn::create(a); }, easing::sineIn},
        {"SineOut", [](auto a) { return EaseSineOut::create(a); }, easing::sineOut},
        {"SineInOut", [](auto a) { return EaseSineInOut::create(a); }, easing::sineInOut},
        {"In 2", [](auto a) { return EaseIn::create(a, 2); }, [](float t) { return t * t; }},
        {"Out 3", [](auto a) { return EaseOut::create(a, 3); },
         [](float t) { return std::cbrt(t); }},
    };
    const Vec2 start{1.5f, 2.5f};
    const Vec2 delta{123.4f, -56.7f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_->setPosition(start);
        auto eased = c.wrap(MoveBy::create(0.7f, delta));
        EXPECT_FLOAT_EQ(eased->getDuration(), 0.7f);
        node_->runAction(eased);
        // 0.7 s is 42 frames, so the loop stops one short of the end. For "In 2" at f = 21, t is
        // 0.5 and the curve 0.25, which puts x at 1.5 + 123.4 * 0.25 = 32.35.
        for (int f = 1; f < 42; ++f) {
            frames(1);
            float t = static_cast<float>(f) / 42;
            ASSERT_NEAR(node_->getPositionX(), start.x + delta.x * c.curve(t), 2e-3f) << f;
        }
        frames(1);
        EXPECT_EQ(node_->getPosition(), start + delta);
        EXPECT_EQ(running(), 0);
    }
}

// The elastic curve crosses 0.9 three times: the call back at 0.9 of the
// sequence runs once, the first move goes back when the curve dips, and
// the end is exact.
TEST_F(ActionEffects, EasedSequenceRunsItsCallBackOnceAndEndsExactly) {
    int calls = 0;
    node_->runAction(EaseElasticOut::create(Sequence::create(MoveBy::create(0.9f, {90, 0}),
                                                             CallBack::create([&] { ++calls; }),
                                                             MoveBy::create(0.1f, {0, 10}))));
    // At t = 1/6 the curve has already shot past 0.9, so the call back has run and the second move
    // has begun to lift the node.
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(node_->getPositionY(), 0);
    frames(8);  // t = 0.3: the curve is at 0.875
    // The sequence lasts 1 s, so a progress of 0.875 means 0.875 s into it. The first move is then
    // at 0.875 / 0.9 of its 90, which is 87.5, and the second move must have been taken back
    // completely.
    EXPECT_NEAR(node_->getPositionX(), 87.5f, 1e-2f);
    EXPECT_EQ(node_->getPositionY(), 0);
    frames(42);
    // The curve has risen through 0.9 a second time since the last check, and that crossing must
    // not run the call back again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node_->getPosition(), Vec2(90, 10));
}

// Both wrappers last 1 s: the spawn by its longer child, the repeat by 4 * 0.25 s. Progress set by
// a curve has to reach the right child of the spawn or the right round of the repeat, and both
// must still be running one frame before the end.
TEST_F(ActionEffects, EasedSpawnsAndRepeatsEndOnTheirTargets) {
    int calls = 0;
    node_->runAction(EaseSineInOut::create(
        Spawn::create(MoveBy::create(1, {100, 0}), RotateBy::create(0.5f, 90))));
    node_->runAction(EaseBounceOut::create(Repeat::create(
        Sequence::create(MoveBy::create(0.25f, {0, 10}), CallBack::create([&] { ++calls; })), 4)));
    frames(59);
    EXPECT_EQ(running(), 2);
    frames(1);
    EXPECT_EQ(running(), 0);
    // Two moves stack on one node: float carries may cost an ulp.
    EXPECT_NEAR(node_->getPositionX(), 100, 1e-4f);
    EXPECT_NEAR(node_->getPositionY(), 40, 1e-4f);
    // Only one action turns the node, so the angle can be compared exactly, unlike the position
    // that two actions share.
    EXPECT_EQ(node_->getRotation(), 90);
    // One call per round, even though a bounce curve runs backwards between its bounces.
    EXPECT_EQ(calls, 4);
}

// A node that progress actions can drive, because it also implements PercentageTarget. It starts
// at 20 rather than 0, so a test can tell whether an action starts from the current value.
class Bar : public Node, public PercentageTarget {
  public:
    void setPercentage(float p) override { percentage = p; }
    float getPercentage() const override { return percentage; }
    float percentage = 20;
};

TEST_F(ActionEffects, ProgressActionsDriveAPercentageTarget) {
    auto bar = std::make_shared<Bar>();
    scene_->addChild(bar);
    // Steps the bar itself, because the fixture's frames() steps only node_. The frame counter
    // does not move here.
    auto expectAfter = [&](int frames, float percentage) {
        for (int i = 0; i < frames; ++i)
            bar->stepTimers(kFrame);
        EXPECT_NEAR(bar->percentage, percentage, 1e-3f);
    };
    bar->runAction(ProgressTo::create(0.5f, 100));
    // Half way from the current 20 to 100 is 20 + 40 = 60. Starting from 0 would give 50.
    expectAfter(15, 60);
    expectAfter(15, 100);
    EXPECT_EQ(bar->percentage, 100);
    // Reversed, the action runs from 0 to 40. The middle is 20 in either direction, so it is the
    // end value of 40 that proves the swap.
    bar->runAction(ProgressFromTo::create(0.5f, 40, 0)->reverse());
    expectAfter(15, 20);
    expectAfter(15, 40);
    EXPECT_EQ(bar->percentage, 40);

    // A node that is not a percentage target is left alone.
    node_->runAction(ProgressTo::create(0.1f, 50));
    frames(10);
    EXPECT_EQ(running(), 0);
}

TEST_F(ActionEffects, DurationsOfCompositeActions) {
    auto d = [](float s) { return DelayTime::create(s); };
    struct Case {
        std::string name;
        std::shared_ptr<Action> action;
        float duration;
    };
    // Instant actions such as Place and Hide count as 0 s. The animation takes 3 images * 0.1 s *
    // 2 loops = 0.6 s.
    const std::vector<Case> cases = {
        {"sequence: the sum", Sequence::create(d(0.5f), Place::create({}), d(0.25f)), 0.75f},
        {"spawn: the longest", Spawn::create(d(0.5f), d(1.5f), Hide::create()), 1.5f},
        {"repeat: times the action", Repeat::create(d(0.4f), 5), 2},
        {"ease: its action", EaseBounceIn::create(d(0.3f)), 0.3f},
        {"animation: frames, delay, loops", Animate::create({{"a.png", "b.png", "c.png"}, 0.1f, 2}),
         0.6f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.action->getDuration(), c.duration) << c.name;
    // A negative duration marks an action without an end, and one endless child makes the whole
    // composite endless. Code that adds up or compares durations must look at the sign first, or
    // the mark is lost in the sum or behind a longer child. Only the sign is checked, not a
    // particular value.
    EXPECT_LT(RepeatForever::create(d(1))->getDuration(), 0);
    EXPECT_LT(Sequence::create(d(1), RepeatForever::create(d(1)))->getDuration(), 0);
    EXPECT_LT(Spawn::create(d(1), RepeatForever::create(d(1)))->getDuration(), 0);
}

// Running an action and then its reverse brings the node back to where it
// started, and the reverse of a composite lasts as long as the original.
TEST_F(ActionEffects, ReversesUndoTheirAction) {
    struct Case {
        std::string name;
        std::shared_ptr<Action> action;
    };
    const std::vector<Case> cases = {
        {"sequence of relative actions",
         Sequence::create(MoveBy::create(0.5f, {40, 0}), JumpBy::create(0.5f, {0, 30}, 10, 1),
                          RotateBy::create(0.5f, 45), ScaleBy::create(0.5f, 2, 4))},
        {"spawn of unequal durations",
         Spawn::create(MoveBy::create(0.25f, {40, 0}), RotateBy::create(1, 45),
                       ScaleBy::create(0.5f, 0.5f))},
        {"repeat", Repeat::create(MoveBy::create(0.2f, {7, -3}), 3)},
        {"eased", EaseElasticOut::create(MoveBy::create(0.5f, {20, 20}))},
        {"eased with a rate", EaseIn::create(ScaleBy::create(0.5f, 3), 2)},
        {"fade out", Sequence::create(FadeOut::create(0.2f))},
        {"show and hide", Hide::create()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_->setPosition(3, 4);
        node_->setRotation(10);
        node_->setScale(1.5f);
        node_->setOpacity(255);
        node_->setVisible(true);
        // The reverse is made before the action has run, so it can be built only from the action's
        // own settings and not from a start value recorded on the node.
        auto back = c.action->reverse();
        EXPECT_FLOAT_EQ(back->getDuration(), c.action->getDuration());
        node_->runAction(Sequence::create(c.action, back));
        // The longest case is the sequence of four 0.5 s actions: 2 s out and 2 s back are 240
        // frames, so 300 are enough for each case.
        frames(300);
        EXPECT_EQ(running(), 0);
        EXPECT_NEAR(node_->getPositionX(), 3, 1e-3f);
        EXPECT_NEAR(node_->getPositionY(), 4, 1e-3f);
        EXPECT_NEAR(node_->getRotation(), 10, 1e-3f);
        // The sequence scales x by 2 and y by 4, so the way back needs a factor of its own for
        // each axis: 1.5 * 4 = 6, then 6 / 4 = 1.5.
        EXPECT_NEAR(node_->getScaleX(), 1.5f, 1e-4f);
        EXPECT_NEAR(node_->getScaleY(), 1.5f, 1e-4f);
        EXPECT_EQ(node_->getOpacity(), 255);
        EXPECT_TRUE(node_->isVisible());
    }
}

// A clone is a fresh copy: it runs on another node while the original runs,
// and neither disturbs the other.
TEST_F(ActionEffects, ClonesRunIndependently) {
    int calls = 0;
    auto original = Sequence::create(
        MoveBy::create(0.5f, {30, 0}), CallBack::create([&] { ++calls; }),
        Repeat::create(EaseBounceOut::create(JumpBy::create(0.25f, {0, 10}, 5, 1)), 2));
    auto other = Node::create();
    scene_->addChild(other);
    other->setPosition(100, 100);
    node_->runAction(original);
    frames(15);
    // Cloned while the original is 15 frames into its first move. A clone that took over this
    // progress would end short of x = 130.
    other->runAction(original->clone());
    for (int i = 0; i < 120; ++i) {
        frames(1);
        other->stepTimers(kFrame);
    }
    // The clone's call back refers to the same counter, so one run of each makes 2.
    EXPECT_EQ(calls, 2);
    // The move gives x = 30, and two rounds of the jump give y = 2 * 10 = 20. The other node gets
    // the same on top of its start at (100, 100).
    EXPECT_EQ(node_->getPosition(), Vec2(30, 20));
    EXPECT_EQ(other->getPosition(), Vec2(130, 120));
}

// Bad input ends quietly instead of crashing or running without end.
TEST_F(ActionEffects, DegenerateActionsEndSafely) {
    struct Case {
        std::string name;
        std::shared_ptr<Action> action;
    };
    // The actions are made while the table is built, so create itself has to accept null children,
    // empty lists and counts of 0 or less, before anything runs.
    const std::vector<Case> cases = {
        {"empty sequence", Sequence::create(std::vector<std::shared_ptr<Action>>{})},
        {"sequence of nulls", Sequence::create({nullptr, nullptr})},
        {"empty spawn", Spawn::create(std::vector<std::shared_ptr<Action>>{})},
        {"repeat of null", Repeat::create(nullptr, 3)},
        {"repeat 0 times", Repeat::create(MoveBy::create(1, {10, 0}), 0)},
        {"repeat -2 times", Repeat::create(MoveBy::create(1, {10, 0}), -2)},
        {"repeat forever of null", RepeatForever::create(nullptr)},
        {"negative duration", MoveBy::create(-1, {0, 0})},
        {"ease of null", EaseBounceOut::create(nullptr)},
        {"empty call back", CallBack::create(nullptr)},
        {"animation without frames", Animate::create({})},
        {"animation of a plain node", Animate::create({{"a.png"}, 0.01f})},
        {"blink 0 times", Blink::create(0.01f, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node_->runAction(c.action);
        frames(2);
        // Two frames are enough for each case to be over. That includes the endless repeat of
        // null, which has no child to run and must end instead of staying on the node.
        EXPECT_EQ(running(), 0);
        // Repeats of 0 or -2 rounds must not run even part of a round: the move inside them would
        // show here.
        EXPECT_EQ(node_->getPosition(), Vec2(0, 0));
        EXPECT_TRUE(node_->isVisible());
    }
}

}  // namespace
