// The title screen driven through the test kit.
#include <filesystem>

#include "app/Globals.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/FileSystem.h"
#include "kit/GameFixture.h"
#include "menus/MainScreen.h"

namespace {

using engine::Vec2;

// Points are in a 1024x768 design space with y counted from the bottom, so kSound at y 720 sits
// near the top edge.
constexpr Vec2 kSound{50, 720}, kShare{50, 630}, kRate{50, 540}, kMore{50, 450};
constexpr Vec2 kPlay{516, 410}, kPrivacy{942, 739};

class MainScreenTest : public kit::GameFixture {
  protected:
    // The 2.5 s carry a test past the two seconds in which input is ignored. Clearing the events
    // afterwards drops those of the launch, such as the start of the title music, so later counts
    // begin at zero.
    void launchAndSettle(engine::Size size = {1024, 768}) {
        launch(size);
        wait(2.5);
        clearEvents();
    }
    engine::Node* soundButton() {
        auto* on = findByTexture("Common_SoundOn.png");
        return on ? on : findByTexture("Common_SoundOff.png");
    }
};

TEST_F(MainScreenTest, IntroBringsEverythingToItsPlace) {
    // Both shapes of screen must give the same design positions; only the horizontal scale of the
    // buttons is compared with BtnX.
    for (engine::Size size : {engine::Size{1024, 768}, engine::Size{1920, 1080}}) {
        launch(size);
        wait(3.5);
        // Read after each launch rather than once before the loop, so the expected scale is the
        // one in force for this size.
        float btnX = BtnX;
        auto* share = findByTexture("Common_Share.png");
        ASSERT_NE(share, nullptr);
        EXPECT_NEAR(share->getPositionX(), 50, 0.01);
        EXPECT_FLOAT_EQ(share->getScaleX(), btnX);
        auto* title = findByTexture("Main_Tittle.png");
        // The wide margin lets the title stand anywhere from about 626 to 634, while the buttons
        // must be within 0.01 of their places.
        EXPECT_NEAR(title->getPositionY(), 630, 4.01);
        auto* play = findByTexture("Main_Play.png");
        EXPECT_NEAR(play->getPositionX(), 516, 0.01);
        EXPECT_NEAR(play->getPositionY(), 410, 0.01);
        // Its loop pulses around the scale it reached.
        EXPECT_LE(play->getScaleX(), btnX + 1e-4);
        // The pulse may take the scale at most 0.1 below its resting value: with a btnX of 1 the
        // accepted range is 0.9 to 1. The 1e-4 absorbs float rounding.
        EXPECT_GE(play->getScaleX(), btnX - 0.1f - 1e-4);
        auto music = events("music", "play");
        // The second pass expects one event too, so the count covers the latest launch alone.
        ASSERT_EQ(music.size(), 1u);
        EXPECT_EQ(music[0].get("file").asString(), "MainMusic.mp3");
        EXPECT_TRUE(music[0].get("loop").asBool());
    }
}

TEST_F(MainScreenTest, TouchesAndBackKeyDoNothingForTwoSeconds) {
    launch();
    wait(1.0);
    // At 1.0 s both the tap and the back key fall inside the locked time, so the flag stays true
    // and no alert appears.
    tap(kSound);
    back();
    EXPECT_TRUE(music);
    EXPECT_EQ(countEvents("alert", "show"), 0u);
    // This brings the total to 2.1 s, just past the lock, and the same two inputs now have to
    // work.
    wait(1.1);
    tap(kSound);
    EXPECT_FALSE(music);
    back();
    EXPECT_EQ(countEvents("alert", "show"), 1u);
}

TEST_F(MainScreenTest, SoundButtonFlipsMusicVolumesAndPicture) {
    launchAndSettle();
    tap(kSound);
    EXPECT_FALSE(music);
    EXPECT_EQ(engine().audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(engine().audio().getEffectsVolume(), 0.0f);
    EXPECT_NE(findByTexture("Common_SoundOff.png"), nullptr);
    wait(0.5);
    tap(kSound);
    EXPECT_TRUE(music);
    EXPECT_EQ(engine().audio().getBackgroundMusicVolume(), 1.0f);
    EXPECT_NE(findByTexture("Common_SoundOn.png"), nullptr);
    // The music was never restarted by the switch.
    EXPECT_EQ(countEvents("music", "play"), 0u);
    // Both taps are counted, although the first one leaves the effects volume at 0.
    EXPECT_EQ(countEvents("sound", "play"), 2u);
}

TEST_F(MainScreenTest, TitleMusicStartsInaudibleWithSoundOff) {
    launch();
    wait(1);
    // The flag is set directly, not by a tap, so it is the newly created scene that has to pick it
    // up and start with its volume at 0.
    music = false;
    engine().director().replaceScene(MainScreen::createScene());
    wait(1);
    // Events are not cleared in this test: one play comes from the launch and one from the scene
    // that replaced it. The music does start with sound off, only silently.
    EXPECT_EQ(countEvents("music", "play"), 2u);
    EXPECT_EQ(engine().audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_NE(findByTexture("Common_SoundOff.png"), nullptr);
}

TEST_F(MainScreenTest, RepeatedTapsNeverLeaveAButtonShrunk) {
    launchAndSettle();
    // Taps follow each other after three steps. If a tap took an already shrunk scale as the
    // resting one, the loss would add up over five rounds and show in the checks below.
    for (int i = 0; i < 5; ++i) {
        tap(kRate);
        step(3);
    }
    wait(0.5);
    auto* rate = findByTexture("Common_RateUs.png");
    // BtnX applies to the width alone; the height rests at 1.
    EXPECT_FLOAT_EQ(rate->getScaleX(), BtnX);
    EXPECT_FLOAT_EQ(rate->getScaleY(), 1.0f);
    // Every tap still acted.
    EXPECT_EQ(countEvents("android"), 5u);
}

TEST_F(MainScreenTest, SmallButtonsOpenWhatTheyName) {
    launchAndSettle();
    tap(kRate);
    tap(kMore);
    tap(kPrivacy);
    auto android = events("android");
    // Of the three taps only the rate button goes through the Android bridge; the other two open
    // addresses.
    ASSERT_EQ(android.size(), 1u);
    EXPECT_EQ(android[0].get("method").asString(), "openRatePage");
    auto urls = events("url");
    ASSERT_EQ(urls.size(), 2u);
    // The test asks only that the two addresses differ, so changing either one does not break it.
    EXPECT_NE(urls[0].get("address").asString(), urls[1].get("address").asString());
    EXPECT_EQ(countEvents("sound", "play"), 3u);
    for (auto& e : events("sound", "play"))
        EXPECT_EQ(e.get("file").asString(), "OtherButton.mp3");
}

TEST_F(MainScreenTest, ShareSavesThePictureWithoutSideButtonsThenHandsItOver) {
    launchAndSettle();
    tap(kShare);
    std::string path = dataFolder() + "/Zestora.png";
    // The picture must exist as soon as the tap returns, before any waiting; the hand-over comes
    // later, between 0.25 and 0.35 s after the tap.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(countEvents("android"), 0u);
    wait(0.25);
    EXPECT_EQ(countEvents("android"), 0u);
    wait(0.1);
    auto android = events("android");
    ASSERT_EQ(android.size(), 1u);
    EXPECT_EQ(android[0].get("method").asString(), "SaveImageAndroidJNI");
    EXPECT_EQ(android[0].get("args").dump(), "[\"Zestora.png\"]");

    auto picture = engine::loadImageFile(path);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width(), 1024);
    ASSERT_EQ(picture->height(), 768);
    // The same frame on screen shows the side buttons; the picture does not.
    auto* share = findByTexture("Common_Share.png");
    // Puts the tapped button at rest, so the frame rendered next does not depend on how far its
    // actions had got.
    share->stopAllActions();
    share->setScale(BtnX, 1);
    engine::Image screen = session().renderScreen();
    auto pixelAt = [](const engine::Image& image, Vec2 design) {
        // Image rows count from the top, so y is flipped: 720 becomes row 47. Design units equal
        // pixels here because the frame is 1024x768.
        return image.straightPixel(int(design.x), 767 - int(design.y));
    };
    for (Vec2 side : {kSound, kRate, kMore})
        EXPECT_NE(pixelAt(*picture, side), pixelAt(screen, side));
    // The privacy button is not hidden for the picture, and an equal pixel there shows that the
    // two images can be compared point by point.
    EXPECT_EQ(pixelAt(*picture, kPrivacy), pixelAt(screen, kPrivacy));
    auto saved = events("file", "saved");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].get("name").asString(), "Zestora.png");
}

TEST_F(MainScreenTest, BackKeyAsksAndOnlyExitEndsTheApp) {
    launchAndSettle();
    back();
    auto shown = events("alert", "show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get("title").asString(), "Exit");
    EXPECT_EQ(shown[0].get("message").asString(), "Are you sure you want to quit the game?");
    EXPECT_EQ(shown[0].get("buttons").dump(), "[\"Keep Playing\", \"Exit\", \"\"]");
    EXPECT_EQ(shown[0].get("tag").asNumber(), 100);

    // The answer numbers are not positions in the button list: -2 picks its first entry and -1 its
    // second.
    ASSERT_TRUE(session().answerAlert(-2));  // Keep Playing
    EXPECT_TRUE(session().isRunning());
    wait(0.5);
    tap(kSound);
    EXPECT_FALSE(music);

    back();
    ASSERT_TRUE(session().answerAlert(-1));  // Exit
    EXPECT_FALSE(session().isRunning());
    EXPECT_EQ(countEvents("exit"), 1u);
    // Once the app has ended there is no alert left to answer.
    EXPECT_FALSE(session().answerAlert(-1));
}

TEST_F(MainScreenTest, PlayLeadsToTheStoreAndTouchesStayOff) {
    launchAndSettle();
    tap(kPlay);
    EXPECT_EQ(countEvents("sound", "play"), 1u);
    EXPECT_EQ(events("sound", "play")[0].get("file").asString(), "successparticle.mp3");
    EXPECT_NE(findByClass("Particles"), nullptr);
    // The scene is still the title screen here, but after the play tap its other buttons must no
    // longer react.
    tap(kSound);
    EXPECT_TRUE(music);
    // At 0.4 s the old scene must still be up and at 0.9 s the new one, so the change has to fall
    // between the two.
    wait(0.4);
    EXPECT_EQ(sceneName(), "MainScreen");
    wait(0.5);
    EXPECT_EQ(sceneName(), "LevelScreen");
}

}  // namespace
