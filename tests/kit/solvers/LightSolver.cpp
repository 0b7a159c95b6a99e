// The light game: GO at the tutorial's end, then GO on the frame the
// lights meet, read from the game's state, and Next to the faster level.
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;

namespace {
// The tutorial run takes nine steps of 0.4 s.
constexpr double kTutorialWithin = 5;
// A whole swing at level 1: 18 steps of 0.12 s.
constexpr double kSwingWithin = 3;
// The GO press before the judgement.
constexpr double kJudgedWithin = 0.5;

engine::Json stateOf(const Node* layer) {
    return layer->stateForDump();
}
int stateInt(const Node* layer, const char* field) {
    return static_cast<int>(stateOf(layer).get(field).asNumber());
}
}  // namespace

std::string DaySolver::solveLight(const Node* layer) {
    Node* go = findByName("GoButton");
    if (!go) return "no GO button";
    if (!waitUntil([&] { return !stateOf(layer).get("tutorialRun").asBool(); }, kTutorialWithin))
        return "the tutorial never stops";
    tapNode(go);
    if (stateOf(layer).get("tutorialMode").asBool()) return "the tutorial's GO is not taken";

    int level = stateInt(layer, "level");
    // The lights part first; the next time they meet is the one to catch.
    auto lit = [&] { return stateInt(layer, "lit"); };
    if (!waitUntil([&] { return lit() != 1; }, kSwingWithin)) return "the lights never part";
    if (!waitUntil([&] { return lit() == 1; }, kSwingWithin)) return "the lights never meet";
    tapNode(go);
    if (!waitUntil([&] { return stateOf(layer).get("panel").asString() == "win"; }, kJudgedWithin))
        return "GO while the lights meet does not win";
    Node* next = findByName("NextButton");
    if (!next) return "no Next button";
    tapNode(next);
    engine::Json after = stateOf(layer);
    if (after.get("panel").asString() != "none" || !after.get("stepping").asBool() ||
        stateInt(layer, "level") != level + 1)
        return "Next does not start the next level";
    return {};
}

}  // namespace kit
