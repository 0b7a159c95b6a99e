// Touch and key dispatch, scene replacement and fades.
#include "engine/input/EventListener.h"
#include "engine/render/Image.h"
#include "engine/scene/Sprite.h"
#include "kit/EngineFixture.h"

using engine::KeyCode;
using engine::Node;
using engine::Touch;
using engine::TouchListener;

namespace {

// Probes hang on scene_ and the tests drive the director directly, then compare what each listener
// logged. A complete touch reads "bme", for began, moved and ended, so a missing letter tells
// where delivery stopped.
class DirectorTest : public EngineFixture {
  protected:
    // The listener's callbacks write to log through a bare pointer, so a probe has to outlive
    // every touch sent while its listener is attached.
    struct Probe {
        std::shared_ptr<Node> node;
        std::shared_ptr<TouchListener> listener;
        std::string log;
    };
    // A node with a listener that claims every touch and logs what it gets.
    std::unique_ptr<Probe> probe(const std::string& name, int z, bool swallow, bool claim = true) {
        auto p = std::make_unique<Probe>();
        p->node = Node::create();
        p->listener = TouchListener::create();
        p->listener->setSwallowTouches(swallow);
        // The probe lives on the heap, so this address stays good when the unique_ptr is handed to
        // the caller.
        Probe* raw = p.get();
        // The returned value decides whether the listener takes the touch; one that declines gets
        // no moves or end for it.
        p->listener->onTouchBegan = [raw, name, claim](const Touch&) {
            raw->log += "b";
            return claim;
        };
        p->listener->onTouchMoved = [raw](const Touch&) { raw->log += "m"; };
        p->listener->onTouchEnded = [raw](const Touch&) { raw->log += "e"; };
        p->node->addEventListener(p->listener);
        // The node goes into whatever scene_ holds at this moment, so a test that changes scenes
        // must reassign scene_ before asking for a probe.
        scene_->addChild(p->node, z);
        return p;
    }
    // One whole gesture, finished either by lifting or by a cancel from the system. The listeners
    // don't look at the position, so nodes without a size will do.
    void touch(bool cancel = false) {
        director().touchBegan({10, 10});
        director().touchMoved({12, 12});
        if (cancel)
            director().touchCancelled({12, 12});
        else
            director().touchEnded({12, 12});
    }
};

// The lower probe is added first, so only its z-order of 0 against 5 puts it behind the other.
TEST_F(DirectorTest, TopListenerFirstAndSwallowingStopsTheRest) {
    auto bottom = probe("bottom", 0, true);
    auto top = probe("top", 5, true);
    touch();
    EXPECT_EQ(top->log, "bme");
    EXPECT_EQ(bottom->log, "");

    // The flag counts from the next touch on. The bottom log is still empty here, so only the top
    // one needs clearing.
    top->listener->setSwallowTouches(false);
    top->log.clear();
    touch();
    EXPECT_EQ(top->log, "bme");
    EXPECT_EQ(bottom->log, "bme");
}

// The declining listener is set to swallow, yet the touch goes on to the bottom one: swallowing
// counts only for a touch that was claimed. The detached listener is still alive, held by its
// probe, and is passed over because its node has left the tree.
TEST_F(DirectorTest, UnclaimedDisabledAndDetachedListenersGetNothingMore) {
    auto declines = probe("declines", 5, true, false);
    auto disabled = probe("disabled", 4, true);
    disabled->listener->setEnabled(false);
    auto detached = probe("detached", 3, true);
    detached->node->removeFromParent();
    auto bottom = probe("bottom", 0, true);
    touch();
    EXPECT_EQ(declines->log, "b");
    EXPECT_EQ(disabled->log, "");
    EXPECT_EQ(detached->log, "");
    EXPECT_EQ(bottom->log, "bme");
}

// Without a cancel handler the cancel arrives as an end, giving p "bme". With one, q stops at "bm"
// and its counter goes to 1. The upper listener q doesn't swallow, which lets p take part in the
// same touch.
TEST_F(DirectorTest, SystemCancelEndsTheTouchForListenersWithoutACancelHandler) {
    auto p = probe("p", 0, true);
    int cancels = 0;
    auto q = probe("q", 1, false);
    q->listener->onTouchCancelled = [&](const Touch&) { ++cancels; };
    touch(true);
    EXPECT_EQ(p->log, "bme");
    EXPECT_EQ(q->log, "bm");
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(director().isTouchActive());
}

// Keys are not claimed or swallowed as touches are: both enabled listeners count the one release.
TEST_F(DirectorTest, KeyReleasesReachEveryEnabledKeyListener) {
    int a = 0, b = 0, c = 0;
    auto add = [&](int& counter, bool enabled) {
        auto n = Node::create();
        auto l = engine::KeyListener::create();
        l->onKeyReleased = [&counter](KeyCode k) {
            if (k == KeyCode::Back) ++counter;
        };
        l->setEnabled(enabled);
        // The locals go out of scope when add returns, so from here the tree alone keeps the node
        // and its listener alive.
        n->addEventListener(l);
        scene_->addChild(n);
    };
    add(a, true);
    add(b, true);
    add(c, false);
    director().keyReleased(KeyCode::Back);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
}

TEST_F(DirectorTest, ReplacementTakesEffectNextFrameAndAFadeBlocksInput) {
    auto next = engine::Scene::create();
    director().replaceScene(next, 0.5f);
    EXPECT_EQ(director().getRunningScene(), scene_.get());
    step();
    EXPECT_EQ(director().getRunningScene(), next.get());
    EXPECT_TRUE(director().isInTransition());
    // probe() attaches to scene_, so it has to name the new scene before the next line.
    scene_ = next;
    auto probeNode = probe("on new scene", 0, true);
    touch();
    // Not even a began arrives during the fade. The 30 steps that follow make up its half second,
    // after which the same probe gets a whole touch.
    EXPECT_EQ(probeNode->log, "");
    step(30);
    EXPECT_FALSE(director().isInTransition());
    touch();
    EXPECT_EQ(probeNode->log, "bme");
}

TEST_F(DirectorTest, FadeOfZeroIsImmediateAndTheOldSceneStopsForGood) {
    // The test keeps its own reference to this node, so the count stands still because the timer
    // stopped, not because the node died.
    auto old = Node::create();
    int calls = 0;
    old->schedule([&](float) { ++calls; }, 0, "tick");
    scene_->addChild(old);
    step();
    EXPECT_EQ(calls, 1);
    auto next = engine::Scene::create();
    director().replaceScene(next, 0);
    step();
    EXPECT_EQ(director().getRunningScene(), next.get());
    EXPECT_FALSE(director().isInTransition());
    step(10);
    // The count is still 1 after the frame of the switch and ten more, so the old scene's timers
    // don't run even in the frame that replaces it.
    EXPECT_EQ(calls, 1);
}

TEST_F(DirectorTest, FadeDarkensToTheColourAtItsMiddle) {
    auto white = engine::Sprite::create("missing-white.png");
    white->setColor({255, 255, 255});
    white->setPosition(512, 384);
    // Scaled up so that the sprite covers the centre of the picture, which is pixel (32, 24) of 64
    // by 48.
    white->setScale(100);
    scene_->addChild(white);
    engine::Image before(64, 48);
    director().render(before);
    director().replaceScene(engine::Scene::create(), 1.0f);
    step(30);  // the middle of the fade
    engine::Image middle(64, 48);
    director().render(middle);
    // Guards the next check: had the centre been black from the start, finding black in mid-fade
    // would prove nothing. No colour is passed to replaceScene, so opaque black is the default.
    EXPECT_NE(before.straightPixel(32, 24), middle.straightPixel(32, 24));
    EXPECT_EQ(middle.straightPixel(32, 24), (engine::Color4B{0, 0, 0, 255}));
}

// The timer is due on every frame, but end() comes before the first step, so it never fires. The
// running scene becomes null although the fixture still holds scene_.
TEST_F(DirectorTest, EndStopsEverythingAndIsRecorded) {
    int calls = 0;
    auto n = Node::create();
    n->schedule([&](float) { ++calls; }, 0, "tick");
    scene_->addChild(n);
    director().end();
    step(5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(director().getRunningScene(), nullptr);
}

}  // namespace
