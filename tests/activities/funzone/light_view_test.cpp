// The light game over a stand-in level map: its lights and tutorial, GO
// judged where the lights froze, Next, Replay and Reset, the buttons that
// must not answer, and leaving through the hint overlay.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "activities/funzone/LightView.h"
#include "framework/FrameworkFixture.h"

namespace {

using engine::Sprite;
using engine::Vec2;

// Panels and the hint hand are put away by moving them here, so the tests compare positions with
// this point to tell that something is hidden.
constexpr Vec2 kParked{10000, 10000};
// Neighbouring segments of a column sit a third of this apart, 75 / 3 = 25 points, so each one
// overlaps the next.
constexpr float kSegmentHeight = 75;  // the placeholder's

// Plays the light game frame by frame: the helpers step until the lights reach a position and then
// tap, so a tap lands on a known position. Position p lights segments p - 1 and p + 9; 1 is the
// meeting in the middle and 10 the far ends.
class LightViewTest : public kit::FrameworkFixture {
  protected:
    // Every call launches afresh, so a test may open several games in turn but must drop the
    // pointer from the call before. The local shared_ptr ends on return; the pointer stays good
    // only while the game hangs on the map.
    LightView* open(engine::Size size = kTablet, uint64_t seed = 1) {
        map_ = launchWithHost<kit::StubMap>(size, seed);
        SelectedLevel = kLightView;
        auto game = LightView::create();
        openActivity(map_.get(), game);
        return game.get();
    }
    bool gameOpen() { return map_->getChildByTag(kActivityTag) != nullptr; }

    // The condition is read before each step, so one that already holds costs no frame, and once
    // more after the loop, so one met on the last frame still counts. The default 600 frames are
    // ten seconds.
    bool stepUntil(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i)
            step();
        return done();
    }
    // Through the tutorial to normal play, the lights at the middle.
    void finishTutorial(LightView* game) {
        // The run ends when the lights reach the middle, but tutorial mode lasts until GO is
        // tapped, and GO is dead during the run; hence the wait before the tap.
        ASSERT_TRUE(stepUntil([&] { return !game->isTutorialRun(); }));
        tapNode(game->goButton());
        ASSERT_FALSE(game->isTutorialMode());
    }
    // The lights part and meet again.
    void toNextMeeting(LightView* game) {
        // The lights may stand at 1 already, as they do right after the tutorial. Without waiting
        // for them to part first, the second wait would return at once.
        ASSERT_TRUE(stepUntil([&] { return game->litPosition() != 1; }));
        ASSERT_TRUE(stepUntil([&] { return game->litPosition() == 1; }));
    }
    // The asserts in these helpers leave only the helper, so a caller that loops has to check
    // HasFatalFailure itself.
    void winLevel(LightView* game) {
        toNextMeeting(game);
        tapNode(game->goButton());
        // The panel comes a moment after the tap, not with it; the wait outlasts that press.
        wait(0.25);
        ASSERT_TRUE(game->winShown());
    }
    void loseLevel(LightView* game) {
        // Position 5 is four steps from the meeting, so GO here loses whichever way the lights are
        // going.
        ASSERT_TRUE(stepUntil([&] { return game->litPosition() == 5; }));
        tapNode(game->goButton());
        wait(0.25);
        ASSERT_TRUE(game->loseShown());
    }
    // Steps of the lights over the time.
    int stepsIn(LightView* game, double seconds) {
        int steps = 0;
        // Seconds become frames at 60 a second, rounded so that no frame is lost to a fraction: 6
        // s gives 360.
        for (long i = 0; i < std::lround(seconds * 60); ++i) {
            int before = game->litPosition();
            step();
            // At most one change is counted per frame, which makes 60 a second the ceiling.
            if (game->litPosition() != before) ++steps;
        }
        return steps;
    }
    // The sound stands for a button having answered. The count runs on through a test, so later
    // checks compare it with a value taken before the tap.
    size_t taps() {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == "TapSound.mp3") ++n;
        return n;
    }
    // Full opacity marks a lit segment; an unlit one has 100. Indices 0 to 9 are the rising column
    // and 10 to 19 the falling one, so position 5 reads as {4, 14}.
    static std::vector<int> lit(const LightView* game) {
        std::vector<int> out;
        for (int k = 0; k < LightView::kSegmentCount; ++k)
            if (game->lightSegment(k)->getOpacity() == 255) out.push_back(k);
        return out;
    }

    // Keeps the host alive and is where the tests read what leaving the game did to the map.
    std::shared_ptr<kit::StubMap> map_;
};

TEST_F(LightViewTest, TwoColumnsMeetInTheMiddleWithTheirEndsLit) {
    for (engine::Size size : {kTablet, kPhone}) {
        LightView* game = open(size);
        float edge = static_cast<float>(iWidth);
        for (int k = 0; k < 10; ++k) {
            Sprite* rising = game->lightSegment(k);
            Sprite* falling = game->lightSegment(k + 10);
            // The rising column starts at 383 and reaches 608 at k = 9; the falling one starts at
            // 427 and goes down to 202.
            EXPECT_EQ(rising->getPosition(), (Vec2{506, 383 + k * kSegmentHeight / 3})) << k;
            EXPECT_EQ(falling->getPosition(), (Vec2{506, 427 - k * kSegmentHeight / 3})) << k;
            EXPECT_EQ(rising->getAnchorPoint(), (Vec2{0.5f, 0}));
            EXPECT_EQ(falling->getAnchorPoint(), (Vec2{0.5f, 1}));
            std::string unlit = "Light_Main" + std::to_string(k + 1) + ".png";
            EXPECT_EQ(rising->getTextureName(), unlit);
            EXPECT_EQ(falling->getTextureName(), unlit);
        }
        // The game starts at position 10, the last segment of both columns.
        EXPECT_EQ(lit(game), (std::vector<int>{9, 19}));
        EXPECT_EQ(game->lightSegment(0)->getOpacity(), 100);
        EXPECT_EQ(game->goButton()->getPosition(), (Vec2{516, 50}));
        EXPECT_EQ(game->resetButton()->getPosition(), (Vec2{90 - edge, 43}));
        EXPECT_EQ(game->winPanel()->getPosition(), kParked);
        EXPECT_EQ(game->losePanel()->getPosition(), kParked);
        EXPECT_EQ(game->levelLabel()->getString(), "Level\n1");
        EXPECT_EQ(game->levelLabel()->getPosition(), (Vec2{946 + edge, 62}));
        EXPECT_EQ(game->messageLabel()->getString(), "TUTORIAL");
        EXPECT_EQ(game->messageLabel()->getScaleX(), 0.0f);
        EXPECT_EQ(game->levelLabel()->getTextColor(), (engine::Color4B{250, 220, 85, 255}));
        EXPECT_EQ(game->stepIntervalMs(), 120);
        float stretch = size.width == kPhone.width ? 1.26f : 1.0f;
        EXPECT_FLOAT_EQ(static_cast<Sprite*>(findByTexture("Light_BG.jpg"))->getScaleX(), stretch);
    }
}

TEST_F(LightViewTest, TheTutorialRunsToTheMiddleAndOnlyGoEndsIt) {
    LightView* game = open();
    // During the run neither GO nor Reset answers.
    wait(0.5);
    tapNode(game->goButton());
    tapNode(game->resetButton());
    EXPECT_EQ(taps(), 0u);

    std::vector<int> positions;
    std::vector<double> times;
    // 400 frames run well past the 3.6 s of the tutorial, so the list also shows that the lights
    // stop at 1 and do not turn back.
    for (int frame = 0; frame < 400; ++frame) {
        int before = game->litPosition();
        step();
        if (game->litPosition() != before) {
            positions.push_back(game->litPosition());
            times.push_back(session().time());
        }
    }
    EXPECT_EQ(positions, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));  // 9 came at 0.4 s
    ASSERT_EQ(times.size(), 8u);
    // Nine steps of 0.4 s lead from 10 to 1, 9 * 0.4 = 3.6; the tolerance is a little over one
    // frame.
    EXPECT_NEAR(times.back(), 3.6, 0.02);
    EXPECT_EQ(lit(game), (std::vector<int>{0, 10}));
    EXPECT_FALSE(game->isTutorialRun());
    EXPECT_TRUE(game->isTutorialMode());
    EXPECT_FALSE(game->isStepping());
    EXPECT_EQ(game->hint()->hand()->getPosition(), (Vec2{586, 71}));
    EXPECT_EQ(game->messageLabel()->getString(),
              "Tap on the GO button when lasers meet each other");
    EXPECT_GT(game->messageLabel()->getScaleX(), 0.85f);

    // Waiting for GO: Reset still does nothing.
    tapNode(game->resetButton());
    wait(0.3);
    EXPECT_EQ(taps(), 0u);
    EXPECT_EQ(game->level(), 1);

    // This GO is not judged as a win although the lights are met: it only ends the tutorial and
    // sets the lights going.
    tapNode(game->goButton());
    EXPECT_EQ(taps(), 1u);
    EXPECT_FALSE(game->isTutorialMode());
    EXPECT_EQ(game->hint()->hand()->getPosition(), kParked);
    EXPECT_EQ(game->messageLabel()->getString(), "Well going! continue playing like this");
    EXPECT_EQ(lit(game), (std::vector<int>{0, 10}));
    EXPECT_TRUE(game->isStepping());
    // The lights move apart first, at the level's interval.
    positions.clear();
    // Half a second holds four steps of 0.12 s, the fourth at 0.48 s.
    for (int frame = 0; frame < 30; ++frame) {
        int before = game->litPosition();
        step();
        if (game->litPosition() != before) positions.push_back(game->litPosition());
    }
    EXPECT_EQ(positions, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(lit(game), (std::vector<int>{4, 14}));
    EXPECT_EQ(game->lightSegment(4)->getTextureName(), "GLight5.png");
    wait(1.6);
    EXPECT_EQ(game->messageLabel()->getScaleX(), 0.0f);
}

TEST_F(LightViewTest, GoIsJudgedWhereTheLightsFroze) {
    // The lit position on each frame after the tutorial's GO, from one run;
    // the cases replay that run and tap on a chosen frame.
    LightView* probe = open();
    finishTutorial(probe);
    // Entry n is the position n frames after the tutorial's GO, so stepping n frames in a fresh
    // game with the same seed must arrive at the same position.
    std::vector<int> trace{probe->litPosition()};
    // Steps until the lights are met, or are no longer met, as asked. The cap of 600 entries keeps
    // lights that never get there from hanging the test.
    auto runTo = [&](bool met) {
        while ((trace.back() == 1) != met && trace.size() < 600) {
            step();
            trace.push_back(probe->litPosition());
        }
    };
    runTo(false);
    runTo(true);
    int meet = static_cast<int>(trace.size()) - 1;
    runTo(false);
    int part = static_cast<int>(trace.size()) - 1;
    // The last index would be 599 had the cap ended the trace, so a smaller one proves that the
    // meeting and the parting were really seen.
    ASSERT_LT(part, 599);

    struct Case {
        const char* name;
        int frames;  // after the tutorial's GO
        int litAtTap;
        bool wins;
    };
    // The taps sit on both sides of each edge of the meeting. The position is 2 just before it and
    // again just after it, so only the exact frame tells a win from a loss.
    const Case cases[] = {
        {"one step away, on the frame before they meet", meet - 1, 2, false},
        {"on the frame they meet", meet, 1, true},
        {"on the last frame they are met", part - 1, 1, true},
        {"on the frame they part", part, 2, false},
        {"at the far end", meet / 2, trace[meet / 2], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LightView* game = open();
        finishTutorial(game);
        step(c.frames);
        ASSERT_EQ(game->litPosition(), c.litAtTap);
        bool upBefore = game->isCountingUp();
        tapNode(game->goButton());
        EXPECT_FALSE(game->isStepping());
        // Within the press, more GO and Reset taps do nothing.
        size_t tapsBefore = taps();
        tapNode(game->goButton());
        tapNode(game->resetButton());
        EXPECT_EQ(taps(), tapsBefore);
        EXPECT_FALSE(game->winShown() || game->loseShown());
        wait(0.2);
        EXPECT_EQ(game->winShown(), c.wins);
        EXPECT_EQ(game->loseShown(), !c.wins);
        // Frozen behind the panel.
        wait(1);
        EXPECT_EQ(game->litPosition(), c.litAtTap);
        // The direction has to survive the freeze, because Replay lets the lights go on the same
        // way.
        EXPECT_EQ(game->isCountingUp(), upBefore);
        EXPECT_FALSE(game->isStepping());
        if (c.wins) {
            EXPECT_EQ(game->winPanel()->getPosition(), (Vec2{0, 0}));
            std::string gift = game->gift()->getTextureName();
            EXPECT_EQ(gift.rfind("TV_Toy", 0), 0u);
        }
    }
}

TEST_F(LightViewTest, NextRunsTheNextLevelFasterDownToTheFloor) {
    LightView* game = open();
    finishTutorial(game);
    // 6 s / 0.12 s = 50 steps; one either way allows for where in an interval the count begins.
    int levelOneSteps = stepsIn(game, 6);
    EXPECT_NEAR(levelOneSteps, 50, 1);

    winLevel(game);
    tapNode(game->nextButton());
    EXPECT_EQ(game->winPanel()->getPosition(), kParked);
    EXPECT_EQ(game->level(), 2);
    EXPECT_EQ(game->stepIntervalMs(), 115);
    EXPECT_EQ(game->levelLabel()->getString(), "Level\n2");
    EXPECT_TRUE(game->isStepping());
    EXPECT_NEAR(stepsIn(game, 6), 52, 1);

    // 0.12 down by 0.005 a level reaches 0.01 at level 23 and stays there.
    for (int level = 3; level <= 26; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        winLevel(game);
        // A failed assert in winLevel returns only from winLevel; without this the loop would go
        // on tapping in a game that is not won.
        if (HasFatalFailure()) return;
        tapNode(game->nextButton());
        EXPECT_EQ(game->level(), level);
        // Level 23 gives 120 - 110 = 10; level 24 would give 5 and is held at 10.
        EXPECT_EQ(game->stepIntervalMs(), std::max(10, 120 - 5 * (level - 1)));
    }
    EXPECT_EQ(game->levelLabel()->getString(), "Level\n26");
    // At 0.01 s the lights step on every frame.
    EXPECT_EQ(stepsIn(game, 1), 60);
}

TEST_F(LightViewTest, ReplayKeepsTheLevelAndResetGoesBackToLevelOne) {
    LightView* game = open();
    finishTutorial(game);
    winLevel(game);
    tapNode(game->nextButton());
    winLevel(game);
    tapNode(game->nextButton());
    ASSERT_EQ(game->level(), 3);

    loseLevel(game);
    // Reset does not answer while a panel shows.
    tapNode(game->resetButton());
    wait(0.3);
    EXPECT_EQ(game->level(), 3);
    EXPECT_TRUE(game->loseShown());
    int frozenAt = game->litPosition();
    bool up = game->isCountingUp();
    tapNode(game->replayButton());
    EXPECT_EQ(game->losePanel()->getPosition(), kParked);
    EXPECT_EQ(game->level(), 3);
    EXPECT_EQ(game->stepIntervalMs(), 110);
    EXPECT_TRUE(game->isStepping());
    // The lights go on from where they froze, the same way.
    ASSERT_TRUE(stepUntil([&] { return game->litPosition() != frozenAt; }));
    // The lights turn only at 1 and 10, so from 5 the next position is 6 or 4 according to the
    // saved direction.
    EXPECT_EQ(game->litPosition(), frozenAt + (up ? 1 : -1));

    int before = game->litPosition();
    size_t tapsBefore = taps();
    tapNode(game->resetButton());
    EXPECT_EQ(taps(), tapsBefore + 1);
    // The tap sounds at once, but the level changes only after the press, so it is still 3 here
    // and 1 after the wait.
    EXPECT_EQ(game->level(), 3);
    wait(0.2);
    EXPECT_EQ(game->level(), 1);
    EXPECT_EQ(game->stepIntervalMs(), 120);
    EXPECT_EQ(game->levelLabel()->getString(), "Level\n1");
    EXPECT_TRUE(game->isStepping());
    // Reset changes the level and the speed but does not send the lights back to an end; in 0.2 s
    // they move two steps at most.
    EXPECT_NEAR(game->litPosition(), before, 2);
    EXPECT_NEAR(stepsIn(game, 6), 50, 1);
}

TEST_F(LightViewTest, PanelButtonsAnswerOnlyWhileTheirPanelShows) {
    LightView* game = open();
    finishTutorial(game);
    // The lower part of Next's place and Replay's place, panels parked.
    Vec2 nextPlace = game->convertToWorldSpace({512, 150});
    // A shown panel sits at (0, 0) of the game, so the button's place inside its panel serves as a
    // place in the game even while the panel is parked.
    Vec2 replayPlace = game->convertToWorldSpace(game->replayButton()->getPosition());
    // Taken after the tutorial, whose GO has already sounded once.
    size_t before = taps();
    for (Vec2 place : {nextPlace, replayPlace})
        tap(place);
    EXPECT_EQ(taps(), before);
    EXPECT_EQ(game->level(), 1);
    EXPECT_TRUE(game->isStepping());

    // With the lose panel up, Next's place does nothing either.
    loseLevel(game);
    before = taps();
    tap(nextPlace);
    EXPECT_EQ(taps(), before);
    EXPECT_TRUE(game->loseShown());
    EXPECT_FALSE(game->isStepping());
}

TEST_F(LightViewTest, LeavingThroughTheHintOverlayReturnsToTheMap) {
    LightView* game = open();
    finishTutorial(game);
    // Leaving is tried with the lose panel up, so the overlay's button must answer over a finished
    // round too.
    loseLevel(game);
    tapNode(game->hint()->previousButton());
    ASSERT_TRUE(session().answerAlert(-2));  // "Keep Playing"
    step();
    EXPECT_TRUE(gameOpen());
    tapNode(game->hint()->previousButton());
    ASSERT_TRUE(session().answerAlert(-1));  // "Back"
    step();
    EXPECT_FALSE(gameOpen());
    EXPECT_EQ(SelectedLevel, 0);
    // The stub map records the delays it is given; comparing the whole list also proves that there
    // was just one.
    EXPECT_EQ(map_->delays, std::vector<float>{1.0f});
    EXPECT_FLOAT_EQ(map_->backButton()->getScaleX(), 0.3f);
}

}  // namespace
