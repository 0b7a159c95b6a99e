// Rasteriser benchmarks: a synthetic 1024x768 game frame (an opaque
// background, 20 sprites of 50 to 400 px, some scaled, rotated or faded, a
// few labels) and each drawing path on its own. The frame goal is 4 ms on
// one core; rasterizerFrame reports the time per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/render/FontRenderer.h"
#include "engine/render/Rasterizer.h"

namespace {

using namespace engine;

constexpr int frameWidth = 1024, frameHeight = 768;

// An opaque picture with some detail, like a decoded JPEG background.
Image background() {
    // Every pixel gets alpha 255, and the divisors fit the frame's size: x / 4 reaches 255 at x =
    // 1023 and y / 3 reaches 255 at y = 767. A larger frame would wrap these bytes round to 0.
    Image image(frameWidth, frameHeight);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            image.setPixel(x, y, {uint8_t(x / 4), uint8_t(y / 3), uint8_t((x ^ y) & 0xFF), 255});
        }
    }
    return image;
}

// A round sprite: opaque inside, a soft edge, transparent corners.
Image sprite(int size, uint8_t hue) {
    Image image(size, size);
    float radius = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre, hence the added half, so that the disc is
            // symmetric for odd and even sizes.
            float distance = std::hypot(x + 0.5f - radius, y + 0.5f - radius);
            // Alpha falls from 1 to 0 over the outermost three pixels. At size 300 the radius is
            // 150: distance 147 gives 1, 148.5 gives 0.5 (stored as 127), and a corner, about 211
            // away, is clamped to 0.
            float alpha = std::clamp((radius - distance) / 3, 0.0f, 1.0f);
            image.setPixel(
                x, y, {hue, uint8_t(255 - hue), uint8_t(x * 255 / size), uint8_t(alpha * 255)});
        }
    }
    return image;
}

// Puts the centre of a w by h picture at (x, y). The right-hand translation acts first and brings
// the centre to the origin; scaling, rotation and the move to (x, y) follow. A 300x300 sprite
// placed at (400, 300) with scale 1.7 is 510 wide and covers x from 145 to 655.
Affine placed(float x, float y, float degrees, float scaleX, float scaleY, float w, float h) {
    // Rotation about the sprite centre, like a node with a middle anchor.
    float r = degrees * float(M_PI) / 180;
    float cosine = std::cos(r), sine = std::sin(r);
    Affine rotateScale{cosine * scaleX, sine * scaleX, -sine * scaleY, cosine * scaleY, x, y};
    return rotateScale * Affine::translation(-w / 2, -h / 2);
}

// The commands point at the pictures held here, so those must outlive them and stay put: a copied
// Frame would still draw the first one's pictures.
struct Frame {
    Image target{frameWidth, frameHeight};
    Image backdrop = background();
    std::vector<Image> sprites;
    std::vector<Image> labels;
    std::vector<DrawCommand> commands;

    Frame() {
        // A fixed seed gives the same frame in every run. Sizes are drawn first, then each
        // sprite's position and, for the rotated ones, an angle; an extra draw in between changes
        // all that follow.
        std::mt19937 random(3);
        for (int i = 0; i < 20; ++i)
            sprites.push_back(sprite(50 + int(random() % 351), uint8_t(i * 12)));
        FontLibrary fonts;
        fonts.setFallbackFonts({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        TextStyle style;
        style.size = 36;
        style.outlineWidth = 2;
        for (const char* text : {"Day 3", "Score 1250", "Tap the apples!"}) {
            labels.push_back(fonts.renderText(
                "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf", text,
                style));
        }

        // Drawn first, opaque and frame-sized, it covers what the previous iteration left, so the
        // target needs no clearing.
        commands.push_back({.image = &backdrop});
        for (size_t i = 0; i < sprites.size(); ++i) {
            const Image& s = sprites[i];
            float w = float(s.width()), h = float(s.height());
            // This is the sprite's centre, so a sprite may hang over the frame's edge and be
            // clipped.
            float x = float(random() % frameWidth), y = float(random() % frameHeight);
            DrawCommand command{.image = &s};
            switch (i % 5) {
                case 0:  // plain, at a whole pixel
                case 1:
                    // Rounding matters for odd sizes: width 51 centred at x = 100 starts at 74.5,
                    // which becomes 75.
                    command.transform =
                        Affine::translation(std::round(x - w / 2), std::round(y - h / 2));
                    break;
                case 2:
                    command.transform = placed(x, y, 0, 1.5f, 1.5f, w, h);
                    break;
                case 3:
                    command.transform = placed(x, y, float(random() % 360), 1, 1, w, h);
                    break;
                case 4:
                    // The negative horizontal scale mirrors the sprite.
                    command.transform = placed(x, y, 0, -0.8f, 0.8f, w, h);
                    command.tint = {255, 255, 255, 160};
                    break;
            }
            commands.push_back(command);
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            commands.push_back(
                {.image = &labels[i], .transform = Affine::translation(40, 40 + 60 * float(i))});
        }
    }
};

void rasterizerFrame(benchmark::State& state) {
    // Built outside the loop, so that making sprites and rendering labels is not timed.
    Frame f;
    for (auto _ : state) {
        for (const DrawCommand& command : f.commands)
            draw(f.target, command);
        benchmark::DoNotOptimize(f.target.data());
    }
}
BENCHMARK(rasterizerFrame)->Unit(benchmark::kMillisecond);

// One path at a time: a 300x300 sprite drawn with the given transform,
// blend and tint.
enum class Path { OpaqueCopy, Translated, Tinted, Scaled, Rotated, Erase, Solid };

void rasterizerPath(benchmark::State& state, Path which) {
    // The target is not restored between iterations: each draw lands on the result of the one
    // before.
    Image target = background();
    Image opaque = background();
    Image round = sprite(300, 90);
    DrawCommand command{.image = &round, .transform = Affine::translation(100, 100)};
    switch (which) {
        case Path::OpaqueCopy:
            // The exception to the 300x300 sprite: this copies the whole frame, 786,432 pixels
            // against 90,000, so its time does not compare directly with the others.
            command.image = &opaque;
            command.transform = {};
            break;
        case Path::Translated:
            break;
        case Path::Tinted:
            command.tint = {255, 128, 64, 200};
            break;
        case Path::Scaled:
            command.transform = placed(400, 300, 0, 1.7f, 1.7f, 300, 300);
            break;
        case Path::Rotated:
            command.transform = placed(400, 300, 33, 1.2f, 1.2f, 300, 300);
            break;
        case Path::Erase:
            command.blend = BlendFunc::erase();
            break;
        case Path::Solid:
            // With no image, the source rectangle gives the area and the tint its colour; the
            // translation to (100, 100) stays.
            command.image = nullptr;
            command.source = {0, 0, 300, 300};
            command.tint = {10, 200, 30, 128};
            break;
    }
    for (auto _ : state) {
        draw(target, command);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK_CAPTURE(rasterizerPath, opaqueCopy, Path::OpaqueCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, translated, Path::Translated)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, tinted, Path::Tinted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, scaled, Path::Scaled)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, rotated, Path::Rotated)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, erase, Path::Erase)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterizerPath, solid, Path::Solid)->Unit(benchmark::kMicrosecond);

void labelRendering(benchmark::State& state) {
    FontLibrary fonts;
    TextStyle style;
    style.size = 32;
    style.outlineWidth = float(state.range(0));
    style.dimensions = {400, 0};
    for (auto _ : state) {
        Image image =
            fonts.renderText("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf",
                             "Tap the shelf to pick the apples", style);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(labelRendering)->ArgName("outline")->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
