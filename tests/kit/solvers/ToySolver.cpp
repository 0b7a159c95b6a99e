// Toy repair: each broken toy tapped down to the table, repaired with its
// own tool, and waited for until it is back on its shelf.
#include <string>

#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kRepairedTag = 420;
// Cleaning counts as finished at three or fewer entries, not at an empty list, so both the rubbing
// loop and the check after it compare against this number.
constexpr size_t kCheckpointsLeftWhenClean = 3;
// Moves the towel may take before the solver gives up.
constexpr int kMostRubs = 40;

// Looks at direct children only, so stitches and part places are asked of the toy, while tools are
// asked of the layer. A null parent gives null.
Node* named(const Node* parent, const std::string& name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

size_t checkpointsLeft(const Node* layer) {
    return layer->stateForDump().get("checkpoints").asArray().size();
}

bool tableFree(const Node* layer) {
    return layer->stateForDump().get("tableFree").asBool();
}

}  // namespace

// Takes one toy through its whole trip before touching the next, since all three share the table.
// The result is empty on success, else the first failure, prefixed with the toy's name where one
// is at hand.
std::string DaySolver::solveToy(const Node* layer) {
    Node* tray = named(layer, "Tray");
    if (!tray) return "no tray";
    for (const char* toyName : {"SewingToy", "PartsToy", "CleaningToy"}) {
        const std::string which = std::string(toyName) + ": ";
        Node* toy = named(layer, toyName);
        if (!toy) return which + "missing";
        // A toy already repaired is passed over, so the solver can also finish a half-played
        // layer.
        if (toy->getTag() == kRepairedTag) continue;
        if (!waitUntil([&] { return tableFree(layer); }, 3)) return which + "the table stays busy";
        tapNode(toy);
        // On the table, its tools up.
        if (!waitUntil(
                [&] {
                    // Stillness alone would not prove arrival, as a toy resting on its shelf may
                    // have no running actions either; the scale of 1 is the added sign that it has
                    // come to the table.
                    return toy->getNumberOfRunningActions() == 0 &&
                           tray->getNumberOfRunningActions() == 0 && toy->getScaleX() == 1;
                },
                2))
            return which + "does not come to the table";
        // The tools a frame after the tray: they all arrive together.
        wait(0.05);

        if (toy->getName() == "SewingToy") {
            Node* holder = named(layer, "NeedleHolder");
            Node* needle = named(layer, "Needle");
            if (!holder || !needle) return which + "no needle";
            engine::Size size = needle->getContentSize();
            // The touch stays down over all six stitches, with waits in between, which is why this
            // is spelled out instead of using `dragBetween`.
            session_.touchDown(centreOf(holder));
            session_.stepFrame();
            for (int k = 1; k <= 6; ++k) {
                Node* stitch = named(toy, "Stitch" + std::to_string(k));
                if (!stitch) return which + "no stitch " + std::to_string(k);
                // Full opacity marks a sewn stitch, both for skipping it here and for the wait
                // below.
                if (stitch->getOpacity() == 255) continue;
                // The needle hangs from the finger by its top-left corner,
                // which is where it sews.
                Vec2 at =
                    layer->convertToNodeSpace(toy->convertToWorldSpace(stitch->getPosition()));
                // The finger holds the needle's centre, half a width right of and half a height
                // below the corner. For a 40 by 100 needle and a stitch at (200, 300), the finger
                // goes to (220, 250).
                Vec2 finger = at + Vec2{size.width / 2, -size.height / 2};
                session_.touchMove(layer->convertToWorldSpace(finger));
                session_.stepFrame();
                if (!waitUntil(
                        [&] {
                            return stitch->getOpacity() == 255 &&
                                   needle->getNumberOfRunningActions() == 0;
                        },
                        1))
                    return which + "stitch " + std::to_string(k) + " not sewn";
            }
            session_.touchUp(centreOf(holder));
            session_.stepFrame();
        } else if (toy->getName() == "PartsToy") {
            for (int k = 1; k <= 3; ++k) {
                Node* part = named(layer, "Part" + std::to_string(k));
                Node* place = named(toy, "PartPlace" + std::to_string(k));
                if (!part || !place) return which + "no part " + std::to_string(k);
                // The place is a child of the toy, so its position goes through the toy's space,
                // not the layer's.
                dragBetween(centreOf(part), toy->convertToWorldSpace(place->getPosition()));
                if (place->getOpacity() != 255)
                    return which + "part " + std::to_string(k) + " does not fit";
            }
        } else {
            Node* towel = named(layer, "Towel");
            if (!towel) return which + "no towel";
            session_.touchDown(centreOf(towel));
            session_.stepFrame();
            // Each move wipes the first checkpoint left under the towel.
            for (int rub = 0; rub < kMostRubs && checkpointsLeft(layer) > kCheckpointsLeftWhenClean;
                 ++rub) {
                // The dump is kept in a local because `first` refers into it. The loop condition
                // guarantees more than three entries, so `front()` has something to return.
                engine::Json state = layer->stateForDump();
                const engine::Json& first = state.get("checkpoints").asArray().front();
                Vec2 at{static_cast<float>(first.asArray()[0].asNumber()),
                        static_cast<float>(first.asArray()[1].asNumber())};
                session_.touchMove(layer->convertToWorldSpace(at));
                session_.stepFrame();
            }
            session_.touchUp(centreOf(toy));
            session_.stepFrame();
            // The loop also ends when the rubs run out, so the count is tested again. At one
            // checkpoint a move, 40 rubs bring at most 43 down to 3.
            if (checkpointsLeft(layer) > kCheckpointsLeftWhenClean) return which + "still dirty";
        }

        if (!waitUntil(
                [&] {
                    // All three are needed before the next toy: the repair is recorded, the table
                    // is free again and the toy has stopped moving.
                    return toy->getTag() == kRepairedTag && tableFree(layer) &&
                           toy->getNumberOfRunningActions() == 0;
                },
                3))
            return which + "never goes back repaired";
    }
    // The task is done a moment after the last toy is back.
    const auto* activity = dynamic_cast<const ActivityLayer*>(layer);
    if (!activity) return "not an activity";
    // Only visibility is checked and the button is not tapped, so the layer is left open for the
    // caller.
    if (!waitUntil([&] { return activity->hint()->nextButton()->isVisible(); }, 2))
        return "no next button after three repairs";
    return {};
}

}  // namespace kit
