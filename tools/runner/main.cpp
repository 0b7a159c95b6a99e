// zestora-run: the headless runner. Runs the game on the virtual clock at 60
// frames per second and reads one command per line from a script file or
// from standard input, running each line as it arrives.
//
//   wait SECONDS | tap X Y | down X Y | move X Y | up X Y
//   drag X1 Y1 X2 Y2 SECONDS | back | background | foreground
//   alert BUTTON | ad ready|missing | ad reward
//   ad hold (full-screen ads stay open until "ad close") | ad close | ad offline
//   screenshot FILE | dump FILE|- | # comment
//
// A malformed line stops the runner with a message naming the line and exit
// status 2, before anything of that line happens. A number outside its range
// makes a line malformed: times 0 to 3600 s, coordinates -100000 to 100000,
// button indices -100 to 100.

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

namespace {

constexpr const char* kUsage =
    "usage: zestora-run [--size WxH] [--seed N] [--data DIR] [--assets DIR] [SCRIPT|-]\n"
    "Runs the game headless on a virtual clock at 60 frames per second, one script\n"
    "command per line (from SCRIPT, or standard input when it is '-' or absent).\n";

struct Command {
    std::string verb;
    std::vector<double> numbers;
    std::string word;  // file name, ad state
};

// Every number a line carries has a range the game can honour; anything
// outside it is a malformed line.
struct Range {
    double lowest, highest;
    const char* what;
};
// An hour of play is 216000 frames; more is a typo, not a test.
constexpr Range kSeconds{0, 3600, "a time of 0 to 3600 seconds"};
// Design points: the screen is 1024 by 768, a drag may leave it far.
constexpr Range kCoordinate{-100000, 100000, "a coordinate from -100000 to 100000"};
constexpr Range kButtonIndex{-100, 100, "a whole button index from -100 to 100"};

bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// A short, printable prefix of script text for a message: a long or binary
// line must not flood the terminal or cut the message short.
std::string quote(const std::string& text) {
    constexpr size_t kShown = 40;
    size_t length = std::min(text.size(), kShown);
    // Never cut a UTF-8 sequence in two.
    while (length < text.size() && length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    std::string shown = text.substr(0, length);
    for (char& c : shown)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    if (length < text.size()) shown += "...";
    return "'" + shown + "'";
}

// Parses one line; nullopt with a reason for a malformed one. An empty
// command (blank line or comment) has an empty verb.
std::optional<Command> parseLine(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    Command c;
    if (words.empty() || words[0][0] == '#') return c;
    c.verb = words[0];
    size_t args = words.size() - 1;
    // The numbers of the line, each in its range.
    auto numbers = [&](std::initializer_list<Range> ranges) {
        if (args != ranges.size()) {
            error = c.verb + " takes " + std::to_string(ranges.size()) + " number" +
                    (ranges.size() == 1 ? "" : "s");
            return false;
        }
        size_t i = 1;
        for (const Range& range : ranges) {
            double v;
            if (!parseNumber(words[i], v)) {
                error = "not a number: " + quote(words[i]);
                return false;
            }
            if (v < range.lowest || v > range.highest) {
                error = c.verb + " takes " + range.what + ", not " + quote(words[i]);
                return false;
            }
            c.numbers.push_back(v);
            ++i;
        }
        return true;
    };
    if (c.verb == "wait") {
        if (!numbers({kSeconds})) return std::nullopt;
    } else if (c.verb == "tap" || c.verb == "down" || c.verb == "move" || c.verb == "up") {
        if (!numbers({kCoordinate, kCoordinate})) return std::nullopt;
    } else if (c.verb == "drag") {
        if (!numbers({kCoordinate, kCoordinate, kCoordinate, kCoordinate, kSeconds}))
            return std::nullopt;
    } else if (c.verb == "back" || c.verb == "background" || c.verb == "foreground") {
        if (args != 0) {
            error = c.verb + " takes no arguments";
            return std::nullopt;
        }
    } else if (c.verb == "alert") {
        if (!numbers({kButtonIndex})) return std::nullopt;
        if (c.numbers[0] != std::floor(c.numbers[0])) {
            error = std::string("alert takes ") + kButtonIndex.what;
            return std::nullopt;
        }
    } else if (c.verb == "ad") {
        static const std::string kAdWords[] = {"ready", "missing", "reward",
                                               "hold",  "close",   "offline"};
        if (args != 1 ||
            std::find(std::begin(kAdWords), std::end(kAdWords), words[1]) == std::end(kAdWords)) {
            error = "ad takes ready, missing, reward, hold, close or offline";
            return std::nullopt;
        }
        c.word = words[1];
    } else if (c.verb == "screenshot" || c.verb == "dump") {
        // File names may hold spaces: take the rest of the line.
        size_t start = line.find(c.verb) + c.verb.size();
        std::string rest = line.substr(start);
        rest.erase(0, rest.find_first_not_of(" \t"));
        rest.erase(rest.find_last_not_of(" \t\r") + 1);
        if (rest.empty()) {
            error = c.verb + " needs a file" + (c.verb == "dump" ? " or -" : "");
            return std::nullopt;
        }
        if (c.verb == "screenshot" && rest == "-") {
            error = "screenshot needs a file";
            return std::nullopt;
        }
        // The system would take the name only up to the NUL: another file.
        if (rest.find('\0') != std::string::npos) {
            error = c.verb + " takes a file name without NUL bytes";
            return std::nullopt;
        }
        c.word = rest;
    } else {
        error = "unknown command " + quote(c.verb);
        return std::nullopt;
    }
    return c;
}

// Output files may name a folder that does not exist yet.
void makeParentFolder(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

bool writeText(const std::string& path, const std::string& text) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    makeParentFolder(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Runs one command; returns false when it failed in a way the caller reports.
bool run(GameSession& session, const Command& c, std::string& error) {
    const std::string& v = c.verb;
    engine::Vec2 p;
    if (c.numbers.size() >= 2)
        p = {static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])};
    if (v == "dump") {
        if (!writeText(c.word, session.dump().dump() + "\n")) {
            error = "cannot write " + quote(c.word);
            return false;
        }
        return true;
    }
    if (v == "screenshot") {
        makeParentFolder(c.word);
        if (!session.saveScreenshot(c.word)) {
            error = "cannot write " + quote(c.word);
            return false;
        }
        return true;
    }
    // Once the app has ended only dump and screenshot are answered.
    if (!session.isRunning()) return true;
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

int fail(const std::string& message) {
    std::fprintf(stderr, "zestora-run: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SessionOptions options;
    std::string scriptPath = "-";
    bool scriptGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--size") {
            // from_chars, not sscanf: a number too large for int is refused,
            // not undefined.
            int w = 0, h = 0;
            bool parsed = value(v);
            if (parsed) {
                const char* end = v.data() + v.size();
                auto [afterWidth, widthError] = std::from_chars(v.data(), end, w);
                parsed = widthError == std::errc() && afterWidth != end && *afterWidth == 'x';
                if (parsed) {
                    auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, h);
                    parsed = heightError == std::errc() && afterHeight == end;
                }
            }
            if (!parsed || w <= 0 || h <= 0 || w > 8192 || h > 8192)
                return fail("--size takes WxH in pixels, e.g. 1024x768");
            options.frameSize = {static_cast<float>(w), static_cast<float>(h)};
        } else if (a == "--seed") {
            uint64_t seed = 0;
            bool parsed = value(v) && !v.empty();
            if (parsed) {
                auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), seed);
                parsed = error == std::errc() && end == v.data() + v.size();
            }
            if (!parsed) return fail("--seed takes a whole number from 0 to 2^64-1");
            options.seed = seed;
        } else if (a == "--data") {
            if (!value(options.writableFolder)) return fail("--data takes a folder");
        } else if (a == "--assets") {
            if (!value(options.assetRoot)) return fail("--assets takes a folder");
            if (!std::filesystem::is_directory(options.assetRoot))
                return fail("no asset folder " + options.assetRoot);
        } else if (a == "--record") {
            return fail("--record belongs to the desktop player");
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return fail("unknown option " + a + "\n" + kUsage);
        } else if (!scriptGiven) {
            scriptPath = a;
            scriptGiven = true;
        } else {
            return fail("only one script may be given");
        }
    }

    std::ifstream file;
    std::istream* input = &std::cin;
    if (scriptPath != "-") {
        file.open(scriptPath);
        if (!file) return fail("cannot read script " + scriptPath);
        input = &file;
    }

    // Without --data the run gets a fresh folder of its own, removed after.
    std::string tempFolder;
    if (options.writableFolder.empty()) {
        char pattern[] = "/tmp/zestora-run-XXXXXX";
        if (!mkdtemp(pattern)) return fail("cannot make a data folder");
        tempFolder = pattern;
        options.writableFolder = tempFolder;
    }

    int status = 0;
    {
        GameSession session(options);
        session.launch();
        std::string line;
        for (int number = 1; std::getline(*input, line); ++number) {
            std::string error;
            auto command = parseLine(line, error);
            if (!command) {
                status = fail("line " + std::to_string(number) + ": " + error + ": " + quote(line));
                break;
            }
            if (command->verb.empty()) continue;
            if (!run(session, *command, error)) {
                status = fail("line " + std::to_string(number) + ": " + error);
                break;
            }
        }
    }
    if (!tempFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder, ignored);
    }
    return status;
}
