// Trolley arranging: every loose trolley into the line and every loose
// basket onto the stack, one drag each.
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "kit/DaySolver.h"

namespace kit {

namespace {

using engine::Node;
using engine::Sprite;

constexpr const char* kTrolleyFile = "Trolly_Trolly.png";
constexpr const char* kBasketFile = "Trolly_Basket1.png";
constexpr float kLooseScale = 0.75f;
constexpr int kEmptyPlace = 150;
constexpr int kMaxDrags = 20;
// A drop slides into its place in 0.2 s.
constexpr double kLandSeconds = 0.25;

std::vector<Sprite*> spritesOf(const Node* layer, const char* file, bool loose) {
    std::vector<Sprite*> out;
    for (const auto& child : layer->getChildren()) {
        auto* s = dynamic_cast<Sprite*>(child.get());
        if (!s || s->getTextureName() != file) continue;
        if ((s->getScaleX() == kLooseScale) == loose) out.push_back(s);
    }
    return out;
}

// The loose ones in the order a touch tests them: trolley i, then basket i.
std::vector<Sprite*> looseInTouchOrder(const Node* layer) {
    auto trolleys = spritesOf(layer, kTrolleyFile, true);
    auto baskets = spritesOf(layer, kBasketFile, true);
    std::vector<Sprite*> out;
    for (size_t i = 0; i < trolleys.size() || i < baskets.size(); ++i) {
        if (i < trolleys.size()) out.push_back(trolleys[i]);
        if (i < baskets.size()) out.push_back(baskets[i]);
    }
    return out;
}

// An empty place of the kind (hidden ones take the drop too).
Sprite* emptyPlace(const Node* layer, const std::string& file) {
    for (Sprite* place : spritesOf(layer, file.c_str(), false))
        if (place->getOpacity() == kEmptyPlace && place->getLocalZOrder() == 0) return place;
    return nullptr;
}

}  // namespace

std::string DaySolver::solveTrolly(const Node* layer) {
    for (int drag = 0; drag < kMaxDrags; ++drag) {
        std::vector<Sprite*> loose = looseInTouchOrder(layer);
        Sprite* next = nullptr;
        for (Sprite* each : loose)
            if (each->isVisible()) next = next ? next : each;
        if (!next) break;
        // Spots may overlap: the touch takes the first one whose box holds it.
        engine::Vec2 at = centreOf(next);
        Sprite* picked = next;
        for (Sprite* each : loose) {
            if (each->isVisible() && each->getWorldBoundingBox().containsPoint(at)) {
                picked = each;
                break;
            }
        }
        Sprite* place = emptyPlace(layer, picked->getTextureName());
        if (!place) return "no empty place for " + picked->getTextureName();
        engine::Vec2 to = layer->convertToWorldSpace(place->getPosition());
        dragBetween(at, to);
        wait(kLandSeconds);
        if (picked->isVisible()) return picked->getTextureName() + " not put away";
    }
    if (!layer->stateForDump().get("done").asBool()) return "trolleys or baskets left";
    return {};
}

}  // namespace kit
