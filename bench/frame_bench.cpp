// The busiest frame of every screen and activity that solved store days
// show, drawn at the tablet's two device sizes, with the rasteriser's fast
// paths and through its general paths alone. The frames are found by
// playing days with the test kit's solver: every frame of each day is drawn
// once at 1024x768 and the slowest per screen is kept; then the day is
// played again at each size and that frame drawn kSamples times. Counters
// give p50 and p99 per screen in milliseconds of CPU time; the label gives the worst p99
// next to its goal (one core: 1.5 ms at 1024x768, 4 ms at 2048x1536).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Director.h"
#include "kit/DaySolver.h"
#include "kit/FrameWatcher.h"

namespace {

constexpr int kSamples = 600;
// Seeds tried for days that show screens not seen yet.
constexpr uint64_t kSeedsTried = 60;

struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/zestora-frame-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~Folder() {
        std::error_code ignored;
        if (path != "/tmp") std::filesystem::remove_all(path, ignored);
    }
};

struct Played {
    Folder folder;
    std::unique_ptr<GameSession> session;
    Played(engine::Size size, uint64_t seed) {
        SessionOptions options;
        options.frameSize = size;
        options.seed = seed;
        options.writableFolder = folder.path;
        session = std::make_unique<GameSession>(options);
        session->launch();
    }
};

// The thread's CPU time: the machine may be shared, and a frame is drawn on
// one core.
double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Busiest {
    uint64_t seed = 0, frame = 0;
    double milliseconds = -1;
};

// Screen -> its busiest frame over the days that show something new.
const std::map<std::string, Busiest>& busiestFrames() {
    static const std::map<std::string, Busiest> frames = [] {
        std::vector<uint64_t> seeds;
        std::set<std::string> seen;
        for (uint64_t seed = 1; seed <= kSeedsTried; ++seed) {
            Played day({1024, 768}, seed);
            std::set<std::string> screens;
            kit::FrameWatcher watcher(
                *day.session, [&] { screens.insert(kit::FrameWatcher::screenName(*day.session)); });
            if (!kit::DaySolver(*day.session).playDay().empty()) continue;
            size_t before = seen.size();
            seen.insert(screens.begin(), screens.end());
            if (seen.size() > before) seeds.push_back(seed);
        }
        std::map<std::string, Busiest> busiest;
        engine::Image target(1024, 768);
        for (uint64_t seed : seeds) {
            Played day({1024, 768}, seed);
            kit::FrameWatcher watcher(*day.session, [&] {
                double start = cpuMilliseconds();
                day.session->engine().director().render(target);
                double ms = cpuMilliseconds() - start;
                Busiest& b = busiest[kit::FrameWatcher::screenName(*day.session)];
                if (ms > b.milliseconds) b = {seed, day.session->frame(), ms};
            });
            kit::DaySolver(*day.session).playDay();
        }
        return busiest;
    }();
    return frames;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void BM_BusiestFrames(benchmark::State& state) {
    const engine::Size size{float(state.range(0)), float(state.range(1))};
    const bool fast = state.range(2) != 0;
    const double goal = size.width > 1024 ? 4.0 : 1.5;
    const auto& busiest = busiestFrames();
    if (busiest.empty()) {
        state.SkipWithError("no seed plays a whole day");
        return;
    }
    std::map<uint64_t, std::map<uint64_t, std::string>> bySeed;  // seed -> frame -> screen
    for (const auto& [screen, b] : busiest)
        bySeed[b.seed][b.frame] = screen;

    std::map<std::string, std::vector<double>> samples;
    std::string fault;
    engine::setRasterizerFastPaths(fast);
    for (auto _ : state) {
        for (const auto& [seed, frames] : bySeed) {
            Played day(size, seed);
            engine::Image target(int(size.width), int(size.height));
            kit::FrameWatcher watcher(*day.session, [&] {
                auto it = frames.find(day.session->frame());
                if (it == frames.end()) return;
                if (kit::FrameWatcher::screenName(*day.session) != it->second) {
                    fault = "seed " + std::to_string(seed) + " plays differently at this size";
                    return;
                }
                std::vector<double>& times = samples[it->second];
                for (int i = 0; i < kSamples; ++i) {
                    double start = cpuMilliseconds();
                    day.session->engine().director().render(target);
                    times.push_back(cpuMilliseconds() - start);
                    benchmark::DoNotOptimize(target.data());
                }
            });
            kit::DaySolver(*day.session).playDay();
        }
    }
    engine::setRasterizerFastPaths(true);
    if (!fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    double worst = 0;
    std::string worstScreen;
    for (const auto& [screen, times] : samples) {
        double p99 = percentile(times, 0.99);
        state.counters["p50 " + screen] = percentile(times, 0.50);
        state.counters["p99 " + screen] = p99;
        if (p99 > worst) worst = p99, worstScreen = screen;
    }
    state.counters["worst p99"] = worst;
    state.counters["goal p99"] = goal;
    char label[256];
    std::snprintf(label, sizeof label,
                  "%s paths, %dx%d, %zu screens: worst p99 %.2f ms (%s), goal %.1f ms",
                  fast ? "fast" : "general", int(size.width), int(size.height), samples.size(),
                  worst, worstScreen.c_str(), goal);
    state.SetLabel(label);
}
BENCHMARK(BM_BusiestFrames)
    ->ArgNames({"width", "height", "fast"})
    ->Args({1024, 768, 1})
    ->Args({2048, 1536, 1})
    ->Args({1024, 768, 0})
    ->Args({2048, 1536, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
