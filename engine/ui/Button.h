#pragma once
// Button: an image that reacts to touches, with optional pressed and
// disabled images and a zoom while pressed.
//
// Touch rules (the button owns its touch listener):
// - a touch starts on the button when it falls inside the button's world
//   bounding box and the button is enabled and visible along its whole
//   parent chain: Began, then Moved for every move;
// - released inside the box: Ended; released outside or cancelled by the
//   system: Canceled;
// - whatever happens, the button ends up at its resting scale with its
//   normal look. The resting scale is the scale the button had when the
//   press began (or, while a zoom back is still running, the one it is
//   returning to), so repeated presses never pile up zooms.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class TouchListener;
struct Touch;

class Button : public Node {
  public:
    enum class TouchEventType { Began = 0, Moved = 1, Ended = 2, Canceled = 3 };
    using TouchEventCallback = std::function<void(Button*, TouchEventType)>;

    // Image names go through the texture cache (a missing file shows its
    // placeholder); "" means no image of that kind. Null without a normal image.
    static std::shared_ptr<Button> create(const std::string& normalImage,
                                          const std::string& pressedImage = "",
                                          const std::string& disabledImage = "");
    bool init(const std::string& normalImage, const std::string& pressedImage,
              const std::string& disabledImage);
    std::string className() const override { return "Button"; }

    // An empty normal name keeps the current normal image; empty pressed or
    // disabled names remove those images.
    void loadTextures(const std::string& normalImage, const std::string& pressedImage = "",
                      const std::string& disabledImage = "");
    const std::string& getNormalImageName() const;
    const std::string& getPressedImageName() const;
    const std::string& getDisabledImageName() const;
    // The image shown now.
    const std::shared_ptr<Texture>& getShownTexture() const;

    // A disabled button shows its disabled image (when it has one) and takes
    // no touches; disabling it while pressed releases it without an event.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // A button that is not bright shows its disabled image but still works.
    void setBright(bool bright) { bright_ = bright; }
    bool isBright() const { return bright_; }
    // True while a touch holds the button down inside its box.
    bool isHighlighted() const { return highlighted_; }

    // Zoom while pressed: the scale goes to resting * (1 + zoomScale) in
    // zoomSeconds and back to resting in the same time on release.
    void setPressedActionEnabled(bool enabled);
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setZoomScale(float zoomScale);
    float getZoomScale() const { return zoomScale_; }
    static constexpr float zoomSeconds = 0.05f;

    // Default true: a touch the button takes is kept from the nodes below.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    void addTouchEventListener(TouchEventCallback callback) { callback_ = std::move(callback); }

    void onExit() override;
    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch, bool cancelled);
    bool hitTest(Vec2 worldPoint) const;
    void setHighlighted(bool highlighted);
    // Animates the scale towards (sx, sy) over zoomSeconds.
    void zoomTo(float scaleX, float scaleY);
    void finishZoom();
    void releasePress();
    void notify(TouchEventType type);

    std::shared_ptr<Texture> normal_;
    std::shared_ptr<Texture> pressed_;
    std::shared_ptr<Texture> disabled_;
    std::shared_ptr<TouchListener> listener_;
    TouchEventCallback callback_;

    bool enabled_ = true;
    bool bright_ = true;
    bool pressedActionEnabled_ = false;
    float zoomScale_ = 0.1f;
    // The current touch belongs to this button.
    bool holding_ = false;
    bool highlighted_ = false;

    float restingScaleX_ = 1;
    float restingScaleY_ = 1;
    bool zooming_ = false;
    // The scale differs from the resting scale because of the zoom.
    bool awayFromRest_ = false;
    Vec2 zoomFrom_;
    Vec2 zoomTarget_;
    double zoomElapsed_ = 0;
};

}  // namespace engine
