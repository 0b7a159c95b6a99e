// The time rules every action keeps: exact ends, left-over time carried
// from one action into the next, call backs on the right frame, bounded
// repeats, and actions that stop or remove their own node.

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ActionFixture.h"

namespace {

using namespace engine;
using actiontest::ActionFixture;
using actiontest::kFrame;

// Steps actions with chosen time steps and checks when they end, what they leave over and which
// frame their call backs land on. The rule behind most of it is that step returns the time an
// action did not use, and composites hand that time to the next child or round. Most tests go
// through the node's own stepping; one calls startWithTarget and step directly to see the returned
// value. The later tests change the set of running actions from within a call back, where a step
// must notice that its action has been stopped.
class ActionTimeRules : public ActionFixture {};

// The frame counts are duration * 60, such as 1.3 * 60 = 78 and 2.05 * 60 = 123. Adding up that
// many float steps drifts, yet the action must end on precisely that frame and leave exactly the
// target on the node.
TEST_F(ActionTimeRules, IntervalActionsEndExactlyOnTheirTargetAfterManySmallSteps) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Action>()> make;
        int frames;  // duration * 60
        std::function<void(const Node&)> expectEnd;
    };
    // Values without an exact float form, so an end that is merely close to start plus delta fails
    // the comparison.
    const Vec2 start{0.1f, 0.2f};
    const std::vector<Case> cases = {
        {"MoveTo",
         [] {
             return MoveTo::create(1.3f, {123.456f, -78.9f});
         },
         78, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(123.456f, -78.9f)); }},
        {"MoveBy",
         [] {
             return MoveBy::create(2.05f, {12.34f, 56.78f});
         },
         123, [start](const Node& n) { EXPECT_EQ(n.getPosition(), start + Vec2(12.34f, 56.78f)); }},
        {"JumpTo",
         [] {
             return JumpTo::create(0.7f, {33.3f, 44.4f}, 80, 3);
         },
         42, [](const Node& n) { EXPECT_EQ(n.getPosition(), Vec2(33.3f, 44.4f)); }},
        {"JumpBy",
         [] {
             return JumpBy::create(1.3f, {-7.7f, 3.3f}, 25, 2);
         },
         78, [start](const Node& n) { EXPECT_EQ(n.getPosition(), start + Vec2(-7.7f, 3.3f)); }},
        {"ScaleTo", [] { return ScaleTo::create(1.3f, 0.37f, 2.9f); }, 78,
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 0.37f);
             EXPECT_EQ(n.getScaleY(), 2.9f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(0.7f, 1.7f, 0.3f); }, 42,
         [](const Node& n) {
             EXPECT_EQ(n.getScaleX(), 1.7f);
             EXPECT_EQ(n.getScaleY(), 0.3f);
         }},
        // Straight to the value, not the shortest way round.
        {"RotateTo", [] { return RotateTo::create(0.7f, 725.5f); }, 42,
         [](const Node& n) { EXPECT_EQ(n.getRotation(), 725.5f); }},
        {"RotateBy", [] { return RotateBy::create(1.3f, -90.25f); }, 78,
         [](const Node& n) { EXPECT_EQ(n.getRotation(), -90.25f); }},
        {"FadeTo", [] { return FadeTo::create(1.3f, 77); }, 78,
         [](const Node& n) { EXPECT_EQ(n.getOpacity(), 77); }},
        {"FadeOut", [] { return FadeOut::create(0.7f); }, 42,
         [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one node, so what an earlier one left behind is reset: the faded
        // opacity, for example, or the scale that the relative scaling starts from.
        node_->stopAllActions();
        node_->setPosition(start);
        node_->setScale(1);
        node_->setRotation(0);
        node_->setOpacity(255);
        node_->runAction(c.make());
        frames(c.frames - 1);
        // Still running one frame before the end. Together with the check after the next frame,
        // this rules out ending a frame early or late.
        EXPECT_EQ(running(), 1);
        frames(1);
        EXPECT_EQ(running(), 0);
        c.expectEnd(*node_);
    }
}

TEST_F(ActionTimeRules, StepReturnsTheTimeItDidNotUse) {
    struct Case {
        std::string name;
        std::shared_ptr<Action> action;
        std::vector<float> steps;
        std::vector<float> leftOver;
    };
    // Actions without length give the whole step back. An endless repeat gives nothing back,
    // because another round can take up whatever remains.
    const std::vector<Case> cases = {
        {"delay", DelayTime::create(0.5f), {0.2f, 0.5f}, {0, 0.2f}},
        {"zero delay", DelayTime::create(0), {0.3f}, {0.3f}},
        {"instant", Place::create({1, 1}), {0.3f}, {0.3f}},
        {"sequence",
         Sequence::create(DelayTime::create(0.5f), DelayTime::create(0.25f)),
         {1},
         {0.25f}},
        {"spawn: the longest decides",
         Spawn::create(DelayTime::create(0.5f), DelayTime::create(0.25f)),
         {0.4f, 0.4f},
         {0, 0.3f}},
        {"repeat", Repeat::create(DelayTime::create(0.25f), 3), {0.5f, 0.5f}, {0, 0.25f}},
        {"eased", EaseBounceOut::create(DelayTime::create(0.5f)), {0.75f}, {0.25f}},
        {"repeat forever keeps all",
         RepeatForever::create(DelayTime::create(0.25f)),
         {1, 1},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The action is not handed to the node to run, so the test must start it itself before the
        // first step.
        c.action->startWithTarget(node_.get());
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_NEAR(c.action->step(c.steps[i]), c.leftOver[i], 1e-6f) << "step " << i;
    }
}

// Of the 0.6 s in this one frame, 0.5 go to the delay and the remaining 0.1 to the move: a tenth
// of 100. If the rest were dropped, the node would still be at 0, and long sequences would fall
// behind at every change of action.
TEST_F(ActionTimeRules, SequenceCarriesLeftOverTimeIntoItsNextAction) {
    node_->runAction(Sequence::create(DelayTime::create(0.5f), MoveBy::create(1, {100, 0})));
    frames(1, 0.6f);
    EXPECT_NEAR(node_->getPositionX(), 10, 1e-4f);
}

// Each case records the frames its call backs run in; the call backs must
// run on the first frame on which everything before them has ended.
TEST_F(ActionTimeRules, CallBacksRunOnTheFrameTheStepsBeforeThemEnd) {
    using Calls = std::vector<int>;
    struct Case {
        std::string name;
        float dt;
        int frames;
        // Takes the vector to record into, so that each case writes to the one made for its own
        // run in the loop below.
        std::function<std::shared_ptr<Action>(Calls&)> make;
        Calls expected;
        int endFrame;  // the frame after which the action no longer runs; 0: endless
    };
    auto delay = [](float d) { return DelayTime::create(d); };
    const std::vector<Case> cases = {
        {"0.5 s at 60 fps",
         kFrame,
         40,
         [&](Calls& c) { return Sequence::create(delay(0.5f), recordFrame(c)); },
         {30},
         30},
        {"1 s at 60 fps",
         kFrame,
         70,
         [&](Calls& c) { return Sequence::create(delay(1), recordFrame(c)); },
         {60},
         60},
        // 1/50 as a float is a little less than 1/50: the sum falls short.
        {"0.5 s at 50 fps",
         1.0f / 50,
         30,
         [&](Calls& c) { return Sequence::create(delay(0.5f), recordFrame(c)); },
         {25},
         25},
        {"20 s at 50 fps",
         1.0f / 50,
         1010,
         [&](Calls& c) { return Sequence::create(delay(20), recordFrame(c)); },
         {1000},
         1000},
        {"nested sequences",
         kFrame,
         40,
         [&](Calls& c) {
             // The inner sequence ends after 0.25 + 0.25 s, and what follows it in the outer one
             // must run on that same frame, not on the next.
             return Sequence::create(Sequence::create(delay(0.25f), delay(0.25f)), recordFrame(c));
         },
         {30},
         30},
        {"after a spawn",
         kFrame,
         40,
         [&](Calls& c) {
             // The move in the spawn is over at frame 15, but the spawn ends with the delay at
             // frame 30.
             return Sequence::create(Spawn::create(delay(0.5f), MoveBy::create(0.25f, {1, 0})),
                                     recordFrame(c));
         },
         {30},
         30},
        {"after an eased move",
         kFrame,
         40,
         [&](Calls& c) {
             return Sequence::create(EaseElasticOut::create(MoveBy::create(0.5f, {9, 0})),
                                     recordFrame(c));
         },
         {30},
         30},
        {"first, then two after a delay",
         kFrame,
         40,
         [&](Calls& c) {
             // The first call back belongs to frame 1, not to the moment runAction is called: it
             // waits for the first step. The last two share frame 30, since instant actions use no
             // time.
             return Sequence::create(recordFrame(c), delay(0.5f), recordFrame(c), recordFrame(c));
         },
         {1, 30, 30},
         30},
        {"only instant actions: all on the first step",
         kFrame,
         5,
         [&](Calls& c) {
             // A delay of 0 counts as instant too, so it does not push the last call back to
             // another frame.
             return Sequence::create(recordFrame(c), Place::create({3, 4}), recordFrame(c),
                                     delay(0), recordFrame(c));
         },
         {1, 1, 1},
         1},
        {"repeat 3 times",
         kFrame,
         100,
         [&](Calls& c) { return Repeat::create(Sequence::create(delay(0.5f), recordFrame(c)), 3); },
         {30, 60, 90},
         90},
        {"repeat forever, call back first",
         kFrame,
         200,
         [&](Calls& c) {
             // The delay of a round ends at frame 60 and the next round starts within that frame,
             // so its call back runs at 60 and not at 61. The one after 180 would come at 240,
             // beyond the 200 frames of this case.
             return RepeatForever::create(Sequence::create(recordFrame(c), delay(1)));
         },
         {1, 60, 120, 180},
         0},
        {"repeat forever of a zero-length round: one round per frame",
         kFrame,
         3,
         [&](Calls& c) {
             // A round without length uses up no time, so repeating until the time is gone would
             // never return. The repeat therefore leaves such a child after one round per frame.
             // In the next case a round holds two calls, which gives two per frame.
             return RepeatForever::create(Sequence::create(delay(0), recordFrame(c)));
         },
         {1, 2, 3},
         0},
        {"repeat forever of a repeat of instants",
         kFrame,
         2,
         [&](Calls& c) { return RepeatForever::create(Repeat::create(recordFrame(c), 2)); },
         {1, 1, 2, 2},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call backs hold a reference to the vector of their own turn of the loop, which is
        // gone by now. An endless action from the case before must be stopped before the node is
        // stepped again, or it would write into that vector.
        node_->stopAllActions();
        // The counter belongs to the fixture and would otherwise run on from the previous case,
        // while the expected frames count from 1.
        frame_ = 0;
        Calls calls;
        node_->runAction(c.make(calls));
        int ended = 0;
        for (int i = 0; i < c.frames; ++i) {
            frames(1, c.dt);
            // Keeps the first frame after which nothing runs. It stays 0 for an endless action,
            // which is what such cases expect.
            if (ended == 0 && running() == 0) ended = frame_;
        }
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(ended, c.endFrame);
    }
}

// One round lasts 0.75 s, so four last 3 s or 180 frames. The rounds must not drift: the repeat
// still runs after frame 179, is over after 180, and four moves of 1 give exactly 4.
TEST_F(ActionTimeRules, RepeatLastsTimesTheDurationOfItsAction) {
    auto repeat =
        Repeat::create(Sequence::create(DelayTime::create(0.5f), MoveBy::create(0.25f, {1, 0})), 4);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3);
    node_->runAction(repeat);
    frames(179);
    EXPECT_EQ(running(), 1);
    frames(1);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(node_->getPositionX(), 4);
}

// One long frame may hold several rounds. 0.25 s over rounds of 0.1 s makes two full rounds and
// half of a third: two calls and x = 25. After four such frames 1 s has passed, and the tenth call
// must be in time although 0.1 has no exact float form.
TEST_F(ActionTimeRules, RepeatForeverCarriesLeftOverTimeIntoTheNextRound) {
    std::vector<int> calls;
    node_->runAction(RepeatForever::create(MoveBy::create(0.1f, {10, 0})));
    node_->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), recordFrame(calls))));
    frames(1, 0.25f);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_NEAR(node_->getPositionX(), 25, 1e-3f);
    frames(3, 0.25f);
    EXPECT_EQ(calls.size(), 10u);
    EXPECT_NEAR(node_->getPositionX(), 100, 1e-3f);
}

// The call back at frame 6 stops both actions, including the sequence it is being called from. The
// rest of that step must not go on to the next call back, which would otherwise run in the same
// frame.
TEST_F(ActionTimeRules, ACallBackMayStopAllActionsOfItsNode) {
    bool after = false;
    node_->runAction(MoveBy::create(1, {100, 0}));
    node_->runAction(Sequence::create(DelayTime::create(0.1f),
                                      CallBack::create([this] { node_->stopAllActions(); }),
                                      CallBack::create([&] { after = true; })));
    frames(10);
    // Taken four frames after the stop. If the move were still running, ten more frames would
    // change it.
    const float x = node_->getPositionX();
    frames(10);
    EXPECT_FALSE(after);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(node_->getPositionX(), x);
}

// A round without length runs once per frame, so the third call comes in frame 3. The remaining
// seven frames would raise the count if the repeat started another round after being stopped.
TEST_F(ActionTimeRules, ACallBackInsideARepeatMayStopIt) {
    int calls = 0;
    node_->runAction(RepeatForever::create(CallBack::create([&] {
        if (++calls == 3) node_->stopAllActions();
    })));
    frames(10);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(running(), 0);
}

// Nothing else holds the node: it goes once its frame step returns, and
// nothing may touch it or its actions after the removal.
TEST_F(ActionTimeRules, AnActionMayRemoveItsOwnNode) {
    bool after = false;
    // The fixture's helpers go through node_, which is empty from here on, so the test steps the
    // node by this plain pointer. It is valid only as long as the scene keeps the node.
    Node* raw = node_.get();
    std::weak_ptr<Node> weak = node_;
    raw->runAction(Sequence::create(DelayTime::create(0.05f), RemoveSelf::create(),
                                    CallBack::create([&] { after = true; }),
                                    MoveBy::create(1, {5, 5})));
    // Leaves the scene's list of children as the only owner the test knows of, so the removal lets
    // the node go.
    node_.reset();
    for (int i = 0; i < 2; ++i)
        raw->stepTimers(kFrame);
    // 0.05 s are 3 frames, so after two the node must still be there. This is an ASSERT because
    // the next step uses the plain pointer.
    ASSERT_FALSE(weak.expired());
    ASSERT_EQ(scene_->getChildren().size(), 1u);
    // The removal happens in this step while the sequence still has two children to go. From here
    // on only the weak pointer and the scene may be asked, not raw.
    raw->stepTimers(kFrame);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(scene_->getChildren().empty());
    EXPECT_FALSE(after);
}

// A call back that restarts the very sequence it runs in: the old step must
// end there, and the new run starts from the next frame.
TEST_F(ActionTimeRules, ACallBackMayRestartItsOwnSequence) {
    std::vector<int> calls;
    // Declared before it is assigned, so that the call back can refer to it. The lambda captures
    // it by reference: a copy would be taken while the pointer is still null.
    std::shared_ptr<Action> sequence;
    sequence = Sequence::create(CallBack::create([&] {
                                    calls.push_back(frame_);
                                    // Restarts on the first call only. Without the condition, each
                                    // new run would restart itself and the sequence would not
                                    // reach its delay.
                                    if (calls.size() == 1) {
                                        node_->stopAllActions();
                                        node_->runAction(sequence);
                                    }
                                }),
                                DelayTime::create(0.5f));
    node_->runAction(sequence);
    // The new run starts at frame 2, and its delay of 30 frames ends at 31, well inside the 40. A
    // third entry in calls would mean an extra run, and a second 1 would mean that the new run had
    // begun within the old step.
    frames(40);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(running(), 0);
}

// NaN must be turned away before it is added to the elapsed time, because a sum with NaN stays NaN
// and the action could not end any more. A negative step must not wind the move back or delay it.
// The 30 good frames afterwards give the usual half way, 30 of 60.
TEST_F(ActionTimeRules, UnusableTimeStepsDoNotAdvance) {
    node_->runAction(MoveBy::create(1, {60, 0}));
    frames(1, std::numeric_limits<float>::quiet_NaN());
    frames(1, -5);
    EXPECT_EQ(node_->getPositionX(), 0);
    EXPECT_EQ(running(), 1);
    frames(30);
    EXPECT_NEAR(node_->getPositionX(), 30, 1e-3f);
}

}  // namespace

// Composites keep the phases of a few children inside themselves and those
// of more elsewhere: both sides of that limit run, ease and repeat alike.
TEST_F(ActionTimeRules, CompositesOfFewAndOfManyChildrenKeepTheSameRules) {
    // The stepped part puts two actions into the sequence per count, so it has 2, 16, 18 and 40
    // children. The eased and the spawn parts have as many children as the count.
    for (int count : {1, 8, 9, 20}) {
        SCOPED_TRACE("children: " + std::to_string(count));
        // Stepped: 0.1 s moves, each followed by a call back that records
        // its frame; a repeat runs the sequence twice and a bit.
        SetUp();
        // Calling SetUp again makes a new scene and node, which also leaves the old endless repeat
        // unstepped, but it does not reset the counter.
        frame_ = 0;
        std::vector<int> calls;
        std::vector<std::shared_ptr<Action>> steps;
        for (int i = 0; i < count; ++i) {
            steps.push_back(MoveBy::create(0.1f, {1, 0}));
            steps.push_back(recordFrame(calls));
        }
        node_->runAction(RepeatForever::create(Sequence::create(steps)));
        // A round takes 6 * count frames, so this is two rounds and one move of the third. With 8
        // that is 102 frames and 17 moves: x = 17, and calls at 6, 12 and so on up to 102.
        frames(12 * count + 6);
        std::vector<int> expected;
        for (int i = 1; i <= 2 * count + 1; ++i)
            expected.push_back(6 * i);
        EXPECT_EQ(calls, expected);
        EXPECT_NEAR(node_->getPositionX(), 2 * count + 1, 1e-3f);

        // Eased (linearly): driven by progress, half way is half the moves.
        SetUp();
        std::vector<std::shared_ptr<Action>> moves;
        for (int i = 0; i < count; ++i)
            moves.push_back(MoveBy::create(0.1f, {1, 0}));
        // A rate of 1 leaves progress unchanged, so the position is easy to work out, while the
        // sequence is still driven by progress and not by steps. With 9 children, 27 of 54 frames
        // give 4.5 moves.
        node_->runAction(EaseIn::create(Sequence::create(moves), 1));
        frames(3 * count);
        EXPECT_NEAR(node_->getPositionX(), count / 2.0f, 1e-3f);
        // One frame more than the duration needs, so this part does not test the exact last frame.
        frames(3 * count + 1);
        EXPECT_NEAR(node_->getPositionX(), count, 1e-3f);
        EXPECT_EQ(running(), 0);

        // Together: the spawn ends with its longest child.
        SetUp();
        std::vector<std::shared_ptr<Action>> together;
        for (int i = 0; i < count; ++i)
            together.push_back(MoveBy::create(0.1f * float(i + 1), {1, 0}));
        // The children last 0.1 s, 0.2 s and so on up to 0.1 * count, so one drops out every 6
        // frames. With 20, the last one ends at frame 120, and each has added 1 to x.
        node_->runAction(Spawn::create(together));
        frames(6 * count - 1);
        EXPECT_EQ(running(), 1);
        frames(1);
        EXPECT_NEAR(node_->getPositionX(), count, 1e-3f);
        EXPECT_EQ(running(), 0);
    }
}
