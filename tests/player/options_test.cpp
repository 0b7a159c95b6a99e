// The player's command line, and what the program does with a bad one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/sdl/SdlWindow.h"
#include "player/Process.h"
#include "tools/player/PlayerOptions.h"

namespace {

// Lets a test write the arguments as a braced list, without the program's name in front. A refused
// command line gives an empty optional and leaves its reason in error.
std::optional<PlayerOptions> parse(std::vector<std::string> arguments, std::string& error) {
    return parsePlayerOptions(arguments, error);
}

}  // namespace

TEST(PlayerOptions, AWellFormedCommandLineIsTakenWhole) {
    std::string error;
    // Both spellings of a value are mixed here on purpose: "--size 800x600" as two arguments and
    // "--seed=42" as one.
    auto options = parse({"--size", "800x600", "--seed=42", "--data", "/tmp/d", "--offline",
                          "--fullscreen", "--record", "r.script", "--dump", "d.json", "--present",
                          "surface", "--exit-after-first-frame"},
                         error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->action, PlayerOptions::Action::Play);
    EXPECT_EQ(options->session.frameSize, (engine::Size{800, 600}));
    EXPECT_EQ(options->session.seed, 42u);
    EXPECT_TRUE(options->seedGiven);
    EXPECT_EQ(options->session.writableFolder, "/tmp/d");
    EXPECT_TRUE(options->offline);
    EXPECT_TRUE(options->fullscreen);
    EXPECT_EQ(options->recordPath, "r.script");
    EXPECT_EQ(options->dumpPath, "d.json");
    EXPECT_EQ(options->present, engine::PresentPath::Surface);
    EXPECT_TRUE(options->exitAfterFirstFrame);
    // The replay command carries what changes the simulation, seed and frame size, but not
    // --fullscreen, --present, --dump or --data, which this command line also gave.
    EXPECT_EQ(replayCommand(*options, "r.script"), "zestora-run --seed 42 --size 800x600 r.script");

    auto defaults = parse({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->session.frameSize, (engine::Size{1024, 768}));
    EXPECT_FALSE(defaults->seedGiven);
    EXPECT_EQ(defaults->present, engine::PresentPath::Automatic);
    EXPECT_FALSE(defaults->exitAfterFirstFrame);
    EXPECT_EQ(parse({"--present=texture"}, error)->present, engine::PresentPath::Texture);
    EXPECT_EQ(parse({"--present", "auto"}, error)->present, engine::PresentPath::Automatic);
    EXPECT_EQ(defaults->autoplayDays, 0);
    // The number of days may be left out, so the parser has to tell a value from the next option:
    // alone it means 1, and in "--autoplay 3 --offline" the 3 is taken as the value.
    EXPECT_EQ(parse({"--autoplay"}, error)->autoplayDays, 1);
    EXPECT_EQ(parse({"--autoplay", "3", "--offline"}, error)->autoplayDays, 3);
    EXPECT_EQ(parse({"--autoplay-speed", "2.5"}, error)->autoplaySpeed, 2.5);
    EXPECT_FALSE(defaults->session.showNames);
    auto named = parse({"--show-names", "--seed", "3"}, error);
    ASSERT_TRUE(named) << error;
    EXPECT_TRUE(named->session.showNames);
    // The default size is spelled out even though it was not given, so the command does not depend
    // on the runner's own default. --show-names has to be repeated because it belongs to the
    // session settings.
    EXPECT_EQ(replayCommand(*named, "r.script"),
              "zestora-run --seed 3 --size 1024x768 --show-names r.script");
    EXPECT_EQ(parse({"--version"}, error)->action, PlayerOptions::Action::Version);
    // Help wins although a valid option precedes it; the earlier --size does not turn the action
    // back to Play.
    EXPECT_EQ(parse({"--size", "640x480", "-h"}, error)->action, PlayerOptions::Action::Help);
}

// Each reason is matched as a part of the message, so a row may give just its stable beginning.
// The rows cover values that are missing, empty ("--record="), only partly numeric ("12abc"), too
// large for the seed's type (23 digits, refused and not clamped) and well formed but out of range
// ("9000x10"). In the last row --autoplay must not swallow "--record" as its number of days, or
// the message would be about the range and not about the pair.
TEST(PlayerOptions, ABadCommandLineIsRefusedWithItsReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{"--windowed"}, "unknown option --windowed"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--size"}, "--size takes"},
        {{"--size", "1024"}, "--size takes WxH"},
        {{"--size", "0x768"}, "--size takes WxH"},
        {{"--size", "1024x768x2"}, "--size takes WxH"},
        {{"--size", "9000x10"}, "--size takes WxH"},
        {{"--seed", "-3"}, "--seed takes a whole number"},
        {{"--seed", "12abc"}, "--seed takes a whole number"},
        {{"--seed", "99999999999999999999999"}, "--seed takes a whole number"},
        {{"--record"}, "--record takes a file"},
        {{"--record="}, "--record takes a file"},
        {{"--offline=yes"}, "--offline takes no value"},
        {{"--show-names=1"}, "--show-names takes no value"},
        {{"--present", "gl"}, "--present takes auto, surface or texture, not 'gl'"},
        {{"--present"}, "--present takes auto, surface or texture"},
        {{"--exit-after-first-frame=1"}, "--exit-after-first-frame takes no value"},
        {{"--assets", "/no/such/folder"}, "no asset folder /no/such/folder"},
        {{"game.script"}, "unexpected argument 'game.script'"},
        {{"--autoplay", "0"}, "--autoplay takes a number of days from 1 to 100"},
        {{"--autoplay", "101"}, "--autoplay takes a number of days from 1 to 100"},
        {{"--autoplay-speed", "50"}, "--autoplay-speed takes a speed from 0.25 to 20"},
        {{"--autoplay", "--record", "a.script"}, "--record and --autoplay do not go together"},
    };
    // The error string is new for each row, so a reason left by the row before cannot satisfy the
    // search.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.arguments, error)) << c.arguments[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Nothing starts: no window is asked for, no recording is left behind.
TEST(PlayerProgram, BadInputEndsWithStatusTwoAndOneLine) {
    // Declared before the table because the rows build their paths from it, and it has to outlive
    // the child processes that write there.
    TemporaryFolder folder;
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string says;
    } cases[] = {
        {{"--size", "big"}, {}, "--size takes WxH"},
        {{"--record", folder / "missing/folder/session.script"}, {}, "cannot write the recording"},
        {{"--record", folder.path()}, {}, "cannot write the recording"},
        {{"--data", folder / "data", "--record", folder / "session.script"},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "no display"},
    };
    // Runs the real player program once per row, since exit status and printed output can only be
    // seen from outside. The last row overrides the display variables, so its result does not
    // depend on the desktop the tests are started from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ChildProcess::Setup setup;
        setup.arguments = {ZESTORA_PLAYER_PATH};
        setup.arguments.insert(setup.arguments.end(), c.arguments.begin(), c.arguments.end());
        setup.environment = c.environment;
        setup.outputPath = folder / "output.txt";
        // All rows share one output file. Removing it first keeps a player that prints nothing
        // from passing on the text of the row before; on the first row there is nothing to remove
        // and the failure is ignored.
        std::remove(setup.outputPath.c_str());
        std::string error;
        std::optional<ChildProcess> player = ChildProcess::start(setup, error);
        ASSERT_TRUE(player) << error;
        EXPECT_EQ(player->waitForExit(60), 2);
        std::string output = readWholeFile(setup.outputPath);
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // Counting newlines checks two things: the message ends its line, and no usage text or
        // library warning follows it.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    // Only the last row names this path, and its folder is writable, so the file's absence shows
    // that a start that fails for want of a display leaves no recording.
    EXPECT_FALSE(std::filesystem::exists(folder / "session.script"));
}

// The fitted size uses one factor for both sides, the smaller of usable/wanted for width and
// height, and never more than 1. For 1920x1080 in 1280x1024 the ratios are 0.667 and 0.948, so
// 0.667 gives 1280x720. For 8192x1 in 100x100 the height would come to 0.012 and is raised to 1.
TEST(PlayerWindowSize, ALargeDeviceIsScaledDownToTheUsableAreaKeepingItsAspect) {
    struct Case {
        engine::Size wanted, usable, fitted;
    };
    const Case cases[] = {
        {{1024, 768}, {1600, 1200}, {1024, 768}},   // fits: as it is
        {{1920, 1080}, {1280, 1024}, {1280, 720}},  // too wide
        {{1024, 1536}, {1600, 900}, {600, 900}},    // too tall
        {{4000, 3000}, {1000, 1000}, {1000, 750}},  // both
        {{1920, 1080}, {0, 0}, {1920, 1080}},       // no display bounds known
        {{8192, 1}, {100, 100}, {100, 1}},          // never below one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wanted.width << "x" << c.wanted.height << " in "
                                        << c.usable.width << "x" << c.usable.height);
        EXPECT_EQ(engine::fitWindowSize(c.wanted, c.usable), c.fitted);
    }
}

TEST(PlayerPresentPath, WithoutAGpuFramesGoToTheWindowsSurface) {
    using engine::PresentPath;
    struct Case {
        PresentPath wanted;
        engine::DisplayFacts facts;
        PresentPath chosen;
    };
    // On x11 the second flag is not enough without the first: false, true gives Surface and true,
    // true gives Texture. On wayland the second flag decides alone. A path asked for by name
    // ignores the facts, even where Automatic would choose the other one.
    const Case cases[] = {
        // A bare X server (Xvfb, a remote display): GL would be software.
        {PresentPath::Automatic, {"x11", false, false, false}, PresentPath::Surface},
        {PresentPath::Automatic, {"x11", false, true, false}, PresentPath::Surface},
        {PresentPath::Automatic, {"x11", true, true, false}, PresentPath::Texture},
        // GL told to draw in software, whatever the server offers.
        {PresentPath::Automatic, {"x11", true, true, true}, PresentPath::Surface},
        {PresentPath::Automatic, {"wayland", false, false, false}, PresentPath::Surface},
        {PresentPath::Automatic, {"wayland", false, true, false}, PresentPath::Texture},
        // Other drivers keep SDL's own choice.
        {PresentPath::Automatic, {"offscreen", false, false, false}, PresentPath::Texture},
        // Asked for by name, either way.
        {PresentPath::Texture, {"x11", false, false, true}, PresentPath::Texture},
        {PresentPath::Surface, {"x11", true, true, false}, PresentPath::Surface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.facts.videoDriver << " direct " << c.facts.directRendering << " device "
                     << c.facts.gpuDevice << " software " << c.facts.softwareGl);
        std::string reason;
        EXPECT_EQ(engine::choosePresentPath(c.wanted, c.facts, reason), c.chosen);
        // A reason is expected for every choice, also when the path was asked for by name.
        EXPECT_FALSE(reason.empty());
    }
}
