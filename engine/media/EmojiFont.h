#pragma once
// EmojiFont: colour emoji from a font's colour bitmap strike (CBDT), read
// through FreeType's colour glyph loading and scaled to the size asked for.
// The face is opened once and kept. A glyph's decoded bitmap is kept for the
// next picture of the same emoji, the least recently drawn given up first
// beyond a small byte budget.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Image.h"

namespace engine {

class EmojiFont {
  public:
    // A few dozen emoji of the largest strike.
    static constexpr size_t kDefaultGlyphBudgetBytes = size_t(2) << 20;

    // Null when the file is missing or holds no colour bitmap strike.
    static std::unique_ptr<EmojiFont> open(const std::string& path,
                                           size_t glyphBudgetBytes = kDefaultGlyphBudgetBytes);
    ~EmojiFont();
    EmojiFont(const EmojiFont&) = delete;
    EmojiFont& operator=(const EmojiFont&) = delete;

    bool hasGlyph(char32_t codePoint) const;
    // The emoji scaled to fit inside width x height (kept in proportion,
    // centred) on a transparent image of exactly that size; std::nullopt
    // for a code point the font lacks or an invalid size.
    std::optional<Image> draw(char32_t codePoint, int width, int height) const;
    // The same into the box (left, top, width, height) of image, which must
    // lie inside it: the emoji's own rectangle within the box is replaced,
    // the rest of the box is left as it was. False (nothing drawn) for a code
    // point the font lacks or a box that does not fit.
    bool drawInto(char32_t codePoint, Image& image, int left, int top, int width, int height) const;
    // Bytes of the decoded glyphs kept for later pictures.
    size_t keptGlyphBytes() const;

  private:
    struct State;
    struct Glyph;
    explicit EmojiFont(std::unique_ptr<State> state);
    const Glyph* glyph(char32_t codePoint) const;
    std::unique_ptr<State> state_;
};

}  // namespace engine
