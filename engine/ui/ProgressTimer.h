#pragma once
// ProgressTimer: shows the part of a sprite that a percentage covers, as a
// bar or as a clockwise sweep around a midpoint.
//
// Bar: on each axis the covered extent is (1 - rate) + rate * percentage/100
// of the sprite (a rate of 0 keeps that axis full), placed so that the
// midpoint stays fixed: [midpoint * (1 - extent), that + extent] in
// fractions of the sprite. With rate (1, 0) and midpoint (0, y) the bar
// grows from the left edge; midpoint (1, y) grows from the right; rate
// (0, 1) with midpoint (x, 0) grows from the bottom. Reverse direction
// mirrors the midpoint. The covered part is drawn through the command's
// source rectangle, so it is exact to the pixel.
//
// Radial: pixels whose centre lies within percentage/100 of a full turn,
// clockwise from straight up around the midpoint (counter-clockwise when
// reversed), are shown; the masked image is cached until something changes.
//
// The sprite is used as the source of the texture, colour and opacity; it
// is not a child and is not drawn by itself.

#include <memory>

#include "engine/actions/Actions.h"
#include "engine/render/Image.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

class ProgressTimer : public Node, public PercentageTarget {
  public:
    enum class Type { Radial, Bar };

    static std::shared_ptr<ProgressTimer> create(std::shared_ptr<Sprite> sprite);
    bool init(std::shared_ptr<Sprite> sprite);
    std::string className() const override { return "ProgressTimer"; }

    // The content size follows the sprite's.
    void setSprite(std::shared_ptr<Sprite> sprite);
    const std::shared_ptr<Sprite>& getSprite() const { return sprite_; }

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // Each coordinate is clamped to [0, 1].
    void setMidpoint(Vec2 midpoint);
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 rate);
    Vec2 getBarChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // Clamped to [0, 100]; not a number counts as 0.
    void setPercentage(float percentage) override;
    float getPercentage() const override { return percentage_; }

    // The bar's covered part in the sprite's image pixels (y down); empty
    // when nothing is covered.
    PixelRect barPixels() const;

    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    void drawBar(RenderQueue& queue, const Affine& transform);
    void drawRadial(RenderQueue& queue, const Affine& transform);
    DrawCommand baseCommand(const Affine& transform) const;
    const std::shared_ptr<const Image>& radialImage();

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Radial;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
    float percentage_ = 0;

    // The radial mask of the last drawn state.
    std::shared_ptr<const Image> radialImage_;
    std::shared_ptr<const Image> radialSource_;
    float radialPercentage_ = -1;
    Vec2 radialMidpoint_;
    bool radialReverse_ = false;
};

}  // namespace engine
