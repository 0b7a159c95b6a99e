/*
 * Measures text when it changes and renders it to an image only when drawn. Setters that can alter
 * the layout end in invalidate, which drops the image and refreshes the content size through the
 * engine's font renderer; a colour change drops the image alone. draw derives a pixel scale from
 * the queue's transform and asks textImage for an image at that scale, which is reused until the
 * scale differs or a setter has dropped it. Setters return early when nothing changes, so
 * repeating a value costs no new rendering.
 */
#include "engine/ui/Label.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/Engine.h"
#include "engine/media/Placeholders.h"
#include "engine/render/RenderQueue.h"
#include "engine/services/FileSystem.h"

namespace engine {

namespace {

// The error_code overload returns false where the other would throw, so a path that cannot be
// examined is passed over and the search goes on.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Asset pack first, then the manifest's Debian paths, then its fallbacks.
std::string resolveFontPath(Engine& engine, const std::string& fontFile) {
    if (!fontFile.empty()) {
        std::string found = engine.files().fullPathForFilename(fontFile);
        if (!found.empty()) return found;
    }
    for (const std::string& candidate : engine.placeholders().fontCandidates(fontFile))
        if (isRegularFile(candidate)) return candidate;
    for (const std::string& fallback : engine.placeholders().fallbackFonts())
        if (isRegularFile(fallback)) return fallback;
    return {};
}

// Runs vsnprintf twice, first to measure and then to write. The measuring pass works on a copy
// because a va_list that one call has consumed cannot be used again. A null format, a format error
// (negative length) and empty output all give an empty string.
std::string formatArguments(const char* formatString, va_list arguments) {
    if (formatString == nullptr) return {};
    va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, formatString, measuring);
    va_end(measuring);
    if (length <= 0) return {};
    size_t kept = std::min(static_cast<size_t>(length), Label::maximumFormattedLength);
    // One byte more than the text, for the terminator vsnprintf writes. An output of 20000 bytes
    // is kept to 16384 in a buffer of 16385, and the returned string leaves the terminator out.
    std::vector<char> buffer(kept + 1);
    std::vsnprintf(buffer.data(), buffer.size(), formatString, arguments);
    return std::string(buffer.data(), kept);
}

// Text is rendered at the resolution of the target (a 2x screenshot gets
// sharp text), in quarter steps so that small changes do not re-render.
float pixelScaleFor(const Affine& designToPixel) {
    // The lengths of the two transformed axes, so rotation does not change the result; the larger
    // one is used so that neither axis gets too few pixels.
    float scale = std::max(std::hypot(designToPixel.a, designToPixel.b),
                           std::hypot(designToPixel.c, designToPixel.d));
    if (!std::isfinite(scale) || scale <= 0) return 1;
    // 1.9 becomes 2, 1.3 becomes 1.25, and 0.05 rounds to 0 and is raised to 0.25. The lower bound
    // also keeps 1 / pixelScale in draw finite.
    return std::clamp(std::round(scale * 4) / 4, 0.25f, 8.0f);
}

}  // namespace

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, Size dimensions, TextAlign align,
                                            VerticalAlign verticalAlign) {
    return makeNode<Label>(text, fontFile, fontSize, dimensions, align, verticalAlign);
}

bool Label::init(const std::string& text, const std::string& fontFile, float fontSize,
                 Size dimensions, TextAlign align, VerticalAlign verticalAlign) {
    Engine* engine = Engine::current();
    if (!engine || !std::isfinite(fontSize) || fontSize <= 0) return false;
    text_ = text;
    fontFile_ = fontFile;
    fontPath_ = resolveFontPath(*engine, fontFile);
    style_.size = fontSize;
    style_.align = align;
    style_.verticalAlign = verticalAlign;
    // A negative or non-finite side is stored as 0. Infinity needs its own test, since std::max
    // would let it through.
    style_.dimensions = {std::isfinite(dimensions.width) ? std::max(0.0f, dimensions.width) : 0,
                         std::isfinite(dimensions.height) ? std::max(0.0f, dimensions.height) : 0};
    // Comes after the font path, text and style are set, because it measures with all of them.
    invalidate();
    return true;
}

std::string Label::format(const char* formatString, ...) {
    va_list arguments;
    va_start(arguments, formatString);
    std::string text = formatArguments(formatString, arguments);
    va_end(arguments);
    return text;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    invalidate();
}

void Label::setFormattedString(const char* formatString, ...) {
    va_list arguments;
    va_start(arguments, formatString);
    std::string text = formatArguments(formatString, arguments);
    va_end(arguments);
    // The comparison is made on the finished text, so a counter formatted every frame is rendered
    // again only when its digits change.
    setString(text);
}

void Label::setTextColor(Color4B color) {
    if (color == style_.color) return;
    style_.color = color;
    // The colour is part of the image, not of the layout.
    image_.reset();
}

void Label::enableOutline(Color4B color, int width) {
    // Negative widths are stored as 0, so -1 and 0 compare as the same outline.
    float outline = width > 0 ? static_cast<float>(width) : 0;
    if (color == style_.outlineColor && outline == style_.outlineWidth) return;
    style_.outlineColor = color;
    style_.outlineWidth = outline;
    invalidate();
}

void Label::enableBold() {
    if (style_.bold) return;
    style_.bold = true;
    invalidate();
}

void Label::setAlignment(TextAlign align) {
    setAlignment(align, style_.verticalAlign);
}

void Label::setAlignment(TextAlign align, VerticalAlign verticalAlign) {
    if (align == style_.align && verticalAlign == style_.verticalAlign) return;
    style_.align = align;
    style_.verticalAlign = verticalAlign;
    invalidate();
}

void Label::setDimensions(float width, float height) {
    Size dimensions{std::isfinite(width) ? std::max(0.0f, width) : 0,
                    std::isfinite(height) ? std::max(0.0f, height) : 0};
    if (dimensions == style_.dimensions) return;
    style_.dimensions = dimensions;
    invalidate();
}

// With no current engine the image is still dropped, but the content size keeps its last value.
void Label::invalidate() {
    image_.reset();
    Engine* engine = Engine::current();
    if (!engine) return;
    contentSize_ = engine->fonts().measureText(fontPath_, text_, style_);
}

const std::shared_ptr<const Image>& Label::textImage(float pixelScale) {
    // Only one scale is cached: alternating between two renders every time. Comparing floats
    // exactly works for draw because quarter steps have exact binary values.
    if (image_ && pixelScale == imagePixelScale_) return image_;
    Engine* engine = Engine::current();
    Image rendered =
        engine ? engine->fonts().renderText(fontPath_, text_, style_, pixelScale) : Image();
    // A new object replaces the old one instead of overwriting it, so whoever still holds the
    // earlier image keeps its pixels.
    image_ = std::make_shared<const Image>(std::move(rendered));
    imagePixelScale_ = pixelScale;
    ++renderCount_;
    return image_;
}

void Label::draw(RenderQueue& queue, const Affine& transform) {
    if (getOpacity() == 0 || text_.empty()) return;
    // At a pixel scale of 2, text of 100 x 20 points is an image of about 200 x 40 pixels, which
    // the scaling by 1/2 below brings back to points.
    float pixelScale = pixelScaleFor(queue.designToPixel());
    const auto& image = textImage(pixelScale);
    if (image->empty()) return;
    DrawCommand command;
    command.image = image.get();
    // Image pixels are 1/pixelScale points; the image's top-left sits at the
    // content's top-left corner.
    command.transform = transform *
                        imageToContent(contentSize_.width, contentSize_.height, isFlippedX()) *
                        Affine::scaling(1 / pixelScale, 1 / pixelScale);
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    queue.add(getGlobalZOrder(), command, image);
}

}  // namespace engine
