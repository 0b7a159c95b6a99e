#pragma once
// Node: the element of the scene tree. A node has a transform (position,
// anchor, scale, rotation), an opacity and colour, a visibility, children
// ordered by local z-order then order of addition, and the actions,
// schedules and input listeners that act on it.
//
// Lifetimes: nodes are held by std::shared_ptr; a parent owns its children.
// Removing a node from its parent detaches it at once (with cleanup its
// actions, schedules and listeners stop at once) while its destruction is
// deferred to the end of the frame, so a handler may remove its own layer.
//
// Actions and schedules advance only while the node is in the running scene.
//
// Costs: each node keeps its children's drawing order, rebuilt only after
// the children or their z-orders change; tag look-ups and removal find the
// child through indexes (order of addition, tag), not by searching; every
// node counts the nodes with timers in its subtree, so that the director
// keeps its list of timer nodes without walking the whole tree each frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Json.h"
#include "engine/base/Types.h"

namespace engine {

class Action;
class Director;
class EventListener;
class RenderQueue;
class Scene;

class Node : public std::enable_shared_from_this<Node> {
  public:
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Set-up after construction; a false result makes create() yield nothing.
    virtual bool init() { return true; }
    // The class name reported by the runner's dump.
    virtual std::string className() const { return "Node"; }
    // Play state that a game layer reports in the runner's dump (null: none).
    virtual Json stateForDump() const { return {}; }

    // --- tree --------------------------------------------------------------
    void addChild(const std::shared_ptr<Node>& child);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag);
    // Detaches this node. With cleanup (the default) its actions, schedules
    // and listeners, and those of its descendants, stop for good.
    void removeFromParent(bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    // Children in drawing order: local z-order, then order of addition.
    std::vector<Node*> sortedChildren() const;
    // The same order, kept by the node: valid until its children or their
    // z-orders change. While the node is being drawn it stays as the draw
    // began (sortedChildren() always reflects the latest changes).
    const std::vector<Node*>& getChildrenInDrawOrder() const;
    // True when getChildren() is already in drawing order.
    bool childrenInDrawOrder() const;
    Node* getParent() const { return parent_; }
    // The scene at the root of this node's tree, or null.
    Scene* getScene() const;
    // True while the node is part of the director's running scene.
    bool isRunning() const { return running_; }

    // --- properties --------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The uniform scale; with different axes, the x scale.
    float getScale() const { return scaleX_; }
    // Degrees, clockwise.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // Overrides the drawing order across the whole tree (drawing only).
    void setGlobalZOrder(float z) { globalZOrder_ = z; }
    float getGlobalZOrder() const { return globalZOrder_; }
    void setTag(int tag);
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }
    // Drawing mirrored on x without changing the box (sprites and labels).
    void setFlippedX(bool f) { flippedX_ = f; }
    bool isFlippedX() const { return flippedX_; }

    // --- geometry ----------------------------------------------------------
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    // The axis-aligned box of the content rectangle in the parent's
    // coordinates. A node at scale 0 has a box of zero size at its position.
    Rect getBoundingBox() const;
    // The same box in world (screen design) coordinates.
    Rect getWorldBoundingBox() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;

    // --- actions -----------------------------------------------------------
    // Starts the action on this node; it advances from the next frame step.
    Action* runAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    // Actions started on this node and not yet ended.
    int getNumberOfRunningActions() const;

    // --- scheduling ----------------------------------------------------------
    // A schedule with the same key replaces the earlier one.
    void scheduleOnce(std::function<void()> callback, float delay, const std::string& key);
    // Repeats every interval seconds (0: every frame); repeat < 0 forever,
    // otherwise the callback runs repeat + 1 times. The first call comes
    // after delay + interval.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key,
                  int repeat = -1, float delay = 0);
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    virtual void update(float /*dt*/) {}

    // --- input listeners -----------------------------------------------------
    // The node owns its listeners; they receive events only while the node
    // is in the running scene and the listener is enabled.
    void addEventListener(const std::shared_ptr<EventListener>& listener);
    void removeEventListener(EventListener* listener);
    void removeAllEventListeners();
    const std::vector<std::shared_ptr<EventListener>>& getEventListeners() const {
        return listeners_;
    }

    // --- lifecycle -----------------------------------------------------------
    virtual void onEnter();
    virtual void onExit();

    // --- drawing -------------------------------------------------------------
    // Adds this node and its visible subtree to the queue. parentTransform
    // maps this node's parent space to target pixels.
    virtual void visit(RenderQueue& queue, const Affine& parentTransform);
    // Adds this node's own drawing; transform maps content space to pixels.
    // What the node holds may be lent to the queue without a reference: the
    // director (and a render texture) flushes right after the visit, before
    // anything can change the tree, and removed nodes live to the frame's end.
    virtual void draw(RenderQueue& /*queue*/, const Affine& /*transform*/) {}

    // --- engine internals ----------------------------------------------------
    // Advances schedules and actions by dt; called by the director.
    void stepTimers(float dt);
    bool hasTimers() const;

  protected:
    // Content-size changes that subclasses make for themselves.
    Size contentSize_;

  private:
    friend class Scene;
    friend class Director;
    struct ActionSlot;
    struct ScheduleSlot;
    struct TagIndex;

    void setRunningRecursive(bool running);
    void cleanupRecursive();
    void insertChild(const std::shared_ptr<Node>& child, int localZOrder);
    // Timer bookkeeping: counts along the path to the root (returned), the
    // root's or the director's note of what changed.
    static Node* rootOf(Node* node);
    Node* addTimerNodes(int delta);
    static Director* timerListOf(Node* root);
    static void noteTreeChange(Node* root, bool timerNodesMoved);
    void updateTimerFlag();
    // Order of the frame step: a node before its descendants, siblings in
    // drawing order. Both nodes in one tree.
    static bool precedesInTree(const Node* a, const Node* b);
    // Asks the memory for what stepTimers() reads, ahead of the step: the
    // slots, then (once they are in) what the slots point to.
    void prefetchTimers() const;
    const void* timerMemory() const { return &actions_; }
    void prefetchTimerTargets() const;
    // Children's z-order or set changed: the drawing order is rebuilt on use.
    void invalidateDrawOrder() { drawOrderDirty_ = true; }

    // Big trees do not fit the caches, so what the walks read sits together
    // at the front: what a draw reads (the transform, the look, the drawing
    // order), then what the frame step reads (the position above included),
    // then the rest of the tree's bookkeeping.
    Vec2 position_;
    Vec2 anchor_{0.5f, 0.5f};
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    bool flippedX_ = false;
    int localZOrder_ = 0;
    float globalZOrder_ = 0;
    int tag_ = -1;
    // Children in drawing order; rebuilt lazily when dirty, never while a
    // draw walks it (drawOrderUsers_ > 0).
    mutable std::vector<Node*> drawOrder_;
    mutable bool drawOrderDirty_ = false;

    bool running_ = false;
    bool steppingTimers_ = false;
    bool hasTimersFlag_ = false;
    int drawOrderUsers_ = 0;
    std::vector<ActionSlot> actions_;
    // Slots stay in place while a callback runs (it may add schedules).
    std::vector<std::unique_ptr<ScheduleSlot>> schedules_;

    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    uint64_t arrival_ = 0;
    uint64_t nextArrival_ = 0;
    // Children by (tag, order of addition), built on the first look-up.
    mutable std::unique_ptr<TagIndex> tagIndex_;
    // Nodes with timers in this subtree, this node included.
    int timerNodes_ = 0;
    // At a root: the timer nodes of the tree or their order changed.
    bool timerOrderDirty_ = true;

    std::string name_;
    std::vector<std::shared_ptr<EventListener>> listeners_;
};

// Allocates a node of type T, runs init() with the given arguments and
// returns it, or null when init() fails.
template <typename T, typename... Args>
std::shared_ptr<T> makeNode(Args&&... args) {
    auto node = std::make_shared<T>();
    if (!node->init(std::forward<Args>(args)...)) return nullptr;
    return node;
}

}  // namespace engine
