#pragma once
// FireSafty: the manager task of slot 0. A wall holds eight pieces of
// fire-safety equipment; four of them, drawn at random, are missing and
// show an outline, and wait in the side panel in ascending order. Each is
// dragged from the panel to its outline; it is taken as soon as the
// dragged piece covers the outline's centre. Released elsewhere it slides
// back to the panel, with touches off for a moment. One second after the
// fourth piece the task is done.
//
// Marks: a panel slot whose tick shows is done and can no longer be
// picked; a drag item's tag is the index (0 to 7) of its place.

#include <array>
#include <memory>

#include "activities/manager/ManagerCharacter.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class FireSafty : public ActivityLayer {
  public:
    static constexpr int kItems = 8;
    static constexpr int kMissing = 4;
    // The held slot when nothing is held.
    static constexpr int kNothingHeld = -1;

    FireSafty();
    static std::shared_ptr<FireSafty> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "FireSafty"; }
    engine::Json stateForDump() const override;

    // The task is done once all four ticks show.
    void checkFinish();

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    struct PanelSlot {
        std::shared_ptr<engine::Sprite> item, tick, drag;
    };
    void createWall();
    void createEquipment();
    int placedCount() const;

    std::array<std::shared_ptr<engine::Sprite>, kItems> places_;
    std::array<PanelSlot, kMissing> slots_;
    int held_ = kNothingHeld;

    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> character_;
    ManagerTaskEffects effects_;
};
