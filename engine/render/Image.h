#pragma once
// Image: an RGBA8 pixel buffer with premultiplied alpha, rows top to bottom,
// plus PNG/JPEG decoding and PNG encoding. Every image that enters the engine
// passes through decodeImage, so a corrupt or truncated file becomes
// std::nullopt here and never reaches the rasteriser.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

// A pixel is stored as one uint32 whose bytes in memory are R, G, B, A.
static_assert(std::endian::native == std::endian::little, "pixel packing assumes little endian");

constexpr uint32_t packPixel(Color4B c) {
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}
constexpr Color4B unpackPixel(uint32_t p) {
    return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
}
// Exact rounding of x / 255 for 0 <= x <= 65535.
constexpr uint32_t divideBy255(uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}
Color4B premultiply(Color4B straight);
// Inverse of premultiply for every valid premultiplied value (colour <= alpha).
Color4B unpremultiply(Color4B premultiplied);

class Image {
  public:
    Image() = default;
    // Transparent black; a non-positive size gives an empty image.
    Image(int width, int height);
    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    // A moved-from image is empty (not a size without pixels).
    Image(Image&& other) noexcept { *this = std::move(other); }
    Image& operator=(Image&& other) noexcept {
        if (this == &other) return *this;
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        pixels_ = std::move(other.pixels_);
        other.pixels_.clear();
        opacity_ = std::exchange(other.opacity_, Opacity::Unknown);
        runs_ = std::move(other.runs_);
        other.runs_.reset();
        runRequests_ = std::exchange(other.runRequests_, 0);
        showsWriting_ = std::exchange(other.showsWriting_, false);
        return *this;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Taking the mutable pointer forgets the cached opacity, so write pixels
    // through a pointer taken after the last fill() or decode.
    uint32_t* data() {
        forgetPixels();
        return pixels_.data();
    }
    const uint32_t* data() const { return pixels_.data(); }
    uint32_t* row(int y) { return data() + size_t(y) * size_t(width_); }
    const uint32_t* row(int y) const { return data() + size_t(y) * size_t(width_); }

    // Premultiplied value as stored; (0,0,0,0) outside the image.
    Color4B pixel(int x, int y) const;
    // Un-premultiplied; (0,0,0,0) outside the image.
    Color4B straightPixel(int x, int y) const;
    // Stores a straight colour (premultiplies it); ignored outside the image.
    void setPixel(int x, int y, Color4B straightColor);
    void fill(Color4B straightColor);

    // True when every pixel has alpha 255 (an empty image is not opaque).
    // Computed once and cached until the pixels may have changed.
    bool isOpaque() const;

    // Each row cut into runs of pixels that are all opaque, all transparent
    // black, or mixed; runs shorter than kShortestRun are folded into the
    // mixed ones around them (a short copy or skip saves less than it costs
    // to set up). Worked out on the second request after the pixels last
    // changed, so a picture redrawn before every use (a render texture)
    // never pays for it; null before that and for an empty image.
    struct RowRuns {
        enum class Kind : uint8_t { Mixed, Opaque, Clear };
        struct Run {
            int32_t start = 0, count = 0;
            Kind kind = Kind::Mixed;
        };
        static constexpr int kShortestRun = 64;
        // Row y's runs are runs[first[y]] up to runs[first[y + 1]].
        std::vector<uint32_t> first;
        std::vector<Run> runs;
    };
    const RowRuns* rowRuns() const;

    // Marks a picture whose writing must read the right way round (the
    // labelled boxes): drawn mirrored, its texels are mirrored back within
    // the drawn region, so a flipped sprite shows the box in its place with
    // its words readable.
    bool showsWriting() const { return showsWriting_; }
    void setShowsWriting(bool writing) { showsWriting_ = writing; }

  private:
    enum class Opacity : uint8_t { Unknown, Opaque, Translucent };
    void forgetPixels() {
        opacity_ = Opacity::Unknown;
        runs_.reset();
        runRequests_ = 0;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    mutable Opacity opacity_ = Opacity::Unknown;
    // Shared by copies, which hold the same pixels.
    mutable std::shared_ptr<const RowRuns> runs_;
    mutable uint8_t runRequests_ = 0;
    bool showsWriting_ = false;
};

// Largest width or height accepted from a file.
inline constexpr int maximumImageDimension = 16384;

// PNG or JPEG from memory / file. std::nullopt for anything that is not a
// complete valid image: empty, truncated (a PNG without IEND, a JPEG without
// its end marker), corrupt, another format, or larger than
// maximumImageDimension on a side.
std::optional<Image> decodeImage(const uint8_t* bytes, size_t size);
std::optional<Image> loadImageFile(const std::string& path);

// RGBA PNG with straight alpha; empty for an empty image (PNG has no 0x0).
std::vector<uint8_t> encodePng(const Image& image);
// Atomic (FileSystem::writeFileAtomically): writes a temporary file beside
// the target, syncs it and renames it over the target, so a crash leaves
// either the old file or the new one. The folder must exist. False on any
// failure (the target is then untouched).
bool savePng(const Image& image, const std::string& path);

}  // namespace engine
