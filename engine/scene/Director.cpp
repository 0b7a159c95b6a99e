/*
 * Drives the frame: step() runs posted work, moves the clock, swaps in a requested scene, advances
 * the fade and the timers, and only then destroys what was removed and releases unused pictures.
 * That order matters, because the timer list holds raw pointers that the graveyard keeps valid,
 * and pictures become unused only once their nodes are gone. Input goes to listeners gathered
 * afresh from the running scene, and a touch stays with those that claimed it. render() draws the
 * current state without advancing it. Only posting work takes a lock; everything else belongs to
 * the main thread.
 */
#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/services/EventLog.h"

namespace engine {

namespace {
// Timer nodes between the stages of asking for memory ahead of the step.
constexpr size_t kPrefetchStage = 4;
}  // namespace

Director::Director(Engine& engine) : engine_(engine) {}

Director::~Director() {
    // The scene is stopped and removed nodes are destroyed here, while the director's other
    // members still exist.
    if (running_) running_->setRunning(false);
    graveyard_.clear();
}

// --- scenes --------------------------------------------------------------------

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    // The first scene starts at once. Any later one waits for the next step, and after end() it is
    // dropped.
    if (running_ || ended_) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    if (running_) running_->setRunning(true);
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    replaceScene(std::move(scene), 0);
}

void Director::replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds, Color3B color) {
    if (!scene || ended_) return;
    // Only one request is kept: a second one before the next step replaces the first, its fade and
    // its colour. A null scene is ignored and a negative fade counts as 0.
    pending_ = std::move(scene);
    pendingSet_ = true;
    pendingFade_ = std::max(0.0f, fadeSeconds);
    pendingColor_ = color;
}

void Director::applyPendingScene() {
    if (!pendingSet_) return;
    // The request is taken out before the new scene starts, so a replacement asked for while it
    // starts stays pending until the next step.
    pendingSet_ = false;
    std::shared_ptr<Scene> next = std::move(pending_);
    if (running_) {
        running_->setRunning(false);
        // The old scene and everything in it stop for good.
        running_->removeAllChildren(true);
        // Held until the end of this step, so pointers to the old scene stay valid until then.
        graveyard_.push_back(running_);
        releaseTextures_ = true;
    }
    outgoing_.reset();
    transitionDuration_ = pendingFade_;
    transitionElapsed_ = 0;
    transitionColor_ = pendingColor_;
    if (transitionDuration_ > 0) outgoing_ = running_;
    running_ = std::move(next);
    running_->setRunning(true);
    // A touch held on the old scene goes with it.
    touchActive_ = false;
    // Its claimants get neither onTouchEnded nor onTouchCancelled.
    claimed_.clear();
}

void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}

void Director::end() {
    if (ended_) return;
    // Set before the teardown, so a nested end() returns at once and replaceScene() is refused.
    // Called from a timer, it also stops the timer loop, and the scene is destroyed at the end of
    // that step; otherwise the next step destroys it.
    ended_ = true;
    engine_.events().record("exit");
    pendingSet_ = false;
    pending_.reset();
    if (running_) {
        running_->setRunning(false);
        running_->removeAllChildren(true);
        graveyard_.push_back(running_);
        running_.reset();
    }
    outgoing_.reset();
    claimed_.clear();
    touchActive_ = false;
}

// --- geometry ------------------------------------------------------------------

void Director::setDesignResolutionSize(float width, float height) {
    // Sizes that are not positive are ignored, which keeps the divisions in designToPixel() away
    // from zero.
    if (width > 0 && height > 0) designSize_ = {width, height};
}

Vec2 Director::deviceToDesign(Vec2 p) const {
    float sx = frameSize_.width > 0 ? designSize_.width / frameSize_.width : 1;
    float sy = frameSize_.height > 0 ? designSize_.height / frameSize_.height : 1;
    // With a 2048 by 1536 frame and a 1024 by 768 design, device point (512, 384) becomes (256,
    // 576).
    return {p.x * sx, designSize_.height - p.y * sy};
}

Affine Director::designToPixel(Size target) const {
    float sx = target.width / designSize_.width;
    float sy = target.height / designSize_.height;
    // The negative y scale and the offset by the target's height turn y up into y down: with the
    // sizes above, (256, 576) goes back to (512, 384).
    return {sx, 0, 0, -sy, 0, target.height};
}

// --- frame ---------------------------------------------------------------------

void Director::collectTimerNodes(Node* node) {
    // A node goes in before its children, the same order that precedesInTree sorts by; the merge
    // in timerOrder() relies on this. timerNodes_ of a node counts itself and its descendants, so
    // a count equal to its own flag means that nothing below has timers.
    if (node->hasTimersFlag_) timerNodes_.push_back(node);
    // Subtrees without timer nodes are not entered.
    if (node->timerNodes_ == (node->hasTimersFlag_ ? 1 : 0)) return;
    for (Node* child : node->getChildrenInDrawOrder())
        if (child->timerNodes_ > 0) collectTimerNodes(child);
}

const std::vector<Node*>& Director::timerOrder() {
    // Never rebuilt under the step that walks it.
    if (steppingTimers_) return timerNodes_;
    if (!running_) {
        timerNodes_.clear();
        timerChanges_.clear();
        timerScene_ = nullptr;
        return timerNodes_;
    }
    // A new scene or a changed order needs a full walk, which also covers the single changes noted
    // so far, so those are discarded.
    if (timerScene_ != running_.get() || running_->timerOrderDirty_) {
        timerNodes_.clear();
        timerChanges_.clear();
        collectTimerNodes(running_.get());
        timerScene_ = running_.get();
        running_->timerOrderDirty_ = false;
    } else if (!timerChanges_.empty()) {
        // Nodes that gained or lost timers in a tree otherwise unchanged go
        // in or out at their places, in one pass over the list.
        std::sort(timerChanges_.begin(), timerChanges_.end(), &Node::precedesInTree);
        // A node may have been noted several times. Sorting puts its entries side by side, and its
        // flag alone tells the final state.
        timerChanges_.erase(std::unique(timerChanges_.begin(), timerChanges_.end()),
                            timerChanges_.end());
        timerMerge_.clear();
        timerMerge_.reserve(timerNodes_.size() + timerChanges_.size());
        auto from = timerNodes_.begin();
        for (Node* node : timerChanges_) {
            // Copies the unchanged stretch before the node, then the node if it has timers now,
            // and steps over its old entry if there was one. From 1, 3, 4, with 2 gaining timers
            // and 3 losing them, this makes 1, 2, 4. Each search starts where the last one ended,
            // which is why the changes must be sorted.
            auto at = std::lower_bound(from, timerNodes_.end(), node, &Node::precedesInTree);
            timerMerge_.insert(timerMerge_.end(), from, at);
            bool listed = at != timerNodes_.end() && *at == node;
            if (node->hasTimersFlag_) timerMerge_.push_back(node);
            from = listed ? at + 1 : at;
        }
        timerMerge_.insert(timerMerge_.end(), from, timerNodes_.end());
        timerNodes_.swap(timerMerge_);
        timerChanges_.clear();
    }
    return timerNodes_;
}

void Director::step(double dt) {
    // Posted work runs before the clock moves, so it still sees the time and frame number of the
    // previous step.
    drainMainThreadQueue();
    time_ += dt;
    ++frame_;
    engine_.events().setTime(time_);
    // After end() the clock and posted work go on, but no scene is touched.
    if (ended_) {
        graveyard_.clear();
        return;
    }
    applyPendingScene();

    if (transitionDuration_ > 0) {
        // The step that swaps the scenes already counts towards the fade, and pausing does not
        // hold it up. With a fade of 1 second and steps of 0.25, the outgoing scene is let go in
        // the second step and input opens after the fourth.
        transitionElapsed_ += static_cast<float>(dt);
        if (transitionElapsed_ >= transitionDuration_ / 2) outgoing_.reset();
        // The small tolerance keeps rounding in the summed steps from costing one more frame.
        if (transitionElapsed_ + 1e-6f >= transitionDuration_) {
            transitionDuration_ = 0;
            transitionElapsed_ = 0;
        }
    }

    if (!paused_ && running_) {
        const std::vector<Node*>& nodes = timerOrder();
        bool wasStepping = steppingTimers_;
        // While this is set, timerOrder() returns the list as it is, so a callback cannot reshape
        // it under the loop. A node that gains its first timer now joins the list at the next
        // step.
        steppingTimers_ = true;
        for (size_t i = 0; i < nodes.size() && !ended_; ++i) {
            // Big trees do not fit the caches: the memory of the nodes
            // ahead is asked for in stages (the node, its slots, what they
            // point to), each once the stage before has had time to arrive.
            size_t count = nodes.size();
#if defined(__GNUC__)
            // The three stages reach 12, 8 and 4 nodes ahead of the one being stepped.
            if (i + 3 * kPrefetchStage < count)
                __builtin_prefetch(nodes[i + 3 * kPrefetchStage]->timerMemory());
#endif
            if (i + 2 * kPrefetchStage < count) nodes[i + 2 * kPrefetchStage]->prefetchTimers();
            if (i + kPrefetchStage < count) nodes[i + kPrefetchStage]->prefetchTimerTargets();
            // A node removed earlier in this frame no longer runs.
            if (nodes[i]->isRunning()) nodes[i]->stepTimers(static_cast<float>(dt));
        }
        steppingTimers_ = wasStepping;
    }
    // Deferred destruction; destructors may release more nodes.
    while (!graveyard_.empty()) {
        // Moved out first, because a destructor may call releaseLater() and so add to the
        // graveyard while it is being emptied. The loop repeats until no more nodes arrive.
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
    // Comes after the destruction, since a dying node may hold the last outside reference to a
    // picture. While a fade still holds the outgoing scene, the request waits.
    if (releaseTextures_ && !outgoing_) {
        releaseTextures_ = false;
        engine_.textures().removeUnusedTextures();
    }
}

void Director::render(Image& target) {
    Size size{static_cast<float>(target.width()), static_cast<float>(target.height())};
    if (!frameQueue_) frameQueue_ = std::make_unique<RenderQueue>();
    RenderQueue& queue = *frameQueue_;
    queue.clear();
    queue.setClip({});
    queue.setDesignToPixel(designToPixel(size));
    Scene* shown = outgoing_ ? outgoing_.get() : running_.get();
    if (shown) shown->visit(queue, queue.designToPixel());
    if (transitionDuration_ > 0) {
        // Opaque at the midpoint, clear at both ends.
        float half = transitionDuration_ / 2;
        // Rises to 1 over the first half and falls back over the second. In a fade of 1 second,
        // both 0.25 and 0.75 give 0.5, which is alpha 128.
        float f = transitionElapsed_ < half ? transitionElapsed_ / half
                                            : 1 - (transitionElapsed_ - half) / half;
        f = std::clamp(f, 0.0f, 1.0f);
        DrawCommand overlay;
        overlay.source = {0, 0, target.width(), target.height()};
        overlay.tint = {transitionColor_.r, transitionColor_.g, transitionColor_.b,
                        static_cast<uint8_t>(f * 255 + 0.5f)};
        // The huge z-order sorts the overlay above nodes with ordinary values.
        queue.add(1e30f, overlay);
    }
    // The opaque black shows wherever nothing is drawn, and fills the target when there is no
    // scene.
    queue.flushCleared(target, {0, 0, 0, 255});
}

// --- input -----------------------------------------------------------------------

bool Director::inputBlocked() const {
    // Blocks from the moment a replacement is requested, not just from its fade. Blocked input is
    // dropped, not kept for later. A touch already held may still move and end until the swap
    // drops it.
    return ended_ || !running_ || transitionDuration_ > 0 || pendingSet_;
}

void Director::collectTouchListeners(Node* node, std::vector<std::shared_ptr<TouchListener>>& out) {
    // Hidden nodes keep their listeners: the game hit-tests for itself.
    const std::vector<Node*>& sorted = node->getChildrenInDrawOrder();
    // Children with a negative local z-order lie behind their parent, so they come before its own
    // listeners and the others after. Reversed by touchBegan(), this asks the front ones first.
    size_t i = 0;
    for (; i < sorted.size() && sorted[i]->getLocalZOrder() < 0; ++i)
        collectTouchListeners(sorted[i], out);
    for (auto& l : node->getEventListeners())
        if (dynamic_cast<TouchListener*>(l.get()))
            out.push_back(std::static_pointer_cast<TouchListener>(l));
    for (; i < sorted.size(); ++i)
        collectTouchListeners(sorted[i], out);
}

void Director::touchBegan(Vec2 point) {
    // One touch at a time: a second one is ignored while the first is claimed.
    if (inputBlocked() || touchActive_) return;
    std::vector<std::shared_ptr<TouchListener>> listeners;
    collectTouchListeners(running_.get(), listeners);
    // Drawn last is asked first.
    std::reverse(listeners.begin(), listeners.end());
    touch_ = {point, point, point};
    touchActive_ = true;
    claimed_.clear();
    for (auto& l : listeners) {
        Node* node = l->getNode();
        // Checked just before each call, because an earlier listener may have disabled this one or
        // removed its node. The gathered list keeps the listeners themselves alive meanwhile.
        if (!l->isEnabled() || !node || !node->isRunning() || !l->onTouchBegan) continue;
        if (l->onTouchBegan(touch_)) {
            // A listener that claims without swallowing lets those behind it claim too, and all of
            // them then get the moves and the end.
            claimed_.push_back(l);
            if (l->isSwallowTouches()) break;
        }
        if (ended_) break;
    }
    // A touch nobody claimed is forgotten, so its moves and end do nothing.
    if (claimed_.empty()) touchActive_ = false;
}

void Director::touchMoved(Vec2 point) {
    if (!touchActive_) return;
    touch_.previousLocation = touch_.location;
    touch_.location = point;
    // Walks a copy, since a callback may call end(), which empties claimed_.
    auto listeners = claimed_;
    for (auto& l : listeners) {
        Node* node = l->getNode();
        if (!l->isEnabled() || !node || !node->isRunning()) continue;
        if (l->onTouchMoved) l->onTouchMoved(touch_);
    }
}

void Director::deliverTouchEnd(Vec2 point, bool cancelled) {
    if (!touchActive_) return;
    touch_.previousLocation = touch_.location;
    touch_.location = point;
    // The touch is over before any callback runs, so isTouchActive() is already false inside them
    // and a new touch may begin.
    auto listeners = std::move(claimed_);
    claimed_.clear();
    touchActive_ = false;
    for (auto& l : listeners) {
        Node* node = l->getNode();
        if (!l->isEnabled() || !node || !node->isRunning()) continue;
        // A cancelled touch goes to onTouchEnded when the listener has no onTouchCancelled.
        if (cancelled && l->onTouchCancelled)
            l->onTouchCancelled(touch_);
        else if (l->onTouchEnded)
            l->onTouchEnded(touch_);
    }
}

void Director::touchEnded(Vec2 point) {
    deliverTouchEnd(point, false);
}
void Director::touchCancelled(Vec2 point) {
    deliverTouchEnd(point, true);
}

namespace {
void collectKeyListeners(Node* node, std::vector<std::shared_ptr<KeyListener>>& out) {
    // A node's own listeners come before those of its children. Keys have no claiming or
    // swallowing, so every enabled listener on a running node hears the key unless the app ends
    // midway.
    for (auto& l : node->getEventListeners())
        if (dynamic_cast<KeyListener*>(l.get()))
            out.push_back(std::static_pointer_cast<KeyListener>(l));
    for (Node* child : node->getChildrenInDrawOrder())
        collectKeyListeners(child, out);
}
}  // namespace

void Director::keyPressed(KeyCode key) {
    if (inputBlocked()) return;
    std::vector<std::shared_ptr<KeyListener>> listeners;
    collectKeyListeners(running_.get(), listeners);
    for (auto& l : listeners) {
        Node* node = l->getNode();
        if (l->isEnabled() && node && node->isRunning() && l->onKeyPressed) l->onKeyPressed(key);
        if (ended_) break;
    }
}

void Director::keyReleased(KeyCode key) {
    if (inputBlocked()) return;
    std::vector<std::shared_ptr<KeyListener>> listeners;
    collectKeyListeners(running_.get(), listeners);
    for (auto& l : listeners) {
        Node* node = l->getNode();
        if (l->isEnabled() && node && node->isRunning() && l->onKeyReleased) l->onKeyReleased(key);
        if (ended_) break;
    }
}

// --- lifetimes and threads -----------------------------------------------------------

void Director::releaseLater(std::shared_ptr<Node> node) {
    if (node) graveyard_.push_back(std::move(node));
}

void Director::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void Director::drainMainThreadQueue() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        // The lock covers only the swap. The functions run without it, so they may post again
        // without a deadlock, and what they post waits for the next drain.
        work.swap(posted_);
    }
    for (auto& fn : work)
        fn();
}

}  // namespace engine
