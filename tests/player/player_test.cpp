// The desktop player without a window: input routing between the game and
// the shell, dialogs, ads, notices, the drawn frame and the recording,
// replayed in the runner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/AdHelper.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/services/EventLog.h"
#include "player/PlayerHarness.h"
#include "tools/player/ScriptRecorder.h"

using engine::Json;
using engine::Size;
using engine::Vec2;

namespace {

// Compares whole commands, not parts of the text, so "alert -1" is not found in a longer line such
// as "alert -12".
bool hasLine(const std::string& recording, const std::string& line) {
    auto lines = commandLines(recording);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Looks for a part of the text because some notices go on with details that differ from run to
// run, such as a path.
bool noticeContains(const DesktopShell& shell, const std::string& text) {
    for (const std::string& notice : shell.noticeTexts())
        if (notice.find(text) != std::string::npos) return true;
    return false;
}

// Runs work inside the next frame, as the game's own schedules do.
void duringNextFrame(HeadlessPlayer& h, std::function<void()> work) {
    // With a delay of 0 the work is due in the very next frame, which the following call steps, so
    // it has run when this helper returns. It needs a running scene. Calling the work directly
    // would run it between two frames, and the recorder's handling of something that happens
    // inside a frame would go untested.
    h.session().engine().director().getRunningScene()->scheduleOnce(std::move(work), 0, "test");
    h.frames(1);
}

}  // namespace

// --- mapping and formats ---------------------------------------------------------------

TEST(PlayerWindowMapping, WindowPointsBecomeDesignPointsOverTheStretchedFrame) {
    // Each axis is scaled on its own and y is turned over, since window y grows downwards and
    // design y upwards. For the 2048x600 window, (512, 450) becomes x = 512 * 1024 / 2048 = 256
    // and y = (1 - 450 / 600) * 768 = 192. Points outside are clamped to the frame: (-30, 650)
    // ends at the bottom left corner, (0, 0).
    struct Case {
        Size window;
        Vec2 point, design;
    } cases[] = {
        {{1024, 768}, {0, 0}, {0, 768}},
        {{1024, 768}, {1024, 768}, {1024, 0}},
        {{1024, 768}, {50, 48}, {50, 720}},
        {{800, 600}, {400, 300}, {512, 384}},
        {{2048, 600}, {512, 450}, {256, 192}},
        // A drag that leaves the window stays on its edge.
        {{800, 600}, {-30, 650}, {0, 0}},
        {{800, 600}, {900, -5}, {1024, 768}},
    };
    for (const Case& c : cases) {
        Vec2 got = DesktopPlayer::windowToDesign(c.point, c.window, {1024, 768});
        EXPECT_FLOAT_EQ(got.x, c.design.x) << c.window.width << "x" << c.window.height;
        EXPECT_FLOAT_EQ(got.y, c.design.y) << c.window.width << "x" << c.window.height;
    }
}

TEST(ScriptRecorder, NumbersReadBackExactlyAsTheRunnerReadsThem) {
    // The comparison is exact, not approximate: a coordinate that came back one bit off could send
    // a replay down another path. Values such as 533.33331 need more digits than default stream
    // formatting gives.
    for (float value : {0.0f, 50.0f, 720.0f, 39.0625f, 533.33331f, 1023.9999f, 0.1f, 1e-7f,
                        -12.625f, 767.99994f}) {
        std::string text = ScriptRecorder::formatFloat(value);
        EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), value) << text;
    }
    // Whole numbers are written without a decimal point, which the other tests rely on when they
    // search for lines such as "down 50 720".
    EXPECT_EQ(ScriptRecorder::formatFloat(50), "50");
    // A wait is stored in seconds but must come back as the same number of frames after rounding,
    // so the text may be off by less than half a frame. For 1000003 frames, over 16000 seconds,
    // that takes enough digits after the point as well as before it.
    for (uint64_t frames : {1, 2, 15, 59, 60, 61, 3599, 3600, 1000003}) {
        std::string line = ScriptRecorder::waitCommand(frames);
        ASSERT_EQ(line.rfind("wait ", 0), 0u);
        double seconds = std::strtod(line.c_str() + 5, nullptr);
        EXPECT_EQ(std::lround(seconds / GameSession::kFrameSeconds), static_cast<long>(frames))
            << line;
    }
    EXPECT_EQ(ScriptRecorder::waitCommand(15), "wait 0.25");
}

// Frames are only counted as they pass and are written as one wait when the next command arrives.
// A command that belongs before the last frame splits that count: of 5 frames, 4 are written
// first, then the command, and 1 stays pending until "up 1 2" writes it. An ad that opens inside a
// frame needs this, because the runner must know to hold it before it steps that frame.
TEST(ScriptRecorder, ALineForTheLastFrameGoesBeforeIt) {
    std::ostringstream out;
    ScriptRecorder recorder(out);
    recorder.command("down 1 2");
    for (int i = 0; i < 5; ++i)
        recorder.frameStepped();
    recorder.commandBeforeLastFrame("ad hold");
    recorder.command("up 1 2");
    EXPECT_EQ(out.str(), "down 1 2\n" + ScriptRecorder::waitCommand(4) + "\nad hold\n" +
                             ScriptRecorder::waitCommand(1) + "\nup 1 2\n");
}

// --- input routing ------------------------------------------------------------------

TEST(DesktopPlayer, AClickInAStretchedWindowReachesTheGame) {
    // The window has another shape than the design, so the click lands only if both axes are
    // scaled separately. The recording holds design points, which makes it independent of the
    // window's size.
    HeadlessPlayer h({.window = {640, 900}});
    h.frames(kTitleReadyFrames);
    ASSERT_TRUE(music);
    h.click(kSoundButton);
    EXPECT_FALSE(music);
    EXPECT_TRUE(hasLine(h.recording(), "down 50 720"));
}

// The back key while the prompt is up counts as "Keep Playing": both report -2 and the player goes
// on running, while "Exit" reports -1 and stops it.
TEST(DesktopPlayer, TheExitPromptIsAModalPanelWhoseButtonsAnswerIt) {
    struct Case {
        const char* press;  // a button's text, or "back" for the back key
        int reported;
        bool running;
    } cases[] = {{"Keep Playing", -2, true}, {"Exit", -1, false}, {"back", -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        HeadlessPlayer h({});
        h.frames(kTitleReadyFrames);
        h.player().backKey();
        ASSERT_EQ(h.shell().panels().size(), 1u);
        const DesktopShell::Panel& panel = h.shell().panels().back();
        EXPECT_EQ(panel.title, "Exit");
        EXPECT_EQ(panel.message, "Are you sure you want to quit the game?");
        ASSERT_EQ(panel.buttons.size(), 2u);
        EXPECT_EQ(panel.buttons[0].text, "Keep Playing");
        EXPECT_EQ(panel.buttons[1].text, "Exit");

        // The game below gets nothing while the panel is up.
        h.click(kSoundButton);
        // Both checks are needed: the sound setting did not change, and the blocked click was not
        // recorded either, or a replay would press a button that the live session never reached.
        EXPECT_TRUE(music);
        EXPECT_FALSE(hasLine(h.recording(), "down 50 720"));

        if (std::string(c.press) == "back")
            h.player().backKey();
        else
            ASSERT_TRUE(h.clickPanelButton(c.press));
        EXPECT_TRUE(h.shell().panels().empty());
        EXPECT_EQ(h.player().isRunning(), c.running);
        EXPECT_TRUE(hasLine(h.recording(), "alert " + std::to_string(c.reported)));
        auto dismissals = h.session().engine().events().ofKind("alert");
        // The list holds two events for one prompt, and it is the second that carries the button
        // pressed.
        ASSERT_EQ(dismissals.size(), 2u);
        EXPECT_EQ(dismissals[1].get("button").asNumber(), c.reported);
    }
}

// Who receives a press is settled when it goes down and stays so until the release, whatever opens
// in between. If the panel took the release, the game would never see its touch end and
// isTouchActive would stay true. The panel must also stay open, since the release was not a press
// on it.
TEST(DesktopPlayer, APressThatBeganOnTheGameEndsOnTheGame) {
    HeadlessPlayer h({});
    h.frames(kTitleReadyFrames);
    h.player().pointerDown(h.windowPoint({700, 200}), h.setup().window);
    // A dialog opens while the finger is down.
    h.player().backKey();
    ASSERT_EQ(h.shell().panels().size(), 1u);
    h.player().pointerMove(h.windowPoint({710, 210}), h.setup().window);
    h.frames(1);
    h.player().pointerUp(h.windowPoint({710, 210}), h.setup().window);
    EXPECT_TRUE(hasLine(h.recording(), "move 710 210"));
    EXPECT_TRUE(hasLine(h.recording(), "up 710 210"));
    EXPECT_FALSE(h.session().engine().director().isTouchActive());
    EXPECT_EQ(h.shell().panels().size(), 1u);
}

// --- the recording -------------------------------------------------------------------

std::string sceneOf(HeadlessPlayer& h) {
    return h.session().dump().get("scene").asString();
}

// Plays a session by hand, then feeds its recording to the runner and compares the two final
// states. The steps touch each kind of input that has to be recorded: clicks, a drag, the back key
// with its answer, and going to the background and returning.
TEST(DesktopPlayer, ARecordedSessionReplaysInTheRunnerToTheSameDump) {
    HeadlessPlayer h({.window = {900, 500}, .seed = 1234});
    h.frames(kTitleReadyFrames);
    h.click(kSoundButton, 2);
    h.frames(20);
    h.drag({600, 200}, {300, 250}, 12);
    h.player().backKey();
    h.frames(10);
    ASSERT_TRUE(h.clickPanelButton("Keep Playing"));
    h.player().enterBackground();
    h.frames(45);
    h.player().enterForeground();
    h.click(kShareButton);
    h.frames(40);
    h.click(kPlayButton);
    // Into the store, and out before its full-screen ad (see below).
    for (int i = 0; i < 120 && sceneOf(h) != "LevelScreen"; ++i)
        h.frames(1);
    ASSERT_EQ(sceneOf(h), "LevelScreen");
    // Ten frames are a sixth of a second, which stays short of the half second after which the
    // store shows its ad.
    h.frames(10);
    // Writes the frames counted since the last command. Without it the recording would end at the
    // click on the play button, and the replay would stop before the store is reached.
    h.player().flushRecording();
    // Guards the timing above: should an ad slip in after all, the test fails here with a clear
    // cause and not later with a puzzling difference between the dumps.
    ASSERT_EQ(h.recording().find("ad "), std::string::npos) << h.recording();

    std::string error;
    // Seed and device size are passed separately because the script itself does not hold them;
    // with other values the same commands would lead to another state.
    std::optional<Json> replayed =
        replayInRunner(h.recording(), h.setup().seed, h.setup().device, error);
    // Skips only when the build has no runner path. A runner that is there but fails still fails
    // the test.
    if (!replayed && std::string(ZESTORA_RUNNER_PATH).empty()) GTEST_SKIP() << error;
    ASSERT_TRUE(replayed) << error << "\n" << h.recording();
    // Compared as the runner writes it: the numbers as text.
    Json played = withoutFolder(*Json::parse(h.session().dump().dump()), h.dataFolder());
    // An empty string means no difference. The data folder was taken out first, since the live
    // session and the replay do not share one.
    EXPECT_EQ(firstDifference(played, *replayed), "") << h.recording();
}

// Full-screen ads stay until the shell closes them, so a recording with one
// uses the runner's "ad hold" and "ad close" (and "ad offline" for an
// offline session).
TEST(DesktopPlayer, ASessionWithAdsReplaysInTheRunnerToTheSameDump) {
    std::string error;
    struct Case {
        // The three rows are an ad that times out, an ad closed by a click, and an offline
        // session, where no ad is expected and the wait loop runs to its full 240 frames.
        bool offline, closeByClick;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offline " << c.offline << ", click " << c.closeByClick);
        HeadlessPlayer h({.seed = 99, .offline = c.offline});
        h.frames(kTitleReadyFrames);
        h.click(kPlayButton);
        // The store shows a full-screen ad half a second after it starts.
        for (int i = 0; i < 240 && h.shell().shownAd().empty(); ++i)
            h.frames(1);
        if (!c.offline) {
            ASSERT_EQ(h.shell().shownAd(), "gameover");
            if (c.closeByClick) {
                h.frames(20);
                h.click({512, 384});
            } else {
                h.frames(DesktopShell::kAdFrames);
            }
            ASSERT_EQ(h.shell().shownAd(), "");
        }
        // Lets the game run on after the ad, so that a replay which closed it a frame early or
        // late has time to drift apart and be noticed.
        h.frames(30);
        h.player().flushRecording();
        std::optional<Json> replayed =
            replayInRunner(h.recording(), h.setup().seed, h.setup().device, error);
        ASSERT_TRUE(replayed) << error << "\n" << h.recording();
        // Compared as the runner writes it: the numbers as text.
        Json played = withoutFolder(*Json::parse(h.session().dump().dump()), h.dataFolder());
        EXPECT_EQ(firstDifference(played, *replayed), "") << h.recording();
    }
}

// --- ads ------------------------------------------------------------------------------

TEST(DesktopPlayer, AFullScreenAdClosesAfterThreeSecondsOrOnAClick) {
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "timeout");
        HeadlessPlayer h({});
        h.frames(kTitleReadyFrames);
        duringNextFrame(h, [] { AdHelper::showFullAd(); });
        ASSERT_EQ(h.shell().shownAd(), "gameover");
        // The line is written although the ad opened in the middle of a frame; the recorder puts
        // it before that frame.
        EXPECT_TRUE(hasLine(h.recording(), "ad hold"));
        if (byClick) {
            h.frames(30);
            // The click closes the ad and does not reach the sound button.
            h.click(kSoundButton);
            EXPECT_TRUE(music);
        } else {
            // The frame in which the ad opened counts as its first. With kAdFrames - 2 more it has
            // been up for kAdFrames - 1 frames and must still show; the next one closes it.
            h.frames(DesktopShell::kAdFrames - 2);
            EXPECT_EQ(h.shell().shownAd(), "gameover");
            h.frames(1);
        }
        EXPECT_EQ(h.shell().shownAd(), "");
        EXPECT_TRUE(hasLine(h.recording(), "ad close"));
        // The listener heard of it: the next ad is loaded.
        auto ads = h.session().engine().events().ofKind("ad");
        // The last ad event must be the loading of the same placement again, which happens only if
        // the game was told of the closing.
        ASSERT_FALSE(ads.empty());
        EXPECT_EQ(ads.back().get("op").asString(), "cache");
        EXPECT_EQ(ads.back().get("placement").asString(), "gameover");
    }
}

TEST(DesktopPlayer, ARewardedVideoPlaysToItsEndAndThenRewards) {
    HeadlessPlayer h({});
    h.frames(kTitleReadyFrames);
    duringNextFrame(h, [] { AdHelper::showRewardAd(); });
    ASSERT_EQ(h.shell().shownAd(), "rewarded");
    // Unlike a full-screen ad, a rewarded video is not closed by a click. The click steps the
    // player too, so the count below is one frame shorter than in the test before.
    h.click({512, 384});
    h.frames(DesktopShell::kAdFrames - 3);
    EXPECT_EQ(h.shell().shownAd(), "rewarded");
    EXPECT_FALSE(isCheck);
    h.frames(1);
    EXPECT_EQ(h.shell().shownAd(), "");
    EXPECT_TRUE(isCheck);
    auto lines = commandLines(h.recording());
    auto reward = std::find(lines.begin(), lines.end(), "ad reward");
    ASSERT_NE(reward, lines.end());
    // The reward must come directly before the closing, in the order the live game saw them. This
    // check also keeps the next line from reading past the end.
    ASSERT_NE(reward + 1, lines.end());
    EXPECT_EQ(*(reward + 1), "ad close");
}

TEST(DesktopPlayer, OfflineALockedOptionShowsTheAlertMessageBox) {
    // An online player first, for contrast: it shows the home banner from the start, so the empty
    // list below is due to being offline.
    HeadlessPlayer online({});
    EXPECT_EQ(online.shell().shownBanners(), std::vector<std::string>{"home"});

    HeadlessPlayer h({.offline = true});
    // It has to be the first command, because banners are already asked for at the start and the
    // runner must be offline by then.
    EXPECT_EQ(commandLines(h.recording()).front(), "ad offline");
    EXPECT_TRUE(h.shell().shownBanners().empty());
    h.frames(kTitleReadyFrames);
    duringNextFrame(h, [] { AdHelper::showRewardAd(); });
    EXPECT_EQ(h.shell().shownAd(), "");
    ASSERT_EQ(h.shell().panels().size(), 1u);
    const DesktopShell::Panel& box = h.shell().panels().back();
    EXPECT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.title, "Alert");
    EXPECT_EQ(box.message, "Ad is not available please check your internet and try again.");
    // The same click is made before and after the box is answered. The second one works, which
    // shows that the first was held back by the box and did not simply miss the button.
    h.click(kSoundButton);
    EXPECT_TRUE(music);
    ASSERT_TRUE(h.clickPanelButton("OK"));
    EXPECT_TRUE(h.shell().panels().empty());
    h.click(kSoundButton);
    EXPECT_FALSE(music);
}

// --- notices and drawing ----------------------------------------------------------------

TEST(DesktopPlayer, ShareRateAndLinksShowANoticeAndFetchNothing) {
    // Sharing appears twice because one click leaves two notices, one for the share and one for
    // the saved picture.
    struct Case {
        Vec2 button;
        std::string notice;
    } cases[] = {
        {kShareButton, "Share: Zestora.png"}, {kShareButton, "Picture saved: "},
        {kRateButton, "rating page"},         {kMoreButton, "Open in a browser: https://"},
        {kPrivacyButton, "privacy-policy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        HeadlessPlayer h({});
        h.frames(kTitleReadyFrames);
        h.click(c.button);
        h.frames(30);
        EXPECT_TRUE(noticeContains(h.shell(), c.notice));
        // The notices have already been up for part of the 30 frames, so kNoticeFrames more
        // outlasts them without any click.
        h.frames(DesktopShell::kNoticeFrames);
        EXPECT_TRUE(h.shell().noticeTexts().empty());
    }
}

TEST(DesktopPlayer, TheFrameIsTheRunnersFrameWithTheShellOverIt) {
    HeadlessPlayer h({.device = {800, 600}});
    h.frames(kTitleReadyFrames);
    // Both images are taken with no frame stepped in between, so a difference can only come from
    // what the shell draws.
    engine::Image game = h.session().renderScreen();
    engine::Image shown = h.player().drawFrame();
    ASSERT_EQ(shown.width(), 800);
    ASSERT_EQ(shown.height(), 600);
    // Pixels: the design's 1024x768 over 800x600; the home banner at the bottom.
    engine::Rect banner = DesktopShell::bannerBox("home");
    auto inBanner = [&](int x, int y) {
        // Maps the pixel's centre, hence the 0.5, to design points. Pixel (0, 599), at the bottom
        // left, becomes (0.64, 0.64).
        float designX = (x + 0.5f) * 1024 / 800, designY = (1 - (y + 0.5f) / 600) * 768;
        return banner.containsPoint({designX, designY});
    };
    int differentOutside = 0, differentInside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            bool same = game.pixel(x, y) == shown.pixel(x, y);
            if (inBanner(x, y))
                differentInside += !same;
            else
                differentOutside += !same;
        }
    // Outside the banner not one pixel may differ. Inside, some difference is enough, since a
    // banner pixel may happen to have the colour of the game below it.
    EXPECT_EQ(differentOutside, 0);
    EXPECT_GT(differentInside, 0);

    h.player().backKey();
    const engine::Image& withPanel = h.player().drawFrame();
    const DesktopShell::Panel& panel = h.shell().panels().back();
    // The mapping the other way round, from design points to pixels. The spot is halfway across
    // the panel and 8 design units above its lower edge, about 6 pixels at this size, where the
    // panel's plain background is expected.
    int x = static_cast<int>(panel.box.midX() * 800 / 1024);
    int y = static_cast<int>((1 - (panel.box.minY() + 8) / 768) * 600);
    EXPECT_EQ(withPanel.straightPixel(x, y), (engine::Color4B{250, 250, 250, 255}));
}
