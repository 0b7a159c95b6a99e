// The fruit stall over a stand-in level map: the wanted fruit taken, a
// wrong fruit refused, the moving shelves, eight right fruits ending the
// game once, and touches that must change nothing.
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "activities/funzone/FruitView.h"
#include "engine/media/Skeleton.h"
#include "framework/FrameworkFixture.h"
#include "kit/DaySolver.h"

namespace {

using engine::Sprite;
using engine::Vec2;

constexpr Vec2 kParked{10000, 10000};
// Segments of a lane stand 0.91 of this apart, 1183 points, so neighbours share 117 points.
constexpr float kSegmentWidth = 1300;  // the placeholder's
// Fruit 4 of segment 1 stands on screen for the first seconds.
constexpr int kNearSegment = 1, kNearFruit = 4;

// Runs the fruit game as an activity on a stub map, which lets the tests check both the game and
// what it leaves behind on the map.
class FruitViewTest : public kit::FrameworkFixture {
  protected:
    // The two globals are set before create(), and later checks depend on them: the character's
    // skeleton must be the one named in FruitChar, and SelectedLevel must be 0 after the return to
    // the map. The raw pointer returned does not own the game, so use it only while that game is
    // open.
    FruitView* open(engine::Size size = kTablet, uint64_t seed = 1) {
        map_ = launchWithHost<kit::StubMap>(size, seed);
        FruitChar = "Boy_New2";
        SelectedLevel = kFruitView;
        auto game = FruitView::create();
        openActivity(map_.get(), game);
        return game.get();
    }
    bool gameOpen() { return map_->getChildByTag(kActivityTag) != nullptr; }

    // Makes a shelf fruit show the number (as a refresh would).
    static Sprite* plant(FruitView* game, int segment, int j, int number) {
        // Texture and tag are set together, because the tag is read as the fruit's number and the
        // picture has to agree with it. Planting spares the tests from waiting until a suitable
        // fruit passes by. It also shows a hidden fruit again, so do not plant on one whose
        // absence is still to be checked.
        Sprite* fruit = game->shelfFruit(segment, j);
        fruit->setTexture("Fruit_" + std::to_string(number) + ".png");
        fruit->setTag(number);
        fruit->setVisible(true);
        return fruit;
    }
    static Vec2 basket(const FruitView* game) {
        engine::Rect area = FruitView::kBasketArea;
        return game->convertToWorldSpace({area.midX(), area.midY()});
    }
    // Leaves the finger down, so that callers can check what happens before the release; lift()
    // ends the touch. Each frame runs before its move, and the last move lands exactly on the
    // target: with 12 frames and a distance of 120, the touch advances 10 points at a time.
    void pressAndMove(Vec2 from, Vec2 to, int frames = 12) {
        session().touchDown(from);
        for (int i = 1; i <= frames; ++i) {
            step();
            // Without the cast, i / frames would be an integer division, giving 0 until the last
            // frame.
            session().touchMove(from + (to - from) * (static_cast<float>(i) / frames));
        }
    }
    void lift(Vec2 at) {
        session().touchUp(at);
        step();
    }
    size_t sounds(const std::string& file) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++n;
        return n;
    }
    static std::string animation(const FruitView* game) {
        return game->character()->getCurrentAnimationName(1);
    }

    std::shared_ptr<kit::StubMap> map_;
};

TEST_F(FruitViewTest, SetUpDrawsEightDifferentWantableFruitsAndWaitsTwoSeconds) {
    struct Case {
        engine::Size size;
        uint64_t seed;
    };
    for (const Case& c : {Case{kTablet, 1}, Case{kTablet, 7}, Case{kPhone, 4}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        FruitView* game = open(c.size, c.seed);
        std::set<int> wanted;
        // Ten entries are drawn, but the turns use only the first kTurns of them. Only those have
        // a fruit in the basket.
        for (int i = 0; i < FruitView::kWantedCount; ++i) {
            EXPECT_GE(game->wantedEntry(i), 1);
            EXPECT_LE(game->wantedEntry(i), 16);
            wanted.insert(game->wantedEntry(i));
        }
        EXPECT_EQ(wanted.size(), 10u);
        for (int turn = 0; turn < FruitView::kTurns; ++turn) {
            Sprite* fruit = game->basketFruit(turn);
            EXPECT_EQ(fruit->getTag(), game->wantedEntry(turn));
            EXPECT_FALSE(fruit->isVisible());
        }
        // Shelves in three lanes; each lane's second segment on the side it
        // comes from.
        const float expectedX[] = {-264, -264 - 0.91f * kSegmentWidth,
                                   -264, -264 - 0.91f * kSegmentWidth,
                                   -264, -264 + 0.91f * kSegmentWidth};
        // Segments 1 and 2, 3 and 4, 5 and 6 share a lane. In x, segments 2 and 4 start at -264 -
        // 1183 = -1447, and segment 6 at -264 + 1183 = 919.
        const float expectedY[] = {557, 557, 168, 168, 355, 355};
        for (int k = 1; k <= FruitView::kSegments; ++k) {
            EXPECT_FLOAT_EQ(game->segment(k)->getPositionX(), expectedX[k - 1]) << k;
            EXPECT_FLOAT_EQ(game->segment(k)->getPositionY(), expectedY[k - 1]) << k;
            for (int j = 1; j <= FruitView::kFruitsPerSegment; ++j) {
                int number = game->shelfFruit(k, j)->getTag();
                // Shelf numbers go up to 32 while wanted ones stop at 16, so the shelves can also
                // carry fruits that no turn asks for.
                EXPECT_GE(number, 1);
                EXPECT_LE(number, 32);
            }
        }
        EXPECT_EQ(game->character()->getSkeletonName(), "Boy_New2");
        EXPECT_EQ(game->character()->getPosition(), (Vec2{120, 0}));
        // Only the horizontal scale differs on the phone; it widens the three background pictures.
        float stretch = c.size.width == kPhone.width ? 1.26f : 1.0f;
        for (const char* file : {"Fire_BG.jpg", "Fruit_Back.jpg", "Fruit_Up1.png"}) {
            auto* s = static_cast<Sprite*>(findByTexture(file));
            ASSERT_NE(s, nullptr) << file;
            EXPECT_FLOAT_EQ(s->getScaleX(), stretch) << file;
        }

        // The two waits bracket the start of the first turn: at 1.95 s nothing is wanted, which
        // reads as 0, and at 2.05 s the first entry is.
        wait(1.95);
        EXPECT_EQ(game->wantedFruit(), 0);
        EXPECT_EQ(game->bubble()->getScaleX(), 0.0f);
        wait(0.1);
        EXPECT_EQ(game->turn(), 0);
        EXPECT_EQ(game->wantedFruit(), game->wantedEntry(0));
        EXPECT_EQ(game->bubble()->getScaleX(), 1.0f);
        auto* picture = static_cast<Sprite*>(game->bubble()->getChildren().front().get());
        EXPECT_EQ(picture->getTextureName(),
                  "Fruit_" + std::to_string(game->wantedEntry(0)) + ".png");
    }
}

TEST_F(FruitViewTest, TheWantedFruitIsTakenAndStaysOffItsShelfUntilTheShelfComesRound) {
    FruitView* game = open();
    wait(2.05);
    int wanted = game->wantedFruit();
    Sprite* fruit = plant(game, kNearSegment, kNearFruit, wanted);
    pressAndMove(centreOf(fruit), basket(game));

    // The finger is still down here: the right fruit is taken on reaching the basket, not on
    // release. The lift further down must therefore not put it back on the shelf.
    EXPECT_EQ(game->rightFruits(), 1);
    EXPECT_EQ(game->heldFruit(), 0);
    EXPECT_EQ(game->draggedFruit()->getPosition(), kParked);
    EXPECT_FALSE(fruit->isVisible());
    EXPECT_EQ(game->bubble()->getScaleX(), 0.0f);
    EXPECT_EQ(animation(game), "Tap");
    EXPECT_EQ(sounds("successparticle.mp3"), 1u);
    Sprite* inBasket = game->basketFruit(0);
    EXPECT_TRUE(inBasket->isVisible());
    EXPECT_EQ(inBasket->getNumberOfRunningActions(), 1);  // its jump
    lift(basket(game));
    EXPECT_FALSE(fruit->isVisible());

    // In the pause nothing is wanted: another fruit of the same number over
    // the basket is neither taken nor refused, and goes back.
    wait(1);
    // Uses the neighbouring fruit 3, because planting on fruit 4 would show it again and spoil the
    // check that it stays hidden until the shelf comes round.
    Sprite* twin = plant(game, kNearSegment, kNearFruit - 1, wanted);
    pressAndMove(centreOf(twin), basket(game));
    EXPECT_EQ(game->rightFruits(), 1);
    EXPECT_FALSE(game->isSad());
    lift(basket(game));
    EXPECT_TRUE(twin->isVisible());
    EXPECT_EQ(sounds("successparticle.mp3"), 1u);
    EXPECT_EQ(sounds("Aaw.mp3"), 0u);

    wait(1.05);
    EXPECT_EQ(game->turn(), 1);
    EXPECT_EQ(game->wantedFruit(), game->wantedEntry(1));
    EXPECT_EQ(game->bubble()->getScaleX(), 1.0f);

    // Segment 1 runs off to the right and comes round with six new fruits.
    for (int frame = 0; frame < 600 && !fruit->isVisible(); ++frame)
        step();
    EXPECT_TRUE(fruit->isVisible());
    // A negative x shows that the fruit came back with the wrap to the left, not while the shelf
    // was still crossing the screen.
    EXPECT_LT(game->segment(kNearSegment)->getPositionX(), 0);
}

TEST_F(FruitViewTest, AWrongFruitMakesTheCharacterSadOnceAndGoesBackOnItsShelf) {
    FruitView* game = open();
    wait(2.05);
    // All entries differ, so the second turn's fruit is sure to be wrong in the first turn.
    int wrong = game->wantedEntry(1);
    Sprite* fruit = plant(game, kNearSegment, kNearFruit, wrong);
    Vec2 over = basket(game);
    pressAndMove(centreOf(fruit), over);
    // Wiggling over the basket plays the reaction only once.
    for (int i = 0; i < 10; ++i) {
        // The offsets run 0, 1, 2 and start over; the tenth move has offset 0, so the finger ends
        // exactly on the point that the dragged fruit's position is compared with.
        session().touchMove(over + Vec2{static_cast<float>(i % 3), 0});
        step();
    }
    EXPECT_TRUE(game->isSad());
    EXPECT_EQ(animation(game), "Sad3");
    EXPECT_EQ(sounds("Aaw.mp3"), 1u);
    EXPECT_EQ(game->heldFruit(), wrong);
    EXPECT_EQ(game->draggedFruit()->getPosition(), game->convertToNodeSpace(over));
    EXPECT_EQ(game->rightFruits(), 0);

    // Back to idle 2 s after the reaction began; only then it plays again.
    wait(1.75);
    EXPECT_TRUE(game->isSad());
    // The ten wiggle frames have already used up part of the 2 s, so the wait above ends shortly
    // before the reaction does and this one shortly after.
    wait(0.2);
    EXPECT_FALSE(game->isSad());
    EXPECT_EQ(animation(game), "Idle");
    // The fruit never left the basket; a further move at the same point is enough to set off the
    // reaction again now that the first has ended.
    session().touchMove(over);
    step();
    EXPECT_EQ(sounds("Aaw.mp3"), 2u);

    // Releasing a wrong fruit over the basket does not use up the turn: the same fruit is still
    // wanted and the basket stays empty.
    lift(over);
    EXPECT_TRUE(fruit->isVisible());
    EXPECT_EQ(game->heldFruit(), 0);
    EXPECT_EQ(game->draggedFruit()->getPosition(), kParked);
    EXPECT_EQ(game->wantedFruit(), game->wantedEntry(0));
    for (int turn = 0; turn < FruitView::kTurns; ++turn)
        EXPECT_FALSE(game->basketFruit(turn)->isVisible());
}

TEST_F(FruitViewTest, ShelvesMoveThreePointsAFrameAndComeRoundWithNewFruits) {
    FruitView* game = open();
    std::vector<float> start;
    for (int k = 1; k <= FruitView::kSegments; ++k)
        start.push_back(game->segment(k)->getPositionX());
    step(10);
    // The lanes of segments 1 to 4 run right and that of 5 and 6 runs left. Ten frames at 3 points
    // make the 30 expected below.
    const float direction[] = {+1, +1, +1, +1, -1, -1};
    for (int k = 1; k <= FruitView::kSegments; ++k)
        EXPECT_FLOAT_EQ(game->segment(k)->getPositionX(), start[k - 1] + 30 * direction[k - 1]);

    // Segment 1 wraps past 1030 to the left of segment 2; segment 5 below
    // -1500 to the right of segment 6.
    struct Wrap {
        int segment, partner;
        // Where the segment lands relative to its partner: -1 to the left, +1 to the right.
        float side;
    };
    for (const Wrap& w : {Wrap{1, 2, -1}, Wrap{5, 6, +1}}) {
        SCOPED_TRACE("segment " + std::to_string(w.segment));
        Sprite* segment = game->segment(w.segment);
        bool wrapped = false;
        // The limit covers a full round of a lane: 2 * 1183 = 2366 points, about 789 frames at 3
        // points each. Segment 5 needs that room, because it has already wrapped once, after some
        // 412 frames, while the loop was still following segment 1 for about 432.
        for (int frame = 0; frame < 1000 && !wrapped; ++frame) {
            float before = segment->getPositionX();
            step();
            float after = segment->getPositionX();
            // An ordinary frame moves 3 points, with a little room for float rounding; anything
            // larger is the jump.
            if (std::abs(after - before) <= 3.01f) continue;
            wrapped = true;
            // The position before the jump lacks that frame's own movement, so 3 points are added
            // in the running direction before comparing with the limit.
            if (w.side < 0)
                EXPECT_GT(before + 3, 1030);
            else
                EXPECT_LT(before - 3, -1500);
            EXPECT_FLOAT_EQ(
                after, game->segment(w.partner)->getPositionX() + w.side * 0.91f * kSegmentWidth);
            for (int j = 1; j <= FruitView::kFruitsPerSegment; ++j) {
                Sprite* fruit = game->shelfFruit(w.segment, j);
                EXPECT_TRUE(fruit->isVisible());
                EXPECT_GE(fruit->getTag(), 1);
                EXPECT_LE(fruit->getTag(), 32);
                EXPECT_EQ(fruit->getTextureName(),
                          "Fruit_" + std::to_string(fruit->getTag()) + ".png");
            }
        }
        // Without this, a shelf that did not wrap would pass, as the checks inside the loop would
        // be skipped.
        EXPECT_TRUE(wrapped);
    }
}

TEST_F(FruitViewTest, EightRightFruitsEndTheGameOnceAndTheNextButtonLeadsBackToTheMap) {
    FruitView* game = open();
    kit::DaySolver solver(session());
    ASSERT_EQ(solver.solveFruit(game), "");
    EXPECT_TRUE(game->isWon());
    EXPECT_EQ(game->rightFruits(), 8);
    EXPECT_EQ(sounds("finishparticle.mp3"), 1u);
    EXPECT_EQ(animation(game), "Run");
    EXPECT_TRUE(game->hint()->nextButton()->isVisible());
    for (int turn = 0; turn < FruitView::kTurns; ++turn)
        EXPECT_TRUE(game->basketFruit(turn)->isVisible());

    wait(5.1);
    // The character has run 1000 points from its starting place at x = 120.
    EXPECT_EQ(game->character()->getPosition(), (Vec2{1120, 0}));
    // Once won, the basket takes nothing more, and nothing ends twice.
    Sprite* fruit = plant(game, kNearSegment, kNearFruit, game->wantedEntry(7));
    // A whole press, move and release with the fruit of the last turn, which would have counted
    // before the win.
    session().drag(centreOf(fruit), basket(game), 0.2);
    step();
    wait(3);
    EXPECT_EQ(game->rightFruits(), 8);
    EXPECT_EQ(sounds("finishparticle.mp3"), 1u);
    EXPECT_EQ(sounds("successparticle.mp3"), 8u);

    wait(0.5);
    tapNode(game->hint()->nextButton());
    // After this one frame the game must be off the map and the level chosen in open() cleared to
    // 0.
    step();
    EXPECT_FALSE(gameOpen());
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_EQ(map_->delays, std::vector<float>{1.0f});
    EXPECT_FLOAT_EQ(map_->backButton()->getScaleX(), 0.3f);
}

// All cases share one game and one planted fruit, so each has to leave both as it found them for
// the next.
TEST_F(FruitViewTest, TouchesOnNothingAndDropsBeforeTheFirstTurnChangeNothing) {
    FruitView* game = open();
    Sprite* segment = game->segment(kNearSegment);
    Sprite* fruit = plant(game, kNearSegment, kNearFruit, game->wantedEntry(0));

    struct Case {
        const char* name;
        // A function rather than a point, because the shelf keeps moving: the start is worked out
        // just before each press.
        std::function<Vec2()> from;
    };
    const Case cases[] = {
        // On the shelf between two fruits.
        {"shelf gap",
         [&] {
             // 0.075 of the width is 97.5 points to the right of fruit 4. It is added in the
             // segment's own coordinates, so the point travels with the shelf.
             return segment->convertToWorldSpace(fruit->getPosition() +
                                                 Vec2{0.075f * kSegmentWidth, 0});
         }},
        {"empty floor",
         [] {
             return Vec2{700, 40};
         }},
        // The wanted fruit of the first turn, before that turn begins.
        {"too early", [&] { return centreOf(fruit); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressAndMove(c.from(), basket(game));
        EXPECT_EQ(game->rightFruits(), 0);
        EXPECT_FALSE(game->isSad());
        lift(basket(game));
        EXPECT_EQ(game->heldFruit(), 0);
        EXPECT_EQ(game->draggedFruit()->getPosition(), kParked);
        EXPECT_TRUE(fruit->isVisible());
    }
    EXPECT_EQ(countEvents("sound", "play"), 0u);
    // Guards the test's own premise. The three cases take 3 * (12 + 1) = 39 frames; if they ran
    // past 2 s, the first turn would have begun and the planted fruit would be a right one.
    EXPECT_LT(session().time(), 2.0);
}

TEST_F(FruitViewTest, AFruitWhereTheTwoSegmentsOfALaneOverlapCanBePicked) {
    FruitView* game = open();
    // Segment 2 trails segment 1 with 0.09 of a width in common; its last
    // fruit reaches into segment 1's box.
    step(200);
    // In 200 frames both segments moved 600 points: segment 1 from -264 to 336, segment 2 from
    // -1447 to -847. Neither has reached the wrap at 1030.
    Sprite* last = game->shelfFruit(2, FruitView::kFruitsPerSegment);
    engine::Rect box = last->getWorldBoundingBox();
    engine::Rect first = game->segment(1)->getWorldBoundingBox();
    // Makes sure that the overlap exists; otherwise the touch would not test it.
    ASSERT_LT(first.minX(), box.maxX());
    // Halfway between segment 1's left edge and the fruit's right edge, so the point lies in both.
    // The touch must reach segment 2's fruit even though segment 1's box covers it too.
    Vec2 at{(first.minX() + box.maxX()) / 2, box.midY()};
    session().touchDown(at);
    EXPECT_EQ(game->heldFruit(), last->getTag());
    EXPECT_FALSE(last->isVisible());
    lift(at);
    EXPECT_TRUE(last->isVisible());
}

}  // namespace
