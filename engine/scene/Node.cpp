#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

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

namespace {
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
Node::~Node() = default;

// --- tree ----------------------------------------------------------------------

void Node::insertChild(const std::shared_ptr<Node>& child, int localZOrder) {
    if (!child || child.get() == this) return;
    if (child->parent_) child->removeFromParent(false);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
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
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    std::shared_ptr<Node> held = *it;
    children_.erase(it);
    if (held->running_) held->setRunningRecursive(false);
    if (cleanup) held->cleanupRecursive();
    held->parent_ = nullptr;
    deferRelease(std::move(held));
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty())
        removeChild(children_.back().get(), cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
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
    std::vector<Node*> sorted;
    sorted.reserve(children_.size());
    for (auto& c : children_)
        sorted.push_back(c.get());
    if (childrenInDrawOrder()) return sorted;
    std::sort(sorted.begin(), sorted.end(), [](Node* a, Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->arrival_ < b->arrival_;
    });
    return sorted;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    localZOrder_ = z;
    // A z-order change keeps the arrival order among equals.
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
    float radians = -rotation_ * 3.14159265358979323846f / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    if (rotation_ == 0) {
        cs = 1;
        sn = 0;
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
    ScheduleSlot slot;
    slot.key = key;
    slot.callback = std::move(callback);
    slot.interval = std::max(0.0f, interval);
    slot.delay = std::max(0.0f, delay);
    slot.repeat = repeat;
    slot.isUpdate = key == kUpdateKey;
    schedules_.push_back(std::move(slot));
}

void Node::scheduleUpdate() {
    schedule([this](float dt) { update(dt); }, 0, kUpdateKey);
}

void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

void Node::unschedule(const std::string& key) {
    for (auto& s : schedules_)
        if (s.key == key) s.dead = true;
    if (!steppingTimers_) std::erase_if(schedules_, [](const ScheduleSlot& s) { return s.dead; });
}

void Node::unscheduleAllCallbacks() {
    for (auto& s : schedules_)
        s.dead = true;
    if (!steppingTimers_) schedules_.clear();
}

bool Node::isScheduled(const std::string& key) const {
    for (auto& s : schedules_)
        if (!s.dead && s.key == key) return true;
    return false;
}

bool Node::hasTimers() const {
    return !actions_.empty() || !schedules_.empty();
}

void Node::stepTimers(float dt) {
    if (!running_) return;
    // Keep this node alive: a call back may remove it from its parent.
    std::shared_ptr<Node> self = weak_from_this().lock();
    bool wasStepping = steppingTimers_;
    steppingTimers_ = true;

    // Schedules. Those added during this step start on the next frame.
    size_t scheduleCount = schedules_.size();
    for (size_t i = 0; i < scheduleCount && running_; ++i) {
        if (schedules_[i].dead) continue;
        ScheduleSlot& s = schedules_[i];
        if (s.isUpdate || (s.interval == 0 && s.delay == 0 && s.repeat < 0)) {
            auto cb = s.callback;
            cb(dt);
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
        auto cb = s.callback;
        cb(static_cast<float>(wait));
    }

    // Actions. Those started during this step advance from the next frame.
    size_t actionCount = actions_.size();
    for (size_t i = 0; i < actionCount && running_; ++i) {
        if (actions_[i].dead) continue;
        std::shared_ptr<Action> action = actions_[i].action;
        action->step(dt);
        if (i < actions_.size() && actions_[i].action == action && action->isDone())
            actions_[i].dead = true;
    }

    steppingTimers_ = wasStepping;
    if (!steppingTimers_) {
        std::erase_if(actions_, [](const ActionSlot& a) { return a.dead; });
        std::erase_if(schedules_, [](const ScheduleSlot& s) { return s.dead; });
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

void Node::visit(RenderQueue& queue, const Affine& parentTransform) {
    if (!visible_) return;
    Affine transform = parentTransform * nodeToParentTransform();
    auto sorted = sortedChildren();
    size_t i = 0;
    for (; i < sorted.size() && sorted[i]->localZOrder_ < 0; ++i)
        sorted[i]->visit(queue, transform);
    draw(queue, transform);
    for (; i < sorted.size(); ++i)
        sorted[i]->visit(queue, transform);
}

}  // namespace engine
