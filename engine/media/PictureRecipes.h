#pragma once
// Picture recipes: how a missing picture is drawn when it is not a real
// file. The recipe table (assets/recipes.txt, beside the placeholder
// manifest) gives each picture name, or a family of names written with one
// "%d" for its number ("IR_Panel%d.png"), a style and its arguments:
//
//   NAME button COLOUR SYMBOL     rounded button with a drawn symbol
//   NAME emoji CODE [CODE ...]    a colour emoji; a family takes the Nth code
//                                 (all members the one code when one is given)
//   NAME tile COLOUR CODE ...     the same on an opaque card filling the box
//   NAME key COLOUR LABEL ...     a keypad key; family member N shows label N
//   NAME silhouette OTHER         OTHER's picture (same number) as a shadow
//   NAME same OTHER               OTHER's picture (same number) at NAME's size
//   NAME panel|board|table|machine|disc|plain COLOUR
//   NAME scene floor|counter|outdoor COLOUR
//   NAME sign COLOUR WORDS        a board showing WORDS (the game's name)
//   emoji-font PATH               the colour emoji font
//   sign-font PATH                the font of the signs' words
//
// Colours are palette names (see the table in PictureRecipes.cpp) or
// #rrggbb. A comment starts with '#' first on a line or with a '#' that
// stands alone. A line that cannot be read is skipped with one message naming it.
// Pictures are drawn at the size asked for and are deterministic; drawn
// pictures carry no text (but a key's own label and a sign's words, on
// pictures that are never flipped), so a flipped sprite never shows
// mirrored writing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

class EmojiFont;
class FontLibrary;

struct PictureRecipe {
    std::string pattern;  // a name, or a name with one "%d"
    std::string style;
    std::vector<std::string> arguments;
    std::vector<char32_t> codePoints;  // emoji
    Color4B color{200, 200, 200, 255};
};

class PictureRecipes {
  public:
    static PictureRecipes parse(std::string_view text,
                                std::vector<std::string>* messages = nullptr);
    // A missing file gives an empty table; messages go to stderr.
    static PictureRecipes loadFile(const std::string& path);

    struct Match {
        const PictureRecipe* recipe = nullptr;
        int number = 0;  // the family member's number; 0 for a plain name
    };
    // An exact name wins over a family; a name with a folder is also looked
    // up by its last component.
    std::optional<Match> find(const std::string& name) const;
    bool has(const std::string& name) const { return find(name).has_value(); }
    const std::string& emojiFontPath() const { return emojiFontPath_; }
    const std::string& signFontPath() const { return signFontPath_; }
    const std::vector<PictureRecipe>& recipes() const { return recipes_; }

  private:
    std::vector<PictureRecipe> recipes_;
    std::string emojiFontPath_;
    std::string signFontPath_;
};

// The recipes with the emoji font they need, opened on the first emoji that
// is drawn and kept. A missing font falls back to drawn shapes that show the
// kind's number as dots, and says so once.
class PictureBook {
  public:
    explicit PictureBook(PictureRecipes recipes);
    ~PictureBook();
    PictureBook(const PictureBook&) = delete;
    PictureBook& operator=(const PictureBook&) = delete;

    const PictureRecipes& recipes() const { return recipes_; }
    bool has(const std::string& name) const { return recipes_.has(name); }
    // width x height pixels (each side at least 1); a name without a recipe
    // gives a transparent image.
    Image draw(const std::string& name, int width, int height) const;
    // Whether the emoji font could be opened (opens it if not yet tried).
    bool hasEmojiFont() const;

  private:
    Image drawMatch(const PictureRecipes::Match& match, int width, int height, int depth) const;
    Image drawEmoji(char32_t codePoint, int number, int width, int height) const;
    const EmojiFont* emojiFont() const;
    void drawSignWords(Image& image, Color4B base, const std::string& words) const;

    PictureRecipes recipes_;
    mutable std::unique_ptr<EmojiFont> emoji_;
    mutable bool emojiTried_ = false;
    mutable std::unique_ptr<FontLibrary> signFonts_;
    mutable bool signFontTried_ = false;
};

}  // namespace engine
