// A whole seeded store day watched frame by frame: the dump of every frame,
// a screenshot every half second and the event log fold into one digest
// (printed, so that a change to the frame step can be compared with the
// code before it), and every frame the director's timer order and each
// node's drawing order are checked against the rule they cache: local
// z-order, then order of addition, the node before its children.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/services/EventLog.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"
#include "store/LevelScreen.h"

namespace {

using engine::Node;

constexpr uint64_t kSeed = 3;
constexpr int kScreenshotEvery = 30;

struct Digest {
    uint64_t value = 1469598103934665603ull;
    void add(const void* data, size_t size) {
        auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
};

// Children in drawing order worked out afresh: getChildren() holds them in
// order of addition, so a stable sort on z-order alone gives the rule.
std::vector<Node*> drawOrderOf(const Node& node) {
    std::vector<Node*> order;
    for (auto& child : node.getChildren())
        order.push_back(child.get());
    std::stable_sort(order.begin(), order.end(),
                     [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    return order;
}

void collectTimerNodes(Node& node, std::vector<Node*>& out) {
    if (node.hasTimers()) out.push_back(&node);
    for (Node* child : drawOrderOf(node))
        collectTimerNodes(*child, out);
}

// Counts the nodes whose cached drawing order differs from the rule.
int countMisorderedNodes(const Node& node) {
    int wrong = node.sortedChildren() == drawOrderOf(node) ? 0 : 1;
    for (auto& child : node.getChildren())
        wrong += countMisorderedNodes(*child);
    return wrong;
}

class DayFramesTest : public kit::GameFixture {
  protected:
    // The store's clock shows the wall time: fixed here so that days compare.
    void SetUp() override {
        LevelScreen::setLocalTimeSource([] { return LevelScreen::LocalTime{9, 5}; });
    }
    void TearDown() override {
        LevelScreen::setLocalTimeSource({});
        kit::GameFixture::TearDown();
    }

    // Called at the start of every frame step, before the timers advance.
    void watchFrame() {
        auto& director = engine().director();
        digest_.add(session().dump().dump());
        if (director.getFrame() % kScreenshotEvery == 0) {
            engine::Image screen = session().renderScreen();
            digest_.add(screen.data(), size_t(screen.width()) * size_t(screen.height()) * 4);
        }
        if (engine::Scene* scene = director.getRunningScene()) {
            std::vector<Node*> expected;
            collectTimerNodes(*scene, expected);
            if (director.timerOrder() != expected) ++wrongTimerFrames_;
            if (countMisorderedNodes(*scene) != 0) ++wrongDrawFrames_;
        }
        ++frames_;
        director.postToMainThread([this] { watchFrame(); });
    }

    Digest digest_;
    int frames_ = 0;
    int wrongTimerFrames_ = 0;
    int wrongDrawFrames_ = 0;
};

TEST_F(DayFramesTest, EveryFrameOfASeededDayKeepsTheOrderRules) {
    launch({1024, 768}, kSeed);
    engine().director().postToMainThread([this] { watchFrame(); });
    EXPECT_EQ(kit::DaySolver(session()).playDay(), "");
    for (auto& event : engine().events().events())
        digest_.add(event.dump());
    EXPECT_GT(frames_, 1000);
    EXPECT_EQ(wrongTimerFrames_, 0);
    EXPECT_EQ(wrongDrawFrames_, 0);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest_.value));
    RecordProperty("frames", frames_);
    RecordProperty("digest", text);
    std::printf("seed %llu: %d frames, digest %s\n", static_cast<unsigned long long>(kSeed),
                frames_, text);
}

}  // namespace
