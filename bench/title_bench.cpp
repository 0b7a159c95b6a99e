// The title screen as the hosts run it: frames simulated without drawing,
// and one frame drawn by the rasteriser at 1024x768.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/GameSession.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"

namespace {

struct TitleSession {
    std::string folder;
    std::unique_ptr<GameSession> session;
    TitleSession() {
        char pattern[] = "/tmp/zestora-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        SessionOptions options;
        options.writableFolder = folder;
        session = std::make_unique<GameSession>(options);
        session->launch();
        // Past the intro: every loop of the screen is running.
        session->wait(6);
    }
    ~TitleSession() {
        session.reset();
        std::error_code ignored;
        if (folder != "/tmp") std::filesystem::remove_all(folder, ignored);
    }
};

// Goal: at least 20,000 simulated frames per second on one core.
void BM_TitleScreenSimulatedFrames(benchmark::State& state) {
    TitleSession title;
    for (auto _ : state)
        title.session->stepFrame();
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TitleScreenSimulatedFrames);

// Goal: at most 4 ms for one frame.
void BM_TitleScreenRasterizeFrame(benchmark::State& state) {
    TitleSession title;
    engine::Image frame(1024, 768);
    for (auto _ : state) {
        title.session->engine().director().render(frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetLabel("1024x768");
}
BENCHMARK(BM_TitleScreenRasterizeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
