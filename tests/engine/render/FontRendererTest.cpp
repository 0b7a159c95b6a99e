/*
 * Measures and draws text through FontLibrary with real font files, and checks how decodeUtf8
 * turns bytes into code points. The drawing tests share a fixture that gives each test a new
 * FontLibrary, so fallback fonts set in one test do not reach the next. Sizes from measureText are
 * in points and images from renderText in pixels, linked by the pixel scale. Results are judged by
 * ink counts, bounding boxes, sizes and comparisons between renders, not by stored pictures, which
 * keeps the tests independent of exact glyph shapes.
 */
#include "engine/render/FontRenderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// The first four must exist at exactly these paths or the fixture skips its tests; the last one
// must not exist.
const std::string roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf";
const std::string dseg = "/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf";
const std::string comfortaa = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string missing = "/nonexistent/fonts/Missing.ttf";

// Bounding box of the pixels with any alpha, and how many there are.
struct Ink {
    // Starts as an inside-out box, so the first inked pixel sets all four edges. Without ink the
    // edges keep these values and mean nothing, so look at count first.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
};

Ink inkOf(const Image& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y).a == 0) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

class FontRendererTest : public ::testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running. All four fonts are required for every
    // test here, even one that draws with a single font.
    void SetUp() override {
        for (const std::string& font : {roboto, dseg, comfortaa, dejavu}) {
            if (!std::filesystem::exists(font)) GTEST_SKIP() << "font not installed: " << font;
        }
    }
    FontLibrary fonts;
};

TEST_F(FontRendererTest, TextIsDrawnInTheRequestedColour) {
    TextStyle style;
    style.size = 32;
    style.color = {255, 0, 0, 255};
    Image image = fonts.renderText(roboto, "Hello", style);
    ASSERT_FALSE(image.empty());
    // Counts fully covered pixels, because a completely transparent image would pass the colour
    // check for every pixel: at alpha 0 it expects (0, 0, 0, 0).
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Color4B p = image.pixel(x, y);
            // Premultiplied red at any coverage.
            ASSERT_EQ(p, (Color4B{p.a, 0, 0, p.a})) << x << "," << y;
            solid += p.a == 255;
        }
    }
    EXPECT_GT(solid, 100);
}

TEST_F(FontRendererTest, OutlineSurroundsTheFillAndBoldWidens) {
    TextStyle plain;
    plain.size = 40;
    plain.color = {255, 255, 255, 255};
    TextStyle outlined = plain;
    outlined.outlineWidth = 3;
    outlined.outlineColor = {0, 0, 255, 255};

    Size plainSize = fonts.measureText(comfortaa, "Go", plain);
    Size outlinedSize = fonts.measureText(comfortaa, "Go", outlined);
    // The outline of 3 is added on both sides, hence 6 in each direction.
    EXPECT_FLOAT_EQ(outlinedSize.width, plainSize.width + 6);
    EXPECT_FLOAT_EQ(outlinedSize.height, plainSize.height + 6);

    Image image = fonts.renderText(comfortaa, "Go", outlined);
    int white = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Color4B p = image.pixel(x, y);
            white += p == Color4B{255, 255, 255, 255};
            blue += p == Color4B{0, 0, 255, 255};
        }
    }
    EXPECT_GT(white, 50);
    EXPECT_GT(blue, 50);
    EXPECT_GT(inkOf(image).count, inkOf(fonts.renderText(comfortaa, "Go", plain)).count);

    TextStyle bold = plain;
    bold.bold = true;
    EXPECT_GT(fonts.measureText(comfortaa, "Go", bold).width, plainSize.width);
    EXPECT_GT(inkOf(fonts.renderText(comfortaa, "Go", bold)).count,
              inkOf(fonts.renderText(comfortaa, "Go", plain)).count);
}

TEST_F(FontRendererTest, WrapsAtWordBoundariesInsideTheBox) {
    TextStyle style;
    style.size = 20;
    // Measured instead of written as numbers, so the wrapping cases hold whatever the metrics of
    // the font are.
    const float lineHeight = fonts.measureText(roboto, "a", style).height;
    const float twoWords = fonts.measureText(roboto, "aaa bbb", style).width;
    struct Case {
        float boxWidth;
        int lines;
    };
    // "aaa bbb ccc": room for two words gives two lines, for less three.
    for (Case c : {Case{twoWords + 1, 2}, Case{twoWords - 1, 3}}) {
        // A height of 0 leaves the height to the text, while the width stays that of the box even
        // when the lines are shorter.
        style.dimensions = {c.boxWidth, 0};
        Size size = fonts.measureText(roboto, "aaa bbb ccc", style);
        EXPECT_FLOAT_EQ(size.width, c.boxWidth);
        EXPECT_FLOAT_EQ(size.height, c.lines * lineHeight) << c.boxWidth;
        Image image = fonts.renderText(roboto, "aaa bbb ccc", style);
        EXPECT_EQ(image.width(), int(std::ceil(c.boxWidth)));
        EXPECT_EQ(image.height(), int(std::ceil(c.lines * lineHeight)));
    }

    // A word wider than the box breaks between letters instead of spilling.
    style.dimensions = {30, 0};
    // Twelve letters at size 20 need at least three lines of 30 points.
    EXPECT_GE(fonts.measureText(roboto, "abcdefghijkl", style).height, 3 * lineHeight);
    // Each '\n' starts a line, also at the end.
    style.dimensions = {0, 0};
    EXPECT_FLOAT_EQ(fonts.measureText(roboto, "one\ntwo\n", style).height, 3 * lineHeight);

    // A fixed box keeps its size whatever the text.
    style.dimensions = {50, 20};
    // At pixel scale 2 the box of 50 x 20 points becomes 100 x 40 pixels.
    Image boxed = fonts.renderText(roboto, "a long sentence that does not fit", style, 2);
    EXPECT_EQ(boxed.width(), 100);
    EXPECT_EQ(boxed.height(), 40);
}

TEST_F(FontRendererTest, AlignsInsideTheBox) {
    TextStyle style;
    style.size = 20;
    style.dimensions = {200, 100};
    std::vector<Ink> inks;
    // The pairs vary both axes together, so three renders cover every alignment.
    for (auto [align, vertical] : {std::pair{TextAlign::Left, VerticalAlign::Top},
                                   std::pair{TextAlign::Center, VerticalAlign::Center},
                                   std::pair{TextAlign::Right, VerticalAlign::Bottom}}) {
        style.align = align;
        style.verticalAlign = vertical;
        Image image = fonts.renderText(dejavu, "Mid", style);
        ASSERT_EQ(image.width(), 200);
        inks.push_back(inkOf(image));
    }
    EXPECT_LE(inks[0].left, 3);
    EXPECT_LE(inks[0].top, 8);
    // With columns 0 to 199, 199 - right is the empty margin on the right, and centred text has
    // nearly the same margin on both sides. Ink starting at 80 should end near 119.
    EXPECT_NEAR(inks[1].left, 199 - inks[1].right, 3);
    EXPECT_NEAR(inks[1].top, 99 - inks[1].bottom, 6);
    EXPECT_GE(inks[2].right, 195);
    EXPECT_GE(inks[2].bottom, 85);
}

TEST_F(FontRendererTest, ImageSizeIsTheMeasuredSizeTimesThePixelScale) {
    TextStyle style;
    style.size = 17;
    style.outlineWidth = 1.5f;
    for (float scale : {1.0f, 2.0f, 0.75f}) {
        Size points = fonts.measureText(dseg, "12:45", style);
        Image image = fonts.renderText(dseg, "12:45", style, scale);
        // The small subtraction absorbs float error, so a product such as 30.0001 does not round
        // up to 31.
        EXPECT_EQ(image.width(), int(std::ceil(points.width * scale - 1e-3))) << scale;
        EXPECT_EQ(image.height(), int(std::ceil(points.height * scale - 1e-3))) << scale;
        EXPECT_GT(inkOf(image).count, 0);
    }
}

TEST_F(FontRendererTest, MissingOrUnreadableFontsFallBack) {
    TextStyle style;
    style.size = 24;
    style.color = {0, 200, 0, 255};
    // The process id keeps test runs in parallel from writing or removing each other's file.
    std::filesystem::path garbage = std::filesystem::temp_directory_path() /
                                    ("not-a-font-" + std::to_string(::getpid()) + ".ttf");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // font is loaded from it.
    std::ofstream(garbage) << "this is not a font";

    // Without fallbacks there is no font at all: boxes, still in colour.
    for (const std::string& path : {missing, garbage.string(), std::string()}) {
        Image boxes = fonts.renderText(path, "Ab", style);
        EXPECT_GT(inkOf(boxes).count, 0) << path;
        // The lower left corner of the ink must be painted in the text colour, which holds for a
        // box but not for just any glyph.
        EXPECT_EQ(boxes.pixel(inkOf(boxes).left, inkOf(boxes).bottom), (Color4B{0, 200, 0, 255}));
    }

    // The first fallback is itself missing and has to be passed over. The same two bad paths were
    // already drawn above without fallbacks, so an earlier failed load must not stick once the
    // list changes.
    fonts.setFallbackFonts({missing, dejavu});
    Image direct = fonts.renderText(dejavu, "Ab", style);
    for (const std::string& path : {missing, garbage.string()}) {
        Image fallback = fonts.renderText(path, "Ab", style);
        // Equal dimensions must be certain before the pixel comparison, which reads as many pixels
        // from the fallback as the direct image has.
        ASSERT_EQ(fallback.width(), direct.width());
        ASSERT_EQ(fallback.height(), direct.height());
        EXPECT_TRUE(std::equal(direct.data(), direct.data() + direct.width() * direct.height(),
                               fallback.data()))
            << path;
    }
    std::filesystem::remove(garbage);
}

TEST_F(FontRendererTest, AwkwardTextNeverFails) {
    fonts.setFallbackFonts({dejavu});
    TextStyle style;
    style.size = 18;
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"accents", "Crème brûlée à la çà"},
        {"emoji", "smile \xF0\x9F\x98\x80 \xF0\x9F\x8D\x8E"},
        {"invalid bytes", "a\xFF\xFE\xC0\xAF\xED\xA0\x80z\xE2\x82"},
        {"control characters", "tab\there\rbell\a"},
        {"letters in a digits-only font", "Zestora"},
    };
    // Drawn with the digits-only font, so letters depend on the fallback. Only some ink is
    // required, not particular glyphs.
    for (const Case& c : cases) {
        Image image = fonts.renderText(dseg, c.text, style);
        EXPECT_FALSE(image.empty()) << c.name;
        EXPECT_GT(inkOf(image).count, 0) << c.name;
    }

    // Empty text: the box, or nothing.
    style.dimensions = {40, 10};
    // With a box, empty text still yields a transparent image of that size; without one the image
    // is empty.
    Image blank = fonts.renderText(roboto, "", style);
    EXPECT_EQ(blank.width(), 40);
    EXPECT_EQ(blank.height(), 10);
    EXPECT_EQ(inkOf(blank).count, 0);
    EXPECT_TRUE(fonts.renderText(roboto, "", TextStyle{}).empty());

    // Nonsense numbers still render.
    TextStyle silly;
    // A negative size, box width and scale as well as NaN values must be replaced by something
    // usable, since the text still has to leave ink.
    silly.size = -5;
    silly.outlineWidth = std::nanf("");
    silly.dimensions = {-10, std::nanf("")};
    EXPECT_GT(inkOf(fonts.renderText(roboto, "ok", silly, -1)).count, 0);
}

TEST(Utf8Decoding, InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const char32_t r = 0xFFFD;
    // A bad sequence gives one replacement per byte, not one for the whole: the two bytes of a
    // cut-off euro sign become two. Valid input joins its payload bits, so C3 A9 is 3 * 64 + 0x29
    // = 0xE9. Decoding resumes right after a bad byte, which is why the 'y' survives.
    const std::vector<Case> cases = {
        {"a\xC3\xA9", {U'a', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xFF", {r}},
        {"\xC0\xAF", {r, r}},                // overlong '/'
        {"\xED\xA0\x80", {r, r, r}},         // surrogate
        {"\xE2\x82", {r, r}},                // cut short
        {"\xF4\x90\x80\x80", {r, r, r, r}},  // past U+10FFFF
        {"x\x80y", {U'x', r, U'y'}},         // stray continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8(c.bytes), c.expected);
}

}  // namespace
}  // namespace engine
