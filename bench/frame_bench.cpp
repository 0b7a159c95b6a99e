// The busiest frame of every screen and activity that solved store days
// and the fun-zone games show, drawn at the tablet's two device sizes, with
// the rasteriser's fast paths and through its general paths alone, and with
// the developer option that shows missing pictures as labelled boxes. The
// frames are found by playing with the test kit's solver: every frame of
// each play is drawn at 1024x768 and the slowest per screen is kept (timed
// on a second drawing, so that making its pictures does not count); then
// the play is repeated at each size and that frame drawn kSamples times
// after one warm-up drawing. Counters give p50 and p99 per screen in
// milliseconds of CPU time; the label gives the worst p99 next to its goal
// (one core: 1.5 ms at 1024x768, 4 ms at 2048x1536).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Globals.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Director.h"
#include "framework/ActivityRegistry.h"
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
    Played(engine::Size size, uint64_t seed, bool showNames = false) {
        SessionOptions options;
        options.frameSize = size;
        options.seed = seed;
        options.showNames = showNames;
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

// One deterministic play: a seed and what is done with it.
struct Play {
    uint64_t seed = 1;
    std::function<std::string(GameSession&)> run;
};

std::string playDay(GameSession& session) {
    return kit::DaySolver(session).playDay();
}

// From a store day with its floor clean, every fun-zone game in the build,
// each opened from its store bubble and map and played to its end.
std::string playFunZone(GameSession& session) {
    kit::DaySolver solver(session);
    std::string fault = solver.enterStore();
    if (fault.empty()) fault = solver.cleanFloor();
    for (int code = kFoodCourt; code <= kFruitView && fault.empty(); ++code) {
        if (ActivityRegistry::find(code)) fault = solver.playFunZoneGame(code);
    }
    return fault;
}

struct Busiest {
    size_t play = 0;
    uint64_t frame = 0;
    double milliseconds = -1;
};

struct Plan {
    std::vector<Play> plays;
    std::map<std::string, Busiest> busiest;  // screen -> its busiest frame
};

// The days that show something new and the fun-zone games, and the busiest
// frame of each screen over them.
const Plan& plan() {
    static const Plan planned = [] {
        Plan p;
        std::set<std::string> seen;
        for (uint64_t seed = 1; seed <= kSeedsTried; ++seed) {
            Played day({1024, 768}, seed);
            std::set<std::string> screens;
            kit::FrameWatcher watcher(
                *day.session, [&] { screens.insert(kit::FrameWatcher::screenName(*day.session)); });
            if (!playDay(*day.session).empty()) continue;
            size_t before = seen.size();
            seen.insert(screens.begin(), screens.end());
            if (seen.size() > before) p.plays.push_back({seed, playDay});
        }
        p.plays.push_back({3, playFunZone});

        engine::Image target(1024, 768);
        for (size_t i = 0; i < p.plays.size(); ++i) {
            Played played({1024, 768}, p.plays[i].seed);
            kit::FrameWatcher watcher(*played.session, [&] {
                played.session->engine().director().render(target);
                double start = cpuMilliseconds();
                played.session->engine().director().render(target);
                double ms = cpuMilliseconds() - start;
                Busiest& b = p.busiest[kit::FrameWatcher::screenName(*played.session)];
                if (ms > b.milliseconds) b = {i, played.session->frame(), ms};
            });
            p.plays[i].run(*played.session);
        }
        return p;
    }();
    return planned;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void BM_BusiestFrames(benchmark::State& state) {
    const engine::Size size{float(state.range(0)), float(state.range(1))};
    const bool fast = state.range(2) != 0;
    const bool showNames = state.range(3) != 0;
    const double goal = size.width > 1024 ? 4.0 : 1.5;
    const Plan& planned = plan();
    if (planned.busiest.empty()) {
        state.SkipWithError("nothing plays through");
        return;
    }
    std::map<size_t, std::map<uint64_t, std::string>> byPlay;  // play -> frame -> screen
    for (const auto& [screen, b] : planned.busiest)
        byPlay[b.play][b.frame] = screen;

    std::map<std::string, std::vector<double>> samples;
    std::string fault;
    engine::setRasterizerFastPaths(fast);
    for (auto _ : state) {
        for (const auto& [play, frames] : byPlay) {
            Played played(size, planned.plays[play].seed, showNames);
            engine::Image target(int(size.width), int(size.height));
            kit::FrameWatcher watcher(*played.session, [&] {
                auto it = frames.find(played.session->frame());
                if (it == frames.end()) return;
                if (kit::FrameWatcher::screenName(*played.session) != it->second) {
                    fault = it->second + " plays differently at this size";
                    return;
                }
                std::vector<double>& times = samples[it->second];
                played.session->engine().director().render(target);
                for (int i = 0; i < kSamples; ++i) {
                    double start = cpuMilliseconds();
                    played.session->engine().director().render(target);
                    times.push_back(cpuMilliseconds() - start);
                    benchmark::DoNotOptimize(target.data());
                }
            });
            planned.plays[play].run(*played.session);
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
                  "%s paths%s, %dx%d, %zu screens: worst p99 %.2f ms (%s), goal %.1f ms",
                  fast ? "fast" : "general", showNames ? ", named boxes" : "", int(size.width),
                  int(size.height), samples.size(), worst, worstScreen.c_str(), goal);
    state.SetLabel(label);
}
BENCHMARK(BM_BusiestFrames)
    ->ArgNames({"width", "height", "fast", "names"})
    ->Args({1024, 768, 1, 0})
    ->Args({2048, 1536, 1, 0})
    ->Args({1024, 768, 1, 1})
    ->Args({2048, 1536, 1, 1})
    ->Args({1024, 768, 0, 0})
    ->Args({2048, 1536, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
