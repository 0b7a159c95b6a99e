// The orders a node and the director keep between frames (drawing order,
// tag index, timer nodes) against the rules they stand for, through long
// runs of tree changes, and the same-frame rules of the step.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Node.h"
#include "kit/EngineFixture.h"

using engine::Node;

namespace {

class KeptOrderTest : public EngineFixture {};

// Fixed pseudo-random steps: the same run every time.
struct Steps {
    uint32_t state = 12345;
    int next(int bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(bound));
    }
};

// Children in drawing order worked out afresh: getChildren() is in order of
// addition, so a stable sort on z-order alone gives the rule.
std::vector<Node*> inAdditionOrder(const Node& node);
std::vector<Node*> freshDrawOrder(const Node& node) {
    std::vector<Node*> order = inAdditionOrder(node);
    std::stable_sort(order.begin(), order.end(),
                     [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    return order;
}

std::vector<Node*> inAdditionOrder(const Node& node) {
    std::vector<Node*> order;
    for (auto& c : node.getChildren())
        order.push_back(c.get());
    return order;
}

Node* firstWithTag(const Node& node, int tag) {
    for (auto& c : node.getChildren())
        if (c->getTag() == tag) return c.get();
    return nullptr;
}

void freshTimerOrder(Node& node, std::vector<Node*>& out) {
    if (node.hasTimers()) out.push_back(&node);
    for (Node* c : freshDrawOrder(node))
        freshTimerOrder(*c, out);
}

TEST_F(KeptOrderTest, DrawingOrderAndTagLookUpsFollowEveryChange) {
    auto parent = Node::create();
    scene_->addChild(parent);
    auto other = Node::create();
    scene_->addChild(other);
    std::vector<std::shared_ptr<Node>> pool;
    for (int i = 0; i < 40; ++i)
        pool.push_back(Node::create());
    Steps steps;
    for (int round = 0; round < 3000; ++round) {
        auto& node = pool[size_t(steps.next(int(pool.size())))];
        switch (steps.next(7)) {
            case 0:
            case 1:
                parent->addChild(node, steps.next(5) - 2, steps.next(6));
                break;
            case 2:
                node->removeFromParent();
                break;
            case 3:
                node->setLocalZOrder(steps.next(5) - 2);
                break;
            case 4:
                node->setTag(steps.next(6));
                break;
            case 5:
                other->addChild(node);
                break;  // moved away from the parent
            case 6:
                if (steps.next(40) == 0) parent->removeAllChildren();
                break;
        }
        // Drawn now and then, so that the kept order is used between changes.
        if (round % 5 == 0) {
            engine::RenderQueue queue;
            scene_->visit(queue, {});
        }
        ASSERT_EQ(parent->getChildrenInDrawOrder(), freshDrawOrder(*parent)) << "round " << round;
        ASSERT_EQ(parent->sortedChildren(), freshDrawOrder(*parent)) << "round " << round;
        ASSERT_EQ(parent->childrenInDrawOrder(),
                  inAdditionOrder(*parent) == freshDrawOrder(*parent))
            << "round " << round;
        for (int tag = -1; tag < 6; ++tag)
            ASSERT_EQ(parent->getChildByTag(tag), firstWithTag(*parent, tag))
                << "round " << round << " tag " << tag;
        if (round % 100 == 0) step();
    }
}

TEST_F(KeptOrderTest, TimerOrderFollowsTimersAndTheTree) {
    // Three levels under the scene, some nodes with timers.
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 30; ++i)
        nodes.push_back(Node::create());
    Steps steps;
    for (int round = 0; round < 2000; ++round) {
        auto& node = nodes[size_t(steps.next(int(nodes.size())))];
        Node* target = nodes[size_t(steps.next(int(nodes.size())))].get();
        switch (steps.next(8)) {
            case 0:
                node->runAction(engine::DelayTime::create(0.05f * float(steps.next(4))));
                break;
            case 1:
                node->schedule([](float) {}, 0, "tick");
                break;
            case 2:
                node->scheduleOnce([] {}, 0.02f, "once");
                break;
            case 3:
                node->stopAllActions();
                break;
            case 4:
                node->unscheduleAllCallbacks();
                break;
            case 5:
                node->setLocalZOrder(steps.next(3) - 1);
                break;
            case 6: {
                // Under another node of the pool unless that would make a loop.
                bool loop = false;
                for (Node* p = target; p; p = p->getParent())
                    loop = loop || p == node.get();
                if (!loop) target->addChild(node, steps.next(3) - 1);
                break;
            }
            case 7:
                if (steps.next(2))
                    scene_->addChild(node);
                else
                    node->removeFromParent(steps.next(2) == 0);
                break;
        }
        std::vector<Node*> expected;
        freshTimerOrder(*scene_, expected);
        ASSERT_EQ(director().timerOrder(), expected) << "round " << round;
        if (round % 3 == 0) step();
    }
}

// What one frame's callbacks change shows from the next frame: the frame
// steps the timer nodes as the tree stood when it began, except that a node
// removed earlier in the frame no longer runs.
TEST_F(KeptOrderTest, ChangesMadeDuringAFrameKeepTheStepRules) {
    std::vector<std::string> log;
    auto make = [&](const std::string& name, bool timer) {
        auto n = Node::create();
        n->setName(name);
        if (timer) n->schedule([&log, name](float) { log.push_back(name); }, 0, "log");
        return n;
    };
    auto first = make("first", true);
    auto plain = make("plain", false);
    auto moved = make("moved", true);
    auto gone = make("gone", true);
    auto later = make("later", true);
    for (auto& n : {first, plain, moved, gone, later})
        scene_->addChild(n);
    auto fresh = make("fresh", true);

    first->schedule(
        [&](float) {
            log.push_back("first:changes");
            plain->schedule([&log](float) { log.push_back("plain"); }, 0, "log");
            later->schedule([&log](float) { log.push_back("later:new"); }, 0, "new");
            gone->removeFromParent();
            moved->removeFromParent(false);
            scene_->addChild(moved, -5);
            later->setLocalZOrder(-10);
            scene_->addChild(fresh);
            first->unschedule("changes");
        },
        0, "changes");
    step();
    // The frame's own order: plain had no timers, fresh was not there,
    // moved keeps its place, gone stopped; a schedule added to a node the
    // frame has not reached yet runs in it.
    EXPECT_EQ(log,
              (std::vector<std::string>{"first", "first:changes", "moved", "later", "later:new"}));
    log.clear();
    step();
    EXPECT_EQ(log,
              (std::vector<std::string>{"later", "later:new", "moved", "first", "plain", "fresh"}));
}

// A node whose parent dies first (the node held elsewhere) is an orphan and
// may still take timers.
TEST_F(KeptOrderTest, AChildOutlivingItsParentHasNoParent) {
    auto child = Node::create();
    {
        auto parent = Node::create();
        parent->addChild(child);
        scene_->addChild(parent);
        parent->removeFromParent();
    }
    step();
    EXPECT_EQ(child->getParent(), nullptr);
    child->runAction(engine::DelayTime::create(1));
    child->stopAllActions();
    EXPECT_FALSE(child->hasTimers());
}

// A node that changes its parent's children while it draws.
class ChangingDraw : public Node {
  public:
    std::shared_ptr<Node> toAdd;
    Node* toRemove = nullptr;
    void draw(engine::RenderQueue&, const engine::Affine&) override {
        if (toAdd) getParent()->addChild(std::exchange(toAdd, nullptr), -1);
        if (toRemove) std::exchange(toRemove, nullptr)->removeFromParent();
    }
};

class Counted : public Node {
  public:
    int* draws = nullptr;
    void draw(engine::RenderQueue&, const engine::Affine&) override { ++*draws; }
};

TEST_F(KeptOrderTest, ADrawThatChangesTheTreeShowsFromTheNextDraw) {
    int addedDraws = 0, removedDraws = 0;
    auto changer = std::make_shared<ChangingDraw>();
    auto removed = std::make_shared<Counted>();
    removed->draws = &removedDraws;
    auto added = std::make_shared<Counted>();
    added->draws = &addedDraws;
    scene_->addChild(changer);
    scene_->addChild(removed);
    changer->toAdd = added;
    changer->toRemove = removed.get();
    engine::RenderQueue queue;
    scene_->visit(queue, {});
    // The walk went on as it began: the removed node drew, the new one not.
    EXPECT_EQ(removedDraws, 1);
    EXPECT_EQ(addedDraws, 0);
    EXPECT_EQ(scene_->sortedChildren(), (std::vector<Node*>{added.get(), changer.get()}));
    scene_->visit(queue, {});
    EXPECT_EQ(removedDraws, 1);
    EXPECT_EQ(addedDraws, 1);
}

}  // namespace
