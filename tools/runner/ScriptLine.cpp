/*
 * Turns one line of script text into a checked command, and prints the command table as help. The
 * line is split into words, the first word picks a branch, and that branch checks the count and
 * range of its numbers, its fixed word or its file name before the command is returned. The table
 * feeds the help and the list of known verbs in the error for an unknown one, while the branches
 * decide what is accepted, so a new verb needs both a row and a branch. Nothing here touches the
 * game: the caller runs the result.
 */
#include "tools/runner/ScriptLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <sstream>

namespace runner {

const std::vector<CommandHelp>& scriptCommands() {
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and the character pointers in it.
    static const std::vector<CommandHelp> commands = {
        {"wait", "SECONDS", "wait 1.5", "steps the clock (0 to 3600 s, at 60 frames a second)"},
        {"tap", "X Y", "tap 512 384", "touches down and up at a point (design points)"},
        {"down", "X Y", "down 100 200", "puts the finger down"},
        {"move", "X Y", "move 120 200", "moves the finger that is down"},
        {"up", "X Y", "up 140 200", "lifts the finger"},
        {"drag", "X1 Y1 X2 Y2 SECONDS", "drag 100 200 300 400 0.5",
         "down, a move every frame over the time, up"},
        {"back", "", "back", "the phone's back key"},
        {"background", "", "background", "the app goes to the background"},
        {"foreground", "", "foreground", "the app comes back"},
        {"alert", "BUTTON", "alert 0",
         "the newest open dialog dismissed with that button (-1 return, -2 cancel, 0 other)"},
        {"ad", "ready|missing", "ad ready", "whether a rewarded video is available"},
        {"ad", "reward", "ad reward", "the ad network reports a watched rewarded video"},
        {"ad", "hold|close", "ad hold", "full-screen ads stay open until ad close closes one"},
        {"ad", "offline", "ad offline", "the ad network goes away (every ad unavailable)"},
        {"screenshot", "FILE", "screenshot shots/title.png", "writes the frame as PNG"},
        {"dump", "FILE|-", "dump -", "writes the state as one line of JSON"},
    };
    return commands;
}

std::string scriptHelp() {
    std::string help;
    for (const CommandHelp& command : scriptCommands()) {
        // Tests the first character of the arguments: a verb without any, such as back, gets no
        // trailing space.
        std::string usage = std::string(command.verb) +
                            (*command.arguments ? std::string(" ") + command.arguments : "");
        help += "  " + usage;
        // Pads the usage to 30 characters so the meanings line up. "wait SECONDS" has 12 and gets
        // 18 spaces; a usage of 30 or more still gets one.
        help += std::string(usage.size() < 30 ? 30 - usage.size() : 1, ' ');
        help += std::string(command.meaning) + "\n";
    }
    help += "  # TEXT                        a comment; blank lines are skipped\n";
    return help;
}

namespace {

// Every number a line carries has a range the game can honour; anything
// outside it is a malformed line.
struct Range {
    // Both ends are allowed values.
    double lowest, highest;
    // Completes the sentence "VERB takes ..." in the error message.
    const char* what;
};
// An hour of play is 216000 frames; more is a typo, not a test.
constexpr Range kSeconds{0, 3600, "a time of 0 to 3600 seconds"};
// Design points: the screen is 1024 by 768, a drag may leave it far.
constexpr Range kCoordinate{-100000, 100000, "a coordinate from -100000 to 100000"};
// Small enough that the later conversion to int cannot overflow.
constexpr Range kButtonIndex{-100, 100, "a whole button index from -100 to 100"};

// Accepts the text only if strtod used all of it: "1.5" passes, "1.5s" does not. The finite test
// also refuses "nan", "inf" and values too large for a double, so the range comparisons after it
// can be relied on.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(out);
}

// A short, printable prefix of script text for a message: a long or binary
// line must not flood the terminal or cut the message short.
std::string quoteText(const std::string& text) {
    constexpr size_t kShown = 40;
    // Counts bytes, not characters. If byte 40 continues a UTF-8 sequence, the loop below steps
    // back to that sequence's first byte, which is then left out whole, so fewer than 40 bytes may
    // be shown.
    size_t length = std::min(text.size(), kShown);
    // Never cut a UTF-8 sequence in two.
    while (length < text.size() && length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
        --length;
    std::string shown = text.substr(0, length);
    // Line breaks, tabs and escape codes become question marks, one for one, which keeps the
    // message on a single line.
    for (char& c : shown)
        if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    if (length < text.size()) shown += "...";
    return "'" + shown + "'";
}

}  // namespace

std::optional<ScriptCommand> parseScriptLine(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    ScriptCommand c;
    // A blank or comment line succeeds with an empty verb, so callers must test the verb before
    // running the command. The # counts only at the start of the first word: "tap 1 2 # x" has
    // four arguments and is refused.
    if (words.empty() || words[0][0] == '#') return c;
    c.verb = words[0];
    size_t args = words.size() - 1;
    // The numbers of the line, each in its range.
    auto numbers = [&](std::initializer_list<Range> ranges) {
        // The count is checked first, so the loop below can index the words without going past the
        // end.
        if (args != ranges.size()) {
            error = c.verb + " takes " + std::to_string(ranges.size()) + " number" +
                    (ranges.size() == 1 ? "" : "s");
            return false;
        }
        size_t i = 1;
        for (const Range& range : ranges) {
            double v;
            if (!parseNumber(words[i], v)) {
                error = "not a number: " + quoteText(words[i]);
                return false;
            }
            if (v < range.lowest || v > range.highest) {
                error = c.verb + " takes " + range.what + ", not " + quoteText(words[i]);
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
        // The range alone would let 1.5 through, and the later conversion to int would quietly
        // make it button 1.
        if (c.numbers[0] != std::floor(c.numbers[0])) {
            error = std::string("alert takes ") + kButtonIndex.what;
            return std::nullopt;
        }
    } else if (c.verb == "ad") {
        static const std::string kAdWords[] = {"ready", "missing", "reward",
                                               "hold",  "close",   "offline"};
        // The count test comes first because the second word exists only if it passes.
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
        // If nothing but blanks follows the verb, the search finds nothing and the erase empties
        // the string, which the test below reports as a missing file.
        rest.erase(0, rest.find_first_not_of(" \t"));
        // The carriage return is trimmed too, so a script with Windows line ends does not put one
        // into the file name.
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
        std::string known;
        const char* previous = "";
        // The ad verb has four rows in the table but is named once, because a row is skipped when
        // its verb equals the one before.
        for (const CommandHelp& command : scriptCommands()) {
            // Forms of one verb stand together in the table.
            if (std::string(command.verb) != previous)
                known += std::string(known.empty() ? "" : ", ") + command.verb;
            previous = command.verb;
        }
        error = "unknown command " + quoteText(c.verb) + " (known: " + known + ")";
        return std::nullopt;
    }
    return c;
}

std::string quoteScriptText(const std::string& text) {
    return quoteText(text);
}

}  // namespace runner
