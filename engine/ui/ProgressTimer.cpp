/*
 * Draws the part of a sprite's texture that a percentage covers, as a bar or as a radial sweep.
 * The setters store clamped state, and draw then picks a path by type: the bar narrows the
 * command's source rectangle, the sweep draws a masked copy of the image. Both paths take
 * transform, tint and blend from baseCommand. The masked copy is kept between frames with the
 * state it was built from. barPixels reads the sprite's texture unchecked, so a textured sprite
 * must have been set before it is called.
 */
#include "engine/ui/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderQueue.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float clampUnit(float v) {
    // Infinity also becomes 0, not 1, because the finite test comes before the clamp.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0;
}

uint8_t multiply(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(divideBy255(a * b));
}

// The covered interval [from, to] of one axis, in fractions of the sprite.
void barInterval(float rate, float midpoint, float fraction, float& from, float& to) {
    // With rate 1, midpoint 0.5 and fraction 0.25, extent is 0.25 and the interval is [0.375,
    // 0.625]; with rate 0, extent is 1 and the interval is [0, 1].
    float extent = (1 - rate) + rate * fraction;
    from = midpoint * (1 - extent);
    to = from + extent;
}

}  // namespace

std::shared_ptr<ProgressTimer> ProgressTimer::create(std::shared_ptr<Sprite> sprite) {
    return makeNode<ProgressTimer>(std::move(sprite));
}

bool ProgressTimer::init(std::shared_ptr<Sprite> sprite) {
    if (!sprite || !sprite->getTexture()) return false;
    setSprite(std::move(sprite));
    return true;
}

void ProgressTimer::setSprite(std::shared_ptr<Sprite> sprite) {
    // A sprite without a texture is ignored and the previous one stays, because the drawing code
    // dereferences the texture.
    if (!sprite || !sprite->getTexture()) return;
    sprite_ = std::move(sprite);
    setContentSize(sprite_->getContentSize());
}

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    midpoint_ = {clampUnit(midpoint.x), clampUnit(midpoint.y)};
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    barChangeRate_ = {clampUnit(rate.x), clampUnit(rate.y)};
}

void ProgressTimer::setPercentage(float percentage) {
    percentage_ = std::isfinite(percentage) ? std::clamp(percentage, 0.0f, 100.0f) : 0;
}

PixelRect ProgressTimer::barPixels() const {
    const Image& image = *sprite_->getTexture()->image();
    float fraction = percentage_ / 100;
    Vec2 midpoint = reverse_ ? Vec2{1 - midpoint_.x, 1 - midpoint_.y} : midpoint_;
    float x0, x1, y0, y1;
    barInterval(barChangeRate_.x, midpoint.x, fraction, x0, x1);
    barInterval(barChangeRate_.y, midpoint.y, fraction, y0, y1);
    int w = image.width(), h = image.height();
    auto toPixel = [](float f, int size) {
        // Each edge is rounded by itself: 0.25 of 10 pixels is 2.5, which becomes 3.
        return std::clamp(static_cast<int>(std::lround(f * size)), 0, size);
    };
    int left = toPixel(x0, w), right = toPixel(x1, w);
    // Fractions count up from the bottom; image rows count down from the top.
    int top = toPixel(1 - y1, h), bottom = toPixel(1 - y0, h);
    // A small percentage can round to nothing: 1% of 40 pixels grown from the left gives both
    // edges 0.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

DrawCommand ProgressTimer::baseCommand(const Affine& transform) const {
    const auto& texture = sprite_->getTexture();
    Size size = texture->size();
    DrawCommand command;
    // The sprite's image is stretched over this node's box.
    Affine fit = Affine::scaling(size.width > 0 ? contentSize_.width / size.width : 1,
                                 size.height > 0 ? contentSize_.height / size.height : 1);
    // The rightmost factor applies first: image pixels to content space, then the stretch, then
    // the node's transform.
    command.transform = transform * fit * imageToContent(size.width, size.height, isFlippedX());
    Color3B own = getColor(), sprite = sprite_->getColor();
    command.tint = {multiply(own.r, sprite.r), multiply(own.g, sprite.g), multiply(own.b, sprite.b),
                    multiply(getOpacity(), sprite_->getOpacity())};
    command.blend = sprite_->getBlendFunc();
    return command;
}

void ProgressTimer::draw(RenderQueue& queue, const Affine& transform) {
    if (!sprite_ || getOpacity() == 0 || percentage_ <= 0) return;
    if (type_ == Type::Bar)
        drawBar(queue, transform);
    else
        drawRadial(queue, transform);
}

void ProgressTimer::drawBar(RenderQueue& queue, const Affine& transform) {
    PixelRect covered = barPixels();
    // A source of width 0 would mean the whole image.
    if (covered.width == 0 || covered.height == 0) return;
    const auto& image = sprite_->getTexture()->image();
    DrawCommand command = baseCommand(transform);
    command.image = image.get();
    command.source = covered;
    // The region's top-left corner is at its place in the image.
    command.transform = command.transform * Affine::translation(static_cast<float>(covered.x),
                                                                static_cast<float>(covered.y));
    queue.add(getGlobalZOrder(), command, image);
}

const std::shared_ptr<const Image>& ProgressTimer::radialImage() {
    const auto& source = sprite_->getTexture()->image();
    // The source is compared by pointer. Holding it in radialSource_ keeps that address from being
    // reused by another image.
    if (radialImage_ && radialSource_ == source && radialPercentage_ == percentage_ &&
        radialMidpoint_ == midpoint_ && radialReverse_ == reverse_)
        return radialImage_;
    int w = source->width(), h = source->height();
    Image masked(w, h);
    float sweep = percentage_ / 100 * 2 * kPi;
    // The midpoint in image pixels, y down.
    float centreX = midpoint_.x * w, centreY = (1 - midpoint_.y) * h;
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = source->row(y);
        uint32_t* out = masked.row(y);
        for (int x = 0; x < w; ++x) {
            float dx = x + 0.5f - centreX, up = centreY - (y + 0.5f);
            // 0 straight up, growing clockwise.
            float angle = std::atan2(dx, up);
            // atan2 gives negative angles for the left half. Straight left is -pi/2, which becomes
            // 3pi/2, so that pixel appears only above 75%.
            if (angle < 0) angle += 2 * kPi;
            // Angle 0 is left alone; mirrored it would be a full turn and be covered last instead
            // of first.
            if (reverse_ && angle > 0) angle = 2 * kPi - angle;
            // The test for 100 keeps float rounding near a full turn from dropping pixels.
            if (angle < sweep || percentage_ >= 100) out[x] = in[x];
        }
    }
    radialImage_ = std::make_shared<const Image>(std::move(masked));
    // These fields are the key tested at the top, so any new input to the mask must be added in
    // both places.
    radialSource_ = source;
    radialPercentage_ = percentage_;
    radialMidpoint_ = midpoint_;
    radialReverse_ = reverse_;
    return radialImage_;
}

void ProgressTimer::drawRadial(RenderQueue& queue, const Affine& transform) {
    const auto& image = radialImage();
    if (image->empty()) return;
    DrawCommand command = baseCommand(transform);
    // The mask has the source image's dimensions, so baseCommand's transform fits without the
    // offset that drawBar adds.
    command.image = image.get();
    queue.add(getGlobalZOrder(), command, image);
}

}  // namespace engine
