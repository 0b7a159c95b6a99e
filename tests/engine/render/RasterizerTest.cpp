/*
 * Exercises draw() on images small enough to check pixel by pixel. The blending half draws single
 * pixels against a table of hand-worked results, then whole rows against a floating-point model
 * built from reference() and random premultiplied colours. The geometry half uses a source whose
 * colours encode their own position: numberedImage() writes the code, expectTexels() reads it back
 * from the target, and each case supplies a function that predicts the texel for every target
 * pixel. The last tests feed in extreme transforms, regions and clips, where either nothing or the
 * whole target must be covered.
 */
#include "engine/render/Rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// --- blending ---------------------------------------------------------------------

Image singlePixel(Color4B premultiplied) {
    Image image(1, 1);
    // The packed value goes straight into the pixel store, so the case table's premultiplied
    // numbers reach the blender exactly as written.
    image.data()[0] = packPixel(premultiplied);
    return image;
}

// Each case blends one source pixel onto one target pixel, so a failure names a single factor pair
// and its numbers. The tint's alpha plays the part of opacity.
TEST(RasterizerBlend, FactorPairsWithTintAndOpacity) {
    using F = BlendFactor;
    struct Case {
        const char* name;
        Color4B source, destination;  // premultiplied
        Color4B tint;
        BlendFunc blend;
        Color4B expected;
    };
    const Color4B white{255, 255, 255, 255};
    // Expected values follow source * factor + destination * factor, with 255 standing for one,
    // rounded to nearest and capped at 255. In "half over opaque", blue is 200 * (255 - 128) / 255
    // = 99.6, so 100. In "straight-alpha style over", alpha is 128 * 128 / 255 + 127 = 191.25, so
    // 191: the factors apply to alpha as well as to the colours.
    const std::vector<Case> cases = {
        {"opaque over anything is the source",
         {10, 20, 30, 255},
         {200, 100, 50, 255},
         white,
         BlendFunc::normal(),
         {10, 20, 30, 255}},
        {"half over opaque",
         {64, 0, 0, 128},
         {0, 0, 200, 255},
         white,
         BlendFunc::normal(),
         {64, 0, 100, 255}},
        {"opacity 0 changes nothing",
         {10, 20, 30, 255},
         {200, 100, 50, 77},
         {255, 255, 255, 0},
         BlendFunc::normal(),
         {200, 100, 50, 77}},
        {"opacity scales every channel",
         {200, 100, 0, 255},
         {0, 0, 0, 0},
         {255, 255, 255, 128},
         BlendFunc::normal(),
         {100, 50, 0, 128}},
        {"tint colour multiplies",
         white,
         {0, 0, 0, 0},
         {255, 128, 0, 255},
         BlendFunc::normal(),
         {255, 128, 0, 255}},
        {"tint and opacity together",
         white,
         {0, 0, 0, 255},
         {255, 0, 0, 128},
         BlendFunc::normal(),
         {128, 0, 0, 255}},
        {"erase with opaque source clears",
         {1, 2, 3, 255},
         {90, 80, 70, 200},
         white,
         BlendFunc::erase(),
         {0, 0, 0, 0}},
        {"erase with half source halves",
         {64, 64, 64, 128},
         {200, 100, 50, 255},
         white,
         BlendFunc::erase(),
         {100, 50, 25, 127}},
        {"erase with transparent source keeps",
         {0, 0, 0, 0},
         {200, 100, 50, 255},
         white,
         BlendFunc::erase(),
         {200, 100, 50, 255}},
        {"erase at half opacity",
         {9, 9, 9, 255},
         {200, 100, 50, 255},
         {255, 255, 255, 128},
         BlendFunc::erase(),
         {100, 50, 25, 127}},
        {"additive saturates",
         {100, 100, 100, 100},
         {200, 50, 0, 200},
         white,
         BlendFunc::additive(),
         {255, 150, 100, 255}},
        {"copy replaces",
         {1, 2, 3, 4},
         {200, 100, 50, 255},
         white,
         {F::One, F::Zero},
         {1, 2, 3, 4}},
        {"multiply",
         {128, 255, 0, 255},
         {200, 100, 50, 255},
         white,
         {F::DestinationColor, F::Zero},
         {100, 100, 0, 255}},
        {"straight-alpha style over",
         {128, 0, 0, 128},
         {0, 0, 0, 255},
         white,
         {F::SourceAlpha, F::OneMinusSourceAlpha},
         {64, 0, 0, 191}},
        {"under",
         {100, 0, 0, 255},
         {0, 50, 0, 128},
         white,
         {F::OneMinusDestinationAlpha, F::One},
         {50, 50, 0, 255}},
        {"destination times source colour",
         {255, 128, 0, 64},
         {100, 100, 100, 100},
         white,
         {F::Zero, F::SourceColor},
         {100, 50, 0, 25}},
        {"inverse source colour plus destination alpha",
         {55, 0, 255, 255},
         {10, 20, 30, 128},
         white,
         {F::OneMinusSourceColor, F::DestinationAlpha},
         {48, 10, 15, 64}},
        {"inverse destination colour",
         white,
         {55, 100, 0, 255},
         white,
         {F::OneMinusDestinationColor, F::Zero},
         {200, 155, 255, 0}},
        {"destination alpha",
         {100, 100, 100, 200},
         {0, 0, 0, 128},
         white,
         {F::DestinationAlpha, F::Zero},
         {50, 50, 50, 100}},
    };
    for (const Case& c : cases) {
        Image source = singlePixel(c.source);
        // Both images are made anew for each case, so one blend's result never becomes the next
        // one's destination.
        Image target = singlePixel(c.destination);
        draw(target, {.image = &source, .tint = c.tint, .blend = c.blend});
        EXPECT_EQ(target.pixel(0, 0), c.expected) << c.name;
    }
}

// A solid quad is the tint colour, premultiplied.
TEST(RasterizerBlend, SolidQuadUsesTheTintColour) {
    // With no image, the source rectangle only gives the quad's size: 2 by 1, moved to cover
    // pixels (1, 2) and (2, 2). The tint is given unpremultiplied, so red becomes 255 * 128 / 255
    // = 128, and the blue beneath keeps 255 * 127 / 255 = 127.
    Image target(4, 4);
    target.fill({0, 0, 255, 255});
    draw(
        target,
        {.source = {0, 0, 2, 1}, .transform = Affine::translation(1, 2), .tint = {255, 0, 0, 128}});
    EXPECT_EQ(target.pixel(1, 2), (Color4B{128, 0, 127, 255}));
    EXPECT_EQ(target.pixel(2, 2), (Color4B{128, 0, 127, 255}));
    // The neighbours just past the right and bottom edges must keep the fill, which pins the
    // quad's far edges as exclusive.
    EXPECT_EQ(target.pixel(3, 2), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(target.pixel(1, 3), (Color4B{0, 0, 255, 255}));
}

// Returns the blend factor for channel c as a byte, where 255 means one. s and d hold red, green,
// blue, alpha in that order, so for c = 3 the colour factors become alpha factors. s must already
// be tinted, because the source factors are taken after tint and opacity.
uint8_t reference(BlendFactor f, const uint8_t* s, const uint8_t* d, int c) {
    switch (f) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 255;
        case BlendFactor::SourceColor:
            return s[c];
        case BlendFactor::OneMinusSourceColor:
            return 255 - s[c];
        case BlendFactor::SourceAlpha:
            return s[3];
        case BlendFactor::OneMinusSourceAlpha:
            return 255 - s[3];
        case BlendFactor::DestinationColor:
            return d[c];
        case BlendFactor::OneMinusDestinationColor:
            return 255 - d[c];
        case BlendFactor::DestinationAlpha:
            return d[3];
        case BlendFactor::OneMinusDestinationAlpha:
            return 255 - d[3];
    }
    // A value that matches none of the ten cases counts as a factor of zero.
    return 0;
}

Color4B randomPremultiplied(std::mt19937& random) {
    // Mostly the values sprites have: transparent, opaque and edges.
    uint8_t a = std::array<uint8_t, 4>{0, 255, uint8_t(random()), uint8_t(random())}[random() % 4];
    // No channel may exceed alpha in a premultiplied colour. The remainder by a + 1 gives 0 to a
    // inclusive, so alpha 255 allows the full range and alpha 0 forces black.
    auto channel = [&] { return uint8_t(a == 0 ? 0 : random() % (a + 1u)); };
    return {channel(), channel(), channel(), a};
}

// Whole rows through every factor pair, plain and tinted, against the blend
// equation evaluated per channel in floating point. The tint factor of a
// colour channel is its tint value times the opacity.
TEST(RasterizerBlend, RowsMatchTheBlendEquationForEveryFactorPair) {
    // The fixed seed gives the same rows on every run, so a reported pixel can be reproduced.
    std::mt19937 random(7);
    // 67 is not a multiple of 4, 8 or 16, so a row loop working in blocks of such a size also has
    // leftover pixels to get right.
    const int width = 67;
    Image source(width, 1), destination(width, 1);
    for (int x = 0; x < width; ++x) {
        source.data()[x] = packPixel(randomPremultiplied(random));
        destination.data()[x] = packPixel(randomPremultiplied(random));
    }
    // Rounds to nearest and caps at 255. There is no lower bound because the values passed in are
    // products and sums of non-negative numbers.
    auto rounded = [](double v) { return std::min(255.0, std::round(v)); };
    for (Color4B tint : {Color4B{255, 255, 255, 255}, Color4B{200, 90, 255, 181}}) {
        // Each factor is itself rounded to a whole byte before it touches a texel. For the second
        // tint, red is 200 * 181 / 255 = 141.96, so 142, and green is 90 * 181 / 255 = 63.88, so
        // 64. Alpha is scaled by the opacity alone.
        const double factors[4] = {rounded(tint.r * tint.a / 255.0),
                                   rounded(tint.g * tint.a / 255.0),
                                   rounded(tint.b * tint.a / 255.0), double(tint.a)};
        // Factors are made by casting 0 to 9, so an enumerator with a higher value is not
        // exercised until these bounds and reference() are extended.
        for (int s = 0; s < 10; ++s) {
            for (int d = 0; d < 10; ++d) {
                BlendFunc blend{BlendFactor(s), BlendFactor(d)};
                // Drawing into a copy leaves destination unchanged, both as the start of the next
                // pair and as the model's input below.
                Image target = destination;
                draw(target, {.image = &source, .tint = tint, .blend = blend});
                for (int x = 0; x < width; ++x) {
                    Color4B sp = source.pixel(x, 0), dp = destination.pixel(x, 0);
                    uint8_t sv[4] = {sp.r, sp.g, sp.b, sp.a}, dv[4] = {dp.r, dp.g, dp.b, dp.a};
                    // Tinting is rounded to bytes first, and the result replaces sv, so that the
                    // source factors and the product below see the same tinted value.
                    for (int c = 0; c < 4; ++c)
                        sv[c] = uint8_t(rounded(sv[c] * factors[c] / 255));
                    uint8_t expected[4];
                    for (int c = 0; c < 4; ++c) {
                        // Both products are added before the one division and rounding. Rounding
                        // them apart could be off by one: products of 102 and 102 give 204 / 255 =
                        // 0.8, so 1, but 0 + 0 if rounded separately.
                        double sum = sv[c] * reference(blend.source, sv, dv, c) +
                                     dv[c] * reference(blend.destination, sv, dv, c);
                        expected[c] = uint8_t(rounded(sum / 255));
                    }
                    ASSERT_EQ(target.pixel(x, 0),
                              (Color4B{expected[0], expected[1], expected[2], expected[3]}))
                        << "factors " << s << "," << d << " tint alpha " << int(tint.a) << " pixel "
                        << x;
                }
            }
        }
    }
}

// --- geometry ---------------------------------------------------------------------

// Texel (x, y) of a test image is opaque with red = x + 1 and green = y + 1,
// so each target pixel tells which texel it took.
Image numberedImage(int width, int height) {
    // Sizes must stay at 255 or below, since x + 1 and y + 1 are cut to a byte and would wrap.
    // Full alpha marks a pixel as drawn and leaves the colours the same whether or not they are
    // premultiplied.
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, {uint8_t(x + 1), uint8_t(y + 1), 7, 255});
    }
    return image;
}

struct Texel {
    int x, y;
    // Equality is needed for comparing optional texels: two empty ones are equal, and an empty one
    // differs from any texel.
    bool operator==(const Texel&) const = default;
};
using TexelMap = std::function<std::optional<Texel>(int x, int y)>;

// Compares every target pixel with the expected texel (or untouched).
void expectTexels(const Image& target, const TexelMap& expected, const std::string& name) {
    // Counts mismatches over the whole target but reports just the first five, so a wholly
    // misplaced picture does not flood the log.
    int mismatches = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            Color4B p = target.pixel(x, y);
            std::optional<Texel> actual;
            // Undoes numberedImage()'s offset of one. Alpha 0 reads as untouched, so the source
            // must be opaque and its colours must arrive unblended and untinted for the decoded
            // position to mean anything.
            if (p.a != 0) actual = Texel{p.r - 1, p.g - 1};
            std::optional<Texel> wanted = expected(x, y);
            if (actual != wanted && ++mismatches <= 5) {
                ADD_FAILURE() << name << ": pixel " << x << "," << y << " took "
                              << (actual
                                      ? std::to_string(actual->x) + "," + std::to_string(actual->y)
                                      : "nothing")
                              << ", expected "
                              << (wanted
                                      ? std::to_string(wanted->x) + "," + std::to_string(wanted->y)
                                      : "nothing");
            }
        }
    }
}

// Within [0, w) x [0, h): the texel, else nothing.
std::optional<Texel> texelIn(int x, int y, int w, int h) {
    // The far edges are exclusive, so adjoining quads would not both claim a pixel.
    if (x < 0 || y < 0 || x >= w || y >= h) return std::nullopt;
    return Texel{x, y};
}

// The six numbers map a source point to x' = a * x + c * y + tx and y' = b * x + d * y + ty. A
// target pixel takes the texel beneath its centre. With a translation of 5.4, pixel 5 has its
// centre at 5.5, which is 0.1 into the source, so texel 0; with 3.6, pixel 3 falls at -0.1 and
// stays empty.
TEST(RasterizerGeometry, TranslationMirrorScaleAndRotation) {
    struct Case {
        const char* name;
        int width, height;  // source image
        Affine transform;
        TexelMap expected;
    };
    // As a float this is not exactly a quarter turn, so its cosine is tiny but not zero. The
    // matrix built from it is only nearly axis-aligned, yet must give the same pixels as the exact
    // one.
    const float quarterTurn = float(M_PI / 2);
    const std::vector<Case> cases = {
        {"integer translation covers w x h", 3, 2, Affine::translation(5, 4),
         [](int x, int y) { return texelIn(x - 5, y - 4, 3, 2); }},
        {"fractional translation samples pixel centres", 3, 2, Affine::translation(5.4f, 3.6f),
         [](int x, int y) { return texelIn(x - 5, y - 4, 3, 2); }},
        {"negative translation clips at the edge", 3, 2, Affine::translation(-1, -1),
         [](int x, int y) { return texelIn(x + 1, y + 1, 3, 2); }},
        {"mirrored on x", 3, 2, Affine{-1, 0, 0, 1, 8, 2},
         [](int x, int y) { return texelIn(7 - x, y - 2, 3, 2); }},
        {"mirrored on y", 3, 2, Affine{1, 0, 0, -1, 1, 6},
         [](int x, int y) { return texelIn(x - 1, 5 - y, 3, 2); }},
        {"scale 2", 3, 2, Affine{2, 0, 0, 2, 1, 1},
         [](int x, int y) {
             // The guard has to come before the division: integer division rounds towards zero, so
             // (0 - 1) / 2 would be 0 and pixel 0 would wrongly expect texel 0.
             return (x < 1 || y < 1) ? std::nullopt : texelIn((x - 1) / 2, (y - 1) / 2, 3, 2);
         }},
        {"scale 0.5", 4, 4, Affine{0.5f, 0, 0, 0.5f, 2, 2},
         [](int x, int y) -> std::optional<Texel> {
             if (x < 2 || x > 3 || y < 2 || y > 3) return std::nullopt;
             // Pixel centres land exactly on texel boundaries here, and the higher texel wins:
             // pixel 2 gives (2.5 - 2) / 0.5 = 1.0, so texel 1, and pixel 3 gives texel 3.
             return Texel{2 * (x - 2) + 1, 2 * (y - 2) + 1};
         }},
        {"quarter turn, exact", 3, 2, Affine{0, 1, -1, 0, 6, 3},
         [](int x, int y) -> std::optional<Texel> {
             if (x < 4 || x > 5 || y < 3 || y > 5) return std::nullopt;
             // The turn sends source (x, y) to (6 - y, x + 3). Pixel (5, 3) has its centre at
             // (5.5, 3.5), which comes from (0.5, 0.5), so texel (0, 0).
             return Texel{y - 3, 5 - x};
         }},
        {"quarter turn from float trigonometry", 3, 2,
         Affine{std::cos(quarterTurn), std::sin(quarterTurn), -std::sin(quarterTurn),
                std::cos(quarterTurn), 6, 3},
         [](int x, int y) -> std::optional<Texel> {
             if (x < 4 || x > 5 || y < 3 || y > 5) return std::nullopt;
             return Texel{y - 3, 5 - x};
         }},
    };
    for (const Case& c : cases) {
        Image source = numberedImage(c.width, c.height);
        Image target(10, 8);
        draw(target, {.image = &source, .transform = c.transform});
        expectTexels(target, c.expected, c.name);
    }
}

// Arbitrary transforms against sampling each pixel centre through the
// inverse in double precision.
TEST(RasterizerGeometry, AnyAffineMatchesPerPixelInverseSampling) {
    const int width = 9, height = 7;
    // Scales first and then rotates, so sx and sy stretch along the picture's own axes and a
    // negative one mirrors it. The result is narrowed to float, the precision in which the
    // transform is stored.
    auto rotation = [](double degrees, double sx, double sy, double tx, double ty) {
        double r = degrees * M_PI / 180;
        return Affine{float(std::cos(r) * sx),
                      float(std::sin(r) * sx),
                      float(-std::sin(r) * sy),
                      float(std::cos(r) * sy),
                      float(tx),
                      float(ty)};
    };
    const std::vector<std::pair<const char*, Affine>> cases = {
        {"45 degrees", rotation(45, 1, 1, 14.3, 3.1)},
        {"30 degrees scaled", rotation(30, 2.3, 1.7, 12.7, 2.2)},
        {"200 degrees mirrored", rotation(200, -1.9, 2.6, 20.1, 24.9)},
        {"shear", Affine{1.3f, 0.4f, 0.9f, 1.1f, 2.35f, 1.15f}},
        {"axis-aligned fractional mirror", Affine{-2.7f, 0, 0, 1.35f, 29.3f, 5.55f}},
        {"shrunk", rotation(73, 0.31, 0.27, 10.2, 10.6)},
        {"partly outside", rotation(-20, 3.1, 3.1, -7.6, 12.3)},
    };
    Image source = numberedImage(width, height);
    for (const auto& [name, transform] : cases) {
        Image target(32, 30);
        draw(target, {.image = &source, .transform = transform});
        // Starts from the stored floats, not the doubles they came from, so the model inverts
        // exactly the matrix the rasteriser was given.
        double a = transform.a, b = transform.b, c = transform.c, d = transform.d;
        double det = a * d - b * c;
        expectTexels(
            target,
            [&](int x, int y) -> std::optional<Texel> {
                double px = x + 0.5 - transform.tx, py = y + 0.5 - transform.ty;
                // Inverts the 2 by 2 part through its determinant, which is non-zero for every
                // case above. For the fractional mirror, pixel (28, 6) has px = -0.8 and py =
                // 0.95, giving u = 0.296 and v = 0.704, so texel (0, 0).
                double u = (d * px - c * py) / det, v = (-b * px + a * py) / det;
                // The range test comes before the floor and works on the unrounded values, so a
                // centre even slightly left of or above the picture counts as outside.
                if (u < 0 || v < 0 || u >= width || v >= height) return std::nullopt;
                return Texel{int(std::floor(u)), int(std::floor(v))};
            },
            name);
    }
}

TEST(RasterizerGeometry, SourceRegionAndClip) {
    Image source = numberedImage(4, 3);
    struct Case {
        const char* name;
        // An all-zero rectangle means unset: the whole image for the region, no limit for the
        // clip. Other empty rectangles draw nothing, as the degenerate cases below expect. The
        // clip is in target pixels and is not moved or turned by the transform.
        PixelRect region, clip;
        Affine transform;
        TexelMap expected;
    };
    const std::vector<Case> cases = {
        {"sprite-sheet frame",
         {1, 1, 2, 2},
         {},
         Affine::translation(3, 3),
         [](int x, int y) -> std::optional<Texel> {
             if (x < 3 || x > 4 || y < 3 || y > 4) return std::nullopt;
             // The region's corner, not the image's, is what the transform places. Pixel 3 is
             // column 0 of the frame, which starts at texel 1, hence x - 2.
             return Texel{x - 2, y - 2};
         }},
        {"mirrored frame",
         {2, 0, 2, 3},
         {},
         Affine{-1, 0, 0, 1, 2, 0},
         [](int x, int y) -> std::optional<Texel> {
             if (x > 1 || y > 2) return std::nullopt;
             // Mirroring stays inside the frame: pixel 0 shows its last column, texel 3, and pixel
             // 1 shows texel 2.
             return Texel{3 - x, y};
         }},
        // The region hangs off the image: the part outside draws nothing and
        // the rest keeps its place.
        {"frame partly outside the image",
         {-2, 1, 4, 4},
         {},
         Affine::translation(1, 1),
         [](int x, int y) -> std::optional<Texel> {
             // Region columns -2 and -1 would land on pixels 1 and 2, which stay empty, so texel 0
             // appears at pixel 3. Downwards the region reaches row 4, but the image ends at row
             // 2.
             if (x < 3 || x > 4 || y < 1 || y > 2) return std::nullopt;
             return Texel{x - 3, y};
         }},
        {"clip",
         {},
         {2, 1, 2, 5},
         Affine::translation(1, 0),
         [](int x, int y) -> std::optional<Texel> {
             if (x < 2 || x > 3 || y < 1 || y > 2) return std::nullopt;
             return Texel{x - 1, y};
         }},
        {"clip on a rotated draw",
         {},
         {0, 0, 6, 2},
         Affine{0, 1, -1, 0, 3, 0},
         [](int x, int y) -> std::optional<Texel> {
             if (x > 2 || y > 1) return std::nullopt;
             // Here source (x, y) goes to (3 - y, x), so target columns run backwards through
             // source rows. The clip then cuts the four turned rows to two.
             return Texel{y, 2 - x};
         }},
        {"clip hanging off the target",
         {},
         {-5, -5, 7, 6},
         Affine::translation(0, 0),
         [](int x, int y) -> std::optional<Texel> {
             // The clip starts at -5 and is 7 wide and 6 high, so it ends before x = 2 and y = 1.
             // Trimming it to the target must move the start without keeping the full size.
             if (x > 1 || y > 0) return std::nullopt;
             return Texel{x, y};
         }},
    };
    for (const Case& c : cases) {
        Image target(8, 6);
        draw(target,
             {.image = &source, .source = c.region, .transform = c.transform, .clip = c.clip});
        expectTexels(target, c.expected, c.name);
    }
}

TEST(RasterizerGeometry, DrawingAnImageIntoItself) {
    // Shifts the picture right by one within its own storage. Reading pixels already overwritten
    // would smear the first column, turning reds 1, 2, 3, 4 into 1, 1, 1, 1; the expected row is
    // 1, 1, 2, 3. Column 0 is not covered by the quad and keeps its own texel.
    Image image = numberedImage(4, 3);
    draw(image, {.image = &image,
                 .transform = Affine::translation(1, 0),
                 .blend = {BlendFactor::One, BlendFactor::Zero}});
    expectTexels(
        image, [](int x, int y) { return texelIn(x == 0 ? 0 : x - 1, y, 4, 3); }, "self");
}

// Nothing here may crash or read out of bounds; none of these commands has a
// visible pixel on the target.
TEST(RasterizerGeometry, DegenerateCommandsDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Image source = numberedImage(5, 5);
    // Several cases aim at arithmetic that breaks quietly: NaN makes every ordered comparison
    // false, so it slips past checks that reject on less or greater; converting a float beyond
    // int's range is undefined; and INT32_MAX - 1 + INT32_MAX overflows an int. The singular shear
    // has a determinant of 1 * 4 - 2 * 2 = 0, and the shrunken one has 2e-60, which becomes zero
    // in float though not in double.
    const std::vector<std::pair<const char*, DrawCommand>> cases = {
        {"far right", {.image = &source, .transform = Affine::translation(10000, 0)}},
        {"far up left", {.image = &source, .transform = Affine::translation(-10000, -10000)}},
        {"beyond int", {.image = &source, .transform = Affine::translation(1e30f, 3)}},
        {"rotated far away",
         {.image = &source, .transform = Affine{0.6f, 0.8f, -0.8f, 0.6f, -1e9f, 1e9f}}},
        {"NaN", {.image = &source, .transform = Affine{nan, 0, 0, 1, 0, 0}}},
        {"NaN offset", {.image = &source, .transform = Affine::translation(nan, 2)}},
        {"infinite scale", {.image = &source, .transform = Affine{inf, 0, 0, inf, 0, 0}}},
        {"infinite rotation", {.image = &source, .transform = Affine{inf, 1, -1, inf, 0, 0}}},
        {"scale 0", {.image = &source, .transform = Affine::scaling(0, 1)}},
        {"singular shear", {.image = &source, .transform = Affine{1, 2, 2, 4, 1, 1}}},
        {"shrunk to nothing",
         {.image = &source, .transform = Affine{1e-30f, 1e-30f, -1e-30f, 1e-30f, 3, 3}}},
        {"empty clip", {.image = &source, .clip = {2, 2, 3, 0}}},
        {"negative clip", {.image = &source, .clip = {2, 2, -3, 4}}},
        {"clip off the target", {.image = &source, .clip = {100, 100, 5, 5}}},
        {"empty region", {.image = &source, .source = {0, 0, 3, -2}}},
        {"region off the image", {.image = &source, .source = {50, 50, 3, 3}}},
        {"region past int", {.image = &source, .source = {INT32_MAX - 1, 0, INT32_MAX, 2}}},
        {"empty image", {.image = nullptr, .source = {0, 0, 0, 4}}},
    };
    for (const auto& [name, command] : cases) {
        // A fresh transparent target for each command means that any stray opaque texel shows up
        // as a non-zero pixel.
        Image target(16, 12);
        draw(target, command);
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                ASSERT_EQ(target.pixel(x, y), (Color4B{0, 0, 0, 0}))
                    << name << " at " << x << "," << y;
            }
        }
    }
}

// Extreme but valid commands cover the target in a bounded amount of work.
TEST(RasterizerGeometry, HugeQuadsAreClippedToTheTarget) {
    // The quad runs from -1,000,000 to over two thousand million on each axis, so it must be cut
    // to the target before any loop over pixels. The last pixel is checked because it is the
    // farthest from the loop's start.
    Image target(16, 12);
    draw(target, {.source = {0, 0, INT32_MAX, INT32_MAX},
                  .transform = Affine::translation(-1e6f, -1e6f),
                  .tint = {0, 255, 0, 255}});
    EXPECT_EQ(target.pixel(15, 11), (Color4B{0, 255, 0, 255}));
    Image dot = numberedImage(1, 1);
    Image scaled(16, 12);
    // The small off-diagonal terms keep this from being a plain scale. Its determinant is about
    // 1e40, past the float maximum of about 3.4e38, though a double holds it. Every pixel centre
    // on the target maps to a tiny positive offset within the single texel, so the middle must be
    // opaque.
    draw(scaled, {.image = &dot, .transform = Affine{1e20f, 1, -1, 1e20f, 0, 0}});
    EXPECT_EQ(scaled.pixel(8, 6).a, 255);
}

}  // namespace
}  // namespace engine
