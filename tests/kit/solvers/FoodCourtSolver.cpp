// The food court played from the scene: the order, the tray's state and the
// point where the customer takes the tray from the game's dump state, the
// items and the tray by name.
#include <string>

#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

// A customer walks in (3 s) after the one before has walked off (7 s).
constexpr double kOrderShownWithin = 12;
constexpr int kMaxCustomers = 10;

std::string trayState(const Node* layer) {
    return layer->stateForDump().get("tray").asString();
}

}  // namespace

std::string DaySolver::fillFoodTray(const Node* layer) {
    auto ordering = [&] {
        engine::Json state = layer->stateForDump();
        return !state.get("order").asArray().empty() && state.get("tray").asString() != "full";
    };
    if (!waitUntil(ordering, kOrderShownWithin)) return "no order shown";
    Node* tray = layer->getChildByName("Tray");
    if (!tray) return "no tray";
    engine::Json state = layer->stateForDump();
    for (const engine::Json& value : state.get("order").asArray()) {
        std::string name = "Item" + std::to_string(static_cast<int>(value.asNumber()));
        Node* item = layer->getChildByName(name);
        if (!item) return "no " + name;
        // On the tray already.
        if (!item->isVisible()) continue;
        dragBetween(centreOf(item), centreOf(tray));
        if (item->isVisible()) return name + " not put on the tray";
    }
    if (trayState(layer) != "full") return "the tray is not full after the order";
    return {};
}

std::string DaySolver::serveFoodTray(const Node* layer) {
    Node* tray = layer->getChildByName("Tray");
    if (!tray) return "no tray";
    engine::Json state = layer->stateForDump();
    const auto& point = state.get("handOverPoint").asArray();
    if (point.size() != 2) return "no hand-over point";
    Vec2 handOver{static_cast<float>(point[0].asNumber()), static_cast<float>(point[1].asNumber())};
    dragBetween(centreOf(tray), layer->convertToWorldSpace(handOver));
    if (trayState(layer) != "delivered") return "the customer did not take the tray";
    return {};
}

std::string DaySolver::solveFoodCourt(const Node* layer) {
    auto won = [&] { return layer->stateForDump().get("won").asBool(); };
    for (int served = 0; served < kMaxCustomers && !won(); ++served) {
        std::string which = "customer " + std::to_string(served) + ": ";
        std::string fault = fillFoodTray(layer);
        if (fault.empty()) fault = serveFoodTray(layer);
        if (!fault.empty()) return which + fault;
        // Walking off with the tray; then the next one walks in and thinks
        // of an order, or the game is won.
        auto next = [&] { return won() || !layer->stateForDump().get("order").asArray().empty(); };
        if (!waitUntil(next, kOrderShownWithin)) return which + "never walks off";
    }
    if (!won()) return "no win after the customers";
    return {};
}

}  // namespace kit
