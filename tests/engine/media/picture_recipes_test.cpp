// Picture recipes: the table's reading, which names it covers, and the
// pictures it draws (sizes, determinism, kinds told apart, silhouettes that
// match their pieces), a real file winning, and names shown only on request.
#include "engine/media/PictureRecipes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/Engine.h"
#include "engine/media/EmojiFont.h"
#include "engine/media/Placeholders.h"
#include "engine/render/Texture.h"
#include "engine/services/FileSystem.h"
#include "kit/DaySolver.h"
#include "kit/TempFolder.h"

namespace {

using engine::Image;
using engine::PictureBook;
using engine::PictureRecipes;

std::string projectFile(const std::string& name) {
    return std::string(ZESTORA_ASSET_ROOT) + "/" + name;
}

// Loaded at the first call and then shared by all tests of the run, so it is const. A test that
// needs a different table parses its own.
const PictureRecipes& projectRecipes() {
    static const PictureRecipes recipes = PictureRecipes::loadFile(projectFile("recipes.txt"));
    return recipes;
}

const engine::PlaceholderManifest& projectManifest() {
    static const engine::PlaceholderManifest manifest =
        engine::PlaceholderManifest::loadFile(projectFile("placeholders.txt"));
    return manifest;
}

// Gives the picture as one flat list, so that == and std::set can compare whole pictures. Width
// and height are not part of it: a 2 x 3 and a 3 x 2 picture in one colour come out equal, so
// sizes need a check of their own. The factors are widened before they are multiplied, which keeps
// the product out of int.
std::vector<uint32_t> pixels(const Image& image) {
    return {image.data(), image.data() + size_t(image.width()) * size_t(image.height())};
}

// One pixel that is not fully transparent is enough; its colour does not matter.
bool hasInk(const Image& image) {
    for (uint32_t p : pixels(image))
        if (engine::unpackPixel(p).a != 0) return true;
    return false;
}

TEST(PictureRecipes, ALineThatCannotBeReadIsSkippedWithOneMessageNamingIt) {
    const std::string text =
        "# comment\n"
        "\n"
        "Good_Button.png button green play\n"         // 3
        "Bad_Style.png sparkle red\n"                 // 4
        "Bad_Colour.png panel ultraviolet\n"          // 5
        "Bad_Symbol.png button red rocket\n"          // 6
        "Bad_Code.png emoji 1F34E ZZZ\n"              // 7
        "Two%d_%d.png emoji 1F34E\n"                  // 8
        "Shadow%d.png silhouette Plain.png\n"         // 9
        "\"Unclosed.png panel red\n"                  // 10
        "emoji-font\n"                                // 11
        "Kind%d.png emoji U+1F34E 1F34C\n"            // 12
        "\"With space.png\" scene counter #a0b0c0\n"  // 13
        "OnlyAName.png\n";                            // 14
    std::vector<std::string> messages;
    PictureRecipes table = PictureRecipes::parse(text, &messages);
    // Must stop the test on a mismatch, because the loop below uses the message index to read
    // badLines.
    ASSERT_EQ(messages.size(), 9u);
    const int badLines[] = {4, 5, 6, 7, 8, 9, 10, 11, 14};
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].rfind("line " + std::to_string(badLines[i]) + " skipped", 0), 0u)
            << messages[i];
    ASSERT_EQ(table.recipes().size(), 3u);
    EXPECT_TRUE(table.has("Good_Button.png"));
    EXPECT_TRUE(table.has("With space.png"));
    // Codes are accepted with and without the U+ in front, and they keep the order of the line,
    // which decides the picture a number gets.
    EXPECT_EQ(table.find("Kind2.png")->recipe->codePoints,
              (std::vector<char32_t>{0x1F34E, 0x1F34C}));
    // The "emoji-font" line without a path was skipped, so it must not leave a half-read setting
    // behind.
    EXPECT_TRUE(table.emojiFontPath().empty());
}

// A dimmer or the night is see-through: #rrggbbaa; any other length is no
// colour.
TEST(PictureRecipes, AColourMayCarryItsOpacity) {
    // Eight digits carry the opacity in the last two, six mean fully opaque. The lines with seven
    // and ten digits are skipped, which makes the two messages.
    std::vector<std::string> messages;
    PictureRecipes table = PictureRecipes::parse(
        "Dim.png plain #10203080\nSolid.png plain #102030\nOdd.png plain #1020308\n"
        "Long.png plain #1020308090\n",
        &messages);
    EXPECT_EQ(messages.size(), 2u);
    ASSERT_TRUE(table.has("Dim.png") && table.has("Solid.png"));
    EXPECT_EQ(table.find("Dim.png")->recipe->color, (engine::Color4B{0x10, 0x20, 0x30, 0x80}));
    EXPECT_EQ(table.find("Solid.png")->recipe->color, (engine::Color4B{0x10, 0x20, 0x30, 0xff}));
}

// The game's name on its sign: in the sign font, or in the pixel font when
// that font is missing, never a bare board; a sign needs its words.
TEST(PictureRecipes, ASignShowsItsWordsWithOrWithoutItsFont) {
    // Shared by both books, so the font line is the only thing that can make their signs differ.
    const std::string lines = "Board.png board yellow\nSign.png sign yellow Zestora\n";
    std::vector<std::string> messages;
    // The two extra lines are refused, one for having no words and one for having 26 letters,
    // hence two messages. The font must exist at this path: without it both books would fall back
    // to the pixel font, and the comparison of the two signs would fail.
    PictureBook withFont(PictureRecipes::parse(
        "sign-font /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf\n" + lines +
            "NoWords.png sign yellow\nTooLong.png sign yellow ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
        &messages));
    EXPECT_EQ(messages.size(), 2u);
    PictureBook withoutFont(PictureRecipes::parse("sign-font /nonexistent/font.ttf\n" + lines));
    const Image board = withFont.draw("Board.png", 400, 120);
    const Image sign = withFont.draw("Sign.png", 400, 120);
    const Image pixelSign = withoutFont.draw("Sign.png", 400, 120);
    EXPECT_NE(pixels(sign), pixels(board));
    EXPECT_NE(pixels(pixelSign), pixels(board));
    EXPECT_NE(pixels(pixelSign), pixels(sign));
    // Drawing the same sign a second time must give the same pixels.
    EXPECT_EQ(pixels(withFont.draw("Sign.png", 400, 120)), pixels(sign));
    // The words sit on the board's face: its rim is the board's own.
    for (int x = 0; x < 400; x += 7)
        EXPECT_EQ(sign.pixel(x, 2), board.pixel(x, 2)) << x;
    EXPECT_FALSE(withFont.has("NoWords.png"));
}

// The table lists the family before the exact name, so "Item2.png" cannot win just by coming
// first. The number in the name must have at least one digit and not too many: 17 is accepted,
// 1234567 is not. A folder in front is ignored, but the file ending has to match.
TEST(PictureRecipes, AnExactNameWinsOverItsFamilyAndAFamilyNeedsDigits) {
    PictureRecipes table = PictureRecipes::parse(
        "Item%d.png emoji 1F34E 1F34C\nItem2.png panel red\nItem%d_Top.png plain blue\n");
    struct Case {
        std::string name;
        std::string style;  // empty: no recipe
        // The number read from the name; 0 when an exact name matched, since no digits were read
        // then.
        int number;
    };
    const Case cases[] = {
        {"Item1.png", "emoji", 1},     {"Item2.png", "panel", 0},
        {"Item17.png", "emoji", 17},   {"Resources/Item1.png", "emoji", 1},
        {"Item3_Top.png", "plain", 3}, {"Item.png", "", 0},
        {"ItemA.png", "", 0},          {"Item1.jpg", "", 0},
        {"Item1234567.png", "", 0},    {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto match = table.find(c.name);
        ASSERT_EQ(match.has_value(), !c.style.empty());
        if (!match) continue;
        EXPECT_EQ(match->recipe->style, c.style);
        EXPECT_EQ(match->number, c.number);
    }
}

// Pictures still drawn as labelled boxes, each needing a picture of its own
// that the drawn styles cannot give yet. None are left; a picture added to
// the manifest without a recipe belongs here until it gets one.
const std::set<std::string> kStillBoxes = {};

// Checks in both directions, so the list above cannot go stale: a picture with neither recipe nor
// entry fails, and so does an entry that has gained a recipe or has left the manifest. Names are
// collected first, so one run reports them all.
TEST(PictureRecipes, EveryManifestPictureHasARecipeOrIsAListedBox) {
    std::vector<std::string> forgotten;
    std::vector<std::string> listedButDrawn;
    size_t drawn = 0;
    for (const auto& [name, size] : projectManifest().images()) {
        bool has = projectRecipes().has(name);
        bool listed = kStillBoxes.count(name) > 0;
        if (has) ++drawn;
        if (!has && !listed) forgotten.push_back(name);
        if (has && listed) listedButDrawn.push_back(name);
    }
    for (const std::string& name : kStillBoxes)
        EXPECT_TRUE(projectManifest().hasImage(name)) << name << " is not in the manifest";
    EXPECT_TRUE(forgotten.empty())
        << "no recipe and not listed: " << testing::PrintToString(forgotten);
    EXPECT_TRUE(listedButDrawn.empty())
        << "listed as boxes but drawn: " << testing::PrintToString(listedButDrawn);
    std::printf("[ pictures ] %zu drawn from recipes, %zu still labelled boxes\n", drawn,
                kStillBoxes.size());
}

// A numbered set of pictures, counted from 1 up to and including count. The pattern must contain
// "%d".
struct Family {
    std::string pattern;
    int count;
};
// Kinds that a child tells apart or matches.
const Family kKindFamilies[] = {
    {"IR_Panel%d.png", 10},
    {"IR_Shadow%d.png", 10},
    {"Veg_Move%d.png", 10},
    {"VegRep_PanelVeg%d.png", 12},
    {"VegRep_ShadowVeg%d.png", 12},
    {"Veg_Panel%d.png", 12},
    {"WM_Item%d.png", 12},
    {"Fruit_%d.png", 32},
    {"CD_Drink%d.png", 9},
    {"CV_Candy%d.png", 8},
    {"FC_Food%d.png", 6},
    {"FC_Drinks%d.png", 4},
    {"TV_Toy%d.png", 6},
    {"SB_Toy%d.png", 6},
    {"ScrollTool%d.png", 8},
    {"BagTool%d.png", 8},
    {"Bag%d.png", 4},
    {"BP_Note%d.png", 4},
    {"Fire_Sol%d.png", 8},
    {"Fire_Puzzel%d.png", 8},
    {"Fire_Panel%d.png", 8},
    {"CV_Sub1%d.png", 10},
    {"CV_Sub2%d.png", 10},
    {"CV_Sub3%d.png", 10},
    {"CV_MainItem%d.png", 3},
    {"SwapButton%d.png", 11},
    {"SB_BoardItem1%d.png", 6},
    {"SB_BoardItem2%d.png", 6},
    {"SB_BoardItem3%d.png", 6},
    {"SB_BoardItem4%d.png", 6},
    {"SB_BoardItem5%d.png", 6},
    {"SB_BoardItem6%d.png", 6},
    {"SB_PatternIcon%d.png", 6},
};

// Puts the number where "%d" stands: "Bag%d.png" and 3 give "Bag3.png". A pattern without "%d"
// makes find return npos, and replace then throws std::out_of_range.
std::string member(const std::string& pattern, int n) {
    std::string name = pattern;
    name.replace(name.find("%d"), 2, std::to_string(n));
    return name;
}

// A kept glyph draws what a freshly decoded one draws, at any size and
// into any box; the kept glyphs stay within their budget.
TEST(EmojiFont, KeptGlyphsDrawTheSamePixelsWithinTheirBudget) {
    // 256 KB, room for 65,536 pixels of four bytes. The second font gets a budget of 0 and so
    // decodes each time, which makes it the reference.
    const size_t budget = size_t(256) << 10;
    auto kept = engine::EmojiFont::open(projectRecipes().emojiFontPath(), budget);
    auto fresh = engine::EmojiFont::open(projectRecipes().emojiFontPath(), 0);
    if (!kept || !fresh) GTEST_SKIP() << "no colour emoji font installed";
    const char32_t emoji[] = {U'\U0001F34E', U'\U0001F9F8', U'\U0001F36A', U'\U0001F600'};
    const int sizes[][2] = {{1, 1}, {7, 3}, {40, 40}, {33, 61}, {136, 136}, {301, 250}};
    // The second pass asks for glyphs that the first has already decoded, so kept ones are really
    // used and compared.
    for (int pass = 0; pass < 2; ++pass) {
        for (char32_t code : emoji) {
            for (const auto& [w, h] : sizes) {
                SCOPED_TRACE(testing::Message() << std::hex << uint32_t(code) << std::dec << " "
                                                << w << "x" << h << " pass " << pass);
                auto a = kept->draw(code, w, h);
                auto b = fresh->draw(code, w, h);
                ASSERT_TRUE(a && b);
                EXPECT_EQ(pixels(*a), pixels(*b));
                EXPECT_LE(kept->keptGlyphBytes(), budget);
                // Into a cleared box of a larger picture: the box holds the
                // same pixels, the rest is untouched.
                Image framed(w + 5, h + 4);
                framed.fill({9, 8, 7, 255});
                Image cleared = framed;
                // The box is emptied first, because the glyph has see-through parts: over the fill
                // colour they would not match a picture drawn on its own.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        cleared.row(y + 3)[x + 2] = 0;
                ASSERT_TRUE(kept->drawInto(code, cleared, 2, 3, w, h));
                for (int y = 0; y < framed.height(); ++y)
                    for (int x = 0; x < framed.width(); ++x) {
                        bool inside = x >= 2 && x < 2 + w && y >= 3 && y < 3 + h;
                        // Inside the box the pixel is moved back by the box's corner, so (2, 3) is
                        // compared with (0, 0) of the separate picture.
                        uint32_t want = inside ? a->row(y - 3)[x - 2] : framed.row(y)[x];
                        ASSERT_EQ(cleared.row(y)[x], want) << x << "," << y;
                    }
            }
        }
    }
    // Without this the budget check would also pass for a font that keeps nothing at all.
    EXPECT_GT(kept->keptGlyphBytes(), 0u);
    EXPECT_EQ(fresh->keptGlyphBytes(), 0u);
    Image small(4, 4);
    // A 4 x 4 box at (1, 1) needs columns 1 to 4, but the picture ends at column 3. It is refused,
    // not clipped.
    EXPECT_FALSE(kept->drawInto(emoji[0], small, 1, 1, 4, 4));  // the box does not fit
    EXPECT_FALSE(kept->drawInto(U'a', small, 0, 0, 4, 4));      // no such colour glyph
}

// Checked with the font and without it (numbered shapes).
class KindFamilies : public testing::TestWithParam<bool> {
  protected:
    // The parameter chooses between the project's table as it is and a copy whose emoji font
    // cannot be opened.
    PictureBook book() const {
        if (GetParam()) return PictureBook(projectRecipes());
        // The font line goes in front of the whole recipe file, so this counts on a later
        // emoji-font line in the file not replacing it.
        PictureRecipes copy = PictureRecipes::parse("emoji-font /nonexistent/emoji.ttf\n" + [] {
            std::ifstream in(projectFile("recipes.txt"));
            std::string text((std::istreambuf_iterator<char>(in)), {});
            return text;
        }());
        return PictureBook(std::move(copy));
    }
};

TEST_P(KindFamilies, TheKindsOfAFamilyArePairwiseDistinctPictures) {
    PictureBook pictures = book();
    // Skipped only when the emoji pictures are asked for and no font is there; the numbered shapes
    // need none and are tested everywhere.
    if (GetParam() && !pictures.hasEmojiFont()) GTEST_SKIP() << "no colour emoji font installed";
    for (const Family& family : kKindFamilies) {
        SCOPED_TRACE(family.pattern);
        // Starts empty for each family: two families may share a picture, two kinds of one family
        // may not. insert() reports false when an equal picture is already there.
        std::set<std::vector<uint32_t>> seen;
        for (int n = 1; n <= family.count; ++n) {
            // One size for all, so that only the picture tells kinds apart.
            Image image = pictures.draw(member(family.pattern, n), 40, 40);
            EXPECT_TRUE(hasInk(image)) << n;
            EXPECT_TRUE(seen.insert(pixels(image)).second) << "kind " << n << " repeats";
        }
    }
}

TEST_P(KindFamilies, ASilhouetteIsItsPiecesOwnOutline) {
    PictureBook pictures = book();
    struct Pair {
        std::string shadow, piece;
        int count;
    };
    const Pair pairs[] = {{"IR_Shadow%d.png", "IR_Panel%d.png", 10},
                          {"VegRep_ShadowVeg%d.png", "VegRep_PanelVeg%d.png", 12},
                          {"Fire_Puzzel%d.png", "Fire_Sol%d.png", 8}};
    for (const auto& [shadow, piece, count] : pairs) {
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(member(shadow, n));
            // Both pictures are drawn at the size of the piece, even if the shadow's own size
            // differs, so that their pixels can be compared one to one.
            engine::Size size = projectManifest().imageSize(member(piece, n));
            Image a = pictures.draw(member(shadow, n), int(size.width), int(size.height));
            Image b = pictures.draw(member(piece, n), int(size.width), int(size.height));
            int differ = 0;
            // Counts the pixels where one picture has something and the other nothing. Colours and
            // partial opacity are ignored: only the outline must agree, and exactly, or a piece
            // would not seem to fit its shadow.
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    differ += (a.pixel(x, y).a != 0) != (b.pixel(x, y).a != 0);
            EXPECT_EQ(differ, 0);
        }
    }
}

// testing::Bool() runs each case for false and for true; the names tell the two apart in the
// results.
INSTANTIATE_TEST_SUITE_P(FontOrNot, KindFamilies, testing::Bool(),
                         [](const auto& info) { return info.param ? "Emoji" : "NoFont"; });

TEST(PictureRecipes, PicturesKeepTheManifestSizeAndAreDeterministic) {
    kit::TempFolder data;
    engine::EngineOptions options;
    options.assetRoot = ZESTORA_ASSET_ROOT;
    options.writableFolder = data.path();
    engine::Engine first(options);
    // Holds on to every texture, so all of them are still alive when the labelled ones are
    // counted.
    std::vector<std::shared_ptr<engine::Texture>> textures;
    for (const auto& [name, size] : projectManifest().images()) {
        if (!projectRecipes().has(name)) continue;
        auto texture = first.textures().get(name);
        ASSERT_EQ(texture->size(), engine::placeholderImageSize(size)) << name;
        // The size has to come from the manifest alone. Asking for a texture must not draw it, or
        // loading a screen would pay for pictures that nobody sees.
        EXPECT_FALSE(texture->isDrawn()) << name << ": drawn before it is shown";
        textures.push_back(texture);
    }
    EXPECT_EQ(first.textures().labelledPictures(), 0u);
    // A second engine draws the same bytes (one of each style).
    engine::Engine second(options);
    for (const char* name : {"Common_Next.png", "IR_Panel3.png", "IR_Shadow3.png", "Main_BG.jpg",
                             "CV_Bg.jpg", "WM_Machin.png", "IR_Table.png", "CV_Box.png",
                             "Level_Dirt1.png", "Black.png", "Fruit_30.png"}) {
        SCOPED_TRACE(name);
        // image() is what makes the picture be drawn, in each engine separately, so equal pixels
        // are not one shared result.
        auto a = first.textures().get(name)->image();
        auto b = second.textures().get(name)->image();
        EXPECT_EQ(a->width(), static_cast<int>(first.textures().get(name)->size().width));
        EXPECT_EQ(pixels(*a), pixels(*b));
        EXPECT_TRUE(hasInk(*a));
    }
}

// A picture scaled down to a few pixels still draws inside its box, in every
// style (a one-pixel-wide card once ran past its rows).
TEST(PictureRecipes, EveryRecipeDrawsAtTheSmallestSizes) {
    PictureBook pictures(projectRecipes());
    for (const engine::PictureRecipe& recipe : projectRecipes().recipes()) {
        std::string name = recipe.pattern;
        // A family has no picture under its pattern, so a member stands for it: "Fruit_%d.png" is
        // drawn as "Fruit_2.png".
        if (size_t at = name.find("%d"); at != std::string::npos) name.replace(at, 2, "2");
        // Twenty-four sizes for each recipe, including those where a border or a rounded corner is
        // wider than the picture itself.
        for (int width = 1; width <= 4; ++width)
            for (int height = 1; height <= 6; ++height) {
                Image image = pictures.draw(name, width, height);
                ASSERT_EQ(image.width(), width) << name;
                ASSERT_EQ(image.height(), height) << name;
            }
    }
    // Even one pixel wide, the card has to cover all five rows with no see-through pixel.
    Image card = pictures.draw("TV_BigToy1.png", 1, 5);
    EXPECT_TRUE(card.isOpaque());
}

TEST(PictureRecipes, ARealFileStillWinsOverItsRecipe) {
    kit::TempFolder pack;
    std::filesystem::create_directories(pack.path() + "/Resources");
    // The plain colour and the odd size of 7 x 5 make the file easy to tell from a drawn picture.
    Image real(7, 5);
    real.fill({10, 200, 30, 255});
    auto png = engine::encodePng(real);
    // The stream is a temporary that closes at the end of this statement, so the file is
    // completely written before the engine looks for it.
    std::ofstream(pack.path() + "/Resources/Common_Next.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    engine::EngineOptions options;
    options.assetRoot = pack.path();
    options.writableFolder = pack.path();
    // The assets come from the temporary pack, which has no manifest, so the project's own is
    // named here.
    options.manifestPath = projectFile("placeholders.txt");
    engine::Engine engine(options);
    // Has to come before the lookups: the picture lies in "Resources" but is asked for without a
    // folder.
    engine.files().addSearchPath("Resources");
    auto file = engine.textures().get("Common_Next.png");
    EXPECT_FALSE(file->isPlaceholder());
    EXPECT_EQ(file->size(), (engine::Size{7, 5}));
    EXPECT_EQ(pixels(*file->image()), pixels(real));
    // The recipes beside the project's manifest still draw what is missing.
    EXPECT_TRUE(engine.textures().get("Common_Prev.png")->isPlaceholder());
    EXPECT_EQ(engine.textures().labelledPictures(), 0u);
}

// The title and the store, as a child first sees them, show no labelled
// box (and so no file name) unless names are asked for; then they do.
TEST(PictureRecipes, TheTitleAndTheStoreShowNoFileNamesUnlessTheyAreAskedFor) {
    struct Screen {
        const char* name;
        bool inStore;
        // A lower bound and not an exact count, so adding a picture to the screen does not break
        // the test.
        size_t fewestNamed;
    } screens[] = {{"title", false, 5}, {"store", true, 10}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // Each shot runs in a new session with its own empty folder, so nothing saved by one can
        // change the next. The count goes out through a reference because the session ends with
        // the call. The folder is declared before the session and is therefore removed after it.
        auto shoot = [&](bool showNames, size_t& labelled) {
            kit::TempFolder data;
            SessionOptions options;
            options.writableFolder = data.path();
            options.showNames = showNames;
            GameSession session(options);
            EXPECT_TRUE(session.launch());
            if (screen.inStore) {
                // An empty string means that the store was reached; any other text is shown as the
                // failure.
                EXPECT_EQ(kit::DaySolver(session).enterStore(), "");
            }
            session.wait(1);
            Image shot = session.renderScreen();
            // Read after the screen is rendered, since pictures are not drawn before they are
            // shown.
            labelled = session.engine().textures().labelledPictures();
            return shot;
        };
        size_t drawnLabelled = 0, namedLabelled = 0;
        Image drawn = shoot(false, drawnLabelled);
        Image named = shoot(true, namedLabelled);
        EXPECT_EQ(drawnLabelled, 0u);
        // Guards the check above it: the zero counts only if the same screen does yield labelled
        // boxes once names are asked for.
        EXPECT_GE(namedLabelled, screen.fewestNamed);
        EXPECT_NE(pixels(drawn), pixels(named));
    }
}

}  // namespace
