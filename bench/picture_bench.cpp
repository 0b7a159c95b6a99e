// The title screen's cold frame: the first frame drawn after the launch,
// which draws every picture the screen shows (from its recipe, or as a
// labelled box with --show-names).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/GameSession.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"

namespace {

// Arg 0: drawn pictures; arg 1: labelled boxes.
void BM_TitleScreenColdFrame(benchmark::State& state) {
    char pattern[] = "/tmp/zestora-bench-XXXXXX";
    std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    engine::Image frame(1024, 768);
    for (auto _ : state) {
        state.PauseTiming();
        SessionOptions options;
        options.writableFolder = folder;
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
    std::error_code ignored;
    if (folder != "/tmp") std::filesystem::remove_all(folder, ignored);
    state.SetLabel(state.range(0) ? "labelled boxes" : "drawn pictures");
}
BENCHMARK(BM_TitleScreenColdFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
