#pragma once
// The software rasteriser: draws images and solid quads into an RGBA image
// (premultiplied) with nearest-neighbour sampling, any affine transform, a
// tint and a blend function. The window, screenshots and render textures
// all draw through here.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

enum class BlendFactor {
    Zero,
    One,
    SourceColor,
    OneMinusSourceColor,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationColor,
    OneMinusDestinationColor,
    DestinationAlpha,
    OneMinusDestinationAlpha
};

// result = source * source factor + destination * destination factor, per
// channel, in premultiplied space, clamped to 255.
struct BlendFunc {
    BlendFactor source = BlendFactor::One;
    BlendFactor destination = BlendFactor::OneMinusSourceAlpha;

    // Premultiplied "over".
    static constexpr BlendFunc normal() {
        return {BlendFactor::One, BlendFactor::OneMinusSourceAlpha};
    }
    // Clears the target where the source is opaque, keeps it where the
    // source is transparent.
    static constexpr BlendFunc erase() {
        return {BlendFactor::Zero, BlendFactor::OneMinusSourceAlpha};
    }
    static constexpr BlendFunc additive() { return {BlendFactor::One, BlendFactor::One}; }
    bool operator==(const BlendFunc&) const = default;
};

// Pixels, y down.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct DrawCommand {
    // Premultiplied source; nullptr draws a solid quad of size
    // source.width x source.height in the tint colour.
    const Image* image = nullptr;
    // Region of the image to draw (sprite-sheet frames); width 0 = the whole
    // image. Parts of the region outside the image are not drawn.
    PixelRect source{};
    // Maps region pixel space (x right, y down, origin at the region's
    // top-left corner, the region covers [0,w]x[0,h]) to target pixels.
    Affine transform{};
    // Colour multiplier (r, g, b) and opacity (a), applied to the
    // premultiplied source.
    Color4B tint{255, 255, 255, 255};
    BlendFunc blend{};
    // Scissor in target pixels; width 0 = the whole target.
    PixelRect clip{};
    // When known, the part of the image (image pixels) outside which every
    // pixel is transparent black (a render texture drawn into a little).
    // Unset: anything may be anywhere.
    std::optional<PixelRect> content{};
};

// Draws one command with nearest-neighbour sampling: a target pixel is
// covered when its centre, mapped back through the inverse transform, falls
// inside the region (half-open, so an unrotated w x h sprite at an integer
// offset covers exactly w x h pixels), and takes the texel under that point.
// A singular or non-finite transform, or opacity 0, draws nothing. The
// target may also be the command's image. Returns a box holding every
// target pixel the command may have changed (empty when none).
PixelRect draw(Image& target, const DrawCommand& command);

// Draws the commands in order, the same pixels as calling draw() for each.
// A tall target is drawn in bands of rows, every command into one band
// before the next, so that the rows being drawn stay in the processor's
// cache; in each band, what a later opaque command replaces is not drawn.
// Returns a box holding every pixel that a command with a source
// factor other than zero may have changed: the pixels that may have turned
// from transparent black to something else (empty when none).
PixelRect drawAll(Image& target, std::span<const DrawCommand* const> commands);

// True when drawing the command sets every pixel of the target to a value
// that does not depend on what the pixel held: an opaque (or copied) source
// over the whole target, unrotated. Whatever was drawn before it is hidden.
// False whenever the fast paths are off.
bool coversTarget(const Image& target, const DrawCommand& command);

// The fast paths give the same pixels as the general ones: opaque untinted
// runs under the normal blend are copied, and integer magnification
// duplicates texels instead of looking each column up, a frame skips what a
// later command covers (coversTarget), pixels outside a command's known
// content are skipped, drawAll works in bands, and eight-pixel kernels run
// where the processor has them. They are on by default; turning them off
// draws everything through the general paths, so that the two can be
// compared. Process-wide.
void setRasterizerFastPaths(bool enabled);
bool rasterizerFastPaths();

// Fills the whole target with a straight colour.
void clear(Image& target, Color4B straightColor);

}  // namespace engine
