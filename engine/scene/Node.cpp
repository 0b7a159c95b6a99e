#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/Engine.h"
#include "engine/actions/Action.h"
#include "engine/actions/IntervalActions.h"
#include "engine/input/EventListener.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

struct Node::ActionSlot {
    std::shared_ptr<Action> action;
    bool dead = false;
};

struct Node::ScheduleSlot {
    std::string key;
    std::function<void(float)> callback;
    float interval = 0;
    float delay = 0;
    int repeat = -1;  // calls left after the next; < 0 forever
    double elapsed = 0;
    bool first = true;
    bool dead = false;
    bool isUpdate = false;
};

struct Node::TagIndex {
    // The first child with a tag is the one added first.
    std::map<std::pair<int, uint64_t>, Node*> children;
};

namespace {
// Up to this many children a look-up by tag simply scans them.
constexpr size_t kTagScanLimit = 8;

constexpr const char* kUpdateKey = "\x01update";

// Nodes removed with cleanup are kept alive until the end of the frame.
void deferRelease(std::shared_ptr<Node> node) {
    if (Engine* engine = Engine::current()) engine->director().releaseLater(std::move(node));
}
}  // namespace

std::shared_ptr<Node> Node::create() {
    return makeNode<Node>();
}

Node::Node() = default;

Node::~Node() {
    // A child that outlives its parent (held elsewhere) has no parent then.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

// --- tree ----------------------------------------------------------------------

void Node::insertChild(const std::shared_ptr<Node>& child, int localZOrder) {
    if (!child || child.get() == this) return;
    if (child->parent_) child->removeFromParent(false);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
    // Arrivals come last among equal z-orders: appended when the order allows.
    if (!drawOrderDirty_ && drawOrderUsers_ == 0 &&
        (drawOrder_.empty() || drawOrder_.back()->localZOrder_ <= localZOrder))
        drawOrder_.push_back(child.get());
    else
        invalidateDrawOrder();
    if (tagIndex_)
        tagIndex_->children.emplace(std::make_pair(child->tag_, child->arrival_), child.get());
    if (child->timerNodes_ > 0) addTimerNodes(child->timerNodes_)->timerOrderDirty_ = true;
    if (running_) child->setRunningRecursive(true);
}

void Node::addChild(const std::shared_ptr<Node>& child) {
    if (child) insertChild(child, child->localZOrder_);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder) {
    insertChild(child, localZOrder);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag) {
    if (!child) return;
    child->setTag(tag);
    insertChild(child, localZOrder);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // Children stay in order of addition, so the arrival finds the position.
    auto it =
        std::lower_bound(children_.begin(), children_.end(), child->arrival_,
                         [](const auto& c, uint64_t arrival) { return c->arrival_ < arrival; });
    if (it == children_.end() || it->get() != child) return;
    std::shared_ptr<Node> held = std::move(*it);
    children_.erase(it);
    if (!drawOrderDirty_ && drawOrderUsers_ == 0) {
        auto at =
            std::lower_bound(drawOrder_.begin(), drawOrder_.end(), child, [](Node* a, Node* b) {
                return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                          : a->arrival_ < b->arrival_;
            });
        if (at != drawOrder_.end() && *at == child)
            drawOrder_.erase(at);
        else
            invalidateDrawOrder();
    } else {
        invalidateDrawOrder();
    }
    if (tagIndex_) tagIndex_->children.erase({child->tag_, child->arrival_});
    if (held->running_) held->setRunningRecursive(false);
    if (cleanup) held->cleanupRecursive();
    // What the cleanup stopped is counted off already; the rest goes now.
    bool timerNodesLeft = held->timerNodes_ > 0;
    noteTreeChange(timerNodesLeft ? addTimerNodes(-held->timerNodes_) : rootOf(this),
                   timerNodesLeft);
    held->parent_ = nullptr;
    held->timerOrderDirty_ = true;
    deferRelease(std::move(held));
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // Rebuilt once afterwards rather than shifted on every removal.
    invalidateDrawOrder();
    while (!children_.empty())
        removeChild(children_.back().get(), cleanup);
}

Node* Node::getChildByTag(int tag) const {
    if (children_.size() <= kTagScanLimit && !tagIndex_) {
        for (auto& c : children_)
            if (c->tag_ == tag) return c.get();
        return nullptr;
    }
    if (!tagIndex_) {
        tagIndex_ = std::make_unique<TagIndex>();
        for (auto& c : children_)
            tagIndex_->children.emplace(std::make_pair(c->tag_, c->arrival_), c.get());
    }
    auto it = tagIndex_->children.lower_bound({tag, 0});
    if (it == tagIndex_->children.end() || it->first.first != tag) return nullptr;
    return it->second;
}

void Node::setTag(int tag) {
    if (tag == tag_) return;
    if (parent_ && parent_->tagIndex_) {
        auto& index = parent_->tagIndex_->children;
        index.erase({tag_, arrival_});
        index.emplace(std::make_pair(tag, arrival_), this);
    }
    tag_ = tag;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

bool Node::childrenInDrawOrder() const {
    // Children are kept in order of addition, so equal z-orders (the common
    // case) are already in drawing order.
    for (size_t i = 1; i < children_.size(); ++i)
        if (children_[i - 1]->localZOrder_ > children_[i]->localZOrder_) return false;
    return true;
}

std::vector<Node*> Node::sortedChildren() const {
    if (!drawOrderDirty_ || drawOrderUsers_ == 0) return getChildrenInDrawOrder();
    // Changed while being drawn: the kept order waits, this copy does not.
    std::vector<Node*> sorted;
    sorted.reserve(children_.size());
    for (auto& c : children_)
        sorted.push_back(c.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](Node* a, Node* b) { return a->localZOrder_ < b->localZOrder_; });
    return sorted;
}

const std::vector<Node*>& Node::getChildrenInDrawOrder() const {
    if (!drawOrderDirty_ || drawOrderUsers_ > 0) return drawOrder_;
    drawOrderDirty_ = false;
    drawOrder_.clear();
    drawOrder_.reserve(children_.size());
    for (auto& c : children_)
        drawOrder_.push_back(c.get());
    // Children are kept in order of addition, so a stable sort on z-order
    // gives z-order, then order of addition.
    if (!childrenInDrawOrder())
        std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                         [](Node* a, Node* b) { return a->localZOrder_ < b->localZOrder_; });
    return drawOrder_;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    // A z-order change keeps the arrival order among equals.
    if (parent_) {
        parent_->invalidateDrawOrder();
        noteTreeChange(rootOf(this), timerNodes_ > 0);
    }
}

Node* Node::rootOf(Node* node) {
    while (node->parent_)
        node = node->parent_;
    return node;
}

Node* Node::addTimerNodes(int delta) {
    Node* n = this;
    for (;; n = n->parent_) {
        n->timerNodes_ += delta;
        if (!n->parent_) break;
    }
    return n;
}

// The director's list of timer nodes takes single changes as they come; a
// move of timer nodes within the tree (or any change while single changes
// wait: they may name nodes about to go) has it rebuilt.
Director* Node::timerListOf(Node* root) {
    Engine* engine = Engine::current();
    if (!engine || engine->director().timerScene_ != root) return nullptr;
    return &engine->director();
}

void Node::noteTreeChange(Node* root, bool timerNodesMoved) {
    if (root->timerOrderDirty_) return;
    Director* director = timerListOf(root);
    if (!director || timerNodesMoved || !director->timerChanges_.empty())
        root->timerOrderDirty_ = true;
}

void Node::updateTimerFlag() {
    bool has = hasTimers();
    if (has == hasTimersFlag_) return;
    hasTimersFlag_ = has;
    Node* root = addTimerNodes(has ? 1 : -1);
    if (root->timerOrderDirty_) return;
    if (Director* director = timerListOf(root))
        director->timerChanges_.push_back(this);
    else
        root->timerOrderDirty_ = true;
}

bool Node::precedesInTree(const Node* a, const Node* b) {
    if (a == b) return false;
    int da = 0, db = 0;
    for (const Node* n = a; n->parent_; n = n->parent_)
        ++da;
    for (const Node* n = b; n->parent_; n = n->parent_)
        ++db;
    // An ancestor comes before its descendants.
    for (; da > db; --da)
        if ((a = a->parent_) == b) return false;
    for (; db > da; --db)
        if ((b = b->parent_) == a) return true;
    while (a->parent_ != b->parent_) {
        a = a->parent_;
        b = b->parent_;
    }
    return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                              : a->arrival_ < b->arrival_;
}

void Node::setRunningRecursive(bool running) {
    if (running == running_) return;
    if (running) {
        running_ = true;
        onEnter();
        for (size_t i = 0; i < children_.size(); ++i)
            children_[i]->setRunningRecursive(true);
    } else {
        for (size_t i = 0; i < children_.size(); ++i)
            children_[i]->setRunningRecursive(false);
        onExit();
        running_ = false;
    }
}

void Node::cleanupRecursive() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (auto& l : listeners_) {
        l->setEnabled(false);
        l->attach(nullptr);
    }
    listeners_.clear();
    for (auto& c : children_)
        c->cleanupRecursive();
}

void Node::onEnter() {}
void Node::onExit() {}

// --- geometry ------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    // parent <- translate(position) * rotate * scale * translate(-anchor in points)
    float cs = 1, sn = 0;
    if (rotation_ != 0) {
        float radians = -rotation_ * 3.14159265358979323846f / 180.0f;
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    float ax = anchor_.x * contentSize_.width;
    float ay = anchor_.y * contentSize_.height;
    Affine t;
    t.a = cs * scaleX_;
    t.b = sn * scaleX_;
    t.c = -sn * scaleY_;
    t.d = cs * scaleY_;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->nodeToParentTransform() * t;
    return t;
}

Affine Node::worldToNodeTransform() const {
    return nodeToWorldTransform().inverse();
}

Rect Node::getBoundingBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return {position_.x, position_.y, 0, 0};
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

Rect Node::getWorldBoundingBox() const {
    Affine t = nodeToWorldTransform();
    if (t.determinant() == 0) {
        Vec2 p = parent_ ? parent_->convertToWorldSpace(position_) : position_;
        return {p.x, p.y, 0, 0};
    }
    return t.applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

// --- actions -------------------------------------------------------------------

Action* Node::runAction(const std::shared_ptr<Action>& action) {
    if (!action) return nullptr;
    action->startWithTarget(this);
    actions_.push_back({action, false});
    updateTimerFlag();
    return action.get();
}

void Node::stopAllActions() {
    // Stop through a copy: an action's stop() may run code that touches the list.
    std::vector<std::shared_ptr<Action>> stopping;
    for (auto& slot : actions_) {
        if (slot.dead) continue;
        slot.dead = true;
        stopping.push_back(slot.action);
    }
    if (!steppingTimers_) actions_.clear();
    updateTimerFlag();
    for (auto& a : stopping)
        a->stop();
}

void Node::stopAction(Action* action) {
    for (auto& slot : actions_) {
        if (slot.action.get() == action && !slot.dead) {
            slot.dead = true;
            auto held = slot.action;
            held->stop();
            break;
        }
    }
}

void Node::stopActionByTag(int tag) {
    for (auto& slot : actions_) {
        if (!slot.dead && slot.action->getTag() == tag) {
            stopAction(slot.action.get());
            return;
        }
    }
}

Action* Node::getActionByTag(int tag) const {
    for (auto& slot : actions_)
        if (!slot.dead && slot.action->getTag() == tag) return slot.action.get();
    return nullptr;
}

int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (auto& slot : actions_)
        if (!slot.dead) ++n;
    return n;
}

// --- scheduling ----------------------------------------------------------------

void Node::scheduleOnce(std::function<void()> callback, float delay, const std::string& key) {
    schedule([cb = std::move(callback)](float) { cb(); }, 0, key, 0, delay);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key,
                    int repeat, float delay) {
    unschedule(key);
    auto slot = std::make_unique<ScheduleSlot>();
    slot->key = key;
    slot->callback = std::move(callback);
    slot->interval = std::max(0.0f, interval);
    slot->delay = std::max(0.0f, delay);
    slot->repeat = repeat;
    slot->isUpdate = key == kUpdateKey;
    schedules_.push_back(std::move(slot));
    updateTimerFlag();
}

void Node::scheduleUpdate() {
    schedule([this](float dt) { update(dt); }, 0, kUpdateKey);
}

void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

void Node::unschedule(const std::string& key) {
    for (auto& s : schedules_)
        if (s->key == key) s->dead = true;
    if (!steppingTimers_) {
        std::erase_if(schedules_, [](const auto& s) { return s->dead; });
        updateTimerFlag();
    }
}

void Node::unscheduleAllCallbacks() {
    for (auto& s : schedules_)
        s->dead = true;
    if (!steppingTimers_) {
        schedules_.clear();
        updateTimerFlag();
    }
}

bool Node::isScheduled(const std::string& key) const {
    for (auto& s : schedules_)
        if (!s->dead && s->key == key) return true;
    return false;
}

bool Node::hasTimers() const {
    return !actions_.empty() || !schedules_.empty();
}

void Node::prefetchTimers() const {
#if defined(__GNUC__)
    __builtin_prefetch(actions_.data());
    __builtin_prefetch(schedules_.data());
#endif
}

void Node::prefetchTimerTargets() const {
#if defined(__GNUC__)
    for (size_t i = 0; i < actions_.size() && i < 2; ++i)
        __builtin_prefetch(actions_[i].action.get());
    for (size_t i = 0; i < schedules_.size() && i < 2; ++i)
        __builtin_prefetch(schedules_[i].get());
#endif
}

void Node::stepTimers(float dt) {
    if (!running_) return;
    // A callback may remove this node: the director keeps removed nodes
    // until the end of the frame; without an engine, this hold does.
    std::shared_ptr<Node> self;
    if (!Engine::current()) self = weak_from_this().lock();
    bool wasStepping = steppingTimers_;
    steppingTimers_ = true;

    // Schedules. Those added during this step start on the next frame. Slots
    // are neither moved nor erased while stepping, so a running callback
    // stays in place whatever it schedules or stops.
    size_t scheduleCount = schedules_.size();
    for (size_t i = 0; i < scheduleCount && running_; ++i) {
        ScheduleSlot& s = *schedules_[i];
        if (s.dead) continue;
        if (s.isUpdate || (s.interval == 0 && s.delay == 0 && s.repeat < 0)) {
            s.callback(dt);
            continue;
        }
        s.elapsed += dt;
        float wait = s.first ? s.delay + s.interval : s.interval;
        // Schedules and actions share one rule for when a time is reached.
        if (!reachesDuration(s.elapsed, wait)) continue;
        // One call per frame at most; the remainder carries over.
        s.elapsed -= wait;
        if (s.elapsed < 0) s.elapsed = 0;
        s.first = false;
        bool last = s.repeat == 0;
        if (s.repeat > 0) --s.repeat;
        if (last) s.dead = true;
        s.callback(static_cast<float>(wait));
    }

    // Actions. Those started during this step advance from the next frame;
    // a slot (and the action it holds) stays until the step ends.
    size_t actionCount = actions_.size();
    for (size_t i = 0; i < actionCount && running_; ++i) {
        if (actions_[i].dead) continue;
        Action* action = actions_[i].action.get();
        action->step(dt);
        if (i < actions_.size() && actions_[i].action.get() == action && action->isDone())
            actions_[i].dead = true;
    }

    steppingTimers_ = wasStepping;
    if (!steppingTimers_) {
        std::erase_if(actions_, [](const ActionSlot& a) { return a.dead; });
        std::erase_if(schedules_, [](const auto& s) { return s->dead; });
        updateTimerFlag();
    }
}

// --- listeners -----------------------------------------------------------------

void Node::addEventListener(const std::shared_ptr<EventListener>& listener) {
    if (!listener) return;
    listener->attach(this);
    listeners_.push_back(listener);
}

void Node::removeEventListener(EventListener* listener) {
    std::erase_if(listeners_, [listener](const auto& l) {
        if (l.get() != listener) return false;
        l->attach(nullptr);
        return true;
    });
}

void Node::removeAllEventListeners() {
    for (auto& l : listeners_)
        l->attach(nullptr);
    listeners_.clear();
}

// --- drawing -------------------------------------------------------------------

namespace {
// A node's drawing reads its head (the transform, the look, the drawing
// order) and, for a subclass, the first members the subclass adds. Asked
// for a sibling or two ahead, they are in by the time the walk comes there.
inline void prefetchForDraw(const Node* node) {
#if defined(__GNUC__)
    const char* p = reinterpret_cast<const char*>(node);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    __builtin_prefetch(p + sizeof(Node));
#else
    (void)node;
#endif
}
constexpr size_t kDrawPrefetchAhead = 2;
}  // namespace

void Node::visit(RenderQueue& queue, const Affine& parentTransform) {
    if (!visible_) return;
    Affine transform = parentTransform * nodeToParentTransform();
    const std::vector<Node*>& order = getChildrenInDrawOrder();
    const size_t count = order.size();
    // A leaf neither walks nor keeps its order: nothing is written to it.
    if (count == 0) {
        draw(queue, transform);
        return;
    }
    // The order stays as it is while this walk uses it: what a draw adds or
    // removes shows from the next one.
    struct Using {
        int& users;
        explicit Using(int& u) : users(u) { ++users; }
        ~Using() { --users; }
    } using_(drawOrderUsers_);
    for (size_t k = 0; k < kDrawPrefetchAhead && k < count; ++k)
        prefetchForDraw(order[k]);
    size_t i = 0;
    for (; i < count && order[i]->localZOrder_ < 0; ++i) {
        if (i + kDrawPrefetchAhead < count) prefetchForDraw(order[i + kDrawPrefetchAhead]);
        order[i]->visit(queue, transform);
    }
    draw(queue, transform);
    for (; i < count; ++i) {
        if (i + kDrawPrefetchAhead < count) prefetchForDraw(order[i + kDrawPrefetchAhead]);
        order[i]->visit(queue, transform);
    }
}

}  // namespace engine
