/*
 * Checks a text label through its measured size, its rendered image and its pixels on a screen
 * render. Size tests read the label straight after each change with no frame stepped in between,
 * so a setter has to be visible to the very next query. Style tests reduce an image to ink counts
 * and compare those against a plain label, which keeps them independent of exact glyph shapes.
 * Tests that look at the screen or at render counts first add the label to the fixture's running
 * scene.
 */
#include "engine/ui/Label.h"

#include <filesystem>

#include "UiTestKit.h"
#include "engine/render/FontRenderer.h"

namespace uitest {
namespace {

using engine::Color4B;
using engine::Label;
using engine::Size;

// Pixels with some coverage, and those close to a colour.
struct Ink {
    // The matching count is a subset of the covered one, because a pixel is compared with the
    // colour after it has passed the alpha test.
    int covered = 0;
    int matching = 0;
};

// Pixels under alpha 128 are dropped, so faint glyph edges add to neither count. A match needs
// each channel to differ by less than 40: against pure red, (220, 30, 30) matches, while (215, 0,
// 0) is off by exactly 40 and does not. The alpha of the wanted colour plays no part.
Ink countInk(const engine::Image& image, Color4B colour) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            Color4B p = image.straightPixel(x, y);
            if (p.a < 128) continue;
            ++ink.covered;
            if (std::abs(p.r - colour.r) < 40 && std::abs(p.g - colour.g) < 40 &&
                std::abs(p.b - colour.b) < 40)
                ++ink.matching;
        }
    }
    return ink;
}

using LabelTest = UiTest;

TEST_F(LabelTest, SizeFollowsTextAndFormattingRightAfterEachChange) {
    auto label = Label::createWithTTF("1", "Roboto-Black.ttf", 40);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getFontFile(), "Roboto-Black.ttf");
    EXPECT_EQ(label->getFontSize(), 40);
    Size one = label->getContentSize();
    EXPECT_GT(one.width, 0);
    EXPECT_GT(one.height, 20);

    label->setFormattedString("%d apples", 12);
    EXPECT_EQ(label->getString(), "12 apples");
    Size longer = label->getContentSize();
    // Nine characters against one; the factor of 3 leaves room for narrow glyphs and the space.
    EXPECT_GT(longer.width, 3 * one.width);
    // The height of a line comes from the font and not from its glyphs: the p's reach below the
    // baseline, yet the height equals that of "1".
    EXPECT_FLOAT_EQ(longer.height, one.height);

    // Line breaks make it taller.
    label->setString("Level\n3");
    EXPECT_GT(label->getContentSize().height, 1.8f * one.height);

    // The size is what is rendered.
    label->setString("00.00");
    auto image = label->textImage();
    // The image has whole pixels, so a fractional size rounds up. Taking off 1e-3 first absorbs
    // float noise: 80.0004 gives 80, while 80.3 still gives 81.
    EXPECT_EQ(image->width(), static_cast<int>(std::ceil(label->getContentSize().width - 1e-3)));
    EXPECT_EQ(image->height(), static_cast<int>(std::ceil(label->getContentSize().height - 1e-3)));

    // Fixed dimensions give the box, whatever the text.
    label->setDimensions(500, 200);
    EXPECT_EQ(label->getContentSize(), Size(500, 200));
    label->setString("a much longer text that wraps inside the box");
    EXPECT_EQ(label->getContentSize(), Size(500, 200));

    // Zero dimensions lift the fixed box, so the size follows the text again, and empty text
    // measures nothing at all, not even one line's height.
    label->setString("");
    label->setDimensions(0, 0);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, FormatHandlesNumbersAndGuardsHugeOutput) {
    EXPECT_EQ(Label::format("%d:%d", 9, 5), "9:5");
    // The leading 0 is literal text in front of the conversion, not a padding flag.
    EXPECT_EQ(Label::format("0%.2f", 1.0), "01.00");
    EXPECT_EQ(Label::format("Level\n%d", 12), "Level\n12");
    EXPECT_EQ(Label::format(nullptr), "");
    // The full output would be 99999 spaces and then the 1. Cutting it at the maximum keeps the
    // front, so the last character kept is a space.
    std::string huge = Label::format("%100000d", 1);
    EXPECT_EQ(huge.size(), Label::maximumFormattedLength);
    EXPECT_EQ(huge.back(), ' ');
}

TEST_F(LabelTest, RendersOnlyWhenSomethingChanged) {
    auto label = Label::createWithTTF("Day", "Roboto-Black.ttf", 40);
    scene_->addChild(label);
    label->setPosition(200, 200);
    render();
    render();
    // The count follows renders of the text, not frames: two frames share one text image.
    EXPECT_EQ(label->renderCount(), 1);
    // Setting an equal string, moving and scaling all reuse the existing image.
    label->setString("Day");
    label->setPosition(300, 300);
    label->setScale(2);
    render();
    EXPECT_EQ(label->renderCount(), 1);
    label->setString("Night");
    render();
    render();
    EXPECT_EQ(label->renderCount(), 2);
    // The text colour is part of the rendered image, so changing it costs a new render.
    label->setTextColor({0, 0, 255, 255});
    render();
    EXPECT_EQ(label->renderCount(), 3);
}

TEST_F(LabelTest, OutlineAndBoldMakeAVisibleDifference) {
    const Color4B white{255, 255, 255, 255}, red{255, 0, 0, 255};
    auto plain = Label::createWithTTF("Awesome", "Roboto-Black.ttf", 40);
    Ink plainInk = countInk(*plain->textImage(), white);
    // Makes sure there is enough plain ink for the ratios below to mean something.
    EXPECT_GT(plainInk.matching, 100);

    auto outlined = Label::createWithTTF("Awesome", "Roboto-Black.ttf", 40);
    outlined->enableOutline(red, 3);
    EXPECT_GT(outlined->getContentSize().width, plain->getContentSize().width);
    Ink outlineInk = countInk(*outlined->textImage(), red);
    // Integer arithmetic, multiplied before it is divided: with 1000 plain pixels the outlined
    // text needs more than 1250. The bold check below asks for more than 1050.
    EXPECT_GT(outlineInk.covered, plainInk.covered * 5 / 4);
    EXPECT_GT(outlineInk.matching, 100) << "the outline shows in its own colour";

    auto bold = Label::createWithTTF("Awesome", "Roboto-Black.ttf", 40);
    bold->enableBold();
    EXPECT_GT(countInk(*bold->textImage(), white).covered, plainInk.covered * 21 / 20);
}

TEST_F(LabelTest, NodeColourTintsAndFlipMirrors) {
    auto label = Label::createWithTTF("L", "Roboto-Black.ttf", 80);
    // With the anchor in the lower left corner, the label's box starts exactly at (100, 100),
    // which the pixel loops rely on.
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    label->setColor({255, 0, 0});
    scene_->addChild(label);
    Size size = label->getContentSize();
    int middle = 100 + static_cast<int>(size.width / 2);

    // Ink left and right of the label's middle, all of it red.
    auto halves = [&](int& left, int& right) {
        engine::Image screen = render();
        left = right = 0;
        for (int y = 100; y < 100 + size.height; ++y) {
            for (int x = 100; x < 100 + size.width; ++x) {
                Color4B p = screenPixel(screen, x, y);
                if (p.r < 128) continue;
                // Untinted white text would have full green here, so low green shows that the node
                // colour was applied.
                EXPECT_LT(p.g, 60);
                (x < middle ? left : right) += 1;
            }
        }
    };
    int left, right;
    halves(left, right);
    EXPECT_GT(left, 2 * right) << "an L has its stem on the left";
    label->setFlippedX(true);
    int flippedLeft, flippedRight;
    halves(flippedLeft, flippedRight);
    EXPECT_GT(flippedRight, 2 * flippedLeft);
    // The middle is cut to a whole pixel, so the mirrored ink need not split at quite the same
    // column; a tenth of the count is allowed for that.
    EXPECT_NEAR(flippedRight, left, left / 10);
}

TEST_F(LabelTest, FontNameResolvesThroughManifestThenFallback) {
    auto fromManifest = Label::createWithTTF("x", "Roboto-Black.ttf", 20);
    EXPECT_EQ(fromManifest->getResolvedFontPath(), kRobotoBlack);

    // The manifest has no entry for this name, so its "font *" line supplies the font.
    auto unknown = Label::createWithTTF("x", "NoSuchFont.ttf", 20);
    EXPECT_EQ(unknown->getResolvedFontPath(), kDejaVu);
    EXPECT_GT(unknown->getContentSize().width, 0);
}

TEST_F(LabelTest, AFontInTheAssetPackWinsOverTheManifest) {
    std::string dropped = assetRoot() + "/Roboto-Black.ttf";
    // Different font data under the manifest's own name lets the resolved path tell the two
    // sources apart. The copy is made before the label, whose creation does the lookup.
    std::filesystem::copy_file(kDejaVu, dropped);
    auto fromAssets = Label::createWithTTF("x", "Roboto-Black.ttf", 20);
    // Comparing as paths ignores differences such as doubled separators.
    EXPECT_EQ(std::filesystem::path(fromAssets->getResolvedFontPath()),
              std::filesystem::path(dropped));
}

TEST_F(LabelTest, UnusableInputGivesNoLabelOrAnEmptyOne) {
    EXPECT_FALSE(Label::createWithTTF("x", "Roboto-Black.ttf", 0));
    // NaN fails every ordered comparison, so a plain "size <= 0" test would let it through.
    EXPECT_FALSE(Label::createWithTTF("x", "Roboto-Black.ttf", std::nanf("")));
    // A corrupt font file in the asset pack still gives text.
    std::ofstream(assetRoot() + "/broken.ttf") << "not a font";
    auto broken = Label::createWithTTF("still here", "broken.ttf", 30);
    ASSERT_TRUE(broken);
    EXPECT_GT(broken->getContentSize().width, 0);
    scene_->addChild(broken);
    // The bytes ff and fe never occur in UTF-8, and c3 starts a two-byte sequence that the string
    // ends without finishing. Together with the NaN and negative dimensions, the requirement is
    // that the frame below completes.
    broken->setString("\xff\xfe invalid \xc3");
    broken->setDimensions(std::nanf(""), -5);
    render();
}

}  // namespace
}  // namespace uitest
