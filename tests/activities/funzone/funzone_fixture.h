#pragma once
// The fun-zone games opened the way a child opens them: a store scene, the
// level map that holds the game's icon over it, a tap on the icon; the game
// is then played by the test kit's solvers and closed back to the map.

#include <memory>
#include <string>

#include "app/Globals.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"
#include "menus/LevelScreen2.h"
#include "menus/LevelScreen3.h"
#include "store/LevelScreen.h"

namespace funzonetest {

using engine::Vec2;

inline constexpr engine::Size kTablet{1024, 768}, kPhone{1920, 1080};

// Which map shows a game's icon, and which icon it is.
struct GameIcon {
    int code;
    bool secondPage;
    int icon;
    const char* className;
};
inline constexpr GameIcon kFoodCourtIcon{kFoodCourt, false, 0, "FoodCourt"};
inline constexpr GameIcon kBagViewIcon{kBagView, true, 1, "BagView"};

class FunZoneFixture : public kit::GameFixture {
  protected:
    // The map over a store scene, as the store's bubbles open it.
    LevelMapBase* openMap(bool secondPage, engine::Size size = kTablet, uint64_t seed = 1) {
        launch(size, seed);
        engine().director().replaceScene(LevelScreen::createScene());
        step();
        engine::Node* store = findByClass("LevelScreen");
        EXPECT_NE(store, nullptr);
        if (!store) return nullptr;
        std::shared_ptr<LevelMapBase> map;
        if (secondPage)
            map = LevelScreen3::create();
        else
            map = LevelScreen2::create();
        openActivity(store, map);
        map_ = map;
        solver_ = std::make_unique<kit::DaySolver>(session());
        return map.get();
    }

    // The game opened from its icon on its map (null if it did not open).
    ActivityLayer* openGame(const GameIcon& game, engine::Size size = kTablet, uint64_t seed = 1) {
        LevelMapBase* page = openMap(game.secondPage, size, seed);
        if (!page) return nullptr;
        tapNode(page->icon(game.icon));
        wait(0.6);
        auto* layer = dynamic_cast<ActivityLayer*>(page->getChildByTag(kActivityTag));
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_EQ(layer->className(), game.className);
        }
        clearEvents();
        return layer;
    }

    LevelMapBase* map() { return dynamic_cast<LevelMapBase*>(map_.lock().get()); }
    kit::DaySolver& solver() { return *solver_; }
    engine::Json state(const engine::Node* layer) { return layer->stateForDump(); }
    int stateInt(const engine::Node* layer, const char* field) {
        return static_cast<int>(state(layer).get(field).asNumber());
    }

    // The next button once it pulses, tapped; then the map must hold no game,
    // show its back button and take touches again one second later.
    void closeThroughNext(ActivityLayer* game) {
        engine::Sprite* next = game->hint()->nextButton();
        ASSERT_TRUE(solver().waitUntil(
            [&] { return next->isVisible() && next->getNumberOfRunningActions() == 1; }, 3));
        tapNode(next);
        step();
        expectBackOnMap();
    }

    void expectBackOnMap() {
        LevelMapBase* page = map();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->getChildByTag(kActivityTag), nullptr);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_EQ(page->backButton()->getScaleX(), 0.3f);
        EXPECT_FALSE(page->touchListener()->isEnabled());
        wait(1.05);
        EXPECT_TRUE(page->touchListener()->isEnabled());
    }

  private:
    std::weak_ptr<engine::Node> map_;
    std::unique_ptr<kit::DaySolver> solver_;
};

}  // namespace funzonetest
