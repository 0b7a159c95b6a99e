/*
 * Runs one round of a matching game in which four drawn pieces are dragged from a side panel onto
 * their outlines. createEquipment prepares a place for each of the eight pieces and, for the
 * missing ones, a panel slot of three sprites: the panel picture, the tick and the copy that
 * follows the finger. held_ links the touch methods: TouchBegan sets it, then either TouchMoved
 * clears it on a match or TouchEnded clears it and sends the copy back. Progress is read back from
 * the visible ticks.
 */
#include "activities/manager/FireSafty.h"

#include <cstdio>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/services/AudioService.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
// Place of item k at index k - 1.
constexpr Vec2 kPlaces[FireSafty::kItems] = {
    {190.59f, 600.48f}, {149.49f, 396.48f}, {237.55f, 403.81f}, {430, 251.18f},
    {608.86f, 185.14f}, {447.42f, 714.95f}, {595.66f, 384.73f}, {654.36f, 663.59f},
};
// Panel slots 1 to 4 before the phone class moves them iWidth out.
constexpr float kPanelSlotX = 944;
// Spaced 120 apart and handed out in this order, so the lowest drawn item number gets 644 and the
// highest 284.
constexpr float kPanelSlotY[FireSafty::kMissing] = {644, 524, 404, 284};
constexpr Vec2 kPanelPosition{940.56f, 462.52f};
constexpr Vec2 kLadderPosition{946.42f, 405.28f};
constexpr Vec2 kNoBurningPosition{651.43f, 414.09f};
constexpr Vec2 kNoSmokingPosition{655.83f, 623.96f};
constexpr Vec2 kFireBoxPosition{230.21f, 468.39f};
constexpr int kFireBoxFrontZ = 5;
// Above kFireBoxFrontZ, so a dragged piece also passes in front of the box front.
constexpr int kDragZ = 10;
constexpr Vec2 kCharacterPosition{-8, 2};
constexpr float kPhoneStretchX = 1.26f;
constexpr Vec2 kParked{10000, 10000};
// The hand comes in from the panel's side.
constexpr Vec2 kHintStart{1118, 596};

// --- timings -----------------------------------------------------------------
constexpr float kHintSeconds = 1.0f;
constexpr float kFinishDelay = 1.0f;
constexpr float kSlideBackSeconds = 0.25f;
// Must stay longer than the slide (0.3 against 0.25 s), so that the panel picture is back before
// touches count again.
constexpr float kSlideBackTouchPause = 0.3f;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "Fire_BG.jpg";
constexpr const char* kLadderFile = "Fire_Ladder.png";
constexpr const char* kNoBurningFile = "Fire_No_Burning.png";
constexpr const char* kNoSmokingFile = "Fire_No_Smoking.png";
constexpr const char* kFireBoxFile = "Fire_Box.png";
constexpr const char* kFireBoxFrontFile = "Fire_Box_Up.png";
constexpr const char* kPanelFile = "CommonPanel1.png";
constexpr const char* kTickFile = "CommonRight.png";
constexpr const char* kPickSound = "PickFireItem.mp3";

std::string numbered(const char* pattern, int item) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, item);
    return name;
}
std::string solvedFile(int item) {
    return numbered("Fire_Sol%d.png", item);
}
std::string outlineFile(int item) {
    return numbered("Fire_Puzzel%d.png", item);
}
std::string panelFile(int item) {
    return numbered("Fire_Panel%d.png", item);
}

float edge() {
    return static_cast<float>(iWidth);
}
}  // namespace

// The draw gives item numbers from 1 to 8, not indexes; createEquipment compares them as they are
// and subtracts 1 for the arrays.
FireSafty::FireSafty()
    : ActivityLayer({.code = kFireSafty,
                     .overlayZ = 10000,
                     .randomCount = kMissing,
                     .randomMinimum = 1,
                     .randomMaximum = kItems,
                     .pop = PopKind::Manager,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<FireSafty> FireSafty::create() {
    return makeNode<FireSafty>();
}

std::shared_ptr<Scene> FireSafty::createScene() {
    return sceneWith(create());
}

Json FireSafty::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["held"] = held_;
    state["placed"] = placedCount();
    return state;
}

// createWall has to run first, since the phone branch uses background_. character_ is null when
// its skeleton could not be made.
bool FireSafty::buildActivity() {
    createWall();
    createEquipment();
    effects_.create(this);
    if (isIphone) {
        background_->setScaleX(kPhoneStretchX);
        // No room for the character on the narrower phone layout.
        if (character_) character_->setScale(0);
    }
    return true;
}

void FireSafty::createWall() {
    background_ = createBackground(this, kBackgroundFile);
    character_ = ManagerCharacter::create(this, kCharacterPosition);
    createSprite(this, kLadderFile, kLadderPosition + Vec2{edge(), 0});
    createSprite(this, kNoBurningFile, kNoBurningPosition);
    createSprite(this, kNoSmokingFile, kNoSmokingPosition);
    createSprite(this, kFireBoxFile, kFireBoxPosition);
    createSprite(this, kFireBoxFrontFile, kFireBoxPosition, kFireBoxFrontZ);
    createSprite(this, kPanelFile, kPanelPosition + Vec2{edge(), 0});
}

// Visits the items in ascending order, so a draw of 2, 3, 5 and 8 fills slots 0 to 3 in that
// order. Each place starts with its solved picture and gets the outline only if its item was
// drawn; the slot test keeps the writes inside slots_.
void FireSafty::createEquipment() {
    int slot = 0;
    for (int item = 1; item <= kItems; ++item) {
        Vec2 at = kPlaces[item - 1];
        places_[item - 1] = createSprite(this, solvedFile(item), at);
        if (!randomSet().contains(item) || slot >= kMissing) continue;

        if (slot == 0) hint()->OneWayHint(kHintStart, at, 0, kHintSeconds, 0);
        places_[item - 1]->setTexture(outlineFile(item));
        Vec2 slotAt{kPanelSlotX + edge(), kPanelSlotY[slot]};
        PanelSlot& panel = slots_[slot];
        panel.item = createSprite(this, panelFile(item), slotAt);
        panel.tick = createSprite(this, kTickFile, slotAt);
        panel.tick->setVisible(false);
        panel.drag = createSprite(this, solvedFile(item), kParked, kDragZ);
        // Item 5 gets tag 4, its index in places_; TouchMoved adds 1 to get back to the file
        // number.
        panel.drag->setTag(item - 1);
        ++slot;
    }
}

// --- touches -------------------------------------------------------------------

bool FireSafty::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    for (int i = 0; i < kMissing; ++i) {
        PanelSlot& panel = slots_[i];
        // A panel picture stays hidden until its copy has slid back, so the piece cannot be picked
        // again on the way; a ticked slot is finished.
        if (!panel.item || !panel.item->isVisible() || panel.tick->isVisible()) continue;
        if (!panel.item->getBoundingBox().containsPoint(point)) continue;
        hint()->HideHint();
        Engine::current()->audio().playEffect(kPickSound);
        held_ = i;
        panel.item->setVisible(false);
        panel.drag->setPosition(point);
    }
    return true;
}

void FireSafty::TouchMoved(const Touch& touch) {
    if (held_ == kNothingHeld) return;
    PanelSlot& panel = slots_[held_];
    panel.drag->setPosition(convertToNodeSpace(touch.getLocation()));
    int placeIndex = panel.drag->getTag();
    if (placeIndex < 0 || placeIndex >= kItems) return;
    Sprite* place = places_[placeIndex].get();
    // The finger need not reach the outline: the box of the copy is tested against the centre of
    // its own place, so other outlines do not react.
    if (!panel.drag->getBoundingBox().containsPoint(place->getPosition())) return;

    // Cleared while the finger is still down, so that the coming TouchEnded does not slide back a
    // piece that was just placed.
    held_ = kNothingHeld;
    place->setTexture(solvedFile(placeIndex + 1));
    panel.drag->setPosition(kParked);
    effects_.success(place->getPosition());
    panel.item->setVisible(true);
    panel.tick->setVisible(true);
    // One check, a second after the latest piece.
    scheduleOnce([this] { checkFinish(); }, kFinishDelay, "checkFinish");
}

void FireSafty::TouchEnded(const Touch& /*touch*/) {
    if (held_ == kNothingHeld) return;
    PanelSlot& panel = slots_[held_];
    held_ = kNothingHeld;
    TouchMethod(kSlideBackTouchPause);
    std::weak_ptr<Sprite> item = panel.item;
    // The copy is parked before the panel picture is shown, so the piece does not appear twice.
    panel.drag->runAction(Sequence::create({
        MoveTo::create(kSlideBackSeconds, panel.item->getPosition()),
        Place::create(kParked),
        CallBack::create([item] {
            if (auto shown = item.lock()) shown->setVisible(true);
        }),
    }));
}

void FireSafty::checkFinish() {
    if (placedCount() == kMissing) effects_.finish(this);
}

// A slot without a tick sprite counts as not placed.
int FireSafty::placedCount() const {
    int count = 0;
    for (const PanelSlot& panel : slots_)
        if (panel.tick && panel.tick->isVisible()) ++count;
    return count;
}
