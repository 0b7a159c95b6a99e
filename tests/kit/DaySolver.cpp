/*
 * Plays a day of the game from outside, by touches on the running scene and by reading its nodes
 * and dumped state. A day runs in a fixed order: clean the floor, do the manager tasks, open the
 * shop, serve the customers, close. Each step returns an empty string when it worked or a text
 * naming the fault, and the callers stop at the first fault. For a task or customer, playActivity
 * picks the solver from a table by activity code, and the solver finds its pieces by name, tag or
 * texture. The picking and weighing solvers note the kinds taken in taken_, which checkBill later
 * compares with the goods on the checkout belt.
 */
#include "kit/DaySolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "activities/customer/BillPayView.h"
#include "app/Globals.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"
#include "framework/HintAnimation.h"
#include "store/LevelScreenLayout.h"

namespace kit {

using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

// A point of the clock's tap area, in the clock popup's coordinates.
constexpr Vec2 kClockPoint{513, 565};
// From the store's set-up until the clock popup has grown.
constexpr double kClockShownAfter = 0.9;
// From the clock tap until the cleaning tool is ready.
constexpr double kToolReadyAfter = 7.4;
// From the last piece of dirt until the task marks show.
constexpr double kMarksShownAfter = 1.9;
// From a tap on a mark or a bubble until the activity is open.
constexpr double kActivityOpenAfter = 0.6;
// A picking activity's list settles before its goods take touches.
constexpr double kPickingReadyAfter = 0.5;
// From the last task until the open sign shows.
constexpr double kOpenSignAfter = 1.1;

// Manager goods on the tray lie left of the parking place off screen.
constexpr float kOnTrayX = 1000;
// Both replacement activities give this tag to the places where goods belong, which tells a place
// from a good of the same kind.
constexpr int kSilhouetteTag = 420;
// The weighing scale's resting point, in the layer's coordinates.
constexpr Vec2 kScalePoint{800, 397};
// Taken from the checkout itself, so that the key presses can tell OK from a digit by its number.
constexpr int kOkKey = BillPayView::kOkKey;
constexpr int kPin[] = {1, 9, 8, 4};

// Looks only at direct children of the layer and skips those that are no sprites. The pointers are
// borrowed from the tree, which keeps ownership.
std::vector<Sprite*> sprites(const Node* layer, const std::function<bool(const Sprite&)>& match) {
    std::vector<Sprite*> out;
    for (const auto& child : layer->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get()); s && match(*s)) out.push_back(s);
    return out;
}

// With several matches the earliest child wins; without one the result is null, which the callers
// turn into a fault or a skip.
Sprite* sprite(const Node* layer, const std::function<bool(const Sprite&)>& match) {
    auto all = sprites(layer, match);
    return all.empty() ? nullptr : all.front();
}

// Searching backwards from position 0 can only match at the start of the name, so this is a plain
// prefix test.
bool textureStarts(const Sprite& s, const std::string& prefix) {
    return s.getTextureName().rfind(prefix, 0) == 0;
}

// A child of the layer by name, looking into its shopping list too.
Node* child(const Node* layer, const std::string& name) {
    for (const auto& node : layer->getChildren()) {
        if (node->getName() == name) return node.get();
        if (node->getName() == "ShoppingList")
            if (Node* found = child(node.get(), name)) return found;
    }
    return nullptr;
}

// A null node or one of another class gives an empty text, so the result of a failed search can be
// passed in directly.
std::string labelText(const Node* node) {
    auto* label = dynamic_cast<const engine::Label*>(node);
    return label ? label->getString() : std::string();
}

// The solver reads the tree between frames, never while it is drawn, so
// the order each node keeps is the drawing order (and costs no copy).
void collect(Node* node, const std::function<bool(const Node&)>& match, std::vector<Node*>& out) {
    // A node comes before its children, and siblings come in drawing order. The last match in the
    // list is therefore drawn on top, which sortCheckoutNotes depends on.
    if (match(*node)) out.push_back(node);
    for (Node* each : node->getChildrenInDrawOrder())
        collect(each, match, out);
}

// Walks in the same order as collect but stops at the first match, so it finds what would be the
// front of that list.
Node* first(Node* node, const std::function<bool(const Node&)>& match) {
    if (match(*node)) return node;
    for (Node* each : node->getChildrenInDrawOrder())
        if (Node* found = first(each, match)) return found;
    return nullptr;
}

// Reads the state at the moment of the call, so a condition inside waitUntil sees each change.
// Fractions are cut off.
int stateInt(const Node* layer, const char* field) {
    return static_cast<int>(layer->stateForDump().get(field).asNumber());
}

std::string stateText(const Node* layer, const char* field) {
    return layer->stateForDump().get(field).asString();
}

}  // namespace

// A slot counts as built when its activity code is registered. doManagerTask and serveCustomer
// make the same lookup and report a fault for any other slot.
bool DaySolver::isBuiltManagerSlot(int slot) {
    return ActivityRegistry::find(managerActivityCode(slot)) != nullptr;
}

bool DaySolver::isBuiltCustomerSlot(int slot) {
    return ActivityRegistry::find(customerActivityCode(slot)) != nullptr;
}

// --- reading the scene ---------------------------------------------------------------

std::vector<Node*> DaySolver::findAll(const std::function<bool(const Node&)>& match) const {
    std::vector<Node*> out;
    // Between scenes there may be none running; the list is then empty.
    if (auto* scene = session_.engine().director().getRunningScene()) collect(scene, match, out);
    return out;
}

Node* DaySolver::findFirst(const std::function<bool(const Node&)>& match) const {
    auto* scene = session_.engine().director().getRunningScene();
    return scene ? first(scene, match) : nullptr;
}

Node* DaySolver::findByName(const std::string& name) const {
    return findFirst([&](const Node& n) { return n.getName() == name; });
}

Node* DaySolver::findByClass(const std::string& className) const {
    return findFirst([&](const Node& n) { return n.className() == className; });
}

// Gives world coordinates, the ones touches are sent in. The node must not be null, and a moving
// node has to be measured right before the touch.
Vec2 DaySolver::centreOf(const Node* node) {
    engine::Rect box = node->getWorldBoundingBox();
    return {box.midX(), box.midY()};
}

// The dump's scene name, without dumping the whole tree every frame: a
// plain scene is named after the game layer it holds.
std::string DaySolver::sceneName() const {
    engine::Scene* scene = session_.engine().director().getRunningScene();
    if (!scene) return {};
    // A plain Scene whose first child is a LevelScreen is reported as LevelScreen, while a scene
    // class of its own keeps its name.
    std::string name = scene->className();
    if (name == "Scene" && !scene->getChildren().empty())
        name = scene->getChildren().front()->className();
    return name;
}

Node* DaySolver::store() const {
    return findByClass("LevelScreen");
}

// Without a store in the running scene this is an empty value and not an object, which storeSlots
// tests for before it reads a list.
engine::Json DaySolver::storeState() const {
    Node* screen = store();
    return screen ? screen->stateForDump() : engine::Json();
}

std::vector<int> DaySolver::storeSlots(const char* field) const {
    std::vector<int> slots;
    engine::Json state = storeState();
    if (!state.isObject()) return slots;
    for (const auto& v : state.get(field).asArray())
        slots.push_back(static_cast<int>(v.asNumber()));
    return slots;
}

// --- input ------------------------------------------------------------------------------

void DaySolver::dragBetween(Vec2 from, Vec2 to, int frames) {
    // Moves in equal parts with a frame before each, so the game sees a path and not a jump. With
    // 4 frames the touch passes a quarter, a half and three quarters of the way and then reaches
    // the end, where it is lifted.
    session_.touchDown(from);
    for (int i = 1; i <= frames; ++i) {
        session_.stepFrame();
        float f = static_cast<float>(i) / static_cast<float>(frames);
        session_.touchMove(from + (to - from) * f);
    }
    session_.touchUp(to);
    session_.stepFrame();
}

// Time is counted in frames, 60 to the second, so 2 s allows 120 steps. The condition is tested
// before each step, which costs no frame if it already holds, and once more after the last one.
bool DaySolver::waitUntil(const std::function<bool()>& done, double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
        if (done()) return true;
        session_.stepFrame();
    }
    return done();
}

namespace {

// The solver of each built activity, by code, and how long its layer takes
// before its pieces answer touches.
struct ActivitySolver {
    // The code must be the one in the activity registry, since playActivity is called with the
    // code of the registry entry.
    int code;
    std::string (DaySolver::*solve)(const Node*);
    double readyAfter;
};

// The three picking activities share one solver. The checkout has no row because playActivity
// returns before it searches the table. A newly registered activity needs a row here, or playing
// it ends in a fault.
const ActivitySolver kSolvers[] = {
    {kFireSafty, &DaySolver::solveFireSafty, 0},
    {kVegetableReplacement, &DaySolver::solveVegetableReplacement, 0},
    {kItemReplacement, &DaySolver::solveItemReplacement, 0},
    {kVegetablePick, &DaySolver::solvePicking, kPickingReadyAfter},
    {kItemPick, &DaySolver::solvePicking, kPickingReadyAfter},
    {kCandyPick, &DaySolver::solvePicking, kPickingReadyAfter},
    {kWeightMachinView, &DaySolver::solveWeighing, 0},
    {kBagView, &DaySolver::solveBag, 0},
    {kFoodCourt, &DaySolver::solveFoodCourt, 0},
    {kColdDrinkView, &DaySolver::solveColdDrink, 0},
    {kFruitView, &DaySolver::solveFruit, 0},
    {kLightView, &DaySolver::solveLight, 0},
    {kCandyMixture, &DaySolver::solveCandyMixture, 0},
    {kTrollyView, &DaySolver::solveTrolly, 0},
    {kCakeView, &DaySolver::solveCake, 0},
    {kToyView, &DaySolver::solveToy, 0},
    {kSaleBoard, &DaySolver::solveSaleBoard, 0},
};

}  // namespace

std::string DaySolver::playActivity(int code, const Node* layer) {
    // The checkout plays on in its own step.
    if (code == kBillPayView) return {};
    // Emptied before a solver runs, so that the kinds it adds belong to this activity alone.
    taken_.clear();
    for (const ActivitySolver& solver : kSolvers) {
        if (solver.code != code) continue;
        wait(solver.readyAfter);
        return (this->*solver.solve)(layer);
    }
    return "no solver for activity code " + std::to_string(code);
}

// The checkout gives false here, although playActivity accepts its code.
bool DaySolver::hasSolver(int code) {
    for (const ActivitySolver& solver : kSolvers)
        if (solver.code == code) return true;
    return false;
}

// --- the day -------------------------------------------------------------------------------

std::string DaySolver::enterStore() {
    wait(2);
    tap(kPlayButton);
    if (!waitUntil([&] { return sceneName() == "LevelScreen"; }, 2))
        return "the play button does not lead to the store (scene " + sceneName() + ")";
    return {};
}

std::string DaySolver::openClock() {
    wait(kClockShownAfter);
    Node* popup = findByName("ClockPopup");
    if (!popup) return "no clock popup";
    // The point is converted through the popup, so the popup must have finished growing: at
    // another scale the same point would land elsewhere on the screen.
    tap(popup->convertToWorldSpace(kClockPoint));
    wait(kToolReadyAfter);
    return {};
}

std::string DaySolver::cleanDirt() {
    Node* tool = findByName("CleaningTool");
    // Full opacity is the sign that the tool has finished appearing. Anything less means that the
    // wait in openClock was too short.
    if (!tool || tool->getOpacity() != 255) return "the cleaning tool is not ready";
    // Read afresh on every call, because the phase moves on while the dirt is being wiped.
    auto currentPhase = [&] { return static_cast<int>(storeState().get("phase").asNumber()); };
    // This is the way from the tool's lower-left corner to its centre, where the touch holds it.
    // For a tool 200 wide, a touch 100 to the right of a piece puts the corner on it; on the wet
    // floor the touch is only 50 to the right, so the corner lies 50 to the left of the piece.
    engine::Size half{tool->getContentSize().width / 2, tool->getContentSize().height / 2};
    // Where the tool must be for its cleaning area to hold a piece: dirt
    // spots a square about the tool's lower-left corner, the wet floor a
    // band to its right.
    Vec2 offset = currentPhase() == store::kPhaseWetFloor ? Vec2{half.width - 50, half.height}
                                                          : Vec2{half.width, half.height};
    // The touch stays down until all pieces are done, so the whole cleaning is a single drag.
    session_.touchDown(centreOf(tool));
    session_.stepFrame();
    // One piece at most per move: go round until all are clean.
    for (int round = 0; round < 10 && currentPhase() != store::kPhaseManager; ++round) {
        for (Node* dirt : findAll([](const Node& n) { return n.getName() == "Dirt"; })) {
            // Only fully opaque pieces are visited. The next round searches again, so a piece
            // missed in this one gets another turn.
            if (dirt->getOpacity() != 255) continue;
            // Dirt positions are relative to the store, so the offset is added there and the sum
            // is then converted for the touch.
            session_.touchMove(store()->convertToWorldSpace(dirt->getPosition() + offset));
            session_.stepFrame();
        }
    }
    // Lifts the touch where the tool is now, so that letting go does not drag it further.
    session_.touchUp(centreOf(tool));
    session_.stepFrame();
    if (currentPhase() != store::kPhaseManager) return "dirt left after cleaning";
    return {};
}

std::string DaySolver::cleanFloor() {
    std::string fault = openClock();
    if (fault.empty()) fault = cleanDirt();
    // The manager tasks start by looking for their marks, so the marks have to be showing before
    // this returns.
    if (fault.empty()) wait(kMarksShownAfter);
    return fault;
}

std::string DaySolver::doManagerTask(int slot) {
    const ActivityEntry* entry = ActivityRegistry::find(managerActivityCode(slot));
    if (!entry) return "manager slot " + std::to_string(slot) + " is not built";
    Node* mark = findByName("TaskMark" + std::to_string(slot));
    if (!mark) return "no mark for manager slot " + std::to_string(slot);
    // Right of the mark's centre: the fun-zone bubble sways over the left
    // half of mark 0.
    engine::Rect box = mark->getWorldBoundingBox();
    // A mark 80 wide with its centre at 300 is tapped at 320.
    tap({box.midX() + box.size.width / 4, box.midY()});
    wait(kActivityOpenAfter);
    // The cast fails both when nothing opened and when the node is no ActivityLayer, whose hint is
    // needed for the next button.
    auto* layer = dynamic_cast<ActivityLayer*>(findByClass(entry->className));
    if (!layer) return entry->className + " did not open";
    std::string fault = playActivity(entry->code, layer);
    if (!fault.empty()) return entry->className + ": " + fault;
    // The button belongs to the open activity, so this pointer must not be used once the layer has
    // closed.
    Sprite* next = layer->hint()->nextButton();
    // Being visible is not enough: the button counts as ready once exactly one action is running
    // on it.
    if (!waitUntil([&] { return next->isVisible() && next->getNumberOfRunningActions() == 1; }, 3))
        return entry->className + ": no next button after the play";
    wait(0.6);
    tapNode(next);
    wait(0.1);
    // The sale board returns into the store 2 s after its next button.
    if (!waitUntil([&] { return findByClass(entry->className) == nullptr; }, 3))
        return entry->className + " stays open";
    return {};
}

std::string DaySolver::openShop() {
    // Allows a second more than the sign should need, 2.1 s in all.
    if (!waitUntil([&] { return storeState().get("signShowing").asBool(); }, kOpenSignAfter + 1))
        return "no open sign";
    wait(0.1);
    Node* sign = findByName("Sign");
    if (!sign) return "no sign";
    tapNode(sign);
    // The customers are read only after the tap on the sign, and a day without any counts as a
    // fault.
    if (storeSlots("customers").empty()) return "no customers drawn";
    return {};
}

std::string DaySolver::serveCustomer(int slot, Payment payment) {
    const ActivityEntry* entry = ActivityRegistry::find(customerActivityCode(slot));
    if (!entry) return "customer slot " + std::to_string(slot) + " is not built";
    Node* bubble = findByName("ThinkBubble" + std::to_string(slot));
    if (!bubble) return "no bubble for customer slot " + std::to_string(slot);
    // The customer walks in first; its bubble grows (and then pulses for
    // good) once it waits.
    if (!waitUntil(
            [&] { return bubble->getScaleX() > 0 && storeState().get("touchEnabled").asBool(); },
            40))
        return "customer " + std::to_string(slot) + " never waits";
    tapNode(bubble);
    wait(kActivityOpenAfter);
    Node* layer = findByClass(entry->className);
    if (!layer) return entry->className + " did not open";
    std::string fault = playActivity(entry->code, layer);
    if (!fault.empty()) return entry->className + ": " + fault;
    // Closed through its own next button: served without a checkout.
    if (!findByClass(entry->className) && !findByClass("BillPayView")) return {};
    // If the slot's own activity is the checkout, it is already open and this wait ends at once.
    if (!waitUntil([&] { return findByClass("BillPayView") != nullptr; }, 8))
        return entry->className + " hands over to no checkout";
    // The checkout is searched for anew, because layer still points to the activity that came
    // before it.
    fault = solveCheckout(findByClass("BillPayView"), payment);
    if (!fault.empty()) return "BillPayView: " + fault;
    return {};
}

std::string DaySolver::closeDay() {
    if (!waitUntil(
            [&] {
                // Both fields come from one reading. The face has to be checked as well, since the
                // sign is also shown to open the shop.
                engine::Json state = storeState();
                return state.get("signShowing").asBool() &&
                       state.get("signFace").asString() == "Open2.png";
            },
            10))
        return "no closed sign";
    wait(0.2);
    Node* sign = findByName("Sign");
    if (!sign) return "no sign";
    tapNode(sign);
    // The day change has to be seen before the wait for the store: LevelScreen is also the scene
    // that is being left, so waiting for it alone would succeed at once without a new day.
    if (!waitUntil([&] { return sceneName() == "DayChangeScreen"; }, 3))
        return "the closed sign leads to no day change (scene " + sceneName() + ")";
    if (!waitUntil([&] { return sceneName() == "LevelScreen"; }, 12))
        return "the day change leads to no store (scene " + sceneName() + ")";
    return {};
}

std::string DaySolver::playDay() {
    std::string fault = enterStore();
    return fault.empty() ? playStoreDay() : fault;
}

// Expects to begin in the store and, through closeDay, ends in the store of the next day, so it
// can be called again without going through the play button.
std::string DaySolver::playStoreDay() {
    std::string fault = cleanFloor();
    // The list is read once, after the floor is clean. After a fault the remaining slots are
    // passed over.
    for (int slot : storeSlots("managerTasks"))
        if (fault.empty()) fault = doManagerTask(slot);
    if (fault.empty()) fault = openShop();
    // Counts the customers to alternate the payment: the first and third pay in cash, the second
    // and fourth by card. One served without a checkout still takes its turn.
    int served = 0;
    for (int slot : storeSlots("customers"))
        if (fault.empty())
            fault = serveCustomer(slot, served++ % 2 == 0 ? Payment::Cash : Payment::Card);
    if (fault.empty()) fault = closeDay();
    return fault;
}

// --- item replacement --------------------------------------------------------------

std::string DaySolver::solveItemReplacement(const Node* layer) {
    // Goods parked to the right of the tray share the layer and the texture prefix, so the
    // position tells which are really on the tray.
    auto goods = sprites(layer, [](const Sprite& s) {
        return s.getLocalZOrder() == 10 && textureStarts(s, "IR_Panel") &&
               s.getPositionX() < kOnTrayX;
    });
    for (Sprite* good : goods) {
        // Both sprites carry their kind as their name, which pairs a good with its place.
        Sprite* target = sprite(layer, [&](const Sprite& s) {
            return s.getTag() == kSilhouetteTag && s.getName() == good->getName();
        });
        if (!target) return "no silhouette of kind " + good->getName();
        dragBetween(centreOf(good), centreOf(target));
    }
    return {};
}

// --- vegetable replacement -----------------------------------------------------------

std::string DaySolver::solveVegetablesToTray(const Node* layer) {
    // First half of the task: what still stands on the counter is visible and goes to the shadow
    // of its kind on the tray.
    auto silhouettes = sprites(layer, [](const Sprite& s) {
        return s.getTag() == kSilhouetteTag && s.isVisible() && s.getLocalZOrder() == 0;
    });
    for (Sprite* silhouette : silhouettes) {
        Sprite* target = sprite(layer, [&](const Sprite& s) {
            return s.getLocalZOrder() == 10 && textureStarts(s, "VegRep_ShadowVeg") &&
                   s.getName() == silhouette->getName();
        });
        if (!target) return "no tray place of kind " + silhouette->getName();
        dragBetween(centreOf(silhouette), centreOf(target));
    }
    return {};
}

// Second half, the other way round. It depends on the first: the targets are counter places that
// are hidden by now, so before solveVegetablesToTray has run no place would match.
std::string DaySolver::solveVegetablesToCounter(const Node* layer) {
    auto vegetables = sprites(layer, [](const Sprite& s) {
        return s.getLocalZOrder() == 10 && textureStarts(s, "VegRep_PanelVeg");
    });
    for (Sprite* vegetable : vegetables) {
        // Tested when the vegetable's turn comes and not when the list is made, so one that has
        // left the tray during the earlier drags is skipped.
        if (vegetable->getPositionX() >= kOnTrayX) continue;
        Sprite* target = sprite(layer, [&](const Sprite& s) {
            return s.getTag() == kSilhouetteTag && !s.isVisible() &&
                   s.getName() == vegetable->getName();
        });
        if (!target) return "no counter place of kind " + vegetable->getName();
        dragBetween(centreOf(vegetable), centreOf(target));
    }
    return {};
}

std::string DaySolver::solveVegetableReplacement(const Node* layer) {
    // The order matters, since the second half looks for the places that this one has emptied.
    std::string fault = solveVegetablesToTray(layer);
    if (!fault.empty()) return fault;
    // The tray rolls away and back; touches return after 3.2 s.
    wait(3.3);
    return solveVegetablesToCounter(layer);
}

// --- fire safety ---------------------------------------------------------------------

std::string DaySolver::solveFireSafty(const Node* layer) {
    for (Sprite* item :
         sprites(layer, [](const Sprite& s) { return textureStarts(s, "Fire_Panel"); })) {
        int number = 0;
        // Fire_Panel3.png gives 3 and so the outline Fire_Puzzel3.png. The number pairs a piece
        // with its place, as the two names share nothing else.
        std::sscanf(item->getTextureName().c_str(), "Fire_Panel%d", &number);
        std::string outline = "Fire_Puzzel" + std::to_string(number) + ".png";
        Sprite* target =
            sprite(layer, [&](const Sprite& s) { return s.getTextureName() == outline; });
        if (!target) continue;  // placed already
        dragBetween(centreOf(item), centreOf(target));
    }
    wait(1.1);
    return {};
}

// --- picking -------------------------------------------------------------------------------

std::string DaySolver::solvePicking(const Node* layer) {
    Node* mouth = child(layer, "BasketMouth");
    if (!mouth) return "no basket mouth";
    // Entries are numbered from 0 without gaps, so the first number lacking an icon or an amount
    // ends the list. If that is already number 0, there is no list at all.
    for (int entry = 0;; ++entry) {
        Node* icon = child(layer, "Icon" + std::to_string(entry));
        Node* amount = child(layer, "Amount" + std::to_string(entry));
        if (!icon || !amount) {
            if (entry == 0) return "no shopping list";
            break;
        }
        // The icon's tag is the kind, and a good carries the same number as its name. The kind is
        // noted once per entry, not per piece: three pieces of kind 2 add a single 2 to taken_, so
        // the checkout is expected to hold one good for them.
        int kind = icon->getTag();
        // A candy customer pays for one bag, whatever went into it.
        if (layer->className() != "CandyPick") taken_.push_back(kind);
        // The amount is fixed before the first drag. The label's text must begin with a number,
        // since std::stoi throws otherwise.
        int wanted = std::stoi(labelText(amount));
        for (int i = 0; i < wanted; ++i) {
            // Searched again for each piece, because a good dropped into the basket may no longer
            // be there to take.
            Sprite* good = sprite(layer, [&](const Sprite& s) {
                return s.getName() == std::to_string(kind) && s.isVisible();
            });
            if (!good) return "no good of kind " + std::to_string(kind) + " left";
            session_.drag(centreOf(good), centreOf(mouth), 0.2);
        }
    }
    return {};
}

// --- weighing --------------------------------------------------------------------------------

std::string DaySolver::solveWeighing(const Node* layer) {
    // Taken once at the start, so the number of rounds does not depend on how the list changes
    // during the weighing.
    size_t goods = layer->stateForDump().get("goods").asArray().size();
    for (size_t i = 0; i < goods; ++i) {
        std::string which = "good " + std::to_string(i) + ": ";
        auto* good = dynamic_cast<Sprite*>(findByName("ScaleGood"));
        if (!good) return which + "no good on the scale";
        // The good must lie exactly on the resting point with no action left, or the drags below
        // would start from a place it is about to leave.
        if (!waitUntil(
                [&] {
                    return good->getPosition() == kScalePoint &&
                           good->getNumberOfRunningActions() == 0;
                },
                4))
            return which + "never lands on the scale";
        // The kind of the good on the scale, read from its picture.
        int kind = 0;
        // WM_Item7.png gives 7, which also names the button to press, MachineButton7.
        std::sscanf(good->getTextureName().c_str(), "WM_Item%d.png", &kind);
        taken_.push_back(kind);
        Node* button = findByName("MachineButton" + std::to_string(kind));
        Node* sticker = findByName("Sticker");
        if (!button || !sticker) return which + "no button or sticker";
        tapNode(button);
        // The sticker counts as printed once it has risen above 300 and come to rest.
        if (!waitUntil(
                [&] {
                    return sticker->getPositionY() > 300 &&
                           sticker->getNumberOfRunningActions() == 0;
                },
                2))
            return which + "no sticker printed";
        // The sticker has to be on the good before the good goes into the basket, so the order of
        // these two drags matters.
        session_.drag(centreOf(sticker), centreOf(good), 0.3);
        session_.drag(centreOf(good), centreOf(findByName("BasketMouth")), 0.3);
    }
    return {};
}

// --- checkout --------------------------------------------------------------------------------

Node* DaySolver::checkoutGoodOnBelt(const Node* layer) const {
    // Callers can poll with a layer that was not found; that simply means no good.
    if (!layer) return nullptr;
    float width = session_.engine().director().getWinSize().width;
    std::vector<Node*> goods;
    // The goods are the checkout's own: read every frame while the belt
    // runs, so the store behind is not walked.
    collect(
        const_cast<Node*>(layer), [](const Node& n) { return n.getName() == "Good"; }, goods);
    for (Node* good : goods) {
        engine::Rect box = good->getWorldBoundingBox();
        // Skips goods that are still moving and goods resting off screen, as a touch could catch
        // neither reliably.
        if (good->getNumberOfRunningActions() == 0 && box.midX() > 0 && box.midX() < width)
            return good;
    }
    return nullptr;
}

std::string DaySolver::scanCheckoutGoods(const Node* layer, std::vector<std::string>* displays) {
    Node* scanPoint = findByName("ScanPoint");
    if (!scanPoint) return "no scan point";
    // The scan point's position is relative to the checkout layer, so it is converted by that
    // layer.
    Vec2 scanAt = layer->convertToWorldSpace(scanPoint->getPosition());
    int goods = stateInt(layer, "goods");
    for (int i = 0; i < goods; ++i) {
        if (!waitUntil([&] { return checkoutGoodOnBelt(layer) != nullptr; }, 20))
            return "good " + std::to_string(i) + " never lies on the belt";
        // Kept to notice the new price: the display changes some time after the good has been
        // scanned.
        std::string before = labelText(findByName("Display"));
        session_.drag(centreOf(checkoutGoodOnBelt(layer)), scanAt, 0.3);
        // The count must have risen by one right after the drag, so a good that missed the scan
        // point is reported by its own number.
        if (stateInt(layer, "scanned") != i + 1)
            return "good " + std::to_string(i) + " not scanned";
        // The result is left unused on purpose of the later check: a display that stays the same
        // is recorded as it is, and checkBill then reports that the good adds no price.
        waitUntil([&] { return labelText(findByName("Display")) != before; }, 2);
        if (displays) displays->push_back(labelText(findByName("Display")));
    }
    return {};
}

std::string DaySolver::checkBill(const Node* layer, const std::vector<std::string>& displays) {
    int goods = stateInt(layer, "goods");
    std::vector<int> kinds;
    for (Node* good : findAll([](const Node& n) { return n.getName() == "Good"; }))
        kinds.push_back(good->getTag());
    // Scanned goods still count here, so the belt must show as many nodes as the checkout's state
    // names.
    if (static_cast<int>(kinds.size()) != goods)
        return std::to_string(kinds.size()) + " goods on the belt for " + std::to_string(goods);
    // An activity that noted no kinds, such as CandyPick, leaves nothing to compare.
    if (!taken_.empty()) {
        // A copy is sorted so that taken_ keeps its order. With both lists sorted, the order on
        // the belt does not matter, but kinds that occur twice must do so in both.
        std::vector<int> took = taken_;
        std::sort(took.begin(), took.end());
        std::sort(kinds.begin(), kinds.end());
        if (kinds != took) return "the belt holds other goods than the customer took";
    }
    // The store's own slot sells nothing: it pays a bill of no goods.
    if (goods == 0) return {};
    if (static_cast<int>(displays.size()) != goods) return "not every good was scanned";
    // The display shows a running total. After 3.50 and then 5.00 the second good has added 1.50;
    // a second 3.50 would add nothing and be a fault.
    double previous = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        double shown = std::atof(displays[i].c_str());
        if (shown - previous < 0.005)
            return "good " + std::to_string(i) + " adds no price (display " + displays[i] + ")";
        previous = shown;
    }
    // The bill is a whole number, so the last running total has to reach it to within half a
    // hundredth.
    int total = stateInt(layer, "billTotal");
    if (std::fabs(previous - total) > 0.005)
        return "the goods' prices add up to " + displays.back() + ", the bill is " +
               std::to_string(total);
    return {};
}

std::string DaySolver::chooseCheckoutPayment(const Node* layer, Payment payment) {
    Node* popup = findByName("PaymentPopup");
    // The popup must have reached full size and come to rest, or the tap could miss a button that
    // is still moving.
    if (!popup ||
        !waitUntil(
            [&] { return popup->getScaleX() == 1 && popup->getNumberOfRunningActions() == 0; }, 20))
        return "no payment popup";
    bool cash = payment == Payment::Cash;
    tapNode(findByName(cash ? "CashButton" : "CardButton"));
    // Each way of paying has its own sign of being ready: as many loose notes as the state names,
    // or a card marked as available.
    if (!waitUntil(
            [&] {
                return cash ? static_cast<int>(looseCheckoutNotes().size()) ==
                                  stateInt(layer, "notes")
                            : stateText(layer, "card") == "available";
            },
            20))
        return cash ? "the notes never lie ready" : "the card never comes";
    return {};
}

std::vector<Node*> DaySolver::looseCheckoutNotes() const {
    std::vector<Node*> loose;
    for (Node* note : findAll([](const Node& n) { return n.getName() == "Note"; }))
        if (note->getScaleX() == 1 && note->getLocalZOrder() == 0) loose.push_back(note);
    return loose;
}

std::string DaySolver::sortCheckoutNotes(const Node* layer, size_t leave) {
    // The notes are counted anew each time. At most ten drags are made, so a note that springs
    // back cannot keep the loop going.
    for (int guard = 0; guard < 10 && looseCheckoutNotes().size() > leave; ++guard) {
        // The last one in drawing order lies on top, so a touch at its centre meets this note and
        // not one covering it.
        Node* note = looseCheckoutNotes().back();
        Node* compartment = findByName("DrawerCompartment" + std::to_string(note->getTag()));
        if (!compartment) return "no compartment for note " + std::to_string(note->getTag());
        session_.drag(centreOf(note), centreOf(compartment), 0.3);
        wait(0.35);
    }
    // With a remainder asked for, the loop simply stops there; only a full sorting is checked
    // against the checkout's count.
    if (leave == 0 && stateInt(layer, "notesPlaced") != stateInt(layer, "notes"))
        return "notes left";
    return {};
}

std::string DaySolver::insertCheckoutCard(const Node* layer) {
    Node* card = findByName("Card");
    Node* slot = findByName("CardSlot");
    if (!card || !slot) return "no card or card slot";
    session_.drag(centreOf(card), layer->convertToWorldSpace(slot->getPosition()), 0.3);
    // The step moving to 1 is the proof that the machine took the card; only then do the keys make
    // sense.
    if (!waitUntil([&] { return stateInt(layer, "paymentStep") == 1; }, 2))
        return "the card machine takes no card";
    return {};
}

std::string DaySolver::payCheckoutByCard(const Node* layer) {
    std::string fault = insertCheckoutCard(layer);
    if (!fault.empty()) return fault;
    std::string tens = labelText(findByName("TensDigit"));
    std::string ones = labelText(findByName("OnesDigit"));
    // The two digits are joined as text, so 4 and 2 must match a bill of 42. This expects a bill
    // of two digits.
    if (tens + ones != std::to_string(stateInt(layer, "billTotal")))
        return "the card machine asks for " + tens + ones + ", the bill is " +
               std::to_string(stateInt(layer, "billTotal"));
    // Number 3 taps the node Key3. The pause keeps the presses apart, so two equal digits in a row
    // count as two.
    auto key = [&](int number) {
        tapNode(findByName(number == kOkKey ? "KeyOK" : "Key" + std::to_string(number)));
        wait(0.25);
    };
    // The amount as the machine shows it, OK, a PIN, OK.
    key(std::stoi(tens));
    key(std::stoi(ones));
    key(kOkKey);
    for (int number : kPin)
        key(number);
    key(kOkKey);
    if (!waitUntil([&] { return stateText(layer, "receipt") == "available"; }, 10))
        return "no card receipt";
    return {};
}

std::string DaySolver::handOverCheckoutBill(const Node* layer) {
    if (!waitUntil([&] { return stateText(layer, "bill") == "available"; }, 3)) return "no bill";
    session_.drag(centreOf(findByName("Bill")), centreOf(findByName("CustomerArea")), 0.3);
    const auto* activity = dynamic_cast<const ActivityLayer*>(layer);
    // The layer must be an ActivityLayer, as the checkout is; the cast is used without a test.
    Sprite* next = activity->hint()->nextButton();
    if (!waitUntil([&] { return next->getNumberOfRunningActions() == 1; }, 3))
        return "no next button after the bill";
    tapNode(next);
    wait(0.1);
    // Once the checkout has closed, layer no longer points to an open activity and must not be
    // used.
    if (findByClass("BillPayView")) return "the checkout stays open";
    return {};
}

std::string DaySolver::solveCheckout(const Node* layer, Payment payment) {
    // Scanning fills this list with one display text per good, which checkBill needs, so the two
    // run in this order and before any payment.
    std::vector<std::string> displays;
    std::string fault = scanCheckoutGoods(layer, &displays);
    if (fault.empty()) fault = checkBill(layer, displays);
    if (fault.empty()) fault = chooseCheckoutPayment(layer, payment);
    if (fault.empty()) {
        if (payment == Payment::Cash) {
            fault = sortCheckoutNotes(layer);
        } else {
            // The card's receipt goes to the customer before the bill does; a cash payment has no
            // such step.
            fault = payCheckoutByCard(layer);
            if (fault.empty())
                session_.drag(centreOf(findByName("CardReceipt")),
                              centreOf(findByName("CustomerArea")), 0.3);
        }
    }
    if (fault.empty()) fault = handOverCheckoutBill(layer);
    return fault;
}

}  // namespace kit
