#pragma once
// ScrollView: a clipped window onto a larger inner container.
//
// The view's content size is the visible area; its anchor is its lower-left
// corner. The inner container holds the content and moves inside the view:
// vertically it ranges from "top" (its top edge at the view's top edge) to
// "bottom" (its bottom edge at the view's bottom edge); an inner container
// shorter than the view stays at the top. Horizontally "left" puts its left
// edge at the view's left edge.
//
// Children added to the view through ScrollView::addChild go into the inner
// container. (Node::addChild called through a plain Node pointer adds to the
// view itself: such a child is clipped but does not scroll.)
//
// Dragging inside the view moves the inner container once the touch has
// travelled dragThreshold points, so a tap moves nothing. Without bounce the
// position is clamped to its range; with bounce it may overshoot while
// dragging and springs back over bounceBackSeconds after the release.
// Children are asked for touches before the view (they are drawn above it),
// so their own listeners still see taps.

#include <memory>

#include "engine/scene/Node.h"

namespace engine {

class TouchListener;
struct Touch;

class ScrollView : public Node {
  public:
    enum class Direction { Vertical, Horizontal, Both };

    static std::shared_ptr<ScrollView> create();
    bool init() override;
    std::string className() const override { return "ScrollView"; }

    // Content children go into the inner container.
    void addChild(const std::shared_ptr<Node>& child);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag);
    void addContentChild(const std::shared_ptr<Node>& child) { addChild(child); }

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    // The visible area. The inner container keeps its distance from the top.
    void setContentSize(Size size) override;
    Node* getInnerContainer() const { return inner_.get(); }
    // Keeps the distance of the inner container's top from the view's top.
    void setInnerContainerSize(Size size);
    Size getInnerContainerSize() const;
    // Placed as given, without clamping (a position that is not a number is
    // ignored).
    void setInnerContainerPosition(Vec2 position);
    Vec2 getInnerContainerPosition() const;

    void setBounceEnabled(bool enabled) { bounceEnabled_ = enabled; }
    bool isBounceEnabled() const { return bounceEnabled_; }
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    // Without touch, the view only scrolls under program control.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Default true.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // Moves over the given seconds of frame steps, easing out when
    // attenuated, linearly otherwise; 0 seconds jumps at once.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    bool isAutoScrolling() const { return autoScrolling_; }
    bool isDragging() const { return dragging_; }

    static constexpr float dragThreshold = 8;
    static constexpr float bounceBackSeconds = 0.3f;
    // How far a drag may pull past an end with bounce on, as a part of the
    // view's extent; beyond an end the content follows half the movement.
    static constexpr float maximumOvershoot = 0.5f;
    static constexpr float scrollBarWidth = 4;

    // Clips the subtree to the view's box and draws the scroll bar on top.
    void visit(RenderQueue& queue, const Affine& parentTransform) override;
    void onExit() override;

  private:
    struct Range {
        Vec2 minimum;
        Vec2 maximum;
    };
    Range positionRange() const;
    Vec2 clampToRange(Vec2 position) const;
    Vec2 topPosition() const;
    Vec2 bottomPosition() const;
    Vec2 leftPosition() const;
    Vec2 rightPosition() const;
    bool scrollsVertically() const { return direction_ != Direction::Horizontal; }
    bool scrollsHorizontally() const { return direction_ != Direction::Vertical; }

    void startAutoScroll(Vec2 target, float seconds, bool attenuated);
    void stopAutoScroll();
    void jumpTo(Vec2 position);

    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void endHold();
    void drawScrollBar(RenderQueue& queue, const Affine& transform);

    std::shared_ptr<Node> inner_;
    std::shared_ptr<TouchListener> listener_;
    Direction direction_ = Direction::Vertical;
    bool bounceEnabled_ = false;
    bool scrollBarEnabled_ = true;
    bool touchEnabled_ = true;

    bool holding_ = false;
    bool dragging_ = false;
    Vec2 dragStartLocal_;
    Vec2 dragStartPosition_;

    bool autoScrolling_ = false;
    bool autoAttenuated_ = false;
    Vec2 autoFrom_;
    Vec2 autoTarget_;
    double autoElapsed_ = 0;
    float autoSeconds_ = 0;
};

}  // namespace engine
