// The cake customer: the oven in the order of its button's stages, one free
// option of each category, Done, and the cupcake handed to the boy.
#include <functional>
#include <string>

#include "engine/scene/Node.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

// Depth-first search through all descendants: a child's name is tested before its own subtree, and
// the first match wins. The root itself is never tested, and null means no match. Starting at an
// option instead of the layer limits the search to that option's own badge.
Node* named(const Node* root, const std::string& name) {
    for (const auto& child : root->getChildren()) {
        if (child->getName() == name) return child.get();
        if (Node* found = named(child.get(), name)) return found;
    }
    return nullptr;
}

engine::Json cakeState(const Node* layer) {
    return layer->stateForDump();
}

// Every call takes a fresh dump, so a wait condition built on it sees the current value on each
// check.
int stateInt(const Node* layer, const char* field) {
    return static_cast<int>(cakeState(layer).get(field).asNumber());
}

}  // namespace

// Returns an empty string on success, otherwise a sentence naming the first step that failed. Each
// step is confirmed from the dump or the scene before the next touch, because later touches rely
// on the stage reached: the button stage must read 1, 4, 6 and then 7.
std::string DaySolver::solveCake(const Node* layer) {
    auto need = [&](const char* name) { return named(layer, name); };
    Node* cupcake = need("Cupcake");
    Node* button = need("OvenButton");
    Node* handle = need("DoorHandle");
    Node* bottom = need("DoorBottom");
    Node* ovenSpot = need("OvenSpot");
    Node* plateSpot = need("PlateSpot");
    if (!cupcake || !button || !handle || !bottom || !ovenSpot || !plateSpot)
        return "the oven or the cupcake is missing";
    // The marker's position is converted as a point in the layer's own space, which holds for
    // markers that are direct children of the layer.
    auto spot = [&](Node* marker) { return layer->convertToWorldSpace(marker->getPosition()); };
    auto stage = [&] { return stateInt(layer, "stage"); };
    auto buttonStage = [&] { return stateInt(layer, "buttonStage"); };
    auto still = [](Node* node) { return node->getNumberOfRunningActions() == 0; };

    tapNode(handle);
    if (cakeState(layer).get("door").asString() != "open") return "the door does not open";
    dragBetween(centreOf(cupcake), spot(ovenSpot));
    if (!waitUntil([&] { return buttonStage() == 1 && still(cupcake); }, 2))
        return "the cupcake does not stand in the oven";
    tapNode(bottom);
    if (!waitUntil([&] { return buttonStage() == 4; }, 2)) return "the door does not close";
    tapNode(button);
    if (!waitUntil([&] { return buttonStage() == 6 && still(button); }, 5))
        return "the oven does not bake";
    tapNode(button);
    if (buttonStage() != 7) return "the oven does not stop";
    // The result is ignored on purpose: a button still moving after this time does not fail the
    // run.
    waitUntil([&] { return still(button); }, 1);
    tapNode(handle);
    if (stage() != 3) return "the door does not open on the baked cupcake";
    dragBetween(centreOf(cupcake), spot(plateSpot));
    Node* categories = need("CategoryList");
    Node* options = need("OptionList");
    if (!categories || !options) return "no panels";
    if (!waitUntil([&] { return still(cupcake) && still(categories) && still(options); }, 3))
        return "the panels do not come in";

    // One free option of each category, among those the list shows.
    for (int category = 1; category <= 3; ++category) {
        std::string which = "category " + std::to_string(category) + ": ";
        Node* tab = need(("CategoryButton" + std::to_string(category)).c_str());
        if (!tab) return which + "no button";
        tapNode(tab);
        if (stateInt(layer, "category") != category) return which + "not chosen";
        wait(0.6);
        // Measured after the wait, so that the box and the option centres tested against it belong
        // to the same settled list.
        engine::Rect shown = options->getWorldBoundingBox();
        Node* chosen = nullptr;
        // Stops at the first option that has a hidden badge and its centre inside the list. If
        // option 1 shows its badge and option 2 lies outside the box, option 3 is chosen. An
        // option without a badge node is skipped, not taken as free.
        for (int n = 1; n <= 10 && !chosen; ++n) {
            Node* option = need(("OptionButton" + std::to_string(n)).c_str());
            Node* badge = option ? named(option, "LockBadge") : nullptr;
            if (!option || !badge || badge->isVisible()) continue;
            if (shown.containsPoint(centreOf(option))) chosen = option;
        }
        if (!chosen) return which + "no free option in sight";
        tapNode(chosen);
        // Categories count from 1 but the array from 0, so category 3 reads entry 2.
        if (!cakeState(layer).get("used").asArray()[static_cast<size_t>(category - 1)].asBool())
            return which + "the option does not take";
        waitUntil([&] { return still(chosen) && still(tab); }, 1);
    }

    Node* done = need("DoneButton");
    if (!done || !waitUntil([&] { return cakeState(layer).get("doneShown").asBool(); }, 2))
        return "no Done button";
    tapNode(done);
    if (!waitUntil([&] { return cakeState(layer).get("customer").asString() == "waiting"; }, 6))
        return "the customer does not wait for the cupcake";
    Node* customerSpot = need("CustomerSpot");
    if (!customerSpot) return "no customer spot";
    dragBetween(centreOf(cupcake), spot(customerSpot));
    const auto* activity = dynamic_cast<const ActivityLayer*>(layer);
    if (!activity) return "not an activity";
    engine::Sprite* next = activity->hint()->nextButton();
    // Ready means exactly one running action here, not none as in `still`; a visible button with
    // zero or two actions keeps the wait going.
    if (!waitUntil([&] { return next->isVisible() && next->getNumberOfRunningActions() == 1; }, 3))
        return "no next button after the hand-over";
    wait(0.6);
    tapNode(next);
    wait(0.1);
    if (findByClass("CakeView")) return "the cake stays open";
    return {};
}

}  // namespace kit
