// The placeholder manifest (parser and the shipped file) and the generated
// placeholder pictures and tones.
#include "engine/media/Placeholders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using engine::Image;
using engine::PlaceholderManifest;
using engine::Size;

// Both folder roots are macros that this code does not define, so the build has to pass them in as
// string literals. Without them the tests fail to compile instead of running against a wrong
// folder.
const std::string fixtureManifest =
    std::string(ZESTORA_TEST_FIXTURES) + "/placeholders/manifest.txt";
const std::string shippedManifest = std::string(ZESTORA_ASSET_ROOT) + "/placeholders.txt";

// Reads in binary mode so that carriage returns and stray bytes reach the tests unchanged. A file
// that cannot be opened yields an empty string, not an error, so callers must check that they
// really got text.
std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// --- The parser ------------------------------------------------------------

TEST(PlaceholderManifest, ReadsEveryLineKind) {
    PlaceholderManifest manifest = PlaceholderManifest::loadFile(fixtureManifest);

    EXPECT_EQ(manifest.imageSize("Button.png"), Size(90, 50));  // the last line wins
    EXPECT_EQ(manifest.imageSize("Privacy policy.png"), Size(160, 60));
    EXPECT_EQ(manifest.imageSize("Tiny.png"), Size(0.4f, 2.6f));
    // Three entries in total prove two things at once: the repeated Button.png lines share one
    // entry, and none of the malformed names below was stored.
    EXPECT_EQ(manifest.images().size(), 3u);
    // A rejected image line must leave no trace: the size query answers with the default, and only
    // hasImage can tell that answer from a listed size.
    for (const char* skipped : {"Bad.png", "Worse.png", "Huge.png", "Negative.png"}) {
        EXPECT_FALSE(manifest.hasImage(skipped)) << skipped;
        EXPECT_EQ(manifest.imageSize(skipped), PlaceholderManifest::defaultImageSize);
    }

    EXPECT_EQ(manifest.fallbackFonts(),
              (std::vector<std::string>{"/fonts/Fallback.ttf", "/fonts/Last.ttf"}));
    // Own candidates first, then the fallback chain without repeats.
    EXPECT_EQ(manifest.fontCandidates("Rounded.ttf"),
              (std::vector<std::string>{"/no/such/Rounded.ttf", "/fonts/Fallback.ttf",
                                        "/fonts/Last.ttf"}));
    // A font without a usable candidate of its own gets exactly the fallback chain, in the same
    // order.
    EXPECT_EQ(manifest.fontCandidates("Empty.ttf"), manifest.fallbackFonts());

    auto hero = manifest.skeleton("Hero");
    // ASSERT instead of EXPECT, because the next lines dereference the result and must not run on
    // an empty one.
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->size, Size(260, 420));
    EXPECT_EQ(hero->animations, (std::vector<std::string>{"Run", "Idle", "Tap"}));
    EXPECT_EQ(hero->slots, (std::vector<std::string>{"Body", "Hat"}));
    auto statue = manifest.skeleton("Statue");
    ASSERT_TRUE(statue);
    EXPECT_TRUE(statue->animations.empty() && statue->slots.empty());
    EXPECT_FALSE(manifest.skeleton("Broken"));

    EXPECT_FLOAT_EQ(manifest.particleDuration("Stars.plist"), 0.75f);
    // Compared exactly, not with a float tolerance, since endlessParticle is a marker constant
    // handed back as it is.
    EXPECT_EQ(manifest.particleDuration("Smoke.plist"), PlaceholderManifest::endlessParticle);
    EXPECT_EQ(manifest.particleDuration("Odd.plist"), PlaceholderManifest::defaultParticleDuration);
    EXPECT_FLOAT_EQ(manifest.soundSeconds("Tap.mp3"), 0.15f);  // a CRLF line
    EXPECT_EQ(manifest.soundSeconds("Silent.mp3"), PlaceholderManifest::defaultSoundSeconds);
    EXPECT_EQ(manifest.soundSeconds("Theme.mp3"), PlaceholderManifest::defaultSoundSeconds);
}

TEST(PlaceholderManifest, SkipsMalformedLinesAndKeepsTheRest) {
    // Each line tries to define A under one of the kinds and breaks one rule: missing fields, text
    // where a number belongs, junk stuck to a number or a closing quote, an empty or unclosed
    // quoted name, or a number out of range. 1e40 exceeds the largest float (about 3.4e38), while
    // 1e6 seconds is finite and still refused. As all of them use the name A, one set of checks
    // serves the whole table.
    const char* malformed[] = {
        "image",
        "image A.png",
        "image A.png 10",
        "image A.png 10 x",
        "image A.png 10 10x",
        "image A.png nan 10",
        "image A.png inf 10",
        "image A.png 1e40 10",
        "image A.png 0 10",
        "image \"\" 10 10",
        "image \"A.png\"x 10 10",
        "image \"A.png 10 10",
        "font A.ttf",
        "font \"\" /fonts/A.ttf",
        "skeleton A.json 10",
        "skeleton A.json 10 10 Run",
        "skeleton A.json -10 10 anims Run",
        "particle A.plist",
        "particle A.plist fast",
        "particle A.plist nan",
        "sound A.mp3",
        "sound A.mp3 -1",
        "sound A.mp3 1e6",
        "\x01\xff\xfe image A.png 10 10",
        "   # image A.png 10 10",
    };
    for (const char* line : malformed) {
        // The valid line comes after the bad one on purpose. A parser that gave up at the first
        // error, or let the unclosed quote run past the line end, would lose Good.png.
        std::string text = std::string(line) + "\nimage Good.png 10 20\n";
        PlaceholderManifest manifest = PlaceholderManifest::parse(text);
        EXPECT_FALSE(manifest.hasImage("A.png")) << line;
        EXPECT_EQ(manifest.imageSize("Good.png"), Size(10, 20)) << line;
        // The text has no fallback font line, so a candidate here could only come from the
        // malformed line.
        EXPECT_TRUE(manifest.fontCandidates("A.ttf").empty()) << line;
        EXPECT_FALSE(manifest.skeleton("A")) << line;
        EXPECT_EQ(manifest.particleDuration("A.plist"),
                  PlaceholderManifest::defaultParticleDuration)
            << line;
        EXPECT_EQ(manifest.soundSeconds("A.mp3"), PlaceholderManifest::defaultSoundSeconds) << line;
    }
}

// Covers the field splitting. Tabs separate fields like spaces do, a '#' outside quotes ends the
// line even when it touches a number ("30#no" reads as 30), and a '#' inside quotes belongs to the
// name. The name "*" in a font line adds to the fallback chain instead of naming a font.
TEST(PlaceholderManifest, CommentsQuotesAndBlanks) {
    PlaceholderManifest manifest = PlaceholderManifest::parse(
        "\t image\t\"Common_ Progress1.png\"\t290 30#no space before the comment\r\n"
        "image \"Odd # name.png\" 7 8\n"
        "image Extra.png 3 4 extra fields are ignored\n"
        "font * \"/fonts/With Space.ttf\"");  // no newline at the end
    EXPECT_EQ(manifest.imageSize("Common_ Progress1.png"), Size(290, 30));
    EXPECT_EQ(manifest.imageSize("Odd # name.png"), Size(7, 8));
    EXPECT_EQ(manifest.imageSize("Extra.png"), Size(3, 4));
    EXPECT_EQ(manifest.fallbackFonts(), std::vector<std::string>{"/fonts/With Space.ttf"});
}

// Every cut of a valid manifest (a truncated file) parses without a fault and
// yields only valid entries.
TEST(PlaceholderManifest, TruncatedTextNeverBreaksTheParser) {
    const std::string text = readText(fixtureManifest);
    ASSERT_FALSE(text.empty());
    // The upper bound is inclusive, so the cuts run from empty text to the complete file. Each cut
    // is parsed from scratch, which makes the cost grow with the square of the fixture's length;
    // keep that file small.
    for (size_t length = 0; length <= text.size(); ++length) {
        PlaceholderManifest manifest =
            PlaceholderManifest::parse(std::string_view(text).substr(0, length));
        // Only ranges are checked, not values, because a cut inside a number can leave a shorter
        // valid one: "90 50" cut by one character reads as 90 by 5.
        for (const auto& [name, size] : manifest.images()) {
            EXPECT_FALSE(name.empty());
            EXPECT_GT(size.width, 0);
            EXPECT_LE(size.height, PlaceholderManifest::maximumSize);
        }
    }
}

// Besides the lookups on a manifest with no entries, this pins the default values themselves (64 x
// 64, 0.5 s and 0.2 s), so changing one of those constants has to be a deliberate step here too.
TEST(PlaceholderManifest, UnknownNamesGetDefaults) {
    PlaceholderManifest empty;
    EXPECT_EQ(empty.imageSize("Anything.png"), PlaceholderManifest::defaultImageSize);
    EXPECT_EQ(PlaceholderManifest::defaultImageSize, Size(64, 64));
    EXPECT_FALSE(empty.hasImage("Anything.png"));
    EXPECT_TRUE(empty.fontCandidates("Anything.ttf").empty());
    EXPECT_FALSE(empty.skeleton("Anything"));
    EXPECT_FLOAT_EQ(empty.particleDuration("Anything.plist"), 0.5f);
    EXPECT_FLOAT_EQ(empty.soundSeconds("Anything.mp3"), 0.2f);
}

// Pins the lookup order: the name as given comes first, and the folder is dropped only when that
// finds nothing. "ui/Button.png" is listed and keeps its 10 x 10, while "Resources/Button.png" is
// not and ends up at Button.png with 90 x 50. Skeleton names also lose a .json or .atlas ending.
TEST(PlaceholderManifest, LookupsAcceptFoldersAndSkeletonFileNames) {
    PlaceholderManifest manifest = PlaceholderManifest::parse(
        "image Button.png 90 50\n"
        "image ui/Button.png 10 10\n"
        "skeleton Hero 260 420 anims Run\n"
        "sound Tap.mp3 0.3\n");
    EXPECT_EQ(manifest.imageSize("ui/Button.png"), Size(10, 10));  // listed as such
    EXPECT_EQ(manifest.imageSize("Resources/Button.png"), Size(90, 50));
    EXPECT_FLOAT_EQ(manifest.soundSeconds("Resources/Tap.mp3"), 0.3f);
    for (const char* name : {"Hero", "Hero.json", "Hero.atlas", "Resources/Hero.json"}) {
        auto hero = manifest.skeleton(name);
        ASSERT_TRUE(hero) << name;
        EXPECT_EQ(hero->animations, std::vector<std::string>{"Run"});
    }
    // Other endings are not stripped, so a picture that shares the skeleton's name does not pass
    // for the skeleton.
    EXPECT_FALSE(manifest.skeleton("Hero.png"));
}

TEST(PlaceholderManifest, UnreadableFilesGiveAnEmptyManifest) {
    // Three ways to fail: no path, a path that does not exist, and a folder. The folder is the
    // subtle one, because on Linux a stream may open it and fail only when reading.
    for (const std::string& path : {std::string(), std::string("/no/such/folder/placeholders.txt"),
                                    std::string(ZESTORA_TEST_FIXTURES) + "/placeholders"}) {
        PlaceholderManifest manifest = PlaceholderManifest::loadFile(path);
        EXPECT_TRUE(manifest.images().empty()) << path;
        EXPECT_TRUE(manifest.fallbackFonts().empty()) << path;
    }
}

// --- The shipped manifest --------------------------------------------------

class ShippedManifest : public ::testing::Test {
  protected:
    // The shipped file is parsed once for the whole suite, not once per test. Google Test calls
    // this as a static function before the first test, so the result has to live in a static
    // member. The tests share it and must only read it.
    static void SetUpTestSuite() {
        manifest = new PlaceholderManifest(PlaceholderManifest::loadFile(shippedManifest));
    }
    static void TearDownTestSuite() {
        delete manifest;
        // Cleared after the delete so that no dangling pointer stays behind, for instance when the
        // suite is repeated in one process.
        manifest = nullptr;
    }
    static PlaceholderManifest* manifest;
};
PlaceholderManifest* ShippedManifest::manifest = nullptr;

TEST_F(ShippedManifest, ListsTheTitleScreen) {
    EXPECT_GT(manifest->images().size(), 400u);
    EXPECT_EQ(manifest->imageSize("Main_BG.jpg"), Size(1024, 768));
    for (const char* name : {"Main_Play.png", "Common_SoundOn.png", "Common_SoundOff.png",
                             "Privacy policy.png", "Common_ Progress1.png"})
        EXPECT_TRUE(manifest->hasImage(name)) << name;
}

// Read straight from the text, so that a font line the parser would skip
// still counts.
TEST_F(ShippedManifest, EveryFontLineHasAnExistingFile) {
    // Fields are split at whitespace with no regard for quotes, so font lines in the shipped file
    // need plain paths: a quoted path counts as missing here.
    std::istringstream text(readText(shippedManifest));
    std::string line;
    int fontLines = 0;
    while (std::getline(text, line)) {
        // Without a '#', find returns npos and substr keeps the whole line.
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string kind, name, path;
        // Blank lines and pure comments fail the extraction and are passed over like lines of
        // other kinds.
        if (!(fields >> kind >> name) || kind != "font") continue;
        ++fontLines;
        // One existing file per line is enough, as the paths are alternatives. The outcome depends
        // on the fonts installed on the machine that runs the test. A font line with no path at
        // all stays at false and fails.
        bool found = false;
        while (fields >> path)
            found = found || std::filesystem::is_regular_file(path);
        EXPECT_TRUE(found) << line;
        EXPECT_FALSE(manifest->fontCandidates(name).empty()) << name;
    }
    // Guards against a vacuous pass: if the file could not be read, the loop would run zero times
    // and check nothing.
    EXPECT_GE(fontLines, 5);
    ASSERT_FALSE(manifest->fallbackFonts().empty());
    EXPECT_NE(manifest->fallbackFonts().front().find("DejaVuSans.ttf"), std::string::npos);
}

TEST_F(ShippedManifest, SkeletonsKnowTheirAnimationsAndSlots) {
    // The two lists are held to different standards. Animations must all be present but the
    // skeleton may have more, in any order; slots must match exactly and in order, so an empty
    // list demands a skeleton without slots.
    struct Expected {
        const char* name;
        std::vector<std::string> animations;
        std::vector<std::string> slots;
    };
    const std::vector<std::string> customer{"Run",  "Run2",    "Run3", "run",
                                            "Idle", "Idle_EB", "Tap",  "Sad3"};
    const Expected expected[] = {
        {"Front_M_2", {"Idle", "Idle_EB", "Happy", "Full_Happy"}, {}},
        {"Sun", {"Idle", "Idle_EB"}, {}},
        {"Car", {"Run"}, {"Car", "Car_2", "Car_3"}},
        {"Girls_New", customer, {}},
        {"NGirls_New", customer, {}},
        {"Boy_New2", customer, {}},
        {"NBoy_New2", customer, {}},
        {"Hand_1_1", {"animation"}, {}},
        {"18-35", {"1", "4"}, {}},
    };
    for (const Expected& e : expected) {
        // The added ".json" sends the lookup through the suffix stripping, the form tested above
        // with "Hero.json".
        auto skeleton = manifest->skeleton(std::string(e.name) + ".json");
        ASSERT_TRUE(skeleton) << e.name;
        EXPECT_GT(skeleton->size.width, 0) << e.name;
        for (const std::string& animation : e.animations)
            EXPECT_NE(
                std::find(skeleton->animations.begin(), skeleton->animations.end(), animation),
                skeleton->animations.end())
                << e.name << " " << animation;
        EXPECT_EQ(skeleton->slots, e.slots) << e.name;
    }
}

TEST_F(ShippedManifest, ParticlesAndSounds) {
    // The cleaning tool's particle runs while the tool is held.
    EXPECT_EQ(manifest->particleDuration("CleanTool.plist"), PlaceholderManifest::endlessParticle);
    EXPECT_GT(manifest->particleDuration("StarBigSparkle.plist"),
              manifest->particleDuration("smallstarexpor.plist"));
    EXPECT_GT(manifest->soundSeconds("MainMusic.mp3"), 1);
    EXPECT_LT(manifest->soundSeconds("TapSound.mp3"), 0.5f);
}

// Targets that the game hit-tests by bounding box, in the order it tests
// them: no target's centre may fall into the box of another one.
TEST_F(ShippedManifest, NeighbouringTargetsDoNotSwallowEachOther) {
    // The position is the centre of the target, and scale multiplies the manifest's image size to
    // give the box that is tested.
    struct Target {
        std::string name;
        float x, y, scale;
        int group;  // targets of one group may overlap (items of one kind)
    };
    struct Screen {
        const char* title;
        std::vector<Target> targets;
    };
    std::vector<Screen> screens = {
        {"title buttons",
         {{"Privacy policy.png", 942, 739, 0.7f, 0},
          {"Main_Play.png", 516, 410, 1, 1},
          {"Common_RateUs.png", 50, 540, 1, 2},
          {"Common_More.png", 50, 450, 1, 3},
          {"Common_Share.png", 50, 630, 1, 4},
          {"Common_SoundOn.png", 50, 720, 1, 5}}},
        {"card keypad",
         {{"SwapButton1.png", 509, 297, 0.75f, 0},
          {"SwapButton2.png", 446, 405, 0.75f, 1},
          {"SwapButton3.png", 508, 405, 0.75f, 2},
          {"SwapButton4.png", 573, 405, 0.75f, 3},
          {"SwapButton5.png", 446, 369, 0.75f, 4},
          {"SwapButton6.png", 509, 369, 0.75f, 5},
          {"SwapButton7.png", 571, 369, 0.75f, 6},
          {"SwapButton8.png", 446, 334, 0.75f, 7},
          {"SwapButton9.png", 510, 333, 0.75f, 8},
          {"SwapButton10.png", 571, 333, 0.75f, 9},
          {"SwapButton11.png", 572, 251, 0.75f, 10}}},
        {"weighing machine buttons", {}},
        {"shelf items", {}},
    };
    // Lays out eight keys as two rows of four, 80 apart. For i = 5 the column is 1 and the row is
    // the second, which gives (756, 152). Each key is a group of its own, so no two of them are
    // exempt from the check.
    for (int i = 0; i < 8; ++i)
        screens[2].targets.push_back(
            {"WM_MachinButton1.png", 676.0f + 80 * (i % 4), i < 4 ? 218.0f : 152.0f, 1, i});
    // One inner list per kind of item, holding the centres of its copies. The position in the
    // outer list matters: list 0 belongs to IR_Panel1.png, list 1 to IR_Panel2.png and so on.
    const std::vector<std::vector<std::pair<float, float>>> shelves = {
        {{185.89f, 608.03f}, {224.66f, 606.25f}, {263.02f, 606.24f}, {302.76f, 604.87f}},
        {{392.79f, 603.92f}, {475.41f, 606.24f}, {430.19f, 598.03f}},
        {{543.51f, 610.77f}, {571.32f, 607.62f}, {601.47f, 607.62f}, {634.35f, 608.99f}},
        {{701.08f, 598.44f}, {764.52f, 599.40f}, {823.43f, 596.66f}},
        {{195.48f, 481.97f}, {228.77f, 478.82f}, {267.14f, 482.93f}, {298.65f, 480.19f}},
        {{351.68f, 477.86f}, {390.45f, 480.19f}, {427.44f, 476.08f}, {465.81f, 476.07f}},
        {{546.25f, 460.05f}, {597.36f, 458.26f}, {652.16f, 458.26f}},
        {{183.15f, 347.69f}, {230.14f, 345.91f}, {272.62f, 344.54f}, {317.83f, 345.91f}},
        {{387.31f, 351.80f}, {409.64f, 348.65f}, {432.93f, 350.02f}, {456.22f, 345.91f}},
        {{525.70f, 349.06f}, {576.80f, 350.02f}, {623.39f, 351.39f}, {668.60f, 351.38f}},
    };
    for (size_t kind = 0; kind < shelves.size(); ++kind)
        for (auto [x, y] : shelves[kind])
            screens[3].targets.push_back(
                {"IR_Panel" + std::to_string(kind + 1) + ".png", x, y, 1, static_cast<int>(kind)});

    // Checks ordered pairs, so both directions are covered; that is needed because boxes differ in
    // size and a small target can sit inside a large one without the reverse. Two targets clash
    // only when both axes overlap.
    for (const Screen& screen : screens) {
        for (const Target& a : screen.targets) {
            // An unlisted image would silently take the default 64 x 64 size and the check would
            // measure a made-up box, so a missing name stops the test.
            ASSERT_TRUE(manifest->hasImage(a.name)) << a.name;
            for (const Target& b : screen.targets) {
                if (a.group == b.group) continue;
                Size size = manifest->imageSize(b.name);
                // Half sizes, because distances are measured from centre to centre. SwapButton2
                // and SwapButton5 share x = 446 and lie 36 apart in y; at scale 0.75 an image 96
                // high has a half height of exactly 36 and would fail, so both must be lower than
                // 96.
                float halfWidth = size.width * b.scale / 2, halfHeight = size.height * b.scale / 2;
                EXPECT_FALSE(std::abs(a.x - b.x) <= halfWidth && std::abs(a.y - b.y) <= halfHeight)
                    << screen.title << ": the centre of " << a.name << " lies in " << b.name;
            }
        }
    }
}

// --- Placeholder pictures --------------------------------------------------

bool samePixels(const Image& a, const Image& b) {
    // The dimensions are compared first, and the short circuit keeps memcmp from reading beyond
    // the smaller picture. It relies on pixels of four bytes stored without gaps between rows.
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), sizeof(uint32_t) * a.width() * a.height()) == 0;
}

// Weighs the raw channel values with the Rec. 709 factors. These add up to 1, so the result runs
// from 0 for black to 255 for white, and the thresholds used with it are on that scale.
double luminance(engine::Color4B c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// The standard RGB to hue conversion, with results from 0 up to 360 degrees. Pure blue gives 0 + 4
// = 4 sectors, times 60 is 240. Grey has no hue and returns 0 early, which also avoids dividing by
// a zero range.
double hueDegrees(engine::Color4B c) {
    double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    double high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
    if (range == 0) return 0;
    double hue = high == r   ? std::fmod((g - b) / range, 6.0)
                 : high == g ? (b - r) / range + 2
                             : (r - g) / range + 4;
    hue *= 60;
    // Reds that lean towards blue come out negative, since fmod keeps the sign: (255, 0, 128)
    // gives about -30 and is wrapped to about 330.
    return hue < 0 ? hue + 360 : hue;
}

TEST(PlaceholderImage, HasTheRequestedSizeAndIsOpaque) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The table fixes how odd requests are mended. Sizes round to the nearest pixel (10.4 to 10,
    // 3.6 to 4) but stay at 1 or more, also for negative and NaN sizes; a scale of 0 or NaN counts
    // as 1; and each side is capped at maximumPlaceholderPixels on its own, so the height of 3
    // survives beside the huge width.
    struct Case {
        Size size;
        float pixelScale;
        int width, height;
    } cases[] = {
        {{64, 64}, 1, 64, 64},    {{10.4f, 3.6f}, 1, 10, 4},
        {{100, 50}, 2, 200, 100}, {{0.2f, 0.2f}, 1, 1, 1},
        {{-3, nan}, 1, 1, 1},     {{20, 10}, 0, 20, 10},
        {{20, 10}, nan, 20, 10},  {{1e9f, 3}, 1, engine::maximumPlaceholderPixels, 3},
        {{2, 300}, 1, 2, 300},
    };
    for (const Case& c : cases) {
        Image image = engine::makePlaceholderImage("VegRep_ShadowVeg12.png", c.size, c.pixelScale);
        EXPECT_EQ(image.width(), c.width) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(image.height(), c.height) << c.size.width << " x " << c.size.height;
        EXPECT_TRUE(image.isOpaque());
    }
}

TEST(PlaceholderImage, SameNameSamePixelsOtherNameOtherPixels) {
    // The names differ in as little as a digit or the extension, and include an empty, a very long
    // and a non-ASCII one. All 36 pairs must give different pictures, so the whole name has to
    // matter.
    const std::vector<std::string> names = {"IR_Panel1.png",
                                            "IR_Panel2.png",
                                            "IR_Shadow1.png",
                                            "Main_BG.jpg",
                                            "Main_BG.png",
                                            "Privacy policy.png",
                                            "",
                                            std::string(5000, 'x'),
                                            "Fruit_\xc3\xa9.png"};
    std::vector<Image> images;
    for (const std::string& name : names) {
        images.push_back(engine::makePlaceholderImage(name, {120, 60}));
        EXPECT_TRUE(samePixels(images.back(), engine::makePlaceholderImage(name, {120, 60})))
            << name.substr(0, 20);
    }
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE(samePixels(images[i], images[j]))
                << names[i].substr(0, 20) << " / " << names[j].substr(0, 20);
}

TEST(PlaceholderImage, NeighboursInAListGetClearlyDifferentHues) {
    for (const char* pattern : {"IR_Panel%d.png", "Fruit_%d.png", "LevelSeq%d.png"}) {
        // Hues are at least 0, so -1 safely marks that there is no predecessor yet.
        double previous = -1;
        for (int n = 1; n <= 32; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, pattern, n);
            // Just inside the border, where no text is ever written.
            double hue = hueDegrees(engine::makePlaceholderImage(name, {80, 80}).pixel(3, 3));
            if (previous >= 0) {
                // Hue is a circle, so the shorter way round counts: 350 and 20 differ by 330
                // directly but by 30 across zero, which just passes.
                double step = std::abs(hue - previous);
                EXPECT_GE(std::min(step, 360 - step), 30) << name;
            }
            previous = hue;
        }
    }
}

TEST(PlaceholderImage, DarkerBorderAndContrastingLabel) {
    for (const char* name : {"Main_Play.png", "CommonRight.png", "Level_Denger.png", "Bag3.png",
                             "Light_Main7.png", "Common_ Progress2.png"}) {
        Image image = engine::makePlaceholderImage(name, {200, 80});
        // This pixel stands for the face colour, so the border must be thinner than this and the
        // label must stay clear of the corner.
        const engine::Color4B face = image.pixel(3, 3);
        EXPECT_LT(luminance(image.pixel(0, 0)), luminance(face)) << name;
        EXPECT_EQ(image.pixel(199, 79), image.pixel(0, 0)) << name;
        int labelPixels = 0;
        // Skips a frame of two pixels, since border pixels would otherwise be counted as label.
        for (int y = 2; y < 78; ++y) {
            for (int x = 2; x < 198; ++x) {
                engine::Color4B c = image.pixel(x, y);
                // Everything inside the frame that is not exactly the face colour counts as label
                // and has to contrast strongly. A softened glyph edge that blends towards the face
                // would therefore fail, so the label needs hard edges.
                if (c == face) continue;
                ++labelPixels;
                EXPECT_GE(std::abs(luminance(c) - luminance(face)), 100) << name;
            }
        }
        // Large enough to read: more than a line of the smallest glyphs.
        EXPECT_GT(labelPixels, 400) << name;
    }
}

// --- Placeholder tones -----------------------------------------------------

uint32_t readLittleEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
    // Starts at the highest byte and shifts the value up for each lower one: the bytes 0x22 0x56
    // become 0x5622, which is 22050. The checked at() throws on a short buffer instead of reading
    // past its end. A count above 4 would not fit the result.
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + i);
    return value;
}

std::string readTag(const std::vector<uint8_t>& bytes, size_t at) {
    // Not bounds-checked: the caller must know that four bytes follow. The size assertion in the
    // wave test ensures that for its tags.
    return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

TEST(PlaceholderTone, IsAValidWave) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths that are zero, negative or NaN give a wave without samples, and long ones stop at 60
    // seconds: 480000 samples at 8000 Hz. Rates are clamped to 8000 through 192000 before the
    // samples are counted, so 0.01 s at the capped rate makes 1920.
    struct Case {
        float seconds;
        int sampleRate;
        uint32_t expectedRate, expectedSamples;
    } cases[] = {
        {0.2f, 22050, 22050, 4410}, {1, 8000, 8000, 8000},           {0, 22050, 22050, 0},
        {-1, 22050, 22050, 0},      {nan, 22050, 22050, 0},          {1000, 8000, 8000, 480000},
        {0.5f, 0, 8000, 4000},      {0.01f, 10000000, 192000, 1920},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> wave =
            engine::makePlaceholderTone("TapSound.mp3", c.seconds, c.sampleRate);
        // 44 bytes is the header alone, the valid result for a tone without samples. The reads
        // below depend on it.
        ASSERT_GE(wave.size(), 44u);
        EXPECT_EQ(readTag(wave, 0), "RIFF");
        // The RIFF size leaves out the tag and the size field itself. For 4410 samples the file
        // has 44 + 8820 = 8864 bytes and the field says 8856.
        EXPECT_EQ(readLittleEndian(wave, 4, 4), wave.size() - 8);
        EXPECT_EQ(readTag(wave, 8), "WAVE");
        EXPECT_EQ(readTag(wave, 12), "fmt ");
        EXPECT_EQ(readLittleEndian(wave, 16, 4), 16u);
        EXPECT_EQ(readLittleEndian(wave, 20, 2), 1u);  // PCM
        EXPECT_EQ(readLittleEndian(wave, 22, 2), 1u);  // mono
        EXPECT_EQ(readLittleEndian(wave, 24, 4), c.expectedRate);
        // Bytes per second: one channel of two-byte samples, so 22050 Hz gives 44100.
        EXPECT_EQ(readLittleEndian(wave, 28, 4), c.expectedRate * 2);
        EXPECT_EQ(readLittleEndian(wave, 32, 2), 2u);
        EXPECT_EQ(readLittleEndian(wave, 34, 2), 16u);
        EXPECT_EQ(readTag(wave, 36), "data");
        EXPECT_EQ(readLittleEndian(wave, 40, 4), c.expectedSamples * 2);
        EXPECT_EQ(wave.size(), 44 + c.expectedSamples * 2u);
    }
}

TEST(PlaceholderTone, IsADeterministicToneOfTheNamedPitch) {
    std::set<uint32_t> crossingCounts;
    for (const char* name : {"TapSound.mp3", "WrongTap.mp3", "Bill.mp3", "Aaw.mp3", "Slip.mp3"}) {
        std::vector<uint8_t> wave = engine::makePlaceholderTone(name, 1, 22050);
        EXPECT_EQ(wave, engine::makePlaceholderTone(name, 1, 22050)) << name;
        std::vector<int16_t> samples((wave.size() - 44) / 2);
        // Copied instead of cast, because the byte buffer makes no promise of int16_t alignment.
        // The samples are stored little-endian, so the values come out right on a host of that
        // byte order.
        std::memcpy(samples.data(), wave.data() + 44, samples.size() * 2);
        EXPECT_EQ(samples.front(), 0) << name;  // faded in: no click
        EXPECT_LE(std::abs(samples.back()), 400) << name;
        int peak = 0;
        uint32_t crossings = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            peak = std::max(peak, std::abs(int(samples[i])));
            // Adds 1 whenever the sign changes between neighbours, with zero counted as positive.
            // A 440 Hz tone lasting one second gives about 880; the slack of 4 in the limits
            // allows for the faded ends.
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        }
        EXPECT_GT(peak, 5000) << name;
        // Two crossings per period over one second: 220 to 880 Hz.
        EXPECT_GE(crossings, 2 * 220 - 4) << name;
        EXPECT_LE(crossings, 2 * 880 + 4) << name;
        // Dividing by 8 puts nearly equal counts into one bucket, so a few stray crossings do not
        // pass for a second pitch: 880 and 887 both become 110.
        crossingCounts.insert(crossings / 8);
    }
    EXPECT_GT(crossingCounts.size(), 1u);  // not one pitch for all
}

}  // namespace
