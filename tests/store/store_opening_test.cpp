// Opening the store: the clock popup and the cleaning of both kinds of dirt.
#include <algorithm>

#include "StoreFixture.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/ui/Label.h"

namespace {

using namespace storetest;

class StoreOpeningTest : public StoreFixture {
  protected:
    void TearDown() override {
        LevelScreen::setLocalTimeSource({});
        StoreFixture::TearDown();
    }
    engine::Node* clockPopup() { return findByName("ClockPopup"); }
    engine::Node* clock() { return findByName("Clock"); }
    engine::Node* tool() { return findByName("CleaningTool"); }
    Vec2 clockPoint() { return clockPopup()->convertToWorldSpace(kClockPoint); }
    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> files;
        for (auto& e : events("sound", "play"))
            files.push_back(e.get("file").asString());
        return files;
    }
    engine::ParticleSystem* toolParticle() {
        for (auto& child : tool()->getChildren())
            if (auto* p = dynamic_cast<engine::ParticleSystem*>(child.get())) return p;
        return nullptr;
    }
    engine::Node* dirt(size_t index) { return named("Dirt").at(index); }
    // Moves the held tool so that its lower-left corner lies on the point.
    void moveToolCornerTo(Vec2 corner) {
        engine::Size size = tool()->getContentSize();
        session().touchMove(screenPoint(corner + Vec2{size.width / 2, size.height / 2}));
        step();
    }
    void holdTool() {
        session().touchDown(centreOf(tool()));
        step();
    }
    void releaseTool() {
        session().touchUp(centreOf(tool()));
        step();
    }
};

TEST_F(StoreOpeningTest, TheClockShowsTheTimeAndThenBringsTheCleaningTool) {
    LevelScreen::setLocalTimeSource([] { return LevelScreen::LocalTime{9, 5}; });
    enterStore();
    // Before the popup has grown the clock is not there to tap.
    tap(clockPoint());
    EXPECT_EQ(clock()->getOpacity(), 255);
    wait(0.7);
    ASSERT_NE(clockPopup()->getChildByTag(420), nullptr);
    clearEvents();

    // The hand is still moving in: the tap works.
    tap(clockPoint());
    EXPECT_EQ(clockPopup()->getChildByTag(420), nullptr);
    EXPECT_EQ(clock()->getOpacity(), 254);
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"TapSound.mp3", "Slip.mp3"}));
    auto* label = dynamic_cast<engine::Label*>(findByName("TimeLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "9:5");
    EXPECT_EQ(label->getFontFile(), "Roboto-Black.ttf");
    EXPECT_EQ(label->getOpacity(), 0);

    // A second tap does nothing.
    tap(clockPoint());
    EXPECT_EQ(soundsPlayed().size(), 2u);

    wait(0.55);
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_NEAR(findByName("TimeNote")->getPositionY(), 510 - 158, 0.01);
    auto* figure = dynamic_cast<engine::Skeleton*>(findFirst([](const engine::Node& n) {
        auto* s = dynamic_cast<const engine::Skeleton*>(&n);
        return s && s->getSkeletonName() == "18-35";
    }));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getCurrentAnimationName(1), "4");
    wait(2.5);
    EXPECT_EQ(soundsPlayed().back(), "effect_open.mp3");
    wait(0.55);
    EXPECT_NEAR(findByName("TimeNote")->getPositionY(), 510, 0.01);
    EXPECT_TRUE(state().get("clockShowing").asBool());
    wait(3.3);
    EXPECT_EQ(clockPopup()->getScaleX(), 0);
    EXPECT_FALSE(state().get("clockShowing").asBool());
    // The tool is on its way and cannot be taken yet.
    EXPECT_EQ(tool()->getOpacity(), 250);
    tap(centreOf(tool()));
    EXPECT_EQ(tool()->getOpacity(), 250);
    wait(0.45);
    EXPECT_EQ(tool()->getOpacity(), 255);
    EXPECT_NEAR(tool()->getPositionX(), phase() == 1 ? 960 : 906, 0.01);
    ASSERT_NE(store()->getChildByTag(420), nullptr);
}

TEST_F(StoreOpeningTest, WhileTheClockShowsOnlyTheClockReacts) {
    enterStore();
    wait(kClockShownAfter);
    clearEvents();
    // Outside the clock's area, the home button included.
    tap(centreOf(findByName("HomeButton")));
    tap(clockPopup()->convertToWorldSpace({300, 300}));
    wait(0.5);
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(countEvents("sound", "play"), 0u);
    EXPECT_EQ(clock()->getOpacity(), 255);
}

TEST_F(StoreOpeningTest, DirtSpotsCleanOneAtATimeWithALoopingSound) {
    enterStore(kTablet, seedFor(1));
    openClock();
    ASSERT_EQ(phase(), 1);
    ASSERT_EQ(named("Dirt").size(), 9u);
    clearEvents();

    holdTool();
    EXPECT_EQ(tool()->getOpacity(), 254);
    EXPECT_EQ(store()->getChildByTag(420), nullptr);
    auto loops = events("sound", "play");
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].get("file").asString(), "clean2.mp3");
    EXPECT_TRUE(loops[0].get("loop").asBool());
    EXPECT_TRUE(toolParticle()->isActive());

    // Pieces 4 and 7 both lie in reach of this corner: one move cleans the
    // first of them in list order only.
    Vec2 corner{692, 106};
    moveToolCornerTo(corner);
    EXPECT_NE(dirt(3)->getOpacity(), 255);
    EXPECT_EQ(dirt(6)->getOpacity(), 255);
    EXPECT_EQ(state().get("cleaned").asNumber(), 1);
    moveToolCornerTo(corner + Vec2{1, 0});
    EXPECT_NE(dirt(6)->getOpacity(), 255);
    wait(0.3);
    // A cleaned spot shrinks into the tool's corner.
    EXPECT_EQ(dirt(3)->getScaleX(), 0);
    EXPECT_NEAR(dirt(3)->getPositionX(), corner.x, 0.01);

    // Letting go stops the sound and the particle and puts the tool back.
    releaseTool();
    auto stops = events("sound", "stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].get("id").asNumber(), loops[0].get("id").asNumber());
    EXPECT_FALSE(toolParticle()->isActive());
    EXPECT_EQ(tool()->getPosition(), (Vec2{960, 347}));
    EXPECT_EQ(tool()->getOpacity(), 255);
    EXPECT_EQ(state().get("cleaned").asNumber(), 2);
    EXPECT_NE(dirt(3)->getOpacity(), 255);
}

TEST_F(StoreOpeningTest, TheLastPieceSendsTheToolAwayAndTheMarksFollow) {
    for (int cleaning : {1, 2}) {
        SCOPED_TRACE(cleaning);
        enterStore(kTablet, seedFor(cleaning));
        openClock();
        clearEvents();
        cleanFloor();
        EXPECT_EQ(tool()->getOpacity(), 253);
        EXPECT_EQ(state().get("cleaned").asNumber(), cleaning == 1 ? 9 : 8);
        wait(0.35);
        // The stars come from under the tool as it leaves.
        auto* stars = dynamic_cast<engine::ParticleSystem*>(findFirst([](const engine::Node& n) {
            auto* p = dynamic_cast<const engine::ParticleSystem*>(&n);
            return p && p->getFileName() == "smallstarexpor.plist";
        }));
        ASSERT_NE(stars, nullptr);
        EXPECT_TRUE(stars->isActive());
        auto sounds = soundsPlayed();
        EXPECT_EQ(sounds.back(), "successparticle.mp3");
        if (cleaning == 1) {
            // The looping sound stopped with the last piece.
            EXPECT_EQ(countEvents("sound", "stop"), 1u);
        }
        // Gone for good: touching where it was does nothing.
        Vec2 home = screenPoint(cleaning == 1 ? Vec2{960, 347} : Vec2{906, 365});
        tap(home);
        wait(1.3);
        for (int slot : slotsOf("managerTasks"))
            EXPECT_EQ(taskMark(slot)->getOpacity(), 0);
        wait(0.2);
        for (int slot : slotsOf("managerTasks"))
            EXPECT_EQ(taskMark(slot)->getOpacity(), 255);
        EXPECT_GT(tool()->getPositionX(), 2000);
    }
}

TEST_F(StoreOpeningTest, AWetFloorPlaysTheCleaningSoundOnceIn0_6Seconds) {
    enterStore(kTablet, seedFor(2));
    openClock();
    ASSERT_EQ(phase(), 2);
    ASSERT_EQ(named("Dirt").size(), 8u);
    holdTool();
    clearEvents();
    // Three patches within a few frames: one sound.
    int cleanedSoFar = 0;
    for (size_t i : {0u, 1u, 2u}) {
        moveToolCornerTo(dirt(i)->getPosition() - Vec2{50, 0});
        EXPECT_EQ(state().get("cleaned").asNumber(), ++cleanedSoFar);
        // Marked cleaned and already fading.
        EXPECT_LT(dirt(i)->getOpacity(), 255);
    }
    auto sounds = events("sound", "play");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].get("file").asString(), "clean2.mp3");
    EXPECT_FALSE(sounds[0].get("loop").asBool());
    wait(0.6);
    moveToolCornerTo(dirt(3)->getPosition() - Vec2{50, 0});
    EXPECT_EQ(countEvents("sound", "play"), 2u);
    // A cleaned patch fades away.
    EXPECT_EQ(dirt(0)->getOpacity(), 0);
    releaseTool();
    EXPECT_EQ(tool()->getPosition(), (Vec2{906, 365}));
    EXPECT_EQ(countEvents("sound", "stop"), 0u);
}

TEST_F(StoreOpeningTest, OnThePhoneTheDirtReachesTheWiderEdges) {
    enterStore(kPhone, seedFor(2, kPhone));
    ASSERT_TRUE(isIphone);
    std::vector<Vec2> expected = {{98 - 132, 153}, {1071, 312}, {1074, 141}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dirt(5 + i)->getPosition(), expected[i]);
    // The scene's shrink brings them back on screen.
    for (engine::Node* d : named("Dirt")) {
        Vec2 onScreen = centreOf(d);
        EXPECT_GT(onScreen.x, 0);
        EXPECT_LT(onScreen.x, 1024);
    }
    playUntilManagerTasks();
    EXPECT_EQ(phase(), 3);
}

}  // namespace
