// Memory over five store days played one after another in one headless
// session, by the test kit's day solver (nothing drawn): after each day,
// the heap in use (mallinfo2: uordblks + hblkhd) and the process's peak
// resident size (getrusage: ru_maxrss), beside what holds memory: the
// texture cache's bytes and pictures, the running scene's nodes and the
// event log's length.
//
//   zestora-memory-bench [--seed N] [--days N] [--keep-events]
//
// The session keeps no record of events, as the player does without --dump
// (the observer still sees them); --keep-events keeps it whole, as the
// headless runner does for its dump (about 0.6 kB per event, some 250
// events a day).
//
// Goals: peak at most 64 MB over the five days; the heap at the end of
// day 5 at most 1.05 times that at the end of day 1.
//
// The seed is the first whose days all draw built activities and play
// through; it is looked for in child processes, so that the peak measured
// is the measured run's alone.
//
// Built only into zestora-memory-bench; elsewhere this file is empty.

#if defined(ZESTORA_MEMORY_BENCH)

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "bench/BenchSession.h"
#include "engine/Engine.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/services/EventLog.h"
#include "kit/DaySolver.h"

namespace {

constexpr double kPeakGoalMegabytes = 64;
constexpr double kGrowthGoal = 1.05;
constexpr uint64_t kSeedLimit = 200;

double megabytes(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

using bench::BenchFolder;
using bench::launchAt;

// One day from the store just set up (the first from the title) to the
// next day's store; the fault, or empty. A day that draws an activity not
// built yet counts as a fault.
std::string playDay(kit::DaySolver& day, bool first) {
    std::string fault = first ? day.enterStore() : "";
    if (!fault.empty()) return fault;
    for (int slot : day.storeSlots("managerTasks"))
        if (!kit::DaySolver::isBuiltManagerSlot(slot))
            return "manager slot " + std::to_string(slot) + " is not built";
    for (int slot : day.storeSlots("customers"))
        if (!kit::DaySolver::isBuiltCustomerSlot(slot))
            return "customer slot " + std::to_string(slot) + " is not built";
    fault = day.cleanFloor();
    for (int slot : day.storeSlots("managerTasks"))
        if (fault.empty()) fault = day.doManagerTask(slot);
    if (fault.empty()) fault = day.openShop();
    int served = 0;
    for (int slot : day.storeSlots("customers"))
        if (fault.empty())
            fault = day.serveCustomer(slot,
                                      served++ % 2 == 0 ? kit::Payment::Cash : kit::Payment::Card);
    if (fault.empty()) fault = day.closeDay();
    return fault;
}

bool playsThrough(uint64_t seed, int days) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        BenchFolder folder;
        auto session = launchAt(folder, seed);
        kit::DaySolver day(*session);
        for (int i = 0; i < days; ++i)
            if (!playDay(day, i == 0).empty()) _exit(1);
        session.reset();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t countNodes(const engine::Node& node) {
    size_t count = 1;
    for (const auto& child : node.getChildren())
        count += countNodes(*child);
    return count;
}

struct Reading {
    double heap = 0;  // bytes
    double peak = 0;  // bytes
};

Reading read(GameSession& session, const std::string& label) {
    struct mallinfo2 info = mallinfo2();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    Reading r{static_cast<double>(info.uordblks + info.hblkhd),
              static_cast<double>(usage.ru_maxrss) * 1024.0};
    engine::Engine& engine = session.engine();
    engine::Scene* scene = engine.director().getRunningScene();
    std::printf(
        "  %-12s heap %6.1f MB  peak %6.1f MB  textures %6.1f MB (%3zu)  nodes %5zu  "
        "events %6zu\n",
        label.c_str(), megabytes(r.heap), megabytes(r.peak),
        megabytes(static_cast<double>(engine.textures().bytes())), engine.textures().size(),
        scene ? countNodes(*scene) : size_t(0), engine.events().events().size());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t seed = 0;
    int days = 5;
    bool keepEvents = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--days" && i + 1 < argc) {
            days = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--keep-events") {
            keepEvents = true;
        } else {
            std::fprintf(stderr,
                         "usage: zestora-memory-bench [--seed N] [--days N] [--keep-events]\n");
            return 2;
        }
    }
    for (uint64_t s = 1; !seed && s <= kSeedLimit; ++s)
        if (playsThrough(s, days)) seed = s;
    if (!seed) {
        std::fprintf(stderr, "zestora-memory-bench: no seed up to %llu plays %d days\n",
                     static_cast<unsigned long long>(kSeedLimit), days);
        return 1;
    }

    std::printf(
        "memory over %d played days, seed %llu, 1024x768, texture budget %.0f MB, events %s\n",
        days, static_cast<unsigned long long>(seed),
        megabytes(static_cast<double>(engine::TextureCache::kDefaultBudgetBytes)),
        keepEvents ? "kept" : "not kept");
    BenchFolder folder;
    auto session = launchAt(folder, seed, {1024, 768}, keepEvents);
    kit::DaySolver day(*session);
    read(*session, "launched");
    std::vector<Reading> ends;
    for (int i = 0; i < days; ++i) {
        std::string fault = playDay(day, i == 0);
        if (!fault.empty()) {
            std::fprintf(stderr, "zestora-memory-bench: day %d: %s\n", i + 1, fault.c_str());
            return 1;
        }
        ends.push_back(read(*session, "end of day " + std::to_string(i + 1)));
    }
    double peak = ends.back().peak;
    double growth = ends.back().heap / ends.front().heap;
    std::printf(
        "peak %.1f MB (goal <= %.0f MB: %s); heap at the end of day %d / day 1: %.3f "
        "(goal <= %.2f: %s)\n",
        megabytes(peak), kPeakGoalMegabytes,
        megabytes(peak) <= kPeakGoalMegabytes ? "met" : "MISSED", days, growth, kGrowthGoal,
        growth <= kGrowthGoal ? "met" : "MISSED");
    return 0;
}

#endif  // ZESTORA_MEMORY_BENCH
