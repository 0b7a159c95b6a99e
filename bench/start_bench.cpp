// The desktop player's cold start: from exec of the real zestora binary to
// its exit right after the first frame is on the screen
// (--exit-after-first-frame), under the private X server the player's tests
// use (Xvfb, no GPU), and to the moment it says the frame is presented.
// Each way of presenting is timed over repeated runs; the figures are
// medians. The exit includes closing the audio device, which SDL holds
// open for two more buffers to drain.
//
//   zestora-start-bench [--runs N] [--player PATH]
//
// Goal: exec to first present, p50 at most 100 ms, for the player as it
// starts by default.
//
// Built only into zestora-start-bench (with the player's test helpers for
// the X server); elsewhere this file is empty.

#if defined(ZESTORA_START_BENCH)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "player/Process.h"
#include "player/XServer.h"

extern char** environ;

namespace {

constexpr double kGoalMilliseconds = 100;
constexpr int kWarmUpRuns = 2;

struct Way {
    const char* label;
    std::vector<std::string> arguments;
};

struct Start {
    bool ok = false;
    double presented = 0;  // ms from exec to the player's "first frame presented"
    double exited = 0;     // ms from exec to its exit
};

// One start, its output kept in log.
Start timeOneStart(const std::string& player, const std::vector<std::string>& arguments,
                   const std::string& log) {
    std::vector<std::string> all = {player};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    using Clock = std::chrono::steady_clock;
    auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    Clock::time_point start = Clock::now();
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    Start result;
    if (spawned != 0) {
        close(output[0]);
        return result;
    }
    // Read to the end; the line is timed when it arrives.
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        if (result.presented == 0 && text.find("first frame presented") != std::string::npos)
            result.presented = msSince(start);
    }
    close(output[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return result;
    result.exited = msSince(start);
    std::string said = readWholeFile(log);
    writeWholeFile(log, text + said);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.presented > 0;
    return result;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The line the player says about its way of presenting.
std::string presentingLine(const std::string& log) {
    std::string text = readWholeFile(log);
    size_t at = text.find("presenting through");
    if (at == std::string::npos) return "?";
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string player = ZESTORA_PLAYER_PATH;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--player" && i + 1 < argc) {
            player = argv[++i];
        } else {
            std::fprintf(stderr, "usage: zestora-start-bench [--runs N] [--player PATH]\n");
            return 2;
        }
    }
    std::string error;
    std::unique_ptr<XServer> x = XServer::start(error);
    if (!x) {
        std::fprintf(stderr, "zestora-start-bench: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", x->displayName().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TemporaryFolder folder;
    std::string log = folder / "player.log";
    std::vector<std::string> common = {"--seed", "1", "--data", folder / "data",
                                       "--exit-after-first-frame"};
    const Way ways[] = {
        {"default", {}},
        {"--present surface", {"--present", "surface"}},
        {"--present texture", {"--present", "texture"}},
    };
    std::printf("exec to exit after the first presented frame, 1024x768, Xvfb %s, %d runs each\n",
                x->displayName().c_str(), runs);
    // The ways take turns, run by run, so that a change in the machine's
    // load falls on all of them alike.
    constexpr size_t kWays = std::size(ways);
    std::vector<double> presented[kWays], exited[kWays];
    std::string said[kWays];
    for (int i = 0; i < kWarmUpRuns + runs; ++i) {
        for (size_t w = 0; w < kWays; ++w) {
            std::vector<std::string> arguments = common;
            arguments.insert(arguments.end(), ways[w].arguments.begin(), ways[w].arguments.end());
            Start one = timeOneStart(player, arguments, log);
            if (!one.ok) {
                std::fprintf(stderr, "zestora-start-bench: %s failed:\n%s\n", ways[w].label,
                             readWholeFile(log).c_str());
                return 1;
            }
            said[w] = presentingLine(log);
            if (i < kWarmUpRuns) continue;
            presented[w].push_back(one.presented);
            exited[w].push_back(one.exited);
        }
    }
    for (size_t w = 0; w < kWays; ++w) {
        std::printf("  %s\n      %s\n", ways[w].label, said[w].c_str());
        for (const auto& [what, times] : {std::pair{"exec to exit         ", &exited[w]},
                                          std::pair{"exec to first present", &presented[w]}}) {
            double p50 = percentile(*times, 0.5);
            std::printf("      %s p50 %6.1f ms (min %6.1f, p90 %6.1f)", what, p50,
                        percentile(*times, 0), percentile(*times, 0.9));
            // The goal is the first frame seen; the exit is shown beside it.
            if (ways[w].arguments.empty() && times == &presented[w])
                std::printf("  goal <= %.0f ms: %s", kGoalMilliseconds,
                            p50 <= kGoalMilliseconds ? "met" : "MISSED");
            std::printf("\n");
        }
    }
    return 0;
}

#endif  // ZESTORA_START_BENCH
