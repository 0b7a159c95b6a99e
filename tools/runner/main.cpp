// zestora-run: the headless runner. Runs the game on the virtual clock at 60
// frames per second and reads one command per line from a script file or
// from standard input, running each line as it arrives. The commands and
// their bounds are in ScriptLine.cpp; --help lists them.
//
// A malformed line stops the runner with a message naming the line and exit
// status 2, before anything of that line happens.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "tools/runner/Autoplay.h"
#include "tools/runner/ScriptLine.h"

namespace {

// Kept apart from the full help because an unknown option prints just this part after its message.
constexpr const char* kUsage =
    "usage: zestora-run [--size WxH] [--seed N] [--data DIR] [--assets DIR] [--show-names]\n"
    "                   [SCRIPT|-]\n"
    "       zestora-run [options] --autoplay [DAYS] [--shots DIR]\n"
    "       zestora-run --help | --version\n"
    "Runs the game headless on a virtual clock at 60 frames per second, one script\n"
    "command per line (from SCRIPT, or standard input when it is '-' or absent).\n";

// The command lines come from the script table, so only the options are written out here.
std::string fullHelp() {
    return std::string(kUsage) +
           "\noptions:\n"
           "  --size WxH      device size in pixels; decides the screen class (1024x768)\n"
           "  --seed N        the game's random seed (1)\n"
           "  --data DIR      settings and saved pictures (a fresh folder, removed after)\n"
           "  --assets DIR    asset root holding Resources/ (the project's assets/)\n"
           "  --show-names    missing pictures as boxes labelled with their file names\n"
           "  --autoplay [DAYS]  the game plays DAYS whole days itself (1; at most 100),\n"
           "                  no script; exit status 1 if a day does not reach the next\n"
           "  --shots DIR     with --autoplay: a screenshot at each new screen or activity,\n"
           "                  and DIR/index.html listing them\n"
           "\ncommands:\n" +
           runner::scriptHelp() +
           "\nA malformed line stops the run with exit status 2, naming the line.\n";
}

// Output files may name a folder that does not exist yet.
void makeParentFolder(const std::string& path) {
    // A bare name such as shot.png has no parent and needs no folder. Errors are ignored because
    // the write that follows fails by itself if the folder could not be made.
    auto parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

bool writeText(const std::string& path, const std::string& text) {
    // A dash means standard output. The flush hands the state over at once, so a program feeding
    // commands through a pipe can read the answer before it sends the next one.
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    makeParentFolder(path);
    // Binary mode writes the text byte for byte, and an existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Runs one command; returns false when it failed in a way the caller reports.
bool run(GameSession& session, const runner::ScriptCommand& c, std::string& error) {
    const std::string& v = c.verb;
    engine::Vec2 p;
    // Commands with two or more numbers start with a point; wait and alert carry one number and
    // leave it unused. The parser has already checked the counts, so the indexing here relies on
    // commands that came from it.
    if (c.numbers.size() >= 2)
        p = {static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])};
    if (v == "dump") {
        // The first call takes the state from the session and the second turns it into text. The
        // added newline ends the record, so several dumps to standard output can be read line by
        // line.
        if (!writeText(c.word, session.dump().dump() + "\n")) {
            error = "cannot write " + runner::quoteScriptText(c.word);
            return false;
        }
        return true;
    }
    if (v == "screenshot") {
        makeParentFolder(c.word);
        if (!session.saveScreenshot(c.word)) {
            error = "cannot write " + runner::quoteScriptText(c.word);
            return false;
        }
        return true;
    }
    // Once the app has ended only dump and screenshot are answered.
    if (!session.isRunning()) return true;
    // From here on the commands act on the running game. After it has ended they count as done
    // rather than failed, so the script goes on and a later dump or screenshot is still answered.
    if (v == "wait")
        session.wait(c.numbers[0]);
    else if (v == "tap")
        session.tap(p);
    else if (v == "down")
        session.touchDown(p);
    else if (v == "move")
        session.touchMove(p);
    else if (v == "up")
        session.touchUp(p);
    else if (v == "drag")
        session.drag(p, {static_cast<float>(c.numbers[2]), static_cast<float>(c.numbers[3])},
                     c.numbers[4]);
    else if (v == "back")
        session.back();
    else if (v == "background")
        session.enterBackground();
    else if (v == "foreground")
        session.enterForeground();
    else if (v == "alert")
        session.answerAlert(static_cast<int>(c.numbers[0]));
    else if (v == "ad" && c.word == "reward")
        session.deliverAdReward();
    else if (v == "ad" && c.word == "hold")
        session.holdFullScreenAds();
    else if (v == "ad" && c.word == "close")
        session.closeFullScreenAd();
    else if (v == "ad" && c.word == "offline")
        session.setAdsOnline(false);
    else if (v == "ad")
        session.setRewardedAdAvailable(c.word == "ready");
    return true;
}

// Returns the status as well as printing, so that main can report and leave in one statement, or
// store the result where it must clean up first.
int fail(const std::string& message) {
    std::fprintf(stderr, "zestora-run: %s\n", message.c_str());
    return 2;
}

}  // namespace

// Reads and checks all options before it creates anything, so a bad command line leaves no folder
// behind. Then it makes the data folder if needed, runs the game from the solver or the script,
// and cleans up. The status is 0 for a full run, 1 from autoplay, and 2 for bad options, malformed
// lines and commands that failed.
int main(int argc, char** argv) {
    SessionOptions options;
    bool autoplay = false;
    runner::AutoplayOptions autoplayOptions;
    std::string scriptPath = "-";
    bool scriptGiven = false;
    // Options are handled from left to right and the first problem ends the program; help and
    // version also leave at once, without looking at what follows them.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves the loop's own index past it, so
        // it is not read again as an option. Returns false when the option came last.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(fullHelp().c_str(), stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("zestora-run %s\n", ZESTORA_VERSION);
            return 0;
        } else if (a == "--size") {
            // from_chars, not sscanf: a number too large for int is refused,
            // not undefined.
            int w = 0, h = 0;
            bool parsed = value(v);
            if (parsed) {
                const char* end = v.data() + v.size();
                auto [afterWidth, widthError] = std::from_chars(v.data(), end, w);
                // The end test must come before the character is read. For 1024x768 the width
                // stops at the x and the height starts just after it; 1024 alone stops at the end
                // and is refused.
                parsed = widthError == std::errc() && afterWidth != end && *afterWidth == 'x';
                if (parsed) {
                    auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, h);
                    parsed = heightError == std::errc() && afterHeight == end;
                }
            }
            // A minus sign parses as part of the number, so sizes below 1 are caught here together
            // with sides above 8192.
            if (!parsed || w <= 0 || h <= 0 || w > 8192 || h > 8192)
                return fail("--size takes WxH in pixels, e.g. 1024x768");
            options.frameSize = {static_cast<float>(w), static_cast<float>(h)};
        } else if (a == "--seed") {
            uint64_t seed = 0;
            bool parsed = value(v) && !v.empty();
            if (parsed) {
                auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), seed);
                // The whole text must be used, so 12a is refused. The unsigned type takes no minus
                // sign, and a number beyond 64 bits reports an error instead of wrapping.
                parsed = error == std::errc() && end == v.data() + v.size();
            }
            if (!parsed) return fail("--seed takes a whole number from 0 to 2^64-1");
            options.seed = seed;
        } else if (a == "--data") {
            if (!value(options.writableFolder)) return fail("--data takes a folder");
        } else if (a == "--assets") {
            // The folder is checked here so that a wrong path is reported before the game starts.
            if (!value(options.assetRoot)) return fail("--assets takes a folder");
            if (!std::filesystem::is_directory(options.assetRoot))
                return fail("no asset folder " + options.assetRoot);
        } else if (a == "--show-names") {
            options.showNames = true;
        } else if (a == "--autoplay") {
            autoplay = true;
            // The day count is optional: a following whole number is it.
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                std::string days = argv[++i];
                auto [end, error] =
                    std::from_chars(days.data(), days.data() + days.size(), autoplayOptions.days);
                // Once the next argument starts with a digit it must be a valid count: 3 plays
                // three days, while 0, 101 and 3x are refused rather than taken as a script name.
                // With no number the default of one day stays.
                if (error != std::errc() || end != days.data() + days.size() ||
                    autoplayOptions.days < 1 || autoplayOptions.days > 100)
                    return fail("--autoplay takes a number of days from 1 to 100");
            }
        } else if (a == "--shots") {
            if (!value(autoplayOptions.shotsFolder) || autoplayOptions.shotsFolder.empty())
                return fail("--shots takes a folder");
        } else if (a == "--record") {
            return fail("--record belongs to the desktop player");
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone dash is not an option and goes on to the next branch, where it names standard
            // input as the script.
            return fail("unknown option " + a + "\n" + kUsage);
        } else if (!scriptGiven) {
            scriptPath = a;
            scriptGiven = true;
        } else {
            return fail("only one script may be given");
        }
    }

    // Checked after the loop, so --shots may stand before or after --autoplay.
    if (!autoplayOptions.shotsFolder.empty() && !autoplay)
        return fail("--shots goes with --autoplay");
    if (autoplay && scriptGiven) return fail("--autoplay plays without a script");

    std::ifstream file;
    std::istream* input = &std::cin;
    // The stream is declared outside this block because the input pointer refers to it until the
    // script ends.
    if (scriptPath != "-" && !autoplay) {
        file.open(scriptPath);
        if (!file) return fail("cannot read script " + scriptPath);
        input = &file;
    }

    // Without --data the run gets a fresh folder of its own, removed after.
    std::string tempFolder;
    if (options.writableFolder.empty()) {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X characters.
        char pattern[] = "/tmp/zestora-run-XXXXXX";
        if (!mkdtemp(pattern)) return fail("cannot make a data folder");
        tempFolder = pattern;
        options.writableFolder = tempFolder;
    }

    int status = 0;
    {
        // The inner block ends the session before the data folder is removed, so nothing of the
        // game still uses the folder at that point.
        GameSession session(options);
        session.launch();
        if (autoplay) status = runner::runAutoplay(session, autoplayOptions);
        std::string line;
        // Lines are read one at a time and run before the next is read, so commands may be typed
        // or piped in live. The number starts at 1 and also counts blank and comment lines,
        // matching what an editor shows. Autoplay skips the loop.
        for (int number = 1; !autoplay && std::getline(*input, line); ++number) {
            std::string error;
            auto command = runner::parseScriptLine(line, error);
            if (!command) {
                status = fail("line " + std::to_string(number) + ": " + error + ": " +
                              runner::quoteScriptText(line));
                // Leaves the loop instead of returning, so the session is closed and the temporary
                // folder removed on failure too. Lines before this one have already taken effect.
                break;
            }
            if (command->verb.empty()) continue;
            if (!run(session, *command, error)) {
                status = fail("line " + std::to_string(number) + ": " + error);
                break;
            }
        }
    }
    // The name is set only when this run made the folder, so one given with --data is kept. A
    // failed removal does not change the status.
    if (!tempFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder, ignored);
    }
    return status;
}
