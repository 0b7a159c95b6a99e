// zestora-soak: seeded soaks of the game on the virtual clock. Each seed
// plays the day the test kit's way with random input thrown in; the report
// gives the events per second and the screens and activities reached per
// screen class. A failing seed leaves its script in the --out folder, which
// zestora-run replays up to the fault.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/Soak.h"

namespace {

constexpr const char* kUsage =
    "usage: zestora-soak [--seeds N] [--events N] [--first-seed S] [--size WxH] [--out DIR]\n"
    "                    [--trace]\n"
    "Soaks the game headless: N seeds from S, each sending N input events, on the\n"
    "given device size (repeatable; default: a phone and a tablet size, each with\n"
    "every seed).\n"
    "The script of a failing seed is kept in DIR (replay: zestora-run --size WxH\n"
    "--seed SEED SCRIPT). --trace writes each step of the way forward to standard error.\n";

// Returns 2 so that main can pass it straight on as the exit code. That keeps bad arguments and
// set-up failures apart from 1, which main returns when a seed ends in a fault.
int fail(const std::string& message) {
    std::fprintf(stderr, "zestora-soak: %s\n", message.c_str());
    return 2;
}

// Accepts text only if strtoll uses it up to its end, so "12x" is refused, as is a null or empty
// value. A number too big for long long comes back as the largest one and then fails the range
// check. The parsed number is written to out even when it is out of range, so callers must give up
// on false.
bool parseCount(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    if (!text || !*text) return false;
    out = std::strtoll(text, &end, 10);
    return *end == 0 && out >= low && out <= high;
}

std::string sizeText(engine::Size size) {
    return std::to_string(static_cast<int>(size.width)) + "x" +
           std::to_string(static_cast<int>(size.height));
}

// Totals over the runs of one screen class. Several sizes can fall into the same class and then
// add to one report, so the rates printed later are averages over all of them.
struct ClassReport {
    std::vector<engine::Size> sizes;
    long long events = 0, randomEvents = 0, detours = 0, days = 0, ended = 0;
    unsigned long long frames = 0;
    double seconds = 0;
    int seeds = 0;
    std::set<std::string> reached;
    std::vector<std::string> faults;
};

}  // namespace

int main(int argc, char** argv) {
    long long seeds = 10, events = 2000, firstSeed = 1;
    std::vector<engine::Size> sizes;
    std::string out;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Null when the option is the last argument; each option that needs a value checks for
        // this before using it, then skips the value with ++i. A repeated --size adds a size,
        // while for the other options with a value the last one wins.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--seeds") {
            if (!parseCount(value, 1, 1000000, seeds)) return fail("--seeds takes 1 to 1000000");
            ++i;
        } else if (a == "--events") {
            if (!parseCount(value, 1, 100000000, events))
                return fail("--events takes 1 to 100000000");
            ++i;
        } else if (a == "--first-seed") {
            if (!parseCount(value, 0, 1LL << 53, firstSeed))
                return fail("--first-seed takes a whole number of 0 or more");
            ++i;
        } else if (a == "--size") {
            int w = 0, h = 0;
            char extra = 0;
            // The trailing %c catches leftovers: "1024x768" fills two fields and passes,
            // "1024x768px" fills three and "1024" only one, so both are refused.
            if (!value || std::sscanf(value, "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 ||
                w > 8192 || h > 8192)
                return fail("--size takes WxH in pixels, e.g. 1024x768");
            sizes.push_back({static_cast<float>(w), static_cast<float>(h)});
            ++i;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--out") {
            if (!value) return fail("--out takes a folder");
            out = value;
            ++i;
        } else {
            return fail("unknown argument " + a + "\n" + kUsage);
        }
    }
    if (sizes.empty()) sizes = {{1920, 1080}, {1024, 768}};
    if (!out.empty()) {
        std::error_code error;
        // With an error code the call doesn't throw. Whether it worked is judged by the folder
        // being there afterwards, since the call also returns false for a folder that already
        // existed.
        std::filesystem::create_directories(out, error);
        if (!std::filesystem::is_directory(out)) return fail("cannot make the folder " + out);
    }

    std::map<std::string, ClassReport> reports;
    int faults = 0;
    for (engine::Size size : sizes) {
        ClassReport& report = reports[kit::Soak::screenClass(size)];
        report.sizes.push_back(size);
        for (long long n = 0; n < seeds; ++n) {
            uint64_t seed = static_cast<uint64_t>(firstSeed + n);
            // mkdtemp writes the final name over the X's, so this must be a writable array, set up
            // anew for each run.
            char pattern[] = "/tmp/zestora-soak-XXXXXX";
            if (!mkdtemp(pattern)) return fail("cannot make a data folder");
            std::string scriptPath;
            std::ofstream script;
            if (!out.empty()) {
                scriptPath =
                    out + "/soak-" + sizeText(size) + "-seed" + std::to_string(seed) + ".txt";
                script.open(scriptPath, std::ios::trunc);
                if (!script) return fail("cannot write " + scriptPath);
            }
            kit::SoakOptions options;
            options.seed = seed;
            // The cast can't overflow, as the argument check caps events at 100000000.
            options.events = static_cast<int>(events);
            options.size = size;
            options.dataFolder = pattern;
            options.script = script.is_open() ? &script : nullptr;
            options.trace = trace ? &std::cerr : nullptr;
            // The time taken covers building, running and destroying the soak, but not making or
            // removing its data folder. A steady clock keeps changes to the system time out of the
            // rates.
            auto start = std::chrono::steady_clock::now();
            kit::SoakResult result;
            {
                // The inner block destroys the soak before its data folder is removed and its
                // script closed, while result lives on for the report.
                kit::Soak soak(options);
                result = soak.run();
            }
            report.seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::error_code ignored;
            std::filesystem::remove_all(pattern, ignored);
            ++report.seeds;
            report.events += result.events;
            report.randomEvents += result.randomEvents;
            report.detours += result.solverDetours;
            report.days += result.days;
            report.frames += result.frames;
            report.ended += result.appEnded ? 1 : 0;
            report.reached.insert(result.reached.begin(), result.reached.end());
            // Closing writes out what is still buffered, so a script that is kept is complete on
            // disk.
            script.close();
            if (!result.fault.empty()) {
                // A fault is only recorded here; the loop goes on with the next seed, and the exit
                // code reports it at the end.
                ++faults;
                report.faults.push_back("seed " + std::to_string(seed) + " on " + sizeText(size) +
                                        ": " + result.fault +
                                        (scriptPath.empty() ? "" : " (script " + scriptPath + ")"));
            } else if (!scriptPath.empty()) {
                std::filesystem::remove(scriptPath, ignored);
            }
        }
    }

    std::vector<std::string> reachable = kit::Soak::reachableScreens();
    std::printf("zestora-soak: %lld seeds from %lld, %lld events each\n", seeds, firstSeed, events);
    for (const auto& [name, report] : reports) {
        std::string sizeList;
        for (engine::Size size : report.sizes)
            sizeList += (sizeList.empty() ? "" : ", ") + sizeText(size);
        // Guards against dividing by zero when no time was measured.
        double perSecond =
            report.seconds > 0 ? static_cast<double>(report.events) / report.seconds : 0;
        // Counts 60 frames to a second of play: 7200 frames are 120 s, and if they ran in 4 s the
        // line below shows 30.0 x real time.
        double gameSeconds = static_cast<double>(report.frames) / 60;
        std::printf("\n%s class (%s): %d runs\n", name.c_str(), sizeList.c_str(), report.seeds);
        std::printf("  %-24s %12.0f events/s  (%lld events, %lld random, in %.2f s)\n", "events",
                    perSecond, report.events, report.randomEvents, report.seconds);
        std::printf("  %-24s %12.1f x real time  (%.0f s of play)\n", "game clock",
                    report.seconds > 0 ? gameSeconds / report.seconds : 0, gameSeconds);
        std::printf("  %-24s %12lld\n", "day changes", report.days);
        std::printf("  %-24s %12lld\n", "solver detours", report.detours);
        std::printf("  %-24s %12lld\n", "runs the player quit", report.ended);
        std::string reached, missing;
        for (const std::string& screen : report.reached)
            reached += (reached.empty() ? "" : ", ") + screen;
        // Lists what no run of this class reached, even if another class did.
        for (const std::string& screen : reachable)
            if (!report.reached.count(screen)) missing += (missing.empty() ? "" : ", ") + screen;
        std::printf("  reached: %s\n", reached.c_str());
        std::printf("  not reached: %s\n", missing.empty() ? "(none)" : missing.c_str());
        for (const std::string& fault : report.faults)
            std::printf("  FAULT %s\n", fault.c_str());
    }
    std::printf("\n%d fault%s\n", faults, faults == 1 ? "" : "s");
    return faults == 0 ? 0 : 1;
}
