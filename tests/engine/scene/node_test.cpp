// Node geometry, tree order, timers and lifetimes.
#include <thread>

#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "kit/EngineFixture.h"

using engine::Node;
using engine::Rect;
using engine::Vec2;

namespace {

// The frame counts below rest on step() advancing a sixtieth of a second: 30 steps make half a
// second, 120 make two.
class NodeTest : public EngineFixture {};

// A node with a size but no picture. Its anchor is left at the default, the centre, so a 20 by 40
// box at (100, 200) starts at (90, 180).
std::shared_ptr<Node> box(float w, float h) {
    auto n = Node::create();
    n->setContentSize({w, h});
    return n;
}

TEST_F(NodeTest, BoundingBoxFollowsPositionAnchorScaleAndRotation) {
    struct Case {
        float sx, sy, rotation;
        Rect expected;
    };
    // Doubling the x scale gives width 40 and moves the left edge to 100 - 20 = 80. Mirroring
    // leaves the size positive, and a quarter turn swaps the sides. A zero scale on either axis
    // shrinks the whole box to the position, so the other side is 0 as well.
    const Case cases[] = {
        {1, 1, 0, {90, 180, 20, 40}},  {2, 1, 0, {80, 180, 40, 40}}, {-1, 1, 0, {90, 180, 20, 40}},
        {1, 1, 90, {80, 190, 40, 20}}, {0, 1, 0, {100, 200, 0, 0}},  {0.5f, 0, 0, {100, 200, 0, 0}},
    };
    for (const auto& c : cases) {
        auto n = box(20, 40);
        n->setPosition(100, 200);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        Rect b = n->getBoundingBox();
        EXPECT_NEAR(b.origin.x, c.expected.origin.x, 1e-3);
        EXPECT_NEAR(b.origin.y, c.expected.origin.y, 1e-3);
        EXPECT_NEAR(b.size.width, c.expected.size.width, 1e-3);
        EXPECT_NEAR(b.size.height, c.expected.size.height, 1e-3);
    }
    // Boxes are closed: the border is inside.
    auto n = box(20, 40);
    // The box spans 90 to 110 and 180 to 220, so (110, 220) is its far corner and a hundredth
    // beyond it is outside.
    n->setPosition(100, 200);
    EXPECT_TRUE(n->getBoundingBox().containsPoint({110, 220}));
    EXPECT_FALSE(n->getBoundingBox().containsPoint({110.01f, 220}));
}

// Uneven scales under rotations skew the axes, and the child is mirrored too, so undoing position,
// turn and scale one by one without regard to the parent's skew would not bring the points back.
TEST_F(NodeTest, WorldAndNodeSpaceAreInverses) {
    auto parent = box(300, 300);
    parent->setPosition(400, 300);
    parent->setScale(0.8f, 1.2f);
    parent->setRotation(30);
    auto child = box(50, 50);
    child->setPosition(20, -40);
    child->setRotation(-75);
    child->setScale(-1.5f, 2);
    parent->addChild(child);
    scene_->addChild(parent);
    for (Vec2 p : {Vec2{0, 0}, Vec2{512, 384}, Vec2{-100, 900}}) {
        Vec2 back = child->convertToWorldSpace(child->convertToNodeSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
}

TEST_F(NodeTest, ChildrenDrawByZOrderThenArrival) {
    auto parent = Node::create();
    std::vector<std::shared_ptr<Node>> kids;
    // Tags are the indices of this array. The -1 comes first (tag 2), then the two zeros as they
    // arrived (1, 3), then the two twos (0, 4).
    const int zs[] = {2, 0, -1, 0, 2};
    for (int i = 0; i < 5; ++i) {
        kids.push_back(Node::create());
        kids.back()->setTag(i);
        parent->addChild(kids.back(), zs[i]);
    }
    std::vector<int> order;
    for (Node* n : parent->sortedChildren())
        order.push_back(n->getTag());
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 0, 4}));
    EXPECT_EQ(parent->getChildByTag(3), kids[3].get());
}

TEST_F(NodeTest, ScheduleOnceRunsOnTheExactFrame) {
    auto n = Node::create();
    scene_->addChild(n);
    int calls = 0;
    n->scheduleOnce([&] { ++calls; }, 2.0f, "once");
    // One frame short of the two seconds; the 120th step reaches them. The 200 further steps show
    // that the schedule is spent.
    step(119);
    EXPECT_EQ(calls, 0);
    step(1);
    EXPECT_EQ(calls, 1);
    step(200);
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeTest, RepeatedScheduleAndUpdate) {
    auto n = Node::create();
    scene_->addChild(n);
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.5f, "tick");
    // One second holds two intervals, so the ticks fall on frames 30 and 60.
    step(60);
    EXPECT_EQ(ticks, 2);
    n->unschedule("tick");
    step(60);
    EXPECT_EQ(ticks, 2);
}

// Schedules keep the actions' time rule at any frame rate: a delay is
// reached on the first frame whose summed steps reach it (a hair of float
// error counts as reached), and a repeat carries its remainder over, so it
// keeps the pace of its interval even when the frame does not divide it.
TEST_F(NodeTest, SchedulesFollowTheTimeRuleAtFrameRatesThatDoNotDivideTheirInterval) {
    struct Case {
        int fps;
        int onceFiresOnFrame;  // scheduleOnce(0.5)
        int repeatTicksIn3s;   // schedule(..., 0.5) over 3 s
    };
    // At 45 fps 22 steps give 0.489 s and 23 give 0.511 s, so the single call comes on frame 23.
    // At 7 fps it comes on frame 4, at 0.571 s. A repeat that started again from zero there would
    // tick every 4 frames, 5 times in 21; carrying the 0.071 s over gives 6.
    const Case cases[] = {{60, 30, 6}, {50, 25, 6}, {45, 23, 6}, {40, 20, 6}, {7, 4, 6}};
    for (const Case& c : cases) {
        auto n = Node::create();
        scene_->addChild(n);
        int firedOn = 0, frame = 0, ticks = 0;
        // The callback reads frame by reference, so the loop has to set it before each step.
        n->scheduleOnce([&] { firedOn = frame; }, 0.5f, "once");
        n->schedule([&](float) { ++ticks; }, 0.5f, "tick");
        for (frame = 1; frame <= 3 * c.fps; ++frame)
            director().step(1.0 / c.fps);
        EXPECT_EQ(firedOn, c.onceFiresOnFrame) << c.fps << " fps";
        EXPECT_EQ(ticks, c.repeatTicksIn3s) << c.fps << " fps";
        // The callbacks refer to locals of this round, so the node must leave the scene before
        // they go out of scope.
        n->removeFromParent();
    }
}

// Time spent outside the tree doesn't count: the full second passes without a call, and half a
// second after joining both the action and the schedule fire.
TEST_F(NodeTest, TimersWaitUntilTheNodeRunsAndStopWhenItLeaves) {
    auto n = Node::create();
    int calls = 0;
    n->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::CallBack::create([&] { ++calls; })}));
    n->scheduleOnce([&] { ++calls; }, 0.5f, "once");
    step(60);  // not in the tree yet
    EXPECT_EQ(calls, 0);
    scene_->addChild(n);
    step(30);
    EXPECT_EQ(calls, 2);

    n->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::CallBack::create([&] { ++calls; })}));
    n->scheduleOnce([&] { ++calls; }, 0.5f, "again");
    // A plain removal drops the actions and schedules for good. Adding the node again doesn't
    // revive them, so the count stays at 2.
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    scene_->addChild(n);
    step(60);
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTest, CallBackMayRemoveItsOwnLayerWhichDiesAtTheEndOfTheFrame) {
    auto layer = Node::create();
    auto child = Node::create();
    layer->addChild(child);
    scene_->addChild(layer);
    std::weak_ptr<Node> weakLayer = layer;
    int siblingCalls = 0;
    // The callback needs a bare pointer: layer is reset before the step, and a shared pointer held
    // by the layer's own action would keep the layer alive.
    Node* raw = layer.get();
    layer->runAction(engine::CallBack::create([&, raw] {
        raw->removeFromParent();
        // Still alive inside the frame.
        EXPECT_FALSE(weakLayer.expired());
    }));
    // With a delay of 0 this is due in the same frame as the removal, so only the removal can hold
    // it back.
    child->scheduleOnce([&] { ++siblingCalls; }, 0, "child");
    // From here the tree is the only owner, so weakLayer shows when the engine itself lets go.
    layer.reset();
    child.reset();
    step();
    EXPECT_TRUE(weakLayer.expired());
    // The child's schedule stopped with the removal in the same frame.
    EXPECT_EQ(siblingCalls, 0);
}

TEST_F(NodeTest, ActionCountCountsUnfinishedActions) {
    auto n = Node::create();
    scene_->addChild(n);
    n->runAction(engine::MoveBy::create(0.5f, {10, 0}));
    n->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 90)));
    EXPECT_EQ(n->getNumberOfRunningActions(), 2);
    // Half a second completes the move, which leaves the count at once and lands on its full
    // distance. The endless rotation stays until it is stopped.
    step(30);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(NodeTest, WorkPostedFromAnotherThreadRunsOnTheNextStep) {
    int ran = 0;
    // Posting only queues the work. It runs inside step() on the test's own thread, so ran needs
    // no lock.
    std::thread other([&] { director().postToMainThread([&] { ++ran; }); });
    other.join();
    EXPECT_EQ(ran, 0);
    step();
    EXPECT_EQ(ran, 1);
}

}  // namespace
