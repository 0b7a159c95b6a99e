#pragma once
// Label: a node that shows a line (or a box) of TrueType text.
//
// The font file name is resolved once at creation: a file of that name on the
// search path wins (a real font in the asset pack), then the placeholder
// manifest's candidate paths for the name, then its fallback fonts; the font
// library falls back further by itself, so a label always shows something.
//
// The content size is the text's size in points (the dimensions when they
// are set) and is up to date right after every change. The text image is
// rendered lazily at draw time and reused until something that affects it
// changes. The node's colour and opacity tint the image like a sprite's.

#include <memory>
#include <string>

#include "engine/render/FontRenderer.h"
#include "engine/render/Image.h"
#include "engine/scene/Node.h"

namespace engine {

class Label : public Node {
  public:
    // Null when the font size is not a positive number or no engine is alive.
    static std::shared_ptr<Label> createWithTTF(const std::string& text,
                                                const std::string& fontFile, float fontSize,
                                                Size dimensions = {0, 0},
                                                TextAlign align = TextAlign::Left,
                                                VerticalAlign verticalAlign = VerticalAlign::Top);
    bool init(const std::string& text, const std::string& fontFile, float fontSize, Size dimensions,
              TextAlign align, VerticalAlign verticalAlign);
    std::string className() const override { return "Label"; }

    // printf-style formatting into a string. Output longer than
    // maximumFormattedLength bytes is cut there; a format error gives "".
    static std::string format(const char* formatString, ...) __attribute__((format(printf, 1, 2)));
    static constexpr size_t maximumFormattedLength = 16384;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFormattedString(const char* formatString, ...) __attribute__((format(printf, 2, 3)));

    void setTextColor(Color4B color);
    Color4B getTextColor() const { return style_.color; }
    // Width in points; 0 or less removes the outline.
    void enableOutline(Color4B color, int width);
    void enableBold();
    void setAlignment(TextAlign align);
    void setAlignment(TextAlign align, VerticalAlign verticalAlign);
    // 0, 0 fits the box to the text; a width wraps the text inside it.
    void setDimensions(float width, float height);
    Size getDimensions() const { return style_.dimensions; }

    // The name the label was created with ("Roboto-Black.ttf"), and the file
    // that name was resolved to ("" when the font library's own fallback is used).
    const std::string& getFontFile() const { return fontFile_; }
    const std::string& getResolvedFontPath() const { return fontPath_; }
    float getFontSize() const { return style_.size; }
    const TextStyle& getTextStyle() const { return style_; }

    // The cached text image for a pixel scale, rendered now if out of date.
    // Exposed so that render textures and tests can see what is drawn.
    const std::shared_ptr<const Image>& textImage(float pixelScale = 1);
    // How many times the text has been rendered (the cache at work).
    int renderCount() const { return renderCount_; }

    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    // Re-measures after a change and drops the cached image.
    void invalidate();

    std::string text_;
    std::string fontFile_;
    std::string fontPath_;
    TextStyle style_;
    std::shared_ptr<const Image> image_;
    float imagePixelScale_ = 0;
    int renderCount_ = 0;
};

}  // namespace engine
