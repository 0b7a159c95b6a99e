// Bag packing played from the scene: the bags' wishes from the game's dump
// state, the belt tools by name with their tool number as their tag. A tool
// is taken only well inside the band where the belt answers touches, so the
// moving belt cannot carry it out from under the finger.
#include <string>

#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kBeltTools = 8;
// The band of the layer's height where a belt tool is taken (picks stop
// at 600).
constexpr float kPickLow = 60, kPickHigh = 540;
// Long enough for every segment of the belt to come round once more.
constexpr double kToolComesBackWithin = 15;
// The last bag's jump, until its refill wins the game.
constexpr double kWinShownWithin = 3;

int stateNumber(const Node* layer, const char* field) {
    return static_cast<int>(layer->stateForDump().get(field).asNumber());
}

// A belt tool the finger can take now: shown and inside the band.
bool takeable(const Node* layer, const Node* tool) {
    if (!tool->isVisible()) return false;
    Vec2 at = layer->convertToNodeSpace(DaySolver::centreOf(tool));
    return at.y >= kPickLow && at.y <= kPickHigh;
}

}  // namespace

std::string DaySolver::packBag(const Node* layer) {
    Node* bag = nullptr;
    Node* tool = nullptr;
    // A bag that is shown and still, and a takeable tool it wants.
    auto findPair = [&] {
        engine::Json state = layer->stateForDump();
        if (state.get("dragging").asBool()) return false;
        const auto& bags = state.get("bags").asArray();
        for (size_t i = 0; i < bags.size(); ++i) {
            const engine::Json& wish = bags[i];
            if (!wish.get("shown").asBool() || wish.get("jumping").asBool()) continue;
            int wanted = static_cast<int>(wish.get("wants").asNumber());
            for (int t = 0; t < kBeltTools; ++t) {
                Node* candidate = layer->getChildByName("BeltSegment" + std::to_string(t / 4));
                if (candidate)
                    candidate = candidate->getChildByName("BeltTool" + std::to_string(t));
                if (!candidate || candidate->getTag() != wanted || !takeable(layer, candidate))
                    continue;
                bag = layer->getChildByName("Bag" + std::to_string(i));
                tool = candidate;
                return bag != nullptr;
            }
        }
        return false;
    };
    if (!waitUntil(findPair, kToolComesBackWithin)) return "no tool on the belt for a waiting bag";
    int before = stateNumber(layer, "packsLeft");
    dragBetween(centreOf(tool), centreOf(bag));
    if (stateNumber(layer, "packsLeft") != before - 1)
        return "bag " + bag->getName() + " did not take tool " + std::to_string(tool->getTag());
    return {};
}

std::string DaySolver::solveBag(const Node* layer) {
    for (int guard = 0; guard < 40 && stateNumber(layer, "packsLeft") > 0; ++guard) {
        std::string fault = packBag(layer);
        if (!fault.empty())
            return "packs left " + std::to_string(stateNumber(layer, "packsLeft")) + ": " + fault;
    }
    if (stateNumber(layer, "packsLeft") != 0) return "packs left after the play";
    if (!waitUntil([&] { return layer->stateForDump().get("won").asBool(); }, kWinShownWithin))
        return "no win after the last pack";
    return {};
}

}  // namespace kit
