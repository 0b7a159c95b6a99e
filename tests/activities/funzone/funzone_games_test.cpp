// What the fun-zone games share: each is opened from its map, played to its
// end by its solver and closed through the next button, and each can be
// left early through the overlay's leave confirmation, back to its map.
#include <string>

#include "funzone_fixture.h"

namespace funzonetest {
namespace {

struct GameCase {
    GameIcon game;
    std::string (kit::DaySolver::*solve)(const engine::Node*);
};
const GameCase kGames[] = {
    {kFoodCourtIcon, &kit::DaySolver::solveFoodCourt},
    {kBagViewIcon, &kit::DaySolver::solveBag},
};

class FunZoneGamesTest : public FunZoneFixture {};

TEST_F(FunZoneGamesTest, EachGameIsPlayedToItsEndAndClosesBackToItsMap) {
    for (const GameCase& c : kGames) {
        for (engine::Size size : {kTablet, kPhone}) {
            SCOPED_TRACE(std::string(c.game.className) + (size == kPhone ? " phone" : " tablet"));
            ActivityLayer* game = openGame(c.game, size);
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(SelectedLevel, c.game.code);
            EXPECT_EQ((solver().*c.solve)(game), "");
            EXPECT_TRUE(state(game).get("won").asBool());
            // The sparkle comes on the frame after the win.
            step();
            engine::Node* particle = game->hint()->getChildByTag(HintAnimation::kParticleTag);
            ASSERT_NE(particle, nullptr);
            EXPECT_EQ(particle->getPosition(), (Vec2{512, 384}));
            bool sparkle = false;
            for (const engine::Json& e : events("sound", "play"))
                sparkle |= e.get("file").asString() == "finishparticle.mp3";
            EXPECT_TRUE(sparkle);
            closeThroughNext(game);
        }
    }
}

enum class Leave { PreviousButton, BackKey };

TEST_F(FunZoneGamesTest, LeavingEarlyThroughTheConfirmationReturnsToTheMap) {
    for (const GameCase& c : kGames) {
        for (Leave how : {Leave::PreviousButton, Leave::BackKey}) {
            SCOPED_TRACE(std::string(c.game.className) +
                         (how == Leave::BackKey ? " back key" : " previous button"));
            ActivityLayer* game = openGame(c.game);
            ASSERT_NE(game, nullptr);
            // The back key reaches the overlay two seconds after set-up.
            wait(2.1);
            if (how == Leave::BackKey)
                back();
            else
                tapNode(game->hint()->previousButton());
            ASSERT_EQ(countEvents("alert", "show"), 1u);
            // "Keep Playing" changes nothing.
            ASSERT_TRUE(session().answerAlert(-2));
            EXPECT_EQ(map()->getChildByTag(kActivityTag), game);
            EXPECT_EQ(SelectedLevel, c.game.code);

            if (how == Leave::BackKey)
                back();
            else
                tapNode(game->hint()->previousButton());
            ASSERT_TRUE(session().answerAlert(-1));  // "Back"
            expectBackOnMap();
        }
    }
}

}  // namespace
}  // namespace funzonetest
