// Candy mixture: every loose candy into its own compartment, one drag each.
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "kit/DaySolver.h"

namespace kit {

namespace {

using engine::Node;
using engine::Sprite;

constexpr int kDoneTag = 200;
// One drag sorts one candy; a guard against a task that takes none.
constexpr int kMaxDrags = 100;

bool isCandy(const Sprite& s) {
    return s.getTextureName().rfind("CV_Candy", 0) == 0;
}

// Loose candies carry their kind as name, in creation order (the order in
// which a touch tests them); their sorted copies are unnamed.
std::vector<Sprite*> looseCandies(const Node* layer) {
    std::vector<Sprite*> out;
    for (const auto& child : layer->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get()); s && isCandy(*s) && !s->getName().empty())
            out.push_back(s);
    return out;
}

Sprite* sortedPlaceOf(const Node* layer, const std::string& kind) {
    std::string file = "CV_Candy" + kind + ".png";
    for (const auto& child : layer->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get());
            s && s->getName().empty() && s->getTextureName() == file)
            return s;
    return nullptr;
}

const Sprite* background(const Node* layer) {
    for (const auto& child : layer->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get()); s && s->getTextureName() == "CV_Bg.jpg")
            return s;
    return nullptr;
}

}  // namespace

std::string DaySolver::solveCandyMixture(const Node* layer) {
    const Sprite* bg = background(layer);
    if (!bg) return "no background";
    auto unsorted = [](const Sprite* s) { return s->isVisible() && s->getOpacity() != 0; };
    for (int drag = 0; drag < kMaxDrags && bg->getTag() != kDoneTag; ++drag) {
        std::vector<Sprite*> candies = looseCandies(layer);
        Sprite* next = nullptr;
        for (Sprite* candy : candies)
            if (unsorted(candy)) next = next ? next : candy;
        if (!next) break;
        // Candies may overlap: the touch takes the first unsorted one whose
        // box holds the point, and that one is carried home.
        engine::Vec2 at = centreOf(next);
        Sprite* picked = next;
        for (Sprite* candy : candies) {
            if (unsorted(candy) && candy->getWorldBoundingBox().containsPoint(at)) {
                picked = candy;
                break;
            }
        }
        Sprite* home = sortedPlaceOf(layer, picked->getName());
        if (!home) return "no place for candy kind " + picked->getName();
        dragBetween(at, centreOf(home));
        if (unsorted(picked)) return "candy of kind " + picked->getName() + " not sorted";
    }
    if (bg->getTag() != kDoneTag) return "candies left unsorted";
    return {};
}

}  // namespace kit
