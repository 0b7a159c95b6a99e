#pragma once
// ReplacementTask: the play that item replacement and vegetable
// replacement share. A shelf (or counter) of goods has empty places; the
// missing goods lie on a tray at the bottom of the screen and are dragged
// back one by one. A good is taken the moment its box overlaps a shelf
// sprite of its own kind that accepts it (the class decides which do);
// released anywhere else it jumps back to its tray place at once. When all
// five tray goods are on the shelf the task is done.
//
// Also shared: the store-room background, the manager character, the
// track and the tray front, the two star effects and their phone-class
// stretch.
//
// Play state is kept on the sprites: every shelf sprite and tray good is
// named with its kind ("1", "2", ...); a good taken onto the shelf is
// parked at (10000, 10000) off screen, so the task is done when all five
// tray goods lie right of x = 1000.

#include <memory>
#include <vector>

#include "activities/manager/ManagerCharacter.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class ReplacementTask : public ActivityLayer {
  public:
    // The held index when nothing is held.
    static constexpr int kNothingHeld = 100;
    static constexpr int kTrayGoods = 5;
    static constexpr engine::Vec2 kParked{10000, 10000};

    explicit ReplacementTask(ActivityTraits traits) : ActivityLayer(traits) {}

    engine::Json stateForDump() const override;

  protected:
    // --- scenery, in the order the tasks create it -------------------------
    void createStoreRoomBackground();
    // The manager character, the track and the tray front, the effects.
    void createTrayScenery();
    // Phone class: background, track and tray front stretched to cover the
    // wider screen (the layer's own 0.8 is the framework's).
    void applyPhoneStretch();

    // --- tray goods ------------------------------------------------------------
    // Picks the first visible tray good under the point; false if none.
    bool pickTrayGood(engine::Vec2 point);
    // The held good follows the point and is taken by the first shelf
    // sprite of its kind whose box it overlaps and that accepts it.
    void dragTrayGood(engine::Vec2 point);
    // The held good back to where it was picked up.
    void releaseTrayGood();
    virtual bool acceptsTrayGood(const engine::Sprite& shelfSprite) const = 0;
    int goodsOnShelf() const;

    // Shelf sprites in creation order; tray goods in ascending kind.
    std::vector<std::shared_ptr<engine::Sprite>> shelf_;
    std::vector<std::shared_ptr<engine::Sprite>> trayGoods_;
    int held_ = kNothingHeld;
    engine::Vec2 home_;

    std::shared_ptr<engine::Sprite> background_, track_, trayFront_;
    std::shared_ptr<engine::Skeleton> character_;
    ManagerTaskEffects effects_;
};

// Kinds are written into node names as decimal text.
std::string kindName(int kind);
