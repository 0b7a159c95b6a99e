// The headless runner as other tools use it: script in, dump out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Json.h"
#include "kit/GameFixture.h"
#include "tools/runner/ScriptLine.h"

namespace {

// Starts the runner as a separate process through the shell and judges it by what other tools
// would see: exit status, standard output and standard error. A test hands options and script text
// to runRunner along with a temporary folder, then usually parses the JSON line that "dump -"
// prints. Accepted input must end with status 0, refused input with status 2. The help test also
// calls the script parser in this process, to hold the help text against it. The tests share no
// state.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Reads in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Feeds the script through standard input. The three files in dir are overwritten on every call,
// but the result holds copies of their text, so one folder can serve several calls in turn.
RunResult runRunner(const std::string& args, const std::string& script,
                    const kit::TempFolder& dir) {
    std::string scriptPath = dir.file("script.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the shell opens it.
    std::ofstream(scriptPath) << script;
    // The paths are quoted here, but args goes in as it stands, so a caller quotes any path inside
    // it.
    std::string command = std::string("'") + ZESTORA_RUNNER_PATH + "' " + args + " < '" +
                          scriptPath + "' > '" + dir.file("out.txt") + "' 2> '" +
                          dir.file("err.txt") + "'";
    int raw = std::system(command.c_str());
    RunResult r;
    // std::system returns a wait status, not the exit code. A child that did not exit normally
    // gives -1, which matches neither 0 nor 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readAll(dir.file("out.txt"));
    r.err = readAll(dir.file("err.txt"));
    return r;
}

// Parses the text up to the first newline, or all of it when there is none. Text that does not
// parse gives a default Json.
engine::Json firstLine(const std::string& out) {
    auto parsed = engine::Json::parse(out.substr(0, out.find('\n')));
    return parsed ? *parsed : engine::Json();
}

TEST(Runner, DumpReportsTheScreenClassOfEachSize) {
    struct Case {
        const char* size;
        bool phone;
    };
    // The ratio of the sides alone does not decide the class: 1280x800 (1.6) and 1920x1080 (1.78)
    // count as phones, while 1024x600 (1.71) and 2048x1024 (2.0) do not.
    const Case cases[] = {{"1024x600", false},  {"2048x1536", false}, {"1536x2048", false},
                          {"2048x1024", false}, {"1920x1080", true},  {"1280x800", true}};
    for (const auto& c : cases) {
        kit::TempFolder dir;
        auto r = runRunner(std::string("--size ") + c.size, "dump -\n", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto dump = firstLine(r.out);
        SCOPED_TRACE(c.size);
        auto g = dump.get("globals");
        EXPECT_EQ(g.get("isIphone").asBool(), c.phone);
        EXPECT_EQ(g.get("iWidth").asNumber(), c.phone ? 132 : 0);
        EXPECT_NEAR(g.get("BtnX").asNumber(), c.phone ? 0.8 : 1.0, 1e-6);
        EXPECT_EQ(dump.get("scene").asString(), "MainScreen");
        for (const char* field :
             {"time", "frame", "running", "settings", "volumes", "tree", "events"})
            EXPECT_NE(dump.find(field), nullptr) << field;
    }
}

TEST(Runner, SameSeedAndScriptReplayExactly) {
    const std::string script = "wait 2.5\ntap 50 720\ndrag 100 100 300 300 0.5\nwait 3\ndump -\n";
    kit::TempFolder a, b;
    auto first = runRunner("--seed 7", script, a);
    auto second = runRunner("--seed 7", script, b);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    auto dump = firstLine(first.out);
    // At 60 frames a second the waits take 150 and 180 frames and the half-second drag 30; the tap
    // takes one. That makes 361.
    EXPECT_EQ(dump.get("frame").asNumber(), 60 * 2.5 + 1 + 30 + 180);
    EXPECT_FALSE(dump.get("globals").get("music").asBool());
}

TEST(Runner, MalformedLineStopsBeforeItActs) {
    kit::TempFolder files;
    // The NUL is added as a counted one-character string, because a plain literal would end at it.
    const std::string withNul = files.file("out") + std::string(1, '\0') + ".json";
    // Several entries lie just past a limit that TheLimitsThemselvesAreAccepted checks from
    // inside: 3600.01 seconds, percentage-like -101 for alert, and coordinate -100001.
    const std::string bad[] = {"tap 10", "wait soon", "jump 1 2", "drag 1 2 3 4", "ad maybe",
                               "dump", "alert 0.5", "wait -1",
                               // Numbers the game cannot honour: hours of frames, an overflowing
                               // frame count, an index beyond int, points far off any screen.
                               "wait 3600.01", "wait 1e9", "wait 0x1p30", "wait 1e300",
                               "drag 1 2 3 4 1e9", "drag 1 2 3 4 -0.5", "alert 1e10", "alert -101",
                               "tap 1e6 5", "move 5 -100001", "drag 0 0 1e30 0 1",
                               // A name that the system would cut at the NUL.
                               "dump " + withNul, "screenshot " + withNul};
    for (const auto& line : bad) {
        kit::TempFolder dir;
        auto r = runRunner("", "wait 0.5\ndump -\n" + line + "\ndump -\n", dir);
        SCOPED_TRACE(line);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
        // Only the first dump ran.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    }
    // Neither the full name nor the part before the NUL may have been created.
    EXPECT_EQ(files.entries(), std::vector<std::string>{});
}

TEST(Runner, TheLimitsThemselvesAreAccepted) {
    kit::TempFolder dir;
    auto r = runRunner("",
                       "wait 3600\ntap -100000 100000\ndrag 0 0 100000 -100000 0\nalert 100\n"
                       "alert -100\ndump -\n",
                       dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The wait gives 216000 frames, the tap one, and a drag of zero seconds still one. The alerts
    // add none, so the total is 216002.
    EXPECT_EQ(firstLine(r.out).get("frame").asNumber(), 3600 * 60 + 1 + 1);
}

TEST(Runner, AMessageQuotesOnlyAShortPrefixOfALongLine) {
    kit::TempFolder dir;
    const std::string longWord(100000, 'x');
    // The long word stands in turn as a bad argument after a good one, as an unknown verb, and as
    // a bad duration.
    for (const std::string& line : {"tap 1 " + longWord, longWord, "wait " + longWord}) {
        auto r = runRunner("", line + "\n", dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("line 1"), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 300u) << r.err.substr(0, 300);
    }
}

TEST(Runner, BadOptionsExitWithStatusTwo) {
    for (const char* args :
         {"--size 10", "--size axb", "--seed -3", "--bogus", "--assets /nonexistent/x"}) {
        kit::TempFolder dir;
        // The script is empty, so the refusal can only come from the options.
        auto r = runRunner(args, "", dir);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(Runner, AfterTheAppEndsOnlyDumpAndScreenshotAnswer) {
    kit::TempFolder dir;
    std::string shot = dir.file("shot.png");
    auto r = runRunner(
        "--data '" + dir.path() + "'",
        "wait 2.5\nback\nalert -1\ntap 50 720\nwait 1\ndump -\nscreenshot " + shot + "\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto dump = firstLine(r.out);
    EXPECT_FALSE(dump.get("running").asBool());
    // The tap and the wait after the end were ignored.
    EXPECT_TRUE(dump.get("globals").get("music").asBool());
    // Only the first wait counts: 2.5 seconds are 150 frames. Had the later tap and wait run, they
    // would have added 61.
    EXPECT_EQ(dump.get("frame").asNumber(), 150);
    std::ifstream png(shot, std::ios::binary);
    EXPECT_TRUE(png.good());
}

TEST(Runner, DataFolderKeepsTheSettingsBetweenRuns) {
    kit::TempFolder dir;
    auto r = runRunner("--data '" + dir.path() + "'", "dump -\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto settings = firstLine(r.out).get("settings");
    EXPECT_TRUE(settings.get("FirstTime").asBool());
    EXPECT_EQ(settings.get("Day").asNumber(), 1);
    // Looks at the saved file itself, which must be in the data folder once the process has ended.
    EXPECT_NE(readAll(dir.file("settings.json")).find("\"Day\""), std::string::npos);
}

}  // namespace

namespace {

TEST(Runner, HeldFullScreenAdsCloseOnlyWhenTheScriptSays) {
    kit::TempFolder dir;
    // The store asks for a full-screen ad half a second after it starts.
    auto r =
        runRunner("", "ad hold\nwait 2.5\ntap 516 410\nwait 3\ndump -\nad close\ndump -\n", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Counts the ad events of one operation in a dump's event list.
    auto countOps = [](const engine::Json& dump, const std::string& op) {
        int n = 0;
        for (auto& e : dump.get("events").asArray())
            if (e.get("kind").asString() == "ad" && e.get("op").asString() == op) ++n;
        return n;
    };
    auto held = firstLine(r.out);
    // The second dump starts just after the first newline.
    auto closed = firstLine(r.out.substr(r.out.find('\n') + 1));
    EXPECT_EQ(countOps(held, "showFull"), 1);
    // While the ad is held no new one is cached; the cache request appears only after "ad close".
    EXPECT_EQ(countOps(held, "cache"), 0);
    EXPECT_EQ(countOps(closed, "cache"), 1);
}

}  // namespace

namespace {

// Every command the parser takes is in the help with an example the parser
// accepts; a verb the table does not hold is refused, naming the known ones.
TEST(Runner, HelpListsEveryCommandTheParserAcceptsAndVersionAnswers) {
    kit::TempFolder dir;
    auto help = runRunner("--help", "", dir);
    ASSERT_EQ(help.status, 0);
    auto unknown = runRunner("", "jump 1\n", dir);
    EXPECT_EQ(unknown.status, 2);
    for (const runner::CommandHelp& command : runner::scriptCommands()) {
        // A command without arguments gets no trailing space after its verb.
        std::string usage = std::string(command.verb) +
                            (*command.arguments ? std::string(" ") + command.arguments : "");
        // The spaces around the usage make it match as a whole, so a longer usage that merely
        // begins the same way does not count.
        EXPECT_NE(help.out.find("  " + usage + " "), std::string::npos) << usage;
        std::string error;
        auto parsed = runner::parseScriptLine(command.example, error);
        ASSERT_TRUE(parsed) << command.example << ": " << error;
        EXPECT_EQ(parsed->verb, command.verb);
        EXPECT_NE(unknown.err.find(std::string(command.verb)), std::string::npos) << command.verb;
    }
    for (const char* option : {"--size", "--seed", "--data", "--assets", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    auto version = runRunner("--version", "", dir);
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("zestora-run ", 0), 0u) << version.out;
}

}  // namespace

namespace {

TEST(Runner, AutoplayPlaysADayToTheNextMorningAndShootsEveryScreenItReaches) {
    for (const char* size : {"1024x768", "1920x1080"}) {
        SCOPED_TRACE(size);
        kit::TempFolder dir;
        const std::string shots = dir.file("shots");
        auto r = runRunner(
            std::string("--seed 3 --size ") + size + " --autoplay 1 --shots '" + shots + "'", "",
            dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("day 1 played to the next morning"), std::string::npos) << r.out;
        const std::string index = readAll(shots + "/index.html");
        for (const char* screen : {"MainScreen", "LevelScreen", "DayChangeScreen", "BillPayView"})
            EXPECT_NE(index.find(std::string("<td>") + screen + "</td>"), std::string::npos)
                << screen;
        // Every shot the index names is there, in order.
        size_t rows = 0;
        for (size_t at = index.find("src=\""); at != std::string::npos;
             at = index.find("src=\"", at + 1)) {
            // The five skipped characters are src=" themselves. For src="a.png" found at 0, the
            // name starts at 5, the closing quote is at 10, and the length is 10 - 0 - 5 = 5.
            const std::string file = index.substr(at + 5, index.find('"', at + 5) - at - 5);
            EXPECT_TRUE(std::filesystem::exists(shots + "/" + file)) << file;
            ++rows;
        }
        // Without a minimum, an index that names no shots would pass the loop above unchecked.
        EXPECT_GE(rows, 6u);
    }
    // A script and --autoplay do not go together; --shots needs --autoplay.
    kit::TempFolder dir;
    EXPECT_EQ(runRunner("--autoplay 1 some.script", "", dir).status, 2);
    EXPECT_EQ(runRunner("--shots x", "", dir).status, 2);
    EXPECT_EQ(runRunner("--autoplay 0", "", dir).status, 2);
}

}  // namespace
