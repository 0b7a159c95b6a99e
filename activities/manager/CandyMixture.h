#pragma once
// CandyMixture: the manager task of slot 6. A candy box has eight
// compartments, one per candy kind, with six places each; the 48 candies
// (six of each kind) start mixed up, each on one of the 48 places drawn at
// random. A candy dropped in the compartment of its own kind is sorted: it
// shows in its own place there and can no longer be picked. Dropped in a
// wrong compartment it stays where it lies; dropped outside the box it goes
// back to where it was picked up. All 48 sorted finishes the task.
//
// Marks: the background's tag is 100 while sorting and 200 once done; a
// loose candy is named with its kind and tagged with the compartment it
// lies in; a sorted loose candy has opacity 0 and its sorted copy 255; the
// instruction label has tag 3030 until the first drop.

#include <array>
#include <memory>

#include "activities/manager/ManagerCharacter.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class CandyMixture : public ActivityLayer {
  public:
    static constexpr int kKinds = 8;
    static constexpr int kPlacesPerKind = 6;
    static constexpr int kCandies = kKinds * kPlacesPerKind;
    // The held index when nothing is held.
    static constexpr int kNothingHeld = 100;
    static constexpr int kSortingTag = 100;
    static constexpr int kDoneTag = 200;
    static constexpr int kInstructionTag = 3030;

    CandyMixture();
    static std::shared_ptr<CandyMixture> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "CandyMixture"; }
    engine::Json stateForDump() const override;

    // Tags every loose candy with the compartment it lies in, sorts those
    // that lie in their own and finishes the task once all are sorted.
    void checking();
    // The picked candy's kind becomes the held kind.
    void PickFunction(int index, bool flag);

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createCandies();
    bool sorting() const;
    int sortedCount() const;

    std::array<std::shared_ptr<engine::Sprite>, kCandies> sortedCandies_;
    std::array<std::shared_ptr<engine::Sprite>, kCandies> looseCandies_;
    std::array<bool, kCandies> sorted_{};
    int held_ = kNothingHeld;
    int heldKind_ = 0;
    engine::Vec2 home_;

    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> character_;
    ManagerTaskEffects effects_;
};
