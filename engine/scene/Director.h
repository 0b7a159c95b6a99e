#pragma once
// Director: runs one scene at a time on the frame step, dispatches input
// and draws the running scene.
//
// - step(dt) is the one clock: scene replacement asked for earlier takes
//   effect at its start; then schedules and actions of every node in the
//   running scene advance in tree order (a node before its children, the
//   children in drawing order), as the tree stood when the step began;
//   nodes removed during the frame stop at once and are destroyed at its
//   end. The list of nodes with timers is kept between frames and rebuilt
//   only after the tree's timer nodes or their order changed.
// - A fade transition of t seconds darkens the old scene for t/2 and
//   brightens the new one for t/2; input is blocked while it runs; the new
//   scene runs from the transition's start. A fade of 0 is immediate.
// - Pausing stops every node's timers; the clock and drawing go on.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/EventListener.h"

namespace engine {

class Engine;
class Image;
class Node;
class RenderQueue;
class Scene;
class TouchListener;

class Director {
  public:
    explicit Director(Engine& engine);
    ~Director();

    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene, float fadeSeconds,
                      Color3B color = colors::black);
    Scene* getRunningScene() const { return running_.get(); }
    bool isInTransition() const { return transitionDuration_ > 0; }

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Ends the app: the running scene goes and nothing more runs.
    void end();
    bool hasEnded() const { return ended_; }

    // Design resolution, stretched over the whole frame (aspect not kept).
    void setDesignResolutionSize(float width, float height);
    Size getWinSize() const { return designSize_; }
    void setFrameSize(Size devicePixels) { frameSize_ = devicePixels; }
    Size getFrameSize() const { return frameSize_; }
    // Device pixels (origin top-left) to design points (origin bottom-left).
    Vec2 deviceToDesign(Vec2 devicePixel) const;
    Affine designToPixel(Size targetPixels) const;

    // The view (window) the game draws into, named by its title.
    void setViewTitle(const std::string& title) { viewTitle_ = title; }
    const std::string& getViewTitle() const { return viewTitle_; }

    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // One frame of dt seconds.
    void step(double dt);
    // Draws the running scene into the target (any size; the design area is
    // stretched over it).
    void render(Image& target);
    // The nodes whose timers the next step advances, in that order.
    const std::vector<Node*>& timerOrder();
    double getTime() const { return time_; }
    uint64_t getFrame() const { return frame_; }

    // Input in design points.
    void touchBegan(Vec2 point);
    void touchMoved(Vec2 point);
    void touchEnded(Vec2 point);
    void touchCancelled(Vec2 point);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    bool isTouchActive() const { return touchActive_; }

    // Keeps a detached node alive until the end of the current frame.
    void releaseLater(std::shared_ptr<Node> node);
    // Thread-safe: runs fn on the main thread at the start of the next step.
    void postToMainThread(std::function<void()> fn);
    // Runs what other threads posted (also done by step()).
    void drainMainThreadQueue();
    // At the end of this frame (once what was removed is destroyed) the
    // texture cache releases the pictures nothing shows any more. A scene
    // change asks for it by itself, once its fade no longer shows the old one.
    void releaseUnusedTexturesSoon() { releaseTextures_ = true; }

  private:
    friend class Node;
    void applyPendingScene();
    void collectTimerNodes(Node* node);
    void collectTouchListeners(Node* node, std::vector<std::shared_ptr<TouchListener>>& out);
    void deliverTouchEnd(Vec2 point, bool cancelled);
    bool inputBlocked() const;

    Engine& engine_;
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> pending_;
    bool pendingSet_ = false;
    float pendingFade_ = 0;
    Color3B pendingColor_;
    std::shared_ptr<Scene> outgoing_;  // drawn during the first half of a fade
    float transitionDuration_ = 0;
    float transitionElapsed_ = 0;
    Color3B transitionColor_;

    bool paused_ = false;
    bool ended_ = false;
    Size designSize_{1024, 768};
    Size frameSize_{1024, 768};
    double animationInterval_ = 1.0 / 60;
    bool displayStats_ = false;
    std::string viewTitle_;
    double time_ = 0;
    uint64_t frame_ = 0;

    // Raw pointers: a node leaves the list (the tree marks it changed) before
    // it can be destroyed, and removed nodes live until the frame's end.
    std::vector<Node*> timerNodes_;
    const Node* timerScene_ = nullptr;
    // Nodes of timerScene_ that gained or lost timers since the list was made.
    std::vector<Node*> timerChanges_;
    std::vector<Node*> timerMerge_;
    bool steppingTimers_ = false;

    bool touchActive_ = false;
    Touch touch_;
    std::vector<std::shared_ptr<TouchListener>> claimed_;

    // The draw list, kept between frames so that a frame reuses its room.
    std::unique_ptr<RenderQueue> frameQueue_;

    std::vector<std::shared_ptr<Node>> graveyard_;
    bool releaseTextures_ = false;
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace engine
