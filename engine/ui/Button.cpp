/*
 * Turns touches into a highlight, an optional zoom and callback events, and draws whichever of up
 * to three images fits the state. init wires a touch listener to touchBegan, touchMoved and
 * touchEnded, which share holding_ as the mark of an accepted touch and change the look through
 * setHighlighted. From there zoomTo schedules a stepwise scale change and finishZoom ends it.
 * awayFromRest_ tells that the stored resting scale is in use, from the press until the zoom back
 * is done. Events go out last, once the button's own state is settled.
 */
#include "engine/ui/Button.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/input/EventListener.h"
#include "engine/render/RenderQueue.h"

namespace engine {

namespace {

// The name getters return references, so the empty name needs static storage; a temporary would
// dangle.
const std::string kNoName;
// Schedule key of the zoom animation.
constexpr const char* kZoomKey = "\x01button.zoom";

// A node whose own flag is set still counts as hidden under a hidden ancestor.
bool visibleAlongParentChain(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

std::shared_ptr<Texture> loadTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    Engine* engine = Engine::current();
    return engine ? engine->textures().get(name) : nullptr;
}

}  // namespace

std::shared_ptr<Button> Button::create(const std::string& normalImage,
                                       const std::string& pressedImage,
                                       const std::string& disabledImage) {
    return makeNode<Button>(normalImage, pressedImage, disabledImage);
}

bool Button::init(const std::string& normalImage, const std::string& pressedImage,
                  const std::string& disabledImage) {
    if (normalImage.empty() || !Engine::current()) return false;
    loadTextures(normalImage, pressedImage, disabledImage);
    // Checked before the listener is made, so a failed init leaves none registered.
    if (!normal_) return false;

    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    // The listener belongs to this node, so it never outlives it.
    listener_->onTouchBegan = [this](const Touch& touch) { return touchBegan(touch); };
    listener_->onTouchMoved = [this](const Touch& touch) { touchMoved(touch); };
    listener_->onTouchEnded = [this](const Touch& touch) { touchEnded(touch, false); };
    listener_->onTouchCancelled = [this](const Touch& touch) { touchEnded(touch, true); };
    addEventListener(listener_);
    return true;
}

void Button::loadTextures(const std::string& normalImage, const std::string& pressedImage,
                          const std::string& disabledImage) {
    if (auto normal = loadTexture(normalImage)) {
        normal_ = std::move(normal);
        setContentSize(normal_->size());
    }
    pressed_ = loadTexture(pressedImage);
    disabled_ = loadTexture(disabledImage);
}

const std::string& Button::getNormalImageName() const {
    return normal_ ? normal_->name() : kNoName;
}
const std::string& Button::getPressedImageName() const {
    return pressed_ ? pressed_->name() : kNoName;
}
const std::string& Button::getDisabledImageName() const {
    return disabled_ ? disabled_->name() : kNoName;
}

// The disabled image wins over the pressed one: a dimmed button held down still looks disabled.
// Without a disabled image the choice falls through to pressed, then normal.
const std::shared_ptr<Texture>& Button::getShownTexture() const {
    if ((!enabled_ || !bright_) && disabled_) return disabled_;
    if (highlighted_ && pressed_) return pressed_;
    return normal_;
}

void Button::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Clearing holding_ makes the later touchEnded return early, which is why no Canceled event
    // follows.
    if (!enabled_ && holding_) releasePress();
}

void Button::setPressedActionEnabled(bool enabled) {
    pressedActionEnabled_ = enabled;
    if (!enabled && awayFromRest_) {
        // The scheduled step must go before the scale is reset, or its next run would move the
        // scale away again.
        unschedule(kZoomKey);
        zooming_ = false;
        awayFromRest_ = false;
        setScale(restingScaleX_, restingScaleY_);
    }
}

void Button::setZoomScale(float zoomScale) {
    // NaN or infinity keeps the previous factor. A negative one is accepted and shrinks the
    // button: -0.1 takes a scale of 1 to 0.9.
    if (std::isfinite(zoomScale)) zoomScale_ = zoomScale;
}

void Button::setSwallowTouches(bool swallow) {
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Button::isSwallowTouches() const {
    return listener_ && listener_->isSwallowTouches();
}

// --- touches -------------------------------------------------------------------------

bool Button::hitTest(Vec2 worldPoint) const {
    return getWorldBoundingBox().containsPoint(worldPoint);
}

bool Button::touchBegan(const Touch& touch) {
    // One press at a time: a second touch is refused while holding_ is set.
    if (!enabled_ || holding_ || !visibleAlongParentChain(this) || !hitTest(touch.location))
        return false;
    holding_ = true;
    setHighlighted(true);
    notify(TouchEventType::Began);
    return true;
}

void Button::touchMoved(const Touch& touch) {
    if (!holding_) return;
    // Sliding out drops the highlight and starts the zoom back, sliding in restores both; the
    // touch stays held either way, so Moved is sent outside the box too.
    setHighlighted(hitTest(touch.location));
    notify(TouchEventType::Moved);
}

void Button::touchEnded(const Touch& touch, bool cancelled) {
    if (!holding_) return;
    // Decide before the zoom goes back: the box the player saw counts.
    bool inside = !cancelled && hitTest(touch.location);
    // The press is over before the callback runs, so a callback that asks isHighlighted() gets
    // false.
    releasePress();
    notify(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Button::releasePress() {
    holding_ = false;
    setHighlighted(false);
}

void Button::notify(TouchEventType type) {
    if (!callback_) return;
    // The callback may remove this button or replace its callback.
    auto self = weak_from_this().lock();
    // Replacing callback_ during a direct call would destroy the function that is running. The
    // copy, like self, lasts until this method returns.
    auto callback = callback_;
    callback(this, type);
}

void Button::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    if (!pressedActionEnabled_) return;
    if (highlighted) {
        // Mid-way back from an earlier press, the scale is not the resting one.
        if (!awayFromRest_) {
            restingScaleX_ = getScaleX();
            restingScaleY_ = getScaleY();
        }
        awayFromRest_ = true;
        // With a resting scale of 1 and zoomScale_ 0.1 the target is 1.1. A new press at 1.04 on
        // the way back aims at 1.1 again, not at 1.144.
        zoomTo(restingScaleX_ * (1 + zoomScale_), restingScaleY_ * (1 + zoomScale_));
    } else if (awayFromRest_) {
        // Skipped when the zoom was switched on in mid-press: no resting scale was stored for that
        // press.
        zoomTo(restingScaleX_, restingScaleY_);
    }
}

void Button::zoomTo(float scaleX, float scaleY) {
    // Starting from the current scale avoids a jump when a zoom is reversed midway; the new leg
    // still takes the full zoomSeconds.
    zoomFrom_ = {getScaleX(), getScaleY()};
    zoomTarget_ = {scaleX, scaleY};
    zoomElapsed_ = 0;
    zooming_ = true;
    // A node that is not running gets the target scale at once instead of waiting for scheduled
    // steps.
    if (!isRunning()) {
        finishZoom();
        return;
    }
    schedule(
        [this](float dt) {
            zoomElapsed_ += dt;
            if (zoomElapsed_ + 1e-6 >= zoomSeconds) {
                finishZoom();
                // finishZoom unschedules this very callback, so nothing is touched after it.
                return;
            }
            // From 1 to 1.1 with steps of 0.02 s: t is 0.4, then 0.8, giving 1.04 and 1.08; the
            // third step passes zoomSeconds and finishZoom sets exactly 1.1.
            float t = static_cast<float>(zoomElapsed_ / zoomSeconds);
            Vec2 scale = zoomFrom_ + (zoomTarget_ - zoomFrom_) * t;
            setScale(scale.x, scale.y);
        },
        0, kZoomKey);
}

void Button::finishZoom() {
    unschedule(kZoomKey);
    zooming_ = false;
    setScale(zoomTarget_.x, zoomTarget_.y);
    // After a zoom in the flag stays set, so that the release knows it has a scale to return to.
    if (!highlighted_) awayFromRest_ = false;
}

void Button::onExit() {
    // A button taken off the screen mid-press must not come back pressed.
    holding_ = false;
    // Must be cleared before finishZoom, which resets awayFromRest_ only when the button is not
    // highlighted.
    highlighted_ = false;
    if (awayFromRest_) {
        zoomTarget_ = {restingScaleX_, restingScaleY_};
        finishZoom();
    }
    Node::onExit();
}

// --- drawing ---------------------------------------------------------------------------

void Button::draw(RenderQueue& queue, const Affine& transform) {
    const auto& texture = getShownTexture();
    if (!texture || getOpacity() == 0) return;
    const auto& image = texture->image();
    DrawCommand command;
    command.image = image.get();
    // Another image than the normal one is stretched over the same box.
    Size size = texture->size();
    // A 100 x 100 pressed image on a 200 x 100 box is scaled by 2 and 1. A side of zero keeps the
    // factor 1 instead of dividing by zero.
    Affine fit = Affine::scaling(size.width > 0 ? contentSize_.width / size.width : 1,
                                 size.height > 0 ? contentSize_.height / size.height : 1);
    command.transform = transform * fit * imageToContent(size.width, size.height, isFlippedX());
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    queue.add(getGlobalZOrder(), command, image);
}

}  // namespace engine
