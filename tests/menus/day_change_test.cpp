// The day-change screen driven through the test kit: run directly after
// launch, as the store scene starts it at the end of a day.
#include <fstream>
#include <set>

#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/SettingsStore.h"
#include "kit/GameFixture.h"
#include "menus/DayChangeScreen.h"

namespace {

using engine::Vec2;

constexpr engine::Size kTablet{1024, 768}, kPhone{1920, 1080};

class DayChangeTest : public kit::GameFixture {
  protected:
    // Starts the screen and remembers the clock at its set-up.
    void startDayChange() {
        engine().director().replaceScene(DayChangeScreen::createScene());
        start_ = engine().director().getTime();
        step();
    }
    // Seconds since the screen was set up.
    double elapsed() { return engine().director().getTime() - start_; }
    void waitUntil(double secondsFromStart) { wait(secondsFromStart - elapsed()); }
    int storedDay() { return engine().settings().getInt("Day"); }
    engine::Node* sun() { return findByClass("Skeleton"); }
    engine::Node* darkening() { return findByTexture("DayChangeBlack.png"); }

    double start_ = 0;
};

TEST_F(DayChangeTest, EachPassRaisesTheStoredDayByExactlyOne) {
    launch();
    ASSERT_EQ(storedDay(), 1);
    startDayChange();
    EXPECT_EQ(storedDay(), 2);
    // The whole night and a second day change.
    wait(8.5);
    ASSERT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(storedDay(), 2);
    startDayChange();
    EXPECT_EQ(storedDay(), 3);
    wait(9);
    EXPECT_EQ(storedDay(), 3);

    // Flushed at once: a later run reads it from the file.
    relaunch();
    EXPECT_EQ(storedDay(), 3);
}

TEST_F(DayChangeTest, AMissingDayKeyCountsFromZero) {
    {
        // A store that knows the first run is over but holds no day.
        std::ofstream file(dataFolder() + "/settings.json");
        file << "{\"FirstTime\": true}";
    }
    launch();
    ASSERT_EQ(storedDay(), 0);
    startDayChange();
    EXPECT_EQ(storedDay(), 1);
    relaunch();
    EXPECT_EQ(storedDay(), 1);
}

TEST_F(DayChangeTest, SetUpSwitchesTheBanners) {
    launch();
    clearEvents();
    startDayChange();
    auto shown = events("ad", "show");
    auto hidden = events("ad", "hide");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(shown[0].get("placement").asString(), "home");
    EXPECT_EQ(hidden[0].get("placement").asString(), "top_banner");
}

// Sun and darkening at marked times, on both screen classes; the sun moves
// 150 points a second and the darkening 255 opacity a second, so a frame
// of slack is a few units of each.
TEST_F(DayChangeTest, TimelineMovesTheSunAndDarkensTheScreen) {
    struct Mark {
        double t;
        Vec2 sun;
        int opacity;
    };
    const Mark marks[] = {
        {1.0, {893, 656}, 0},                                  // waiting
        {2.5, {1043, 656}, 128},                               // sun leaving, fading in
        {3.25, {1155.5f, 656}, 255}, {4.0, {-183, 657}, 255},  // back on the left, dark
        {6.0, {-33, 657}, 255},                                // coming in, still dark
        {7.0, {117, 657}, 128},                                // in place, brightening
        {7.75, {117, 657}, 0},
    };
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        launch(size);
        startDayChange();
        ASSERT_NE(sun(), nullptr);
        EXPECT_FLOAT_EQ(sun()->getScaleX(), 0.3f * BtnX);
        EXPECT_FLOAT_EQ(sun()->getScaleY(), 0.3f);
        for (const Mark& mark : marks) {
            SCOPED_TRACE(mark.t);
            waitUntil(mark.t);
            EXPECT_NEAR(sun()->getPositionX(), mark.sun.x, 5.0);
            EXPECT_NEAR(sun()->getPositionY(), mark.sun.y, 0.01);
            EXPECT_NEAR(darkening()->getOpacity(), mark.opacity, 9);
        }
        EXPECT_EQ(sceneName(), "DayChangeScreen");
    }
}

// Mean luma (0..255) of the frame as drawn.
double meanLuma(const engine::Image& frame) {
    double sum = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            engine::Color4B c = frame.pixel(x, y);
            sum += 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        }
    return sum / (double(frame.width()) * frame.height());
}

// The child sees night fall: the screen is dark while the sun is away and
// bright again before the store returns, and the night still lets the store
// show faintly (it is not one flat colour).
TEST_F(DayChangeTest, TheNightIsDarkAndTheStoreShowsFaintlyThroughIt) {
    launch();
    startDayChange();
    waitUntil(1.0);
    engine::Image day = session().renderScreen();
    waitUntil(4.75);
    engine::Image night = session().renderScreen();
    waitUntil(7.75);
    engine::Image morning = session().renderScreen();
    EXPECT_GT(meanLuma(day), 100);
    EXPECT_LT(meanLuma(night), 40);
    EXPECT_GT(meanLuma(morning), 100);
    std::set<uint32_t> nightColours(night.data(),
                                    night.data() + size_t(night.width()) * night.height());
    EXPECT_GT(nightColours.size(), 4u);
}

// The full-screen ad is asked for at 3.5 s; the next store day starts at
// 8 s either way.
TEST_F(DayChangeTest, AdAtThreeAndAHalfSecondsAndTheStoreAtEightWithOrWithoutIt) {
    constexpr double kFrame = 1.0 / 60;
    for (bool online : {true, false}) {
        SCOPED_TRACE(online);
        launch();
        simulatedAdNetwork()->setOnline(online);
        clearEvents();
        startDayChange();
        waitUntil(3.4);
        EXPECT_EQ(countEvents("ad", "showFull"), 0u);
        waitUntil(3.6);
        auto full = events("ad", "showFull");
        if (online) {
            ASSERT_EQ(full.size(), 1u);
            EXPECT_EQ(full[0].get("placement").asString(), "gameover");
            EXPECT_NEAR(full[0].get("t").asNumber() - start_, 3.5, 1.5 * kFrame);
        } else {
            EXPECT_TRUE(full.empty());
        }

        waitUntil(8.0 - 2 * kFrame);
        EXPECT_EQ(sceneName(), "DayChangeScreen");
        // One ad request for the night.
        EXPECT_EQ(countEvents("ad", "showFull"), online ? 1u : 0u);
        waitUntil(8.0 + 2 * kFrame);
        EXPECT_EQ(sceneName(), "LevelScreen");
        // Exactly one store day follows.
        wait(3);
        EXPECT_EQ(sceneName(), "LevelScreen");
    }
}

TEST_F(DayChangeTest, BackKeyAsksOnlyFromTwoSecondsOn) {
    launch();
    startDayChange();
    clearEvents();
    waitUntil(1.9);
    back();
    EXPECT_EQ(countEvents("alert", "show"), 0u);
    waitUntil(2.1);
    back();
    auto shown = events("alert", "show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get("title").asString(), "Exit");
    EXPECT_EQ(shown[0].get("message").asString(), "Are you sure you want to quit the game?");
    EXPECT_EQ(shown[0].get("buttons").dump(), "[\"Keep Playing\", \"Exit\", \"\"]");
    EXPECT_EQ(shown[0].get("tag").asNumber(), 100);
}

TEST_F(DayChangeTest, KeepPlayingLeavesTheTimelineRunningAndExitEndsTheApp) {
    launch();
    startDayChange();
    waitUntil(3.0);
    back();
    ASSERT_TRUE(session().answerAlert(-2));  // Keep Playing
    EXPECT_TRUE(session().isRunning());
    waitUntil(6.0);
    EXPECT_NEAR(sun()->getPositionX(), -33, 5.0);
    waitUntil(8.1);
    EXPECT_EQ(sceneName(), "LevelScreen");

    startDayChange();
    waitUntil(2.5);
    back();
    ASSERT_TRUE(session().answerAlert(-1));  // Exit
    EXPECT_FALSE(session().isRunning());
    EXPECT_EQ(countEvents("exit"), 1u);
}

// The exit prompt may still be open when the next day takes over at 8 s.
// Its answer needs no screen: "Exit" still ends the app, "Keep Playing"
// still changes nothing.
TEST_F(DayChangeTest, APromptLeftOpenIsStillAnsweredAfterTheScreenGoes) {
    struct Case {
        const char* name;
        int button;
        bool running;
    };
    const Case cases[] = {{"Exit", -1, false}, {"Keep Playing", -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        startDayChange();
        waitUntil(7.0);
        back();
        waitUntil(8.2);
        ASSERT_EQ(sceneName(), "LevelScreen");
        ASSERT_TRUE(session().answerAlert(c.button));
        wait(0.1);
        EXPECT_EQ(session().isRunning(), c.running);
        EXPECT_EQ(countEvents("exit"), c.running ? 0u : 1u);
        if (c.running) {
            EXPECT_EQ(sceneName(), "LevelScreen");
        }
    }
}

}  // namespace
