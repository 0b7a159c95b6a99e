/*
 * Shows a clipped window onto an inner container node and scrolls by changing that node's
 * position. init creates the container and the touch listener, which most other methods use
 * unchecked, so it has to run first. A touch passes through began, moved and ended, sharing the
 * hold and drag state; a release outside the allowed range starts a timed scroll back. Timed
 * scrolls run as a scheduled step under one key, and a jump or a new touch stops them.
 * positionRange defines the ends that drags, jumps to an edge, the spring back and the scroll bar
 * rely on.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/input/EventListener.h"
#include "engine/render/RenderQueue.h"

namespace engine {

namespace {

// Schedule key of automatic scrolling (scrollTo, spring back).
constexpr const char* kAutoScrollKey = "\x01scrollview.auto";
constexpr Color4B kScrollBarColor{80, 80, 80, 160};

// A node's own flag can be true while a hidden ancestor hides it, so the whole chain is checked.
bool visibleAlongParentChain(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// Where a drag that wants `desired` puts the content on one axis: clamped
// without bounce; with bounce, half the pull past an end, up to a limit.
float boundedCoordinate(float desired, float minimum, float maximum, float extent, bool bounce) {
    if (!bounce) return std::clamp(desired, minimum, maximum);
    // With maximum 0 and extent 200 the limit is 100: a desired 60 gives 30, and a desired 300
    // gives 100 instead of 150.
    float limit = ScrollView::maximumOvershoot * extent;
    if (desired > maximum) return maximum + std::min((desired - maximum) / 2, limit);
    if (desired < minimum) return minimum - std::min((minimum - desired) / 2, limit);
    return desired;
}

// Sizes from the game are used as given, except unusable ones.
Size usableSize(Size size) {
    auto usable = [](float v) { return std::isfinite(v) ? std::max(0.0f, v) : 0.0f; };
    return {usable(size.width), usable(size.height)};
}

// Pixels whose centres lie in [from, to).
int firstPixel(float from) {
    // 2.3 gives 2, as the centre 2.5 lies inside; 2.6 gives 3. Using it for both ends makes the
    // range half-open, so boxes sharing an edge neither overlap nor leave a gap.
    return static_cast<int>(std::ceil(from - 0.5f));
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a size of 0, never a negative one.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

std::shared_ptr<ScrollView> ScrollView::create() {
    return makeNode<ScrollView>();
}

bool ScrollView::init() {
    setAnchorPoint({0, 0});
    inner_ = Node::create();
    inner_->setAnchorPoint({0, 0});
    // The base version is named on purpose: this class's addChild would add the container to
    // itself.
    Node::addChild(inner_);

    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    // The listener belongs to this node, so it never outlives it.
    listener_->onTouchBegan = [this](const Touch& touch) { return touchBegan(touch); };
    listener_->onTouchMoved = [this](const Touch& touch) { touchMoved(touch); };
    listener_->onTouchEnded = [this](const Touch& touch) { touchEnded(touch); };
    // A cancelled touch ends like a release, so content pulled past an end still springs back.
    listener_->onTouchCancelled = [this](const Touch& touch) { touchEnded(touch); };
    addEventListener(listener_);
    return true;
}

// --- children and geometry ---------------------------------------------------------------

void ScrollView::addChild(const std::shared_ptr<Node>& child) {
    inner_->addChild(child);
}

void ScrollView::addChild(const std::shared_ptr<Node>& child, int localZOrder) {
    inner_->addChild(child, localZOrder);
}

void ScrollView::addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag) {
    inner_->addChild(child, localZOrder, tag);
}

void ScrollView::setContentSize(Size size) {
    size = usableSize(size);
    float oldHeight = contentSize_.height;
    Node::setContentSize(size);
    // The size can be set before init has created the container.
    if (!inner_) return;
    Vec2 p = inner_->getPosition();
    // Example: view height 200, container height 300 at y -100 gives a gap of 0. Growing the view
    // to 250 moves the container to y -50, so its top is still at the view's top.
    float gapToTop = oldHeight - (p.y + inner_->getContentSize().height);
    inner_->setPositionY(size.height - inner_->getContentSize().height - gapToTop);
}

void ScrollView::setInnerContainerSize(Size size) {
    size = usableSize(size);
    Size old = inner_->getContentSize();
    float gapToTop = contentSize_.height - (inner_->getPositionY() + old.height);
    inner_->setContentSize(size);
    inner_->setPositionY(contentSize_.height - size.height - gapToTop);
}

Size ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

void ScrollView::setInnerContainerPosition(Vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    // Otherwise the next step of a running scroll would overwrite the position set here.
    stopAutoScroll();
    inner_->setPosition(position);
}

Vec2 ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

ScrollView::Range ScrollView::positionRange() const {
    Size view = contentSize_;
    Size inner = inner_->getContentSize();
    // Vertically the top end is the lower y; a short container stays at the top.
    float minimumY = view.height - inner.height;
    // With view height 200, a container of 500 ranges over [-300, 0]. One of 120 has minimum 80,
    // and maximum becomes 80 too, which pins it to the top.
    float maximumY = std::max(minimumY, 0.0f);
    float minimumX = std::min(0.0f, view.width - inner.width);
    return {{minimumX, minimumY}, {0, maximumY}};
}

Vec2 ScrollView::clampToRange(Vec2 p) const {
    Range r = positionRange();
    // std::clamp needs minimum <= maximum on both axes; positionRange ensures it through its max
    // and min.
    return {std::clamp(p.x, r.minimum.x, r.maximum.x), std::clamp(p.y, r.minimum.y, r.maximum.y)};
}

Vec2 ScrollView::topPosition() const {
    // Only the scrolled axis changes; the other keeps its current coordinate. The same holds for
    // the three methods below.
    return {inner_->getPositionX(), positionRange().minimum.y};
}
Vec2 ScrollView::bottomPosition() const {
    return {inner_->getPositionX(), positionRange().maximum.y};
}
Vec2 ScrollView::leftPosition() const {
    return {positionRange().maximum.x, inner_->getPositionY()};
}
Vec2 ScrollView::rightPosition() const {
    return {positionRange().minimum.x, inner_->getPositionY()};
}

// --- programmed scrolling ------------------------------------------------------------------

void ScrollView::jumpTo(Vec2 position) {
    stopAutoScroll();
    inner_->setPosition(position);
}

void ScrollView::jumpToTop() {
    jumpTo(topPosition());
}
void ScrollView::jumpToBottom() {
    jumpTo(bottomPosition());
}
void ScrollView::jumpToLeft() {
    jumpTo(leftPosition());
}
void ScrollView::jumpToRight() {
    jumpTo(rightPosition());
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll(topPosition(), seconds, attenuated);
}
void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll(bottomPosition(), seconds, attenuated);
}
void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    startAutoScroll(leftPosition(), seconds, attenuated);
}
void ScrollView::scrollToRight(float seconds, bool attenuated) {
    startAutoScroll(rightPosition(), seconds, attenuated);
}

void ScrollView::startAutoScroll(Vec2 target, float seconds, bool attenuated) {
    // A duration that is zero, negative or not finite jumps, so the step below never divides by
    // zero.
    if (!std::isfinite(seconds) || seconds <= 0) {
        jumpTo(target);
        return;
    }
    autoFrom_ = inner_->getPosition();
    autoTarget_ = target;
    autoSeconds_ = seconds;
    autoElapsed_ = 0;
    autoAttenuated_ = attenuated;
    autoScrolling_ = true;
    // The step reads its run from the members, not from captured values, so they are all set
    // before it is scheduled.
    schedule(
        [this](float dt) {
            autoElapsed_ += dt;
            // Ends exactly on the target, also after many float steps.
            if (autoElapsed_ + 1e-6 >= autoSeconds_) {
                Vec2 target = autoTarget_;
                stopAutoScroll();
                inner_->setPosition(target);
                return;
            }
            float t = static_cast<float>(autoElapsed_ / autoSeconds_);
            // Cubic ease-out: halfway through the time, t = 0.5 becomes 0.875.
            if (autoAttenuated_) t = 1 - (1 - t) * (1 - t) * (1 - t);
            inner_->setPosition(autoFrom_ + (autoTarget_ - autoFrom_) * t);
        },
        0, kAutoScrollKey);
}

void ScrollView::stopAutoScroll() {
    if (!autoScrolling_) return;
    autoScrolling_ = false;
    unschedule(kAutoScrollKey);
}

// --- touches --------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    // Disabling in mid-touch counts as a release, including the spring back; later moves of that
    // touch are ignored because holding_ is false.
    if (!enabled && holding_) endHold();
}

void ScrollView::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

bool ScrollView::isSwallowTouches() const {
    return listener_->isSwallowTouches();
}

bool ScrollView::touchBegan(const Touch& touch) {
    // While one touch is held, a second one is refused, so the drag start values belong to a
    // single finger.
    if (!touchEnabled_ || holding_ || !visibleAlongParentChain(this)) return false;
    if (!getWorldBoundingBox().containsPoint(touch.location)) return false;
    // A finger on the content stops automatic scrolling where it is.
    stopAutoScroll();
    holding_ = true;
    dragging_ = false;
    // Kept in the view's own space, so a drag follows the finger when the view is scaled or
    // rotated.
    dragStartLocal_ = convertToNodeSpace(touch.location);
    dragStartPosition_ = inner_->getPosition();
    return true;
}

void ScrollView::touchMoved(const Touch& touch) {
    if (!holding_) return;
    if (!dragging_) {
        Vec2 travel = touch.location - touch.startLocation;
        // Only travel along the scroll direction counts: in a vertical view, 20 points sideways
        // and 5 up start no drag.
        float distance = direction_ == Direction::Vertical     ? std::abs(travel.y)
                         : direction_ == Direction::Horizontal ? std::abs(travel.x)
                                                               : travel.length();
        if (distance < dragThreshold) return;
        dragging_ = true;
    }
    // The content follows the finger from where both were at the start.
    Vec2 moved = convertToNodeSpace(touch.location) - dragStartLocal_;
    Range r = positionRange();
    Vec2 p = inner_->getPosition();
    // The target is computed from the drag's start, not from the last position, so the halving
    // past an end does not compound from move to move. An axis that does not scroll keeps its
    // coordinate.
    if (scrollsHorizontally())
        p.x = boundedCoordinate(dragStartPosition_.x + moved.x, r.minimum.x, r.maximum.x,
                                contentSize_.width, bounceEnabled_);
    if (scrollsVertically())
        p.y = boundedCoordinate(dragStartPosition_.y + moved.y, r.minimum.y, r.maximum.y,
                                contentSize_.height, bounceEnabled_);
    inner_->setPosition(p);
}

void ScrollView::touchEnded(const Touch& /*touch*/) {
    if (holding_) endHold();
}

void ScrollView::endHold() {
    holding_ = false;
    dragging_ = false;
    Vec2 p = inner_->getPosition();
    Vec2 inside = clampToRange(p);
    // This does not depend on bounce or on a drag having begun: a tap that halts a spring back
    // starts it again on release.
    if (inside != p) startAutoScroll(inside, bounceBackSeconds, true);
}

void ScrollView::onExit() {
    // Unlike endHold, this drops the touch without starting a scroll.
    holding_ = false;
    dragging_ = false;
    Node::onExit();
}

// --- drawing ----------------------------------------------------------------------------------

void ScrollView::visit(RenderQueue& queue, const Affine& parentTransform) {
    if (!isVisible()) return;
    Affine transform = parentTransform * nodeToParentTransform();
    // The clip is an upright rectangle, so a rotated view clips to the bounds of its turned box.
    Rect box = transform.applyToRect({0, 0, contentSize_.width, contentSize_.height});
    if (!std::isfinite(box.minX()) || !std::isfinite(box.minY()) || !std::isfinite(box.maxX()) ||
        !std::isfinite(box.maxY()))
        return;
    // Bounded so that the int conversion below cannot overflow.
    constexpr float kLimit = 1 << 24;
    int x0 = firstPixel(std::clamp(box.minX(), -kLimit, kLimit));
    int x1 = firstPixel(std::clamp(box.maxX(), -kLimit, kLimit));
    int y0 = firstPixel(std::clamp(box.minY(), -kLimit, kLimit));
    int y1 = firstPixel(std::clamp(box.maxY(), -kLimit, kLimit));
    PixelRect clip{x0, y0, x1 - x0, y1 - y0};
    PixelRect previous = queue.clip();
    // A view inside another may only narrow the outer clip. Width 0 means none was set.
    if (previous.width != 0) clip = intersect(clip, previous);
    // An empty clip shows nothing (a clip of width 0 would mean "no clip").
    if (clip.width <= 0 || clip.height <= 0) return;
    queue.setClip(clip);
    // Takes the parent's transform, not the one computed above, which already includes this node's
    // own.
    Node::visit(queue, parentTransform);
    drawScrollBar(queue, transform);
    // Siblings drawn later need the outer clip back. The early returns all come before setClip, so
    // none skips this.
    queue.setClip(previous);
}

void ScrollView::drawScrollBar(RenderQueue& queue, const Affine& transform) {
    if (!scrollBarEnabled_ || getOpacity() == 0) return;
    Range r = positionRange();
    Size view = contentSize_;
    Size inner = inner_->getContentSize();
    Vec2 p = inner_->getPosition();
    auto addBar = [&](float x, float y, float width, float height) {
        DrawCommand command;
        // A 1x1 solid region stretched over the bar, y down in the region.
        command.source = {0, 0, 1, 1};
        // Maps the region's (0, 0) to the bar's top-left (x, y + height) and (1, 1) to its
        // bottom-right (x + width, y).
        command.transform = transform * Affine{width, 0, 0, -height, x, y + height};
        command.tint = {kScrollBarColor.r, kScrollBarColor.g, kScrollBarColor.b,
                        static_cast<uint8_t>(kScrollBarColor.a * getOpacity() / 255)};
        queue.add(getGlobalZOrder(), command);
    };
    if (scrollsVertically() && inner.height > view.height && r.maximum.y > r.minimum.y) {
        // A view of 200 over 500 gives a bar of 80. For very long content the length stops at
        // twice the bar width, 8.
        float length = std::max(view.height * view.height / inner.height, 2 * scrollBarWidth);
        // 0 at the top, 1 at the bottom.
        float f = std::clamp((p.y - r.minimum.y) / (r.maximum.y - r.minimum.y), 0.0f, 1.0f);
        // y counts up, so f = 0 puts the bar highest: (200 - 80) * 1 = 120. The clamp on f keeps
        // it inside the view during overshoot.
        addBar(view.width - scrollBarWidth - 2, (view.height - length) * (1 - f), scrollBarWidth,
               length);
    }
    if (scrollsHorizontally() && inner.width > view.width && r.maximum.x > r.minimum.x) {
        float length = std::max(view.width * view.width / inner.width, 2 * scrollBarWidth);
        // 0 at the left, 1 at the right.
        float f = std::clamp((r.maximum.x - p.x) / (r.maximum.x - r.minimum.x), 0.0f, 1.0f);
        // Left is the larger x, so f counts down from the maximum: over the range [-200, 0], a
        // position of -50 gives 0.25.
        addBar((view.width - length) * f, 2, length, scrollBarWidth);
    }
}

}  // namespace engine
