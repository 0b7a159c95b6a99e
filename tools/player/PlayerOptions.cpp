/*
 * Turns the player's command-line arguments into a PlayerOptions and derives two things from the
 * environment or the result: a fallback settings folder and the runner command that replays a
 * session. The parser makes one pass from left to right, and the first fault ends it with a
 * one-line reason for main to print. Limits on single values are checked as each option is read,
 * while the clash between two options is checked after the loop. Defaults that need the machine
 * are not filled in here: play() picks a seed and a folder when none was given, and does so before
 * it asks for the replay command.
 */
#include "tools/player/PlayerOptions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// External linkage comes from the extern declaration in the header; a namespace-scope const
// without one would be private to this file. The limits and defaults quoted in the text are plain
// words, so a change to the checks below has to be repeated here.
const char* const kPlayerUsage =
    "usage: zestora [--size WxH] [--seed N] [--data DIR] [--assets DIR] [--offline]\n"
    "               [--fullscreen] [--record FILE] [--dump FILE]\n"
    "               [--present auto|surface|texture] [--exit-after-first-frame]\n"
    "               [--autoplay [DAYS]] [--autoplay-speed N] [--show-names]\n"
    "Plays the game in a window. The mouse is the finger; Escape or Backspace is the\n"
    "phone's back key; closing the window ends the app.\n"
    "  --size WxH     device size in pixels, which decides the screen class\n"
    "                 (default 1024x768); a size larger than the screen opens\n"
    "                 scaled down to fit it; the window may be resized freely\n"
    "  --seed N       the random seed (default: a new one each run)\n"
    "  --data DIR     folder for the settings and saved pictures\n"
    "                 (default: ~/.local/share/zestora)\n"
    "  --assets DIR   asset root (default: the assets/ folder of the build)\n"
    "  --offline      no ad network: no ad is available\n"
    "  --fullscreen   cover the whole screen (the frame is stretched over it)\n"
    "  --record FILE  write what the player does as a script that zestora-run\n"
    "                 replays with the same --seed and --size\n"
    "  --dump FILE    write the state as the runner's dump at exit and whenever the\n"
    "                 player receives SIGUSR1; SIGUSR2 holds or releases the game clock\n"
    "  --present P    how a frame reaches the window: surface (SDL's software\n"
    "                 renderer on the window's surface), texture (a streaming\n"
    "                 texture on SDL's accelerated renderer) or auto (default:\n"
    "                 texture when a GPU draws for the display, else surface)\n"
    "  --exit-after-first-frame\n"
    "                 end as soon as the first frame is on the screen, saying\n"
    "                 \"first frame presented\" (times the start)\n"
    "  --autoplay [DAYS]\n"
    "                 the game plays DAYS whole days itself (default 1) in the\n"
    "                 window; any click or key hands control back to you\n"
    "  --autoplay-speed N\n"
    "                 autoplay N times faster than real time (0.25 to 20)\n"
    "  --show-names   missing pictures as boxes labelled with their file names\n"
    "  --help, --version\n";

namespace {

// Leaves size untouched on failure, so the caller's default survives a bad text.
bool parseSize(const std::string& text, engine::Size& size) {
    int width = 0, height = 0;
    char extra = 0;
    // The trailing %c catches leftovers: "1024x768" converts two items and passes, "1024x768p"
    // converts three and fails, "1024" only one.
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &extra) != 2) return false;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    // Whole numbers up to 8192 are exact in a float, so replayCommand can cast them back to int
    // without loss.
    size = {static_cast<float>(width), static_cast<float>(height)};
    return true;
}

bool parseSeed(const std::string& text, uint64_t& seed) {
    // strtoull would skip leading blanks and accept a sign, turning "-1" into the largest 64-bit
    // value, so the text has to begin with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it; without the reset, an older ERANGE
    // would reject a good seed.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // A stop before the terminator means trailing text, as in "12ab".
    if (*end != 0 || errno == ERANGE) return false;
    seed = value;
    return true;
}

}  // namespace

std::optional<PlayerOptions> parsePlayerOptions(const std::vector<std::string>& arguments,
                                                std::string& error) {
    PlayerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Options with a value take the next argument; "--name=value" works too.
        std::string name = option, value;
        bool inlineValue = false;
        // The split is at the first '=', so "--data=a=b" gives the value "a=b". Arguments without
        // the leading "--" are never split.
        if (size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = option.substr(0, equals);
            value = option.substr(equals + 1);
            inlineValue = true;
        }
        // Captures the loop index by reference: taking the next argument advances it, so the loop
        // does not read that value as an option. An inline value must not be empty ("--size="
        // fails), whereas a separate empty argument is accepted and left to the option's own
        // check.
        auto takeValue = [&](const char* what) {
            if (inlineValue) {
                if (!value.empty()) return true;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
                return true;
            }
            error = name + " takes " + what;
            return false;
        };
        // Keeps a switch from silently ignoring a value, as in "--offline=no".
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = name + " takes no value";
            return false;
        };
        if (name == "--help" || name == "-h") {
            if (!noValue()) return std::nullopt;
            // Parsing goes on after this, so a bad option later in the line is still reported, and
            // a later --version replaces the action.
            options.action = PlayerOptions::Action::Help;
        } else if (name == "--version") {
            if (!noValue()) return std::nullopt;
            options.action = PlayerOptions::Action::Version;
        } else if (name == "--size") {
            if (!takeValue("WxH in pixels, e.g. 1024x768")) return std::nullopt;
            if (!parseSize(value, options.session.frameSize)) {
                error = "--size takes WxH in pixels (1 to 8192 each), e.g. 1024x768, not '" +
                        value + "'";
                return std::nullopt;
            }
        } else if (name == "--seed") {
            if (!takeValue("a whole number")) return std::nullopt;
            if (!parseSeed(value, options.session.seed)) {
                error = "--seed takes a whole number, not '" + value + "'";
                return std::nullopt;
            }
            // Zero is a valid seed, so a flag rather than the value tells play() whether to draw a
            // fresh one.
            options.seedGiven = true;
        } else if (name == "--data") {
            if (!takeValue("a folder")) return std::nullopt;
            options.session.writableFolder = value;
        } else if (name == "--assets") {
            if (!takeValue("a folder")) return std::nullopt;
            std::error_code ignored;
            // The error_code overload reports an unreadable path as false instead of throwing.
            if (!std::filesystem::is_directory(value, ignored)) {
                error = "no asset folder " + value;
                return std::nullopt;
            }
            options.session.assetRoot = value;
        } else if (name == "--show-names") {
            if (!noValue()) return std::nullopt;
            options.session.showNames = true;
        } else if (name == "--offline") {
            if (!noValue()) return std::nullopt;
            options.offline = true;
        } else if (name == "--fullscreen") {
            if (!noValue()) return std::nullopt;
            options.fullscreen = true;
        } else if (name == "--record") {
            if (!takeValue("a file")) return std::nullopt;
            options.recordPath = value;
        } else if (name == "--dump") {
            if (!takeValue("a file")) return std::nullopt;
            options.dumpPath = value;
        } else if (name == "--present") {
            if (!takeValue("auto, surface or texture")) return std::nullopt;
            if (value == "auto") {
                options.present = engine::PresentPath::Automatic;
            } else if (value == "surface") {
                options.present = engine::PresentPath::Surface;
            } else if (value == "texture") {
                options.present = engine::PresentPath::Texture;
            } else {
                error = "--present takes auto, surface or texture, not '" + value + "'";
                return std::nullopt;
            }
        } else if (name == "--autoplay") {
            options.autoplayDays = 1;
            // The day count is optional: a following whole number is it.
            if (inlineValue || (i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                                arguments[i + 1][0] >= '0' && arguments[i + 1][0] <= '9')) {
                // Only a leading digit claims the next argument: "--autoplay --offline" leaves
                // --offline for the next turn, while "--autoplay 3x" takes "3x" and is refused
                // below.
                if (!inlineValue) value = arguments[++i];
                char* end = nullptr;
                long days = std::strtol(value.c_str(), &end, 10);
                // Overflow needs no errno check, since strtol then returns an extreme long,
                // outside 1 to 100. The empty test covers "--autoplay=", where nothing is left to
                // convert.
                if (value.empty() || *end != 0 || days < 1 || days > 100) {
                    error = "--autoplay takes a number of days from 1 to 100, not '" + value + "'";
                    return std::nullopt;
                }
                options.autoplayDays = static_cast<int>(days);
            }
        } else if (name == "--autoplay-speed") {
            if (!takeValue("a speed from 0.25 to 20")) return std::nullopt;
            char* end = nullptr;
            double speed = std::strtod(value.c_str(), &end);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too. An empty text converts to 0 and falls below the minimum.
            if (*end != 0 || !(speed >= 0.25 && speed <= 20)) {
                error = "--autoplay-speed takes a speed from 0.25 to 20, not '" + value + "'";
                return std::nullopt;
            }
            options.autoplaySpeed = speed;
        } else if (name == "--exit-after-first-frame") {
            if (!noValue()) return std::nullopt;
            options.exitAfterFirstFrame = true;
        } else if (!option.empty() && option[0] == '-') {
            error = "unknown option " + option;
            return std::nullopt;
        } else {
            error = "unexpected argument '" + option + "' (the player takes options only)";
            return std::nullopt;
        }
    }
    // What the game does by itself would not replay from the person's inputs.
    if (options.autoplayDays > 0 && !options.recordPath.empty()) {
        // Tested after the loop because the two options may come in either order.
        error = "--record and --autoplay do not go together";
        return std::nullopt;
    }
    return options;
}

std::string defaultDataFolder() {
    // A variable that is set but empty counts as unset; otherwise the folder would land at the
    // file system's root.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/zestora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/zestora";
    // play() treats the empty result as an error and asks for HOME or --data.
    return {};
}

// Needs the final seed in options: play() stores a fresh one first, then writes this command into
// the recording's header and prints it at exit.
std::string replayCommand(const PlayerOptions& options, const std::string& scriptPath) {
    const engine::Size& size = options.session.frameSize;
    std::string command = "zestora-run --seed " + std::to_string(options.session.seed) +
                          " --size " + std::to_string(static_cast<int>(size.width)) + "x" +
                          std::to_string(static_cast<int>(size.height));
    // Assets and name labels are passed on only when they differ from the defaults, so the replay
    // draws from the same pictures.
    if (!options.session.assetRoot.empty()) command += " --assets " + options.session.assetRoot;
    if (options.session.showNames) command += " --show-names";
    return command + " " + scriptPath;
}
