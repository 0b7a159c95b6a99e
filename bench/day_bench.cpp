// One whole solved store day in a headless session, nothing drawn: from the
// title's play button to the next day's store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "bench/BenchSession.h"
#include "kit/DaySolver.h"

namespace {

using bench::BenchFolder;
using bench::launchAt;

// The first seed whose day draws only built activities and plays through.
uint64_t solvableSeed() {
    for (uint64_t seed = 1; seed < 200; ++seed) {
        BenchFolder folder;
        auto session = launchAt(folder, seed);
        if (kit::DaySolver(*session).playDay().empty()) return seed;
    }
    return 0;
}

// Goal: at least 5,000 game seconds per second of one core (the floor that
// must never be lost: 2,000). Nothing is drawn, so the only pictures made are
// those the sale board's saved picture shows.
constexpr double kGoalTimesRealTime = 5000;
constexpr double kFloorTimesRealTime = 2000;

void BM_WholeSolvedDay(benchmark::State& state) {
    static const uint64_t seed = solvableSeed();
    if (!seed) {
        state.SkipWithError("no seed plays a whole day");
        return;
    }
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        auto session = launchAt(folder, seed);
        state.ResumeTiming();
        std::string fault = kit::DaySolver(*session).playDay();
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
        gameSeconds += session->time();
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["game_seconds_per_second"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["goal"] = kGoalTimesRealTime;
    state.counters["floor"] = kFloorTimesRealTime;
    state.SetLabel("seed " + std::to_string(seed) + ", 1024x768");
}
BENCHMARK(BM_WholeSolvedDay)->Unit(benchmark::kMillisecond);

}  // namespace
