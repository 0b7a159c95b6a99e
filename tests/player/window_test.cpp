// The player in a real window on a private X server (Xvfb), driven by real
// X input events through XTest: the sound button, the exit prompt, the
// window's pixels against the runner's screenshot of the same frame, and a
// recorded session replayed by the runner to the same dump.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/media/Placeholders.h"
#include "engine/render/FontRenderer.h"
#include "player/PlayerHarness.h"
#include "player/XServer.h"

using engine::Image;
using engine::Json;
using engine::Vec2;

namespace {

constexpr double kStartSeconds = 60;
constexpr double kStateSeconds = 60;

bool hasEvent(const Json& dump, const std::string& kind, const std::string& op) {
    for (const Json& event : dump.get("events").asArray())
        if (event.get("kind").asString() == kind && event.get("op").asString() == op) return true;
    return false;
}

class PlayerWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed (Debian: xvfb; scripts/setup installs it)";
        std::string error;
        x_ = XServer::start(error);
        ASSERT_TRUE(x_) << error;
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- the player's output:\n" << readWholeFile(log()) << "\n";
        player_.reset();
        x_.reset();
    }

    std::string log() const { return folder_ / "player.log"; }
    std::string recordPath() const { return folder_ / "session.script"; }
    std::string dumpPath() const { return folder_ / "dump.json"; }
    std::string dataFolder() const { return folder_ / "data"; }

    // Starts the player (at 1024x768 unless told) and waits until the title
    // screen takes input.
    void startPlayer(const std::string& size = "1024x768",
                     const std::vector<std::string>& more = {}) {
        ChildProcess::Setup setup;
        setup.arguments = {
            ZESTORA_PLAYER_PATH, "--size", size,      "--seed", std::to_string(kSeed), "--data",
            dataFolder(),        "--dump", dumpPath()};
        // What autoplay does is not the person's to record.
        bool autoplay = std::find(more.begin(), more.end(), "--autoplay") != more.end();
        if (!autoplay) setup.arguments.insert(setup.arguments.end(), {"--record", recordPath()});
        setup.arguments.insert(setup.arguments.end(), more.begin(), more.end());
        // Under the sanitizers the player's memory is checked as everywhere,
        // but not for leaks: SDL unloads the X libraries it opened before the
        // leak check, which then cannot tell their caches (Xlib keeps a few
        // hundred bytes) from ours. The same code is leak-checked in the
        // headless tests of this binary.
        const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
        setup.environment = {
            {"DISPLAY", x_->displayName()},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ASAN_OPTIONS",
             std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0"}};
        setup.outputPath = log();
        std::string error;
        std::optional<ChildProcess> started = ChildProcess::start(setup, error);
        ASSERT_TRUE(started) << error;
        player_.emplace(std::move(*started));
        window_ = x_->waitForWindow("Zestora", kStartSeconds);
        ASSERT_NE(window_, 0u) << "no window titled Zestora";
        if (autoplay) return;
        std::optional<Json> ready = waitForState(
            [](const Json& d) { return d.get("frame").asNumber() >= kTitleReadyFrames; });
        ASSERT_TRUE(ready);
        ASSERT_EQ(ready->get("scene").asString(), "MainScreen");
    }

    // Asks the player for its state (SIGUSR1) and reads it.
    std::optional<Json> dumpNow() {
        std::remove(dumpPath().c_str());
        player_->signal(SIGUSR1);
        std::optional<Json> dump;
        waitUntil(kStateSeconds, [&] {
            if (!player_->isRunning()) return true;
            dump = Json::parse(readWholeFile(dumpPath()));
            return dump.has_value();
        });
        return dump;
    }

    std::optional<Json> waitForState(const std::function<bool(const Json&)>& condition) {
        std::optional<Json> found;
        double start = monotonicSeconds();
        while (secondsSince(start) < kStateSeconds && player_->isRunning()) {
            std::optional<Json> dump = dumpNow();
            if (dump && condition(*dump)) {
                found = dump;
                break;
            }
            sleepSeconds(0.1);
        }
        EXPECT_TRUE(found) << "the player did not reach the state in time";
        return found;
    }

    // Window pixel of a design point, for the window's current size.
    std::pair<int, int> pixelOf(Vec2 design) {
        std::optional<XServer::Geometry> g = x_->geometry(window_);
        if (!g) return {0, 0};
        return {static_cast<int>(std::lround(design.x * g->width / 1024)),
                static_cast<int>(std::lround((1 - design.y / 768) * g->height))};
    }

    void click(Vec2 design) {
        auto [x, y] = pixelOf(design);
        x_->click(window_, x, y);
    }

    // The centre of a button of the dialog that the dump shows last, as
    // the player lays it out.
    Vec2 dialogButton(const Json& dump, const std::string& text) {
        RecordingAndroidBridge::OpenDialog dialog;
        for (const Json& event : dump.get("events").asArray()) {
            if (event.get("kind").asString() != "alert" || event.get("op").asString() != "show")
                continue;
            const Json::Array& buttons = event.get("buttons").asArray();
            dialog = {event.get("id").asString(),      event.get("title").asString(),
                      event.get("message").asString(), buttons.at(0).asString(),
                      buttons.at(1).asString(),        buttons.at(2).asString()};
        }
        engine::PlaceholderManifest manifest =
            engine::PlaceholderManifest::loadFile(defaultAssetRoot() + "/placeholders.txt");
        engine::FontLibrary fonts;
        fonts.setFallbackFonts(manifest.fallbackFonts());
        DesktopShell shell(fonts, shellFontPath(manifest));
        shell.sync({dialog}, nullptr);
        for (const auto& button : shell.panels().back().buttons)
            if (button.text == text) return {button.box.midX(), button.box.midY()};
        ADD_FAILURE() << "no button " << text;
        return {};
    }

    // SIGTERM, as closing the window; the dump it writes on the way out.
    std::optional<Json> endPlayer() {
        player_->signal(SIGTERM);
        EXPECT_EQ(player_->waitForExit(kStateSeconds), 0);
        return Json::parse(readWholeFile(dumpPath()));
    }

    // present: the --present value; empty for the default.
    void compareWithRunner(int width, int height, const std::string& present = "");

    static constexpr uint64_t kSeed = 11;
    TemporaryFolder folder_;
    std::unique_ptr<XServer> x_;
    std::optional<ChildProcess> player_;
    unsigned long window_ = 0;
};

}  // namespace

TEST_F(PlayerWindow, AutoplayPlaysInTheWindowUntilAClickHandsControlBack) {
    startPlayer("1024x768", {"--autoplay", "--autoplay-speed", "8"});
    // The game opens the store and cleans it by itself, faster than real time.
    double start = monotonicSeconds();
    std::optional<Json> playing = waitForState([](const Json& d) {
        return d.get("scene").asString() == "LevelScreen" && d.get("time").asNumber() > 12;
    });
    ASSERT_TRUE(playing);
    EXPECT_GT(playing->get("time").asNumber(), secondsSince(start));

    click({512, 384});
    ASSERT_TRUE(waitUntil(kStateSeconds, [&] {
        return readWholeFile(log()).find("autoplay handed control back") != std::string::npos;
    }));
    // From now on the clock keeps real time and only the person acts.
    std::optional<Json> before = dumpNow();
    double handedBack = monotonicSeconds();
    sleepSeconds(1.5);
    std::optional<Json> after = dumpNow();
    ASSERT_TRUE(before && after);
    double gameSeconds = after->get("time").asNumber() - before->get("time").asNumber();
    EXPECT_LE(gameSeconds, secondsSince(handedBack) + 0.3);
    EXPECT_TRUE(player_->isRunning());
}

TEST_F(PlayerWindow, ClicksOnTheSoundAndPlayButtonsReachTheGame) {
    ASSERT_NO_FATAL_FAILURE(startPlayer());
    std::optional<Json> before = dumpNow();
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->get("globals").get("music").asBool());
    click(kSoundButton);
    EXPECT_TRUE(
        waitForState([](const Json& d) { return !d.get("globals").get("music").asBool(true); }));
    // The big play button leads into the store.
    click(kPlayButton);
    EXPECT_TRUE(
        waitForState([](const Json& d) { return d.get("scene").asString() == "LevelScreen"; }));
}

TEST_F(PlayerWindow, ExitOnTheBackKeysPromptClosesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(startPlayer());
    x_->tapKey("Escape");
    std::optional<Json> prompt =
        waitForState([](const Json& d) { return hasEvent(d, "alert", "show"); });
    ASSERT_TRUE(prompt);
    click(dialogButton(*prompt, "Exit"));
    EXPECT_EQ(player_->waitForExit(kStateSeconds), 0);
    std::optional<Json> last = Json::parse(readWholeFile(dumpPath()));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->get("running").asBool(true));
}

TEST_F(PlayerWindow, ARecordedSessionReplaysInTheRunnerToTheSameDump) {
    ASSERT_NO_FATAL_FAILURE(startPlayer());
    click(kSoundButton);
    auto [fromX, fromY] = pixelOf({700, 250});
    auto [toX, toY] = pixelOf({400, 300});
    x_->drag(window_, fromX, fromY, toX, toY, 0.5);
    x_->tapKey("Escape");
    std::optional<Json> prompt =
        waitForState([](const Json& d) { return hasEvent(d, "alert", "show"); });
    ASSERT_TRUE(prompt);
    click(dialogButton(*prompt, "Keep Playing"));
    ASSERT_TRUE(waitForState([](const Json& d) { return hasEvent(d, "alert", "dismiss"); }));
    // The share button saves a picture into the data folder.
    click(kShareButton);
    ASSERT_TRUE(waitForState([](const Json& d) { return hasEvent(d, "file", "saved"); }));
    std::optional<Json> played = endPlayer();
    ASSERT_TRUE(played);

    std::string recording = readWholeFile(recordPath());
    for (const char* verb : {"down ", "move ", "up ", "back", "alert -2"})
        EXPECT_NE(recording.find(std::string("\n") + verb), std::string::npos) << verb;
    std::string error;
    std::optional<Json> replayed = replayInRunner(recording, kSeed, {1024, 768}, error);
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(firstDifference(withoutFolder(*played, dataFolder()), *replayed), "") << recording;
}

// The clock is held, so the window keeps showing the dumped frame while it
// is read; the runner replays the recording to that frame and draws it.
void PlayerWindow::compareWithRunner(int width, int height, const std::string& present) {
    ASSERT_NO_FATAL_FAILURE(
        startPlayer("1024x768", present.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"--present", present}));
    // Xvfb has no GPU: by default frames go to the window's surface, and the
    // player says so once.
    std::string said = readWholeFile(log());
    std::string expected = present == "texture" ? "presenting through a streaming texture"
                                                : "presenting through the window's surface";
    size_t at = said.find(expected);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("presenting through", at + 1), std::string::npos) << said;
    if (width != 1024 || height != 768) {
        x_->resize(window_, width, height);
        ASSERT_TRUE(waitUntil(kStateSeconds, [&] {
            auto g = x_->geometry(window_);
            return g && g->width == width && g->height == height;
        }));
    }
    player_->signal(SIGUSR2);
    sleepSeconds(0.5);
    std::optional<Json> held = dumpNow();
    ASSERT_TRUE(held);
    sleepSeconds(0.5);
    std::optional<Json> stillHeld = dumpNow();
    ASSERT_TRUE(stillHeld);
    ASSERT_EQ(held->get("frame").asNumber(), stillHeld->get("frame").asNumber());
    std::optional<Image> shown = x_->capture(window_);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width(), width);
    ASSERT_EQ(shown->height(), height);
    ASSERT_TRUE(endPlayer());

    std::string screenshot = folder_ / "runner.png";
    std::string error;
    std::optional<Json> replayed = replayInRunner(readWholeFile(recordPath()), kSeed, {1024, 768},
                                                  error, "screenshot " + screenshot + "\n");
    ASSERT_TRUE(replayed) << error;
    EXPECT_EQ(replayed->get("frame").asNumber(), held->get("frame").asNumber());
    std::optional<Image> drawn = engine::loadImageFile(screenshot);
    ASSERT_TRUE(drawn);

    // The banner strip is the shell's, not the game's.
    engine::Rect banner = DesktopShell::bannerBox("home");
    int scaleX = 1024 / width, scaleY = 768 / height;
    int compared = 0, different = 0, largest = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Vec2 design{(x + 0.5f) * 1024 / width, (1 - (y + 0.5f) / height) * 768};
            if (banner.containsPoint(design)) continue;
            // The stretched window shows the average of the pixels under it.
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < scaleY; ++dy)
                for (int dx = 0; dx < scaleX; ++dx) {
                    engine::Color4B p = drawn->straightPixel(x * scaleX + dx, y * scaleY + dy);
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
                }
            engine::Color4B s = shown->straightPixel(x, y);
            int count = scaleX * scaleY;
            int difference =
                std::max({std::abs(s.r - sum[0] / count), std::abs(s.g - sum[1] / count),
                          std::abs(s.b - sum[2] / count)});
            ++compared;
            different += difference > (count == 1 ? 0 : 24);
            largest = std::max(largest, difference);
        }
    }
    // Pixel for pixel at the device size; stretched, nearly every pixel is
    // close (edges of sharp shapes may fall either way).
    if (scaleX == 1 && scaleY == 1)
        EXPECT_EQ(different, 0) << "largest difference " << largest;
    else
        EXPECT_LT(different, compared / 100) << "largest difference " << largest;
}

// For timing the start: the player ends by itself once its first frame is
// on the screen, and still writes its dump on the way out.
TEST_F(PlayerWindow, ExitAfterTheFirstFrameEndsOnceItIsPresented) {
    ChildProcess::Setup setup;
    setup.arguments = {ZESTORA_PLAYER_PATH,
                       "--seed",
                       std::to_string(kSeed),
                       "--data",
                       dataFolder(),
                       "--dump",
                       dumpPath(),
                       "--exit-after-first-frame"};
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    setup.environment = {{"DISPLAY", x_->displayName()},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"ASAN_OPTIONS", std::string(sanitizerOptions ? sanitizerOptions : "") +
                                              ":detect_leaks=0"}};
    setup.outputPath = log();
    std::string error;
    std::optional<ChildProcess> started = ChildProcess::start(setup, error);
    ASSERT_TRUE(started) << error;
    EXPECT_EQ(started->waitForExit(kStartSeconds), 0);
    std::string said = readWholeFile(log());
    EXPECT_NE(said.find("presenting through the window's surface"), std::string::npos) << said;
    EXPECT_NE(said.find("zestora: first frame presented\n"), std::string::npos) << said;
    std::optional<Json> dump = Json::parse(readWholeFile(dumpPath()));
    ASSERT_TRUE(dump);
    EXPECT_LT(dump->get("frame").asNumber(), kTitleReadyFrames);
}

// The private X server's screen is 1600x1200.
TEST_F(PlayerWindow, ADeviceLargerThanTheScreenOpensScaledDownToFit) {
    ASSERT_NO_FATAL_FAILURE(startPlayer("2400x1350"));
    std::optional<XServer::Geometry> g = x_->geometry(window_);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 1600);
    EXPECT_EQ(g->height, 900);
    // The device size still decides the screen class: 16:9 is a phone's.
    std::optional<Json> dump = dumpNow();
    ASSERT_TRUE(dump);
    EXPECT_TRUE(dump->get("globals").get("isIphone").asBool());
}

TEST_F(PlayerWindow, TheWindowShowsTheRunnersFramePixelForPixel) {
    compareWithRunner(1024, 768);
}

TEST_F(PlayerWindow, AResizedWindowShowsTheFrameStretched) {
    compareWithRunner(512, 384);
}

// The accelerated path, which a display with a GPU takes, shows the same.
TEST_F(PlayerWindow, ThroughATextureTheWindowShowsTheRunnersFramePixelForPixel) {
    compareWithRunner(1024, 768, "texture");
}

TEST_F(PlayerWindow, ThroughATextureAResizedWindowShowsTheFrameStretched) {
    compareWithRunner(512, 384, "texture");
}
