#pragma once
// EmojiFont: colour emoji from a font's colour bitmap strike (CBDT), read
// through FreeType's colour glyph loading and scaled to the size asked for.
// The face is opened once and kept; every glyph is decoded when drawn.

#include <memory>
#include <optional>
#include <string>

#include "engine/render/Image.h"

namespace engine {

class EmojiFont {
  public:
    // Null when the file is missing or holds no colour bitmap strike.
    static std::unique_ptr<EmojiFont> open(const std::string& path);
    ~EmojiFont();
    EmojiFont(const EmojiFont&) = delete;
    EmojiFont& operator=(const EmojiFont&) = delete;

    bool hasGlyph(char32_t codePoint) const;
    // The emoji scaled to fit inside width x height (kept in proportion,
    // centred) on a transparent image of exactly that size; std::nullopt
    // for a code point the font lacks or an invalid size.
    std::optional<Image> draw(char32_t codePoint, int width, int height) const;

  private:
    struct State;
    explicit EmojiFont(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace engine
