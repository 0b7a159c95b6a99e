// The rasteriser's fast paths (opaque runs copied, integer magnification by
// duplication, one factor for pixels of one alpha, skipping what lies
// outside a known content box, frames drawn in bands, eight-pixel kernels)
// against the general paths: every case must give the same pixels with them on and off.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Rasterizer.h"

namespace engine {
namespace {

// Restores the fast paths however the test ends.
struct FastPaths {
    // The switch is global to the rasteriser, so an object of this type affects every draw made
    // while it lives.
    explicit FastPaths(bool on) { setRasterizerFastPaths(on); }
    // Switches them on, not back to their former state: a nested object would turn them on before
    // the outer scope ends.
    ~FastPaths() { setRasterizerFastPaths(true); }
};

// The division truncates, so 200 at alpha 200 becomes 40000 / 255 = 156. Colour can never come out
// above alpha.
Color4B premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {uint8_t(r * a / 255), uint8_t(g * a / 255), uint8_t(b * a / 255), a};
}

// Rows of every kind a sprite has: opaque, clear, opaque with clear ends,
// soft alpha, and a glow row (colour with alpha 0, as additive art has).
Image spriteImage(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The factors differ per channel and the values wrap at 256, so neighbouring pixels
            // differ and a shifted or repeated column shows up.
            uint8_t r = uint8_t(x * 7 + y * 3), g = uint8_t(x * 13), b = uint8_t(y * 29);
            Color4B c{0, 0, 0, 0};
            // The row kind repeats every five rows, so a picture needs at least five rows to hold
            // them all.
            switch (y % 5) {
                case 0:
                    c = {r, g, b, 255};
                    break;
                case 1:
                    break;
                case 2:
                    // Leaves the first four and the last five columns clear. At width 37 the
                    // opaque part is columns 4 to 31.
                    if (x > 3 && x < width - 5) c = {r, g, b, 255};
                    break;
                case 3:
                    // Alpha runs from 0 in the first column to 255 in the last, so width must be
                    // more than 1.
                    c = premultiplied(r, g, b, uint8_t(x * 255 / (width - 1)));
                    break;
                case 4:
                    // Every third pixel has alpha 0 but may keep some red: x = 3 gives red 15.
                    // Such a pixel is not clear, so code that skips pixels on alpha alone would
                    // lose its colour.
                    c = {uint8_t(x * 5), 0, 0, uint8_t(x % 3 == 0 ? 0 : 255)};
                    if (c.a == 255) c.r = r;
                    break;
            }
            // Written to the buffer as packed, because the glow pixels have more colour than alpha
            // and must arrive exactly so.
            image.data()[y * width + x] = packPixel(c);
        }
    }
    return image;
}

Image opaqueImage(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.data()[y * width + x] = packPixel({uint8_t(x * 9), uint8_t(y * 11), 77, 255});
    }
    return image;
}

// Stretches long enough to be kept as runs of their own: opaque, clear,
// translucent and opaque again.
Image stripedImage(int height) {
    // Sized from kShortestRun itself, so the stretches stay long enough if that constant changes.
    const int stretch = Image::RowRuns::kShortestRun + 6;
    Image image(4 * stretch, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int part = x / stretch;
            // Parts 0 and 3 are opaque, part 1 is clear and part 2 has alpha 100. Alpha 0 also
            // brings the colour to 0 through premultiplied, so part 1 is truly clear.
            const uint8_t alpha = part == 1 ? 0 : part == 2 ? 100 : 255;
            image.data()[y * image.width() + x] =
                packPixel(premultiplied(uint8_t(x * 5), uint8_t(y * 40), 90, alpha));
        }
    }
    return image;
}

// A target with every alpha, premultiplied.
Image backdrop(int width, int height) {
    // The fixed seed gives the same target on every run, so a failing case can be repeated.
    std::mt19937 random(7);
    Image image(width, height);
    for (int i = 0; i < width * height; ++i) {
        // One 32-bit number supplies all four channels, a byte each, with alpha from the top byte.
        uint32_t v = random();
        image.data()[i] = packPixel(
            premultiplied(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)));
    }
    return image;
}

// Scale multiplies the four matrix terms but not the offset. At 90 degrees the cosine is not
// exactly zero in floating point, so tiny diagonal terms remain.
Affine rotation(double degrees, double scale, double x, double y) {
    double r = degrees * M_PI / 180;
    return {float(std::cos(r) * scale),
            float(std::sin(r) * scale),
            float(-std::sin(r) * scale),
            float(std::cos(r) * scale),
            float(x),
            float(y)};
}

// Crosses 4 sources, 25 placements and 6 looks into 600 cases, each drawn twice over the same
// backdrop, once with the fast paths off and once with them on.
TEST(RasterizerFastPaths, EveryCaseDrawsWhatTheGeneralPathsDraw) {
    constexpr int kWidth = 150, kHeight = 120;
    const Image sprite = spriteImage(37, 23);
    const Image opaque = opaqueImage(29, 17);

    // An empty clip means no clipping: the cases that leave it empty must still change the target.
    struct Placement {
        const char* name;
        Affine transform;
        PixelRect clip;
    };
    // The pairs with even, odd and fractional offsets matter because duplicated texels then start
    // at different columns. Scale 2.0001 is close to an integer but not one. Mirrored pictures
    // extend leftwards: 37 columns at -2 from x = 110 reach back to x = 36.
    const std::vector<Placement> placements = {
        {"scale 1", {1, 0, 0, 1, 10, 12}, {}},
        {"scale 1, half-pixel offset", {1, 0, 0, 1, 10.5f, 12.25f}, {}},
        {"scale 2", {2, 0, 0, 2, 20, 30}, {}},
        {"scale 2, odd offset", {2, 0, 0, 2, 21, 31}, {}},
        {"scale 2, fractional offset", {2, 0, 0, 2, 20.3f, 30.7f}, {}},
        {"scale 2 by 1", {2, 0, 0, 1, 5, 5}, {}},
        {"scale 1 by 2", {1, 0, 0, 2, 5, 5}, {}},
        {"scale 3", {3, 0, 0, 3, 4.6f, 2}, {}},
        {"scale 4", {4, 0, 0, 4, -3, -1}, {}},
        {"scale 2 by 3", {2, 0, 0, 3, 8, 9}, {}},
        {"scale 1.5", {1.5f, 0, 0, 1.5f, 7, 7}, {}},
        {"scale 0.5", {0.5f, 0, 0, 0.5f, 7, 7}, {}},
        {"scale 2.0001", {2.0001f, 0, 0, 2.0001f, 7, 7}, {}},
        {"flipped x at 2", {-2, 0, 0, 2, 110, 10}, {}},
        {"flipped x at 2, odd offset", {-2, 0, 0, 2, 111, 10}, {}},
        {"flipped x at 2, fractional offset", {-2, 0, 0, 2, 110.6f, 10}, {}},
        {"flipped y at 2", {2, 0, 0, -2, 10, 80}, {}},
        {"flipped both at 3", {-3, 0, 0, -3, 130, 100}, {}},
        {"flipped x at 1", {-1, 0, 0, 1, 60, 10}, {}},
        {"rotated 30 degrees", rotation(30, 2, 60, 10), {}},
        {"rotated 90 degrees", rotation(90, 2, 90, 10), {}},
        {"off the left and top edge at 2", {2, 0, 0, 2, -13, -9}, {}},
        {"off the right and bottom edge at 2", {2, 0, 0, 2, 131, 107}, {}},
        {"clipped at 2", {2, 0, 0, 2, 20, 30}, {33, 35, 27, 21}},
        {"clipped at 2, odd clip edge", {2, 0, 0, 2, 20, 30}, {31, 37, 5, 9}},
    };
    struct Look {
        const char* name;
        Color4B tint;
        BlendFunc blend;
    };
    // The looks vary tint, opacity and blend separately. Copy uses factors One and Zero, so the
    // target's old value drops out and even clear source pixels overwrite it.
    const std::vector<Look> looks = {
        {"plain", {255, 255, 255, 255}, BlendFunc::normal()},
        {"tinted", {255, 128, 40, 255}, BlendFunc::normal()},
        {"opacity 128", {255, 255, 255, 128}, BlendFunc::normal()},
        {"additive", {255, 255, 255, 255}, BlendFunc::additive()},
        {"erase", {255, 255, 255, 255}, BlendFunc::erase()},
        {"copy", {255, 255, 255, 255}, {BlendFactor::One, BlendFactor::Zero}},
    };
    // A null image stands for a solid quad, whose size then comes from the command's source
    // rectangle.
    struct Source {
        const char* name;
        const Image* image;
    };
    // Transparent black outside a known box, as a render texture drawn into
    // a little is: the fast paths skip what lies outside it.
    const PixelRect contentBox{6, 3, 22, 15};
    Image sparse = spriteImage(37, 23);
    for (int y = 0; y < sparse.height(); ++y) {
        for (int x = 0; x < sparse.width(); ++x) {
            // The box is half-open: columns 6 to 27 and rows 3 to 17 are inside.
            bool inside = x >= contentBox.x && x < contentBox.x + contentBox.width &&
                          y >= contentBox.y && y < contentBox.y + contentBox.height;
            // Zero clears all four channels. The content box is a promise about the pixels: colour
            // left outside it would be skipped by the fast paths and drawn by the general ones.
            if (!inside) sparse.data()[y * sparse.width() + x] = 0;
        }
    }
    const std::vector<Source> sources = {{"sprite rows", &sprite},
                                         {"opaque image", &opaque},
                                         {"solid quad", nullptr},
                                         {"sparse image with its content box", &sparse}};

    const Image start = backdrop(kWidth, kHeight);
    for (const Source& source : sources) {
        for (const Placement& placement : placements) {
            for (const Look& look : looks) {
                SCOPED_TRACE(std::string(source.name) + ", " + placement.name + ", " + look.name);
                DrawCommand command;
                command.image = source.image;
                if (!source.image) command.source = {0, 0, 31, 19};
                command.transform = placement.transform;
                command.tint = look.tint;
                command.blend = look.blend;
                command.clip = placement.clip;
                // Only the sparse picture gets a content box; the others have pixels right up to
                // their edges.
                if (source.image == &sparse) command.content = contentBox;
                Image general = start, fast = start;
                {
                    // The inner block matters: its end switches the fast paths on again before the
                    // second draw.
                    FastPaths off(false);
                    draw(general, command);
                }
                draw(fast, command);
                ASSERT_EQ(general.width(), fast.width());
                // Counting the differences gives one failure per case with its extent, instead of
                // a message for each pixel.
                int differing = 0;
                for (int i = 0; i < kWidth * kHeight; ++i)
                    differing += general.data()[i] != fast.data()[i];
                EXPECT_EQ(differing, 0);
                // Two untouched targets would also be equal, so the case must have changed
                // something for the comparison to mean anything.
                EXPECT_NE(std::vector<uint32_t>(general.data(), general.data() + kWidth * kHeight),
                          std::vector<uint32_t>(start.data(), start.data() + kWidth * kHeight))
                    << "the case draws nothing";
            }
        }
    }
    // Pictures drawn again go by the row runs they keep: the cases above
    // covered that path too.
    EXPECT_NE(sprite.rowRuns(), nullptr);
}

// A tall frame is drawn in bands, and in each band what a later opaque
// command replaces is left out: layered frames must still come out as
// drawing every command in turn through the general paths does.
TEST(RasterizerFastPaths, AFrameDrawnInBandsDrawsWhatEachCommandInTurnDraws) {
    constexpr int kWidth = 512, kHeight = 300;  // several bands
    const Image sprite = spriteImage(37, 23);
    const Image opaque = opaqueImage(29, 17);
    const Image striped = stripedImage(9);
    // Asked twice, a picture keeps its row runs: the frames go by them.
    striped.rowRuns();
    // This is the second request, counting the one just above, and the one that must return the
    // runs.
    ASSERT_NE(striped.rowRuns(), nullptr);
    const Color4B white{255, 255, 255, 255};
    const BlendFunc over = BlendFunc::normal();
    // Builds one command of a frame. With a null image the source rectangle makes it a 40 by 30
    // solid quad.
    auto picture = [&](const Image* image, Affine transform, Color4B tint = {255, 255, 255, 255},
                       BlendFunc blend = BlendFunc::normal()) {
        DrawCommand command;
        command.image = image;
        if (!image) command.source = {0, 0, 40, 30};
        command.transform = transform;
        command.tint = tint;
        command.blend = blend;
        return command;
    };
    // Everything lies across x = 250 and rows of several bands; magnified
    // and mirrored pictures start on odd columns, so a cut at either end
    // of a stretch of columns falls inside a repeated texel.
    const std::vector<DrawCommand> under = {
        picture(&sprite, {4, 0, 0, 4, 151, 10}),
        picture(&sprite, {-3, 0, 0, 3, 377, 120}),
        picture(&sprite, {2.5f, 0, 0, 2.5f, 203.3f, 150}),
        picture(&sprite, {1, 0, 0, 1, 240, 200}),
        picture(&opaque, {5, 0, 0, 9, 170, 40}),
        picture(&opaque, {7, 0, 0, 7, 160, 90}, {255, 120, 30, 200}),
        picture(nullptr, {6, 0, 0, 6, 100, 50}, {20, 200, 90, 180}),
        picture(&sprite, rotation(25, 5, 250, 20)),
        picture(&striped, {2, 0, 0, 9, 101, 60}),
        picture(&striped, {-1.5f, 0, 0, 11, 505, 170}),
    };
    // One layer placed over the pictures in under. Opaque ones may let the bands leave out what
    // lies beneath; translucent ones must not.
    struct Cover {
        const char* name;
        const Image* image;
        Affine transform;
        Color4B tint;
        BlendFunc blend;
    };
    const Image wall = opaqueImage(64, 60);
    // The placements hide different parts of the rows: the left wall ends at 64 * 4 - 3 = 253, the
    // mirrored one starts at 539 - 256 = 283, and the middle one spans 230 to 294. The two quads
    // differ only in alpha, 255 against 254, and the second still lets a trace of the target
    // through.
    const std::vector<Cover> covers = {
        {"nothing", nullptr, {}, {0, 0, 0, 0}, over},
        {"a wall on the left", &wall, {4, 0, 0, 4, -3, 30}, white, over},
        {"a wall on the right, mirrored", &wall, {-4, 0, 0, 4, 539, 30}, white, over},
        {"a wall in the middle", &wall, {1, 0, 0, 4, 230, 30}, white, over},
        {"a wall across", &wall, {9, 0, 0, 3, 0, 45}, white, over},
        {"a tinted wall", &wall, {4, 0, 0, 4, 1, 30}, {90, 250, 30, 255}, over},
        {"a translucent wall", &wall, {4, 0, 0, 4, -3, 30}, {255, 255, 255, 200}, over},
        {"an opaque quad", nullptr, {7, 0, 0, 9, 0, 20}, {9, 8, 7, 255}, over},
        {"a translucent quad", nullptr, {7, 0, 0, 9, 0, 20}, {9, 8, 7, 254}, over},
        {"a translucent picture", &sprite, {9, 0, 0, 12, -20, 10}, white, over},
        {"a translucent picture copied",
         &sprite,
         {9, 0, 0, 9, -20, 20},
         white,
         {BlendFactor::One, BlendFactor::Zero}},
        {"an unscaled wall", &wall, {1, 0, 0, 1, 240, 100}, white, over},
    };
    const Image start = backdrop(kWidth, kHeight);
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        std::vector<DrawCommand> frame = under;
        // Tint alpha 0 marks the entry that adds no cover, so that frame is the lower pictures and
        // the last sprite alone.
        if (cover.tint.a != 0)
            frame.push_back(picture(cover.image, cover.transform, cover.tint, cover.blend));
        // Drawn after the cover, so leaving out hidden commands must not drop what comes on top.
        frame.push_back(picture(&sprite, {3, 0, 0, 3, 230, 100}));
        // The list points into frame, so it is filled only once frame is complete; a later
        // push_back could move the commands and leave the pointers dangling.
        std::vector<const DrawCommand*> list;
        for (const DrawCommand& command : frame)
            list.push_back(&command);
        Image general = start, banded = start;
        PixelRect generalBox;
        {
            FastPaths off(false);
            generalBox = drawAll(general, list);
        }
        // The returned box must also match, even when the bands leave out commands that are
        // hidden.
        EXPECT_EQ(drawAll(banded, list), generalBox);
        int differing = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            differing += general.data()[i] != banded.data()[i];
        EXPECT_EQ(differing, 0);
    }
}

// A command that draws the target into itself sees every command before it.
TEST(RasterizerFastPaths, AFrameThatReadsItsTargetDrawsInTurn) {
    constexpr int kWidth = 512, kHeight = 300;
    const Image sprite = spriteImage(37, 23);
    Image general = backdrop(kWidth, kHeight), banded = general;
    // Each target runs its own copy of the frame, because the second command must read the very
    // image it is drawn into.
    for (Image* target : {&general, &banded}) {
        DrawCommand first;
        first.image = &sprite;
        // At scale 14 the 37 by 23 sprite becomes 518 by 322 and covers the whole 512 by 300
        // target, so every row the second command reads depends on the first.
        first.transform = {14, 0, 0, 14, 0, 0};
        // Upside down: the first rows take the last ones.
        DrawCommand again;
        again.image = target;
        // Row y lands at 300 - y, so the top band needs rows from the bottom. Finishing one band
        // before the next is started would read bottom rows that the first command has not reached
        // yet.
        again.transform = {1, 0, 0, -1, 0, kHeight};
        // Half opacity keeps part of the first command's result visible beneath the flipped copy.
        again.tint = {255, 255, 255, 128};
        std::vector<const DrawCommand*> list = {&first, &again};
        if (target == &general) {
            FastPaths off(false);
            drawAll(*target, list);
        } else {
            drawAll(*target, list);
        }
    }
    int differing = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        differing += general.data()[i] != banded.data()[i];
    EXPECT_EQ(differing, 0);
}

// A picture's kept row runs: opaque and clear stretches, short ones folded
// into the mixed ones; a change to its pixels forgets them.
TEST(RasterizerFastPaths, APictureKeepsRunsOfItsRowsUntilItsPixelsChange) {
    using Kind = Image::RowRuns::Kind;
    // The expected runs hold only for limits in this range: the 80 opaque pixels must be long
    // enough to stand alone and the 28 clear ones too short.
    static_assert(Image::RowRuns::kShortestRun > 28 && Image::RowRuns::kShortestRun <= 80);
    Image picture(120, 1);
    for (int x = 0; x < 120; ++x) {
        // Columns 0 to 79 are opaque, 80 to 89 clear, 90 and 91 half transparent, and 92 to 119
        // clear again.
        uint8_t alpha = x < 80 ? 255 : x < 90 ? 0 : x < 92 ? 128 : 0;
        picture.setPixel(x, 0, {200, 100, 50, alpha});
    }
    EXPECT_EQ(picture.rowRuns(), nullptr);  // asked once: not worth it yet
    const Image::RowRuns* runs = picture.rowRuns();
    ASSERT_NE(runs, nullptr);
    // first holds where each row's runs begin, with one more entry for the end: row 0 owns runs[0]
    // and runs[1].
    ASSERT_EQ(runs->first, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(runs->runs[0].kind, Kind::Opaque);
    EXPECT_EQ(runs->runs[0].count, 80);
    // 10 clear, 2 mixed and 28 clear pixels: all too short to stand alone.
    EXPECT_EQ(runs->runs[1].kind, Kind::Mixed);
    EXPECT_EQ(runs->runs[1].start, 80);
    // The folded run is 10 + 2 + 28 = 40 pixels long, and 80 + 40 fills the width of 120.
    EXPECT_EQ(runs->runs[1].count, 40);

    picture.setPixel(0, 0, {0, 0, 0, 0});
    // The write also starts the count of requests afresh: this one returns nothing and the next
    // builds the runs again.
    EXPECT_EQ(picture.rowRuns(), nullptr);
    picture.rowRuns();
    Image copy = picture;
    // Compares pointers, so the copy must hold the same runs and not equal ones built a second
    // time.
    EXPECT_EQ(copy.rowRuns(), picture.rowRuns());  // the same pixels share them
    // Writing through data() forgets this picture's runs, while the copy, whose pixels did not
    // change, keeps its own.
    picture.data()[1] = 0;
    EXPECT_EQ(picture.rowRuns(), nullptr);
    EXPECT_NE(copy.rowRuns(), nullptr);
}

// A sprite-sheet frame inside a larger image: the duplicated columns must
// stay inside the frame at both ends of the row.
TEST(RasterizerFastPaths, SheetFramesMagnifiedStayInsideTheirRegion) {
    const Image sheet = spriteImage(64, 40);
    const Image start = backdrop(120, 100);
    // The regions cover an inner frame, the sheet's top left corner, one that ends exactly at its
    // bottom right (50 + 14 = 64, 30 + 10 = 40), and one that runs past both edges (60 + 10 = 70,
    // 35 + 10 = 45).
    for (PixelRect region : {PixelRect{5, 3, 20, 15}, PixelRect{0, 0, 9, 7},
                             PixelRect{50, 30, 14, 10}, PixelRect{60, 35, 10, 10}}) {
        for (float scale : {2.0f, -2.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << region.x << "," << region.y << " at " << scale);
            DrawCommand command;
            command.image = &sheet;
            command.source = region;
            // Only the horizontal scale changes; the vertical one stays 2. A mirrored frame starts
            // at x = 90 and extends left, so 20 columns at -2 fill 50 to 90 and stay on the
            // target.
            command.transform = {scale, 0, 0, 2, scale > 0 ? 11.0f : 90.0f, 13};
            Image general = start, fast = start;
            {
                FastPaths off(false);
                draw(general, command);
            }
            draw(fast, command);
            EXPECT_TRUE(std::equal(general.data(), general.data() + 120 * 100, fast.data()));
        }
    }
}

// A command that covers the target hides everything under it, so the frame
// may skip what came before; one that does not, must not claim to.
TEST(RasterizerFastPaths, CoversTargetOnlyWhenNothingUnderneathShows) {
    constexpr int kWidth = 40, kHeight = 30;
    const Image full = opaqueImage(kWidth, kHeight);
    const Image half = opaqueImage(kWidth / 2, kHeight / 2);
    const Image big = opaqueImage(kWidth + 10, kHeight + 10);
    const Image translucent = spriteImage(kWidth, kHeight);
    // covers is the expected answer. Where it is true, the test also draws the command to confirm
    // it.
    struct Case {
        const char* name;
        const Image* image;
        PixelRect source;
        Affine transform;
        Color4B tint;
        BlendFunc blend;
        PixelRect clip;
        bool covers;
    };
    const Color4B white{255, 255, 255, 255};
    const BlendFunc over = BlendFunc::normal();
    const BlendFunc copy{BlendFactor::One, BlendFactor::Zero};
    // A shift of 0.4 still takes in the first pixel centre at 0.5, but 0.6 misses it. Half size at
    // 1.9 reaches only 20 * 1.9 = 38 of 40 columns. The frame at (20, 20) would need 60 by 50
    // pixels of a 50 by 40 image. A clip of height 29 leaves the last row showing, and the
    // translucent picture covers only when copied.
    const std::vector<Case> cases = {
        {"opaque, exactly the target", &full, {}, {}, white, over, {}, true},
        {"opaque, tinted colour", &full, {}, {}, {200, 10, 90, 255}, over, {}, true},
        {"opaque, one pixel off", &full, {}, {1, 0, 0, 1, 1, 0}, white, over, {}, false},
        {"opaque, a fraction off but rounding onto it",
         &full,
         {},
         {1, 0, 0, 1, 0.4f, -0.4f},
         white,
         over,
         {},
         true},
        {"opaque, a fraction too far", &full, {}, {1, 0, 0, 1, 0.6f, 0}, white, over, {}, false},
        {"half size at 2", &half, {}, {2, 0, 0, 2, 0, 0}, white, over, {}, true},
        {"half size at 2, mirrored", &half, {}, {-2, 0, 0, 2, kWidth, 0}, white, over, {}, true},
        {"half size at 1.9", &half, {}, {1.9f, 0, 0, 2, 0, 0}, white, over, {}, false},
        {"larger, centred", &big, {}, {1, 0, 0, 1, -5, -5}, white, over, {}, true},
        {"sheet frame of the right size", &big, {3, 4, kWidth, kHeight}, {}, white, over, {}, true},
        {"sheet frame past the image edge",
         &big,
         {20, 20, kWidth, kHeight},
         {},
         white,
         over,
         {},
         false},
        {"translucent", &translucent, {}, {}, white, over, {}, false},
        {"translucent, copied", &translucent, {}, {}, white, copy, {}, true},
        {"opacity 254", &full, {}, {}, {255, 255, 255, 254}, over, {}, false},
        {"additive", &full, {}, {}, white, BlendFunc::additive(), {}, false},
        {"erase", &full, {}, {}, white, BlendFunc::erase(), {}, false},
        {"clipped short", &big, {}, {1, 0, 0, 1, -5, -5}, white, over, {0, 0, kWidth, 29}, false},
        {"clip larger than the target",
         &big,
         {},
         {1, 0, 0, 1, -5, -5},
         white,
         over,
         {-3, -3, 100, 100},
         true},
        {"rotated", &big, {}, {0, 1, -1, 0, kWidth + 5, -5}, white, over, {}, false},
        {"solid quad", nullptr, {0, 0, kWidth, kHeight}, {}, {9, 8, 7, 255}, over, {}, true},
        {"translucent solid quad",
         nullptr,
         {0, 0, kWidth, kHeight},
         {},
         {9, 8, 7, 200},
         over,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values follow the member order of DrawCommand, so a field inserted among these would
        // shift them.
        DrawCommand command{c.image, c.source, c.transform, c.tint, c.blend, c.clip};
        Image first = backdrop(kWidth, kHeight), second(kWidth, kHeight);
        EXPECT_EQ(coversTarget(first, command), c.covers);
        if (!c.covers) continue;
        // The two targets start out different, so they can only end up equal if the command leaves
        // nothing of either visible.
        second.fill({1, 2, 3, 4});
        draw(first, command);
        draw(second, command);
        EXPECT_TRUE(std::equal(first.data(), first.data() + kWidth * kHeight, second.data()));
    }
    Image target = full;
    // The target is a copy of full, opaque and of the right size, so reading from itself is the
    // only thing that rules it out.
    EXPECT_FALSE(coversTarget(target, {.image = &target})) << "drawing the target into itself";
    // Stays off to the end of the test. Plain full was accepted in the first case above, and now
    // the same command must not be reported as covering.
    FastPaths off(false);
    EXPECT_FALSE(coversTarget(target, {.image = &full}));
}

}  // namespace
}  // namespace engine
