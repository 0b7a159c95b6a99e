// The cold-drink customer, played as a child plays it: every note from the
// tray into the money slot, the button of the drink in the thought bubble,
// the drink from the outlet into the customer's hand, the next button.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

// A note lies on the tray (z-order 5) once its slide has ended.
constexpr int kNoteOnTrayZ = 5;
constexpr double kNotesReadyWithin = 4;
constexpr double kNoteInWithin = 1;
constexpr double kDrinkReadyWithin = 3;
constexpr double kNextButtonWithin = 3;

std::vector<Node*> children(const Node* layer, const std::string& name) {
    std::vector<Node*> out;
    for (const auto& child : layer->getChildren())
        if (child->getName() == name) out.push_back(child.get());
    return out;
}

Node* child(const Node* layer, const std::string& name) {
    auto all = children(layer, name);
    return all.empty() ? nullptr : all.front();
}

double stateNumber(const Node* layer, const char* field) {
    return layer->stateForDump().get(field).asNumber();
}

}  // namespace

std::string DaySolver::solveColdDrink(const Node* layer) {
    Node* slot = child(layer, "MoneySlot");
    Node* hand = child(layer, "CustomerHand");
    auto* drink = dynamic_cast<Sprite*>(child(layer, "DispensedDrink"));
    auto* bubble = child(layer, "WantedBubble");
    if (!slot || !hand || !drink || !bubble) return "no slot, hand, drink or bubble";
    Node* wanted = nullptr;
    for (const auto& each : bubble->getChildren())
        if (each->getName() == "WantedDrink") wanted = each.get();
    if (!wanted) return "no wanted drink in the bubble";

    std::vector<Node*> notes = children(layer, "TrayNote");
    if (static_cast<int>(notes.size()) != wanted->getTag())
        return "the tray holds " + std::to_string(notes.size()) + " notes for a price of " +
               std::to_string(wanted->getTag());
    auto settled = [&] {
        for (Node* note : notes)
            if (note->getNumberOfRunningActions() != 0) return false;
        return true;
    };
    if (!waitUntil(settled, kNotesReadyWithin)) return "the notes never lie on the tray";
    Vec2 slotAt = layer->convertToWorldSpace(slot->getPosition());
    for (size_t i = 0; i < notes.size(); ++i) {
        // The first note still on the tray: a touch takes the first note
        // under it, and the notes before this one are in the slot.
        Node* note = nullptr;
        for (Node* each : notes)
            if (!note && each->getLocalZOrder() == kNoteOnTrayZ) note = each;
        if (!note) return "no note left on the tray";
        dragBetween(centreOf(note), slotAt);
        if (!waitUntil([&] { return stateNumber(layer, "paid") == static_cast<double>(i + 1); },
                       kNoteInWithin))
            return "note " + std::to_string(i) + " never goes in";
    }

    // The wanted drink's number, read from its picture.
    int number = 0;
    if (auto* picture = dynamic_cast<Sprite*>(wanted))
        std::sscanf(picture->getTextureName().c_str(), "CD_Drink%d.png", &number);
    Node* button = child(layer, "DrinkButton" + std::to_string(number));
    if (!button) return "no button for drink " + std::to_string(number);
    tapNode(button);
    if (!waitUntil([&] { return layer->stateForDump().get("drink").asString() == "outlet"; },
                   kDrinkReadyWithin))
        return "no drink in the outlet";
    dragBetween(centreOf(drink), centreOf(hand));

    const auto* activity = dynamic_cast<const ActivityLayer*>(layer);
    if (!activity) return "not an activity layer";
    Sprite* next = activity->hint()->nextButton();
    if (!waitUntil([&] { return next->isVisible() && next->getNumberOfRunningActions() == 1; },
                   kNextButtonWithin))
        return "no next button after the hand-over";
    wait(0.6);
    tapNode(next);
    wait(0.1);
    if (findByClass("ColdDrinkView")) return "the cold drinks stay open";
    return {};
}

}  // namespace kit
