#pragma once
// TinyFont: a built-in 5x8 bitmap font for printable ASCII, so that generated
// pictures can carry text without any font file being present.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

inline constexpr int tinyFontGlyphWidth = 5;
// Seven rows above the baseline and one for descenders.
inline constexpr int tinyFontGlyphHeight = 8;
// A glyph plus one column of spacing.
inline constexpr int tinyFontAdvance = 6;
// A glyph plus one row of spacing.
inline constexpr int tinyFontLineHeight = 9;

// Rows from top to bottom; bit 4 is the leftmost column. Bytes outside the
// printable ASCII range (including each byte of a UTF-8 sequence) show '?'.
const std::array<uint8_t, tinyFontGlyphHeight>& tinyFontGlyph(char character);

// Width in pixels of one line drawn at an integer scale, without the spacing
// after its last glyph; 0 for an empty line.
int tinyFontTextWidth(std::string_view line, int scale);

// Draws one line with its top-left corner at (left, top), each font pixel as a
// scale x scale square of a straight colour. Pixels outside the image are
// skipped, so text may be clipped but never writes out of bounds.
void drawTinyFontText(Image& image, int left, int top, std::string_view line, int scale,
                      Color4B color);

}  // namespace engine
