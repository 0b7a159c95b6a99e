// What the synthesised placeholder sounds cost to make: the six-second music
// loop (made when the title screen starts it) and a short tap (made on the
// first tap of each name), at the rate the desktop player asks for.
#include <benchmark/benchmark.h>

#include "engine/media/PlaceholderSounds.h"

namespace {

void BM_PlaceholderMusic(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::makePlaceholderSound("MainMusic.mp3", 6));
}
BENCHMARK(BM_PlaceholderMusic)->Unit(benchmark::kMillisecond);

void BM_PlaceholderTap(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::makePlaceholderSound("TapSound.mp3", 0.15f));
}
BENCHMARK(BM_PlaceholderTap)->Unit(benchmark::kMicrosecond);

}  // namespace
