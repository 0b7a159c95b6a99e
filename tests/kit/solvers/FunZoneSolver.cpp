// The fun zone from the store: the store bubble of the map that holds the
// game, the game's icon, the game's solver, the way out of the game and
// the map's back button.
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"
#include "menus/LevelMapBase.h"

namespace kit {

using engine::Node;
using engine::Sprite;

namespace {
// The store's bubbles and the maps they open, in the order they are tried.
struct MapPage {
    const char* bubble;
    const char* mapClass;
};
constexpr MapPage kPages[] = {{"FunZoneBubble", "LevelScreen2"}, {"ShopBubble", "LevelScreen3"}};

// The store opens a map 0.3 s after its bubble, a map its game 0.5 s
// after its icon; a closed game leaves the map's touches off for 1 s.
constexpr double kOpenWithin = 2;
// The leave dialog's "Back" button.
constexpr int kLeaveButton = -1;
}  // namespace

std::string DaySolver::playFunZoneGame(int code) {
    const ActivityEntry* entry = ActivityRegistry::find(code);
    if (!entry) return "fun-zone game " + std::to_string(code) + " is not built";
    int index = code - LevelMapBase::kFirstGameCode;
    if (index < 0 || index >= LevelMapBase::kIconCount)
        return "code " + std::to_string(code) + " is no fun-zone game";
    const std::string& game = entry->className;

    for (const MapPage& page : kPages) {
        if (!store()) return "not in the store";
        if (!waitUntil([&] { return storeState().get("touchEnabled").asBool(); }, kOpenWithin))
            return "the store takes no touches";
        Node* bubble = findByName(page.bubble);
        if (!bubble) return std::string("no ") + page.bubble;
        tapNode(bubble);
        LevelMapBase* map = nullptr;
        auto mapReady = [&] {
            map = dynamic_cast<LevelMapBase*>(findByClass(page.mapClass));
            return map && map->touchListener()->isEnabled();
        };
        if (!waitUntil(mapReady, kOpenWithin)) return std::string(page.bubble) + " opens no map";

        // An icon at scale 0 is a game played from the other page.
        engine::Rect box = map->icon(index)->getWorldBoundingBox();
        bool holds = box.size.width > 0 && box.size.height > 0;
        if (holds) {
            tapNode(map->icon(index));
            if (!waitUntil([&] { return findByClass(game) != nullptr; }, kOpenWithin))
                return game + " does not open from " + page.mapClass;
            auto* layer = dynamic_cast<ActivityLayer*>(findByClass(game));
            if (!layer) return game + " is no activity layer";
            std::string fault = playActivity(code, layer);
            if (!fault.empty()) return game + ": " + fault;

            // Out through the next button once the game has ended, else
            // through the previous button and the leave confirmation.
            Sprite* next = layer->hint()->nextButton();
            if (next->isVisible()) {
                if (!waitUntil([&] { return next->getNumberOfRunningActions() == 1; }, 1))
                    return game + ": its next button takes no tap";
                tapNode(next);
            } else {
                tapNode(layer->hint()->previousButton());
                if (!session_.answerAlert(kLeaveButton)) return game + ": no leave confirmation";
            }
            if (!waitUntil([&] { return findByClass(game) == nullptr; }, 1))
                return game + " stays open";
            if (SelectedLevel != 0) return game + " leaves SelectedLevel at its code";
            if (!waitUntil(mapReady, kOpenWithin)) return game + " leaves its map without touches";
        }
        tapNode(map->backButton());
        if (!waitUntil([&] { return findByClass(page.mapClass) == nullptr; }, kOpenWithin))
            return std::string(page.mapClass) + ": the back button leads nowhere";
        if (holds) return {};
    }
    return "no map holds " + game;
}

}  // namespace kit
