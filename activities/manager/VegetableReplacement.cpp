/*
 * Runs a two-step drag game, sending each touch to one of two handlers according to the
 * background's tag. In the first step a counter silhouette is carried by the ghost to the tray
 * silhouette of the same name; in the second, the tray drag of ReplacementTask takes over. The
 * visibility of the counter sprites links the steps: a successful drop leaves its silhouette
 * hidden, and acceptsTrayGood later reads that as an empty place. The fifth drop schedules
 * changePhase, which rolls the vegetables in and switches the tag.
 */
#include "activities/manager/VegetableReplacement.h"

#include <cstdio>

#include "activities/ShelfTables.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = kVegetableKinds;
// Counter places of kinds 1 to 12, in that order.
constexpr const auto& kPlaceCounts = kVegetableGoodsPerKind;
// One flat list that createCounter reads straight through, so the places of kind 2 start at index
// kPlaceCounts[0]. A changed count shifts the places of all later kinds unless this list changes
// with it.
constexpr const auto& kCounterPlaces = kVegetableCounterPlaces;
// Not shuffled: the tray holds the chosen kinds in ascending order.
constexpr Vec2 kTrayPlaces[ReplacementTask::kTrayGoods] = {
    {162, 140}, {337, 140}, {512, 140}, {687, 140}, {862, 140}};
constexpr Vec2 kCounterPosition{522, 353};
constexpr int kTrayZ = 10;
constexpr int kGhostZ = 100;
// These opacities are also the state of a tray place: PickFunction looks for 200 and
// filledTrayPlaces counts 255. Fading a place to another value would change what the game believes
// about it.
constexpr uint8_t kTrayPlaceEmpty = 200, kTrayPlaceFilled = 255;
// Kinds drawn turned on the counter (kind 7 also mirrored).
constexpr int kTurnedKind = 11, kMirroredKind = 7;
constexpr float kTurnedRotation = 43.76f, kMirroredRotation = 130.24f;
// The arrow above each silhouette.
constexpr Vec2 kArrowOffset{0, 50};

// --- timings -----------------------------------------------------------------
constexpr float kGhostFrameSeconds = 0.05f;
constexpr float kPhaseChangeDelay = 1.0f;
constexpr float kPhaseTouchPause = 3.2f;
constexpr float kRollSeconds = 1.0f;
constexpr float kTraySilhouetteShrinkSeconds = 0.1f;

// --- files -------------------------------------------------------------------
constexpr const char* kCounterBackFile = "VegRep_VegCounter1.png";
constexpr const char* kCounterFrontFile = "VegRep_VegCounter2.png";
constexpr const char* kGhostFile = "VegRep_ShadowVeg1.png";
constexpr const char* kPickSound = "PickFireItem.mp3";

// The longest name, with a two-digit kind, has 21 characters and fits the buffer with its
// terminator; a longer one would be cut off by snprintf.
std::string vegetableFile(int kind) {
    char name[32];
    std::snprintf(name, sizeof name, "VegRep_PanelVeg%d.png", kind);
    return name;
}
std::string silhouetteFile(int kind) {
    char name[32];
    std::snprintf(name, sizeof name, "VegRep_ShadowVeg%d.png", kind);
    return name;
}

// The kind a sprite's name holds; 0 for a name that is not one.
int kindOf(const Node& node) {
    int kind = 0;
    return std::sscanf(node.getName().c_str(), "%d", &kind) == 1 ? kind : 0;
}

// The tray vegetables are set off by this width and changePhase rolls them back by it, so both
// must use the same value for them to land on their tray places.
float windowWidth() {
    return Engine::current()->director().getWinSize().width;
}
}  // namespace

// The number of kinds drawn has to equal kTrayGoods, since each drawn kind makes one tray place
// and the first phase ends when kTrayGoods places are filled.
VegetableReplacement::VegetableReplacement()
    : ReplacementTask({.code = kVegetableReplacement,
                       .overlayZ = 10000,
                       .randomCount = 5,
                       .randomMinimum = 1,
                       .randomMaximum = kKinds,
                       .pop = PopKind::Manager,
                       .shrinkOnPhone = true}) {}

std::shared_ptr<VegetableReplacement> VegetableReplacement::create() {
    return makeNode<VegetableReplacement>();
}

std::shared_ptr<Scene> VegetableReplacement::createScene() {
    return sceneWith(create());
}

Json VegetableReplacement::stateForDump() const {
    Json state = ReplacementTask::stateForDump();
    bool first = inFirstPhase();
    state["phase"] = first ? 1 : 2;
    state["trayFilled"] = filledTrayPlaces();
    // The vegetables wait off screen, right of the tray, until they roll in.
    state["placed"] = first ? 0 : goodsOnShelf();
    return state;
}

// False while there is no background yet, so a state dump taken that early reports phase 2.
bool VegetableReplacement::inFirstPhase() const {
    return background_ && background_->getTag() == kFirstPhaseTag;
}

bool VegetableReplacement::buildActivity() {
    createStoreRoomBackground();
    // The tag can be set only after createStoreRoomBackground has made the background; from here
    // on touches go to the first-phase handlers.
    background_->setTag(kFirstPhaseTag);
    createSprite(this, kCounterBackFile, kCounterPosition);
    createCounter();
    ghost_ = createSprite(this, kGhostFile, kParked, kGhostZ);
    createSprite(this, kCounterFrontFile, kCounterPosition);
    createTrayScenery();
    applyPhoneStretch();
    return true;
}

// Lays out the counter kind by kind and, for each drawn kind, turns one random place into a
// silhouette. The same pass makes that kind's tray silhouette and tray vegetable, so both lists
// come out in ascending kind and share their tray places.
void VegetableReplacement::createCounter() {
    float width = windowWidth();
    size_t place = 0;
    size_t nextTrayPlace = 0;
    for (int kind = 1; kind <= kKinds; ++kind) {
        int count = kPlaceCounts[kind - 1];
        // Stays 0 for a kind that was not drawn, and j starts at 1, so no place matches. For a
        // drawn kind the result lies between 1 and count: with 5 places and a random value of 13
        // it is 1 + 3 = 4, the fourth place.
        int empty = 0;
        if (randomSet().contains(kind))
            empty = 1 + static_cast<int>(Engine::current()->random().next() %
                                         static_cast<uint32_t>(count));
        for (int j = 1; j <= count; ++j, ++place) {
            Vec2 at = kCounterPlaces[place];
            std::shared_ptr<Sprite> sprite;
            if (j == empty) {
                sprite = createSprite(this, silhouetteFile(kind), at);
                sprite->setTag(kSilhouetteTag);
                hint()->arrowShow(at + kArrowOffset, 0, HintAnimation::ARROW_DOWN, 0);

                Vec2 trayPlace = kTrayPlaces[nextTrayPlace++];
                auto traySilhouette = createSprite(this, silhouetteFile(kind), trayPlace, kTrayZ);
                traySilhouette->setOpacity(kTrayPlaceEmpty);
                traySilhouette->setVisible(false);
                traySilhouette->setName(kindName(kind));
                traySilhouettes_.push_back(traySilhouette);

                // Starts one window width to the right and fully transparent. In a window 1024
                // wide the first one waits at x = 162 + 1024 = 1186, and the roll of -1024 brings
                // it to 162.
                auto vegetable =
                    createSprite(this, vegetableFile(kind), trayPlace + Vec2{width, 0}, kTrayZ);
                vegetable->setName(kindName(kind));
                vegetable->setOpacity(0);
                trayGoods_.push_back(vegetable);
            } else {
                sprite = createSprite(this, vegetableFile(kind), at);
            }
            // Name and rotation are set for both branches, so a silhouette lies exactly as the
            // vegetable it replaces. The name is also how PickFunction finds the matching tray
            // place.
            sprite->setName(kindName(kind));
            if (kind == kTurnedKind) sprite->setRotation(kTurnedRotation);
            if (kind == kMirroredKind) {
                sprite->setRotation(kMirroredRotation);
                sprite->setFlippedX(true);
            }
            shelf_.push_back(sprite);
        }
    }
}

// --- touches -------------------------------------------------------------------

bool VegetableReplacement::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (inFirstPhase())
        pickFromCounter(point);
    else
        pickTrayGood(point);
    return true;
}

void VegetableReplacement::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (inFirstPhase())
        dragFromCounter(point);
    else
        dragTrayGood(point);
}

void VegetableReplacement::TouchEnded(const Touch& /*touch*/) {
    if (inFirstPhase())
        releaseToCounter();
    else
        releaseTrayGood();
}

bool VegetableReplacement::acceptsTrayGood(const Sprite& shelfSprite) const {
    // Only an empty place left by the first phase takes a vegetable.
    return !shelfSprite.isVisible();
}

// --- first phase -----------------------------------------------------------------

void VegetableReplacement::pickFromCounter(Vec2 point) {
    // Hidden sprites are skipped, so a silhouette already carried to the tray cannot be picked
    // again.
    auto hit = [&](const Sprite& sprite) {
        return sprite.isVisible() && sprite.getBoundingBox().containsPoint(point);
    };
    // A silhouette under the finger wins over the vegetables around it.
    for (size_t i = 0; i < shelf_.size(); ++i) {
        if (shelf_[i]->getTag() != kSilhouetteTag || !hit(*shelf_[i])) continue;
        Engine::current()->audio().playEffect(kPickSound);
        held_ = static_cast<int>(i);
        PickFunction(held_, false);
        // The arrows have done their job once a silhouette is picked.
        for (Sprite* arrow : hint()->extraArrows())
            arrow->setScale(0);
        return;
    }
    for (size_t i = 0; i < shelf_.size(); ++i) {
        if (!hit(*shelf_[i])) continue;
        Engine::current()->audio().playEffect(kPickSound);
        held_ = static_cast<int>(i);
        PickFunction(held_, true);
        return;
    }
}

// Sets target_ for a silhouette and leaves it alone for a vegetable, so it relies on the previous
// drag having cleared it. The ghost gets its picture here but stays parked until the first move.
void VegetableReplacement::PickFunction(int index, bool isShelfVegetable) {
    if (index < 0 || index >= static_cast<int>(shelf_.size())) return;
    Sprite* picked = shelf_[index].get();
    int kind = kindOf(*picked);
    if (!isShelfVegetable && randomSet().contains(kind)) {
        for (const auto& place : traySilhouettes_) {
            // A filled place has opacity 255 and is passed over, so a kind that is already on the
            // tray cannot become the target again.
            if (place->getName() != picked->getName() || place->getOpacity() != kTrayPlaceEmpty)
                continue;
            target_ = place.get();
            target_->setVisible(true);
            break;
        }
    }
    std::string file =
        picked->getTag() == kSilhouetteTag ? silhouetteFile(kind) : vegetableFile(kind);
    // The picture at once, so a move in the same frame already carries its size.
    ghost_->stopAllActions();
    ghost_->setTexture(file);
    Animation frames;
    frames.frames = {file};
    frames.delayPerUnit = kGhostFrameSeconds;
    ghost_->runAction(Animate::create(frames));
}

// The counter sprite is hidden on the first move rather than on the pick, so a plain tap does not
// make it vanish. The drop needs no release: it happens as soon as the ghost's bounding box covers
// the target's position.
void VegetableReplacement::dragFromCounter(Vec2 point) {
    if (held_ == kNothingHeld) return;
    shelf_[held_]->setVisible(false);
    ghost_->setPosition(point);
    // A counter vegetable has no target and is never taken.
    if (!target_ || !ghost_->getBoundingBox().containsPoint(target_->getPosition())) return;

    ghost_->setPosition(kParked);
    target_->setOpacity(kTrayPlaceFilled);
    effects_.success(target_->getPosition());
    // Clearing both ends the drag while the finger is still down. Further moves and the release
    // then return early, which keeps releaseToCounter from showing the silhouette again.
    target_ = nullptr;
    held_ = kNothingHeld;
    if (filledTrayPlaces() < kTrayGoods) return;
    TouchMethod(kPhaseTouchPause);
    scheduleOnce([this] { changePhase(); }, kPhaseChangeDelay, "changePhase");
}

// Undoes an unfinished drag: the counter sprite reappears and the lit tray place goes dark. Its
// opacity is still 200, so it can be the target of a later pick.
void VegetableReplacement::releaseToCounter() {
    if (held_ == kNothingHeld) return;
    ghost_->setPosition(kParked);
    shelf_[held_]->setVisible(true);
    if (target_) target_->setVisible(false);
    target_ = nullptr;
    held_ = kNothingHeld;
}

// Stays at five in the second phase too, because the tray silhouettes are shrunk but keep their
// opacity of 255.
int VegetableReplacement::filledTrayPlaces() const {
    int count = 0;
    for (const auto& place : traySilhouettes_)
        if (place->getOpacity() == kTrayPlaceFilled) ++count;
    return count;
}

// Shifts the silhouettes, the vegetables and the track, if there is one, by the same distance in
// the same time, so they move as one tray. The silhouettes shrink only after the roll, once they
// are off to the left.
void VegetableReplacement::changePhase() {
    Vec2 roll{-windowWidth(), 0};
    for (const auto& place : traySilhouettes_)
        place->runAction(Sequence::create({MoveBy::create(kRollSeconds, roll),
                                           ScaleTo::create(kTraySilhouetteShrinkSeconds, 0)}));
    for (const auto& vegetable : trayGoods_) {
        vegetable->setOpacity(255);
        vegetable->runAction(MoveBy::create(kRollSeconds, roll));
    }
    if (track_) track_->runAction(MoveBy::create(kRollSeconds, roll));
    // Takes effect as the roll starts, not when it ends, so from now on touches are meant for
    // vegetables that are still moving.
    background_->setTag(kSecondPhaseTag);
}
