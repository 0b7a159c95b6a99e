// The fruit stall: each wanted fruit, read from the game's state, is
// looked for on the moving shelves and dragged into the basket.
#include "activities/funzone/FruitView.h"
#include "engine/scene/Director.h"
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {
// Fruits this close to the screen's sides are left to come further in: the
// overlay's previous button sits at the left edge.
constexpr float kLeftMargin = 150, kRightMargin = 100;
// A fruit shows up on some shelf within this time.
constexpr double kFruitShowsWithin = 60;
// From a right fruit until the next turn (or the end) begins.
constexpr double kNextTurnWithin = 3;

int stateInt(const Node* layer, const char* field) {
    return static_cast<int>(layer->stateForDump().get(field).asNumber());
}
}  // namespace

std::string DaySolver::solveFruit(const Node* layer) {
    float width = session_.engine().director().getWinSize().width;
    const engine::Rect area = FruitView::kBasketArea;
    Vec2 basket = layer->convertToWorldSpace({area.midX(), area.midY()});
    // A shelf fruit of the number, on screen and clear of the edges.
    auto onShelf = [&](int number) -> Node* {
        for (Node* fruit : findAll([](const Node& n) { return n.getName() == "ShelfFruit"; })) {
            if (!fruit->isVisible() || fruit->getTag() != number) continue;
            engine::Rect box = fruit->getWorldBoundingBox();
            if (box.minX() > kLeftMargin && box.maxX() < width - kRightMargin) return fruit;
        }
        return nullptr;
    };
    for (int turn = 0; turn < FruitView::kTurns; ++turn) {
        std::string which = "turn " + std::to_string(turn) + ": ";
        if (!waitUntil([&] { return stateInt(layer, "wanted") != 0; }, kNextTurnWithin))
            return which + "no fruit wanted";
        int wanted = stateInt(layer, "wanted");
        if (!waitUntil([&] { return onShelf(wanted) != nullptr; }, kFruitShowsWithin))
            return which + "fruit " + std::to_string(wanted) + " never comes along";
        int before = stateInt(layer, "rightFruits");
        dragBetween(centreOf(onShelf(wanted)), basket);
        if (stateInt(layer, "rightFruits") != before + 1)
            return which + "fruit " + std::to_string(wanted) + " not taken";
    }
    if (!waitUntil([&] { return layer->stateForDump().get("won").asBool(); }, kNextTurnWithin))
        return "eight right fruits do not end the game";
    return {};
}

}  // namespace kit
