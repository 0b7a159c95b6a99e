#pragma once
// Text to images with FreeType: layout in points (so a label measures the
// same at every pixel scale), word wrapping inside a box, alignment, a
// stroked outline and synthesised bold. A label always gets an image: fonts
// that do not load fall back to the configured fallback fonts, and with none
// at all to drawn boxes.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Center, Bottom };

struct TextStyle {
    float size = 12;  // font size in points
    Color4B color{255, 255, 255, 255};
    Color4B outlineColor{0, 0, 0, 255};
    float outlineWidth = 0;  // points; 0 = no outline
    bool bold = false;       // synthesised emboldening
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    // 0,0 = fit the text; width > 0 wraps at word boundaries inside a box of
    // that size (height 0 = as tall as the text).
    Size dimensions{0, 0};
};

// Owns FreeType and a cache of loaded faces.
class FontLibrary {
  public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Tried in order after the requested font, for a font that does not load
    // and for characters the requested font lacks.
    void setFallbackFonts(std::vector<std::string> paths);

    // UTF-8 text ('\n' breaks lines; invalid bytes become U+FFFD). The image
    // is the content size in points times pixelScale (rounded up),
    // premultiplied; empty text gives an image of the dimensions (0x0 when
    // they are 0).
    Image renderText(const std::string& fontPath, const std::string& utf8, const TextStyle& style,
                     float pixelScale = 1);
    // Content size in points that renderText produces.
    Size measureText(const std::string& fontPath, const std::string& utf8, const TextStyle& style);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Code points of UTF-8 text; each byte of an invalid sequence becomes U+FFFD.
std::u32string decodeUtf8(const std::string& utf8);

}  // namespace engine
