/*
 * Carries one tray good at a time to a matching shelf sprite. pickTrayGood stores the index of the
 * good in held_ and its position in home_; dragTrayGood moves it and hands it over on contact;
 * releaseTrayGood puts it back at home_ if that did not happen. The derived class must have filled
 * shelf_ and trayGoods_ before the first touch.
 */
#include "activities/manager/ReplacementTask.h"

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/media/Skeleton.h"
#include "engine/services/AudioService.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kTrackPosition{1025, 122};
constexpr Vec2 kTrayFrontPosition{512, 112};
// With the layer at 0.8 on the phone class this gives 0.8 * 1.26 = 1.008, just over the full
// width.
constexpr float kPhoneStretchX = 1.26f;
// A tray good right of this line is on the shelf (parked off screen).
constexpr float kOnShelfX = 1000;

// --- files ---------------------------------------------------------------------
constexpr const char* kBackgroundFile = "VegRep_Bg.jpg";
constexpr const char* kTrackFile = "VegRep_ScrollTrack.png";
constexpr const char* kTrayFrontFile = "VegRep_ScrollUp.png";
constexpr const char* kPickSound = "PickFireItem.mp3";
}  // namespace

std::string kindName(int kind) {
    return std::to_string(kind);
}

Json ReplacementTask::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["held"] = held_;
    state["placed"] = goodsOnShelf();
    return state;
}

// --- scenery -------------------------------------------------------------------

void ReplacementTask::createStoreRoomBackground() {
    background_ = createBackground(this, kBackgroundFile);
}

void ReplacementTask::createTrayScenery() {
    character_ = ManagerCharacter::create(
        this, isIphone ? ManagerCharacter::kPhonePosition : ManagerCharacter::kTabletPosition);
    track_ = createSprite(this, kTrackFile, kTrackPosition);
    trayFront_ = createSprite(this, kTrayFrontFile, kTrayFrontPosition);
    effects_.create(this);
}

void ReplacementTask::applyPhoneStretch() {
    if (!isIphone) return;
    // Sprites not created yet are skipped and stay unstretched, so the scenery has to be made
    // first.
    for (Sprite* sprite : {background_.get(), track_.get(), trayFront_.get()})
        if (sprite) sprite->setScaleX(kPhoneStretchX);
}

// --- tray goods ----------------------------------------------------------------

bool ReplacementTask::pickTrayGood(Vec2 point) {
    for (size_t i = 0; i < trayGoods_.size(); ++i) {
        Sprite* good = trayGoods_[i].get();
        // Goods already on the shelf are still visible, but parked where no touch reaches them.
        if (!good->isVisible() || !good->getBoundingBox().containsPoint(point)) continue;
        Engine::current()->audio().playEffect(kPickSound);
        held_ = static_cast<int>(i);
        home_ = good->getPosition();
        return true;
    }
    return false;
}

void ReplacementTask::dragTrayGood(Vec2 point) {
    if (held_ == kNothingHeld) return;
    Sprite* good = trayGoods_[held_].get();
    good->setPosition(point);
    Rect goodBox = good->getBoundingBox();
    for (const auto& place : shelf_) {
        if (!goodBox.intersectsRect(place->getBoundingBox())) continue;
        // An overlap with another kind or a full place does not end the search; a later sprite may
        // still fit.
        if (place->getName() != good->getName() || !acceptsTrayGood(*place)) continue;

        // Parked before goodsOnShelf counts, or the fifth good would be missed and the task would
        // not finish.
        good->setPosition(kParked);
        place->setTexture(good->getTexture());
        place->setVisible(true);
        // Without this the release would put the parked good back on the tray.
        held_ = kNothingHeld;
        effects_.success(place->getPosition());
        if (goodsOnShelf() == kTrayGoods) effects_.finish(this);
        return;
    }
}

void ReplacementTask::releaseTrayGood() {
    if (held_ == kNothingHeld) return;
    trayGoods_[held_]->setPosition(home_);
    held_ = kNothingHeld;
}

// Counts from the positions each time, so no separate counter has to be kept in step.
int ReplacementTask::goodsOnShelf() const {
    int count = 0;
    for (const auto& good : trayGoods_)
        if (good->getPositionX() > kOnShelfX) ++count;
    return count;
}
