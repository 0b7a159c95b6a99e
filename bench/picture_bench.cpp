// Pictures: the title screen's cold frame (the first frame drawn after the
// launch, which draws every picture the screen shows, from its recipe or as
// a labelled box with --show-names), every recipe picture of the manifest
// drawn at its size, and saving a screen-sized picture as a PNG and reading
// it back (a screenshot; the sale board's picture that the store shows).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameSession.h"
#include "bench/BenchSession.h"
#include "engine/media/PictureRecipes.h"
#include "engine/media/Placeholders.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "kit/DaySolver.h"

namespace {

using bench::BenchFolder;

// Arg 0: drawn pictures; arg 1: labelled boxes.
void BM_TitleScreenColdFrame(benchmark::State& state) {
    BenchFolder folder;
    engine::Image frame(1024, 768);
    for (auto _ : state) {
        state.PauseTiming();
        SessionOptions options;
        options.writableFolder = folder.path;
        options.showNames = state.range(0) != 0;
        auto session = std::make_unique<GameSession>(options);
        session->launch();
        session->wait(1.0 / 60);
        state.ResumeTiming();
        session->engine().director().render(frame);
        benchmark::DoNotOptimize(frame.data());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "labelled boxes" : "drawn pictures");
}
BENCHMARK(BM_TitleScreenColdFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every picture of the manifest that has a recipe, at the manifest's size,
// by a fresh picture book (the emoji font opened and its glyphs decoded
// anew, as in a new session).
void BM_EveryRecipePicture(benchmark::State& state) {
    const std::string root = ZESTORA_ASSET_ROOT;
    const auto manifest = engine::PlaceholderManifest::loadFile(root + "/placeholders.txt");
    const auto recipes = engine::PictureRecipes::loadFile(root + "/recipes.txt");
    std::vector<std::pair<std::string, engine::Size>> pictures;
    for (const auto& [name, size] : manifest.images())
        if (recipes.has(name)) pictures.emplace_back(name, engine::placeholderImageSize(size));
    double pixels = 0;
    for (auto _ : state) {
        engine::PictureBook book(recipes);
        for (const auto& [name, size] : pictures) {
            engine::Image image =
                book.draw(name, static_cast<int>(size.width), static_cast<int>(size.height));
            benchmark::DoNotOptimize(image.data());
            pixels += size.width * size.height;
        }
    }
    state.counters["pixels_per_second"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(pictures.size()) + " pictures");
}
BENCHMARK(BM_EveryRecipePicture)->Unit(benchmark::kMillisecond);

// Arg 0: the title screen's first frame (opaque, a screenshot); arg 1: the
// sale board's picture of a solved day (mostly clear, as the store shows it).
const engine::Image& screenPicture(int which) {
    static const engine::Image title = [] {
        BenchFolder folder;
        auto session = bench::launchAt(folder, 1);
        session->wait(1.0);
        return session->renderScreen();
    }();
    static const engine::Image board = [] {
        BenchFolder folder;
        auto session = bench::launchAt(folder, 1);
        kit::DaySolver(*session).playDay();
        auto picture = engine::loadImageFile(folder.path + "/" + kSharePictureName);
        return picture ? std::move(*picture) : engine::Image();
    }();
    return which == 0 ? title : board;
}

const char* pictureLabel(int which) {
    return which == 0 ? "title frame" : "sale board picture";
}

void BM_EncodeScreenPng(benchmark::State& state) {
    const engine::Image& picture = screenPicture(static_cast<int>(state.range(0)));
    if (picture.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> png = engine::encodePng(picture);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.SetLabel(std::string(pictureLabel(static_cast<int>(state.range(0)))) + ", " +
                   std::to_string(bytes / 1024) + " KiB");
}
BENCHMARK(BM_EncodeScreenPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeScreenPng(benchmark::State& state) {
    const engine::Image& picture = screenPicture(static_cast<int>(state.range(0)));
    std::vector<uint8_t> png = engine::encodePng(picture);
    if (png.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        auto image = engine::decodeImage(png.data(), png.size());
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(pictureLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeScreenPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// As the sale board does it: saved, then shown by the store (read back).
void BM_SaveAndShowScreenPicture(benchmark::State& state) {
    const engine::Image& picture = screenPicture(static_cast<int>(state.range(0)));
    if (picture.empty()) {
        state.SkipWithError("no picture");
        return;
    }
    BenchFolder folder;
    const std::string path = folder.path + "/picture.png";
    for (auto _ : state) {
        if (!engine::savePng(picture, path)) {
            state.SkipWithError("could not save");
            break;
        }
        auto shown = engine::loadImageFile(path);
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel(pictureLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SaveAndShowScreenPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
