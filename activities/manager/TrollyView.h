#pragma once
// TrollyView: the manager task of slot 4. Four trolleys and four baskets
// stand scattered at the store entrance. Each trolley is dragged into the
// trolley line and each basket onto the basket stack: lifted, it leaves its
// spot and a ghost follows the finger while the next free place shows as
// the drop guide; over any still-empty place of its kind the ghost is taken
// and slides into the next place of the row (or nests on the stack). All
// eight put away finishes the task.
//
// Marks: a place at opacity 150 is still empty (hidden until it is the drop
// guide), at 255 it holds its trolley or basket; the ghosts are parked at
// (10000, 10000) while nothing is dragged; the held indices are 100 when
// nothing is held. Places fill from index 3 down to 0.

#include <array>
#include <memory>

#include "activities/manager/ManagerCharacter.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class TrollyView : public ActivityLayer {
  public:
    static constexpr int kEach = 4;
    // The held index when nothing is held.
    static constexpr int kNothingHeld = 100;
    static constexpr uint8_t kEmptyPlaceOpacity = 150;
    static constexpr uint8_t kFilledPlaceOpacity = 255;

    TrollyView();
    static std::shared_ptr<TrollyView> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "TrollyView"; }
    engine::Json stateForDump() const override;

    // Done once both rows are full.
    void Check();

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    // One kind of thing to put away: trolleys or baskets.
    struct Row {
        std::array<std::shared_ptr<engine::Sprite>, kEach> places, loose;
        std::shared_ptr<engine::Sprite> ghost;
        int nextPlace = kEach - 1;  // -1 once all four are placed
        int held = kNothingHeld;
        bool nests = false;  // baskets show the one nested below
    };
    void createScenery();
    void createRows();
    void adjustForScreenClass();
    void lift(Row& row, int index, engine::Vec2 point);
    // The ghost follows the point; over an empty place it is taken.
    void drag(Row& row, engine::Vec2 point);
    void putBack(Row& row);
    void landed(Row& row, int place);
    // A drop is sliding into its place: nothing else can be lifted.
    bool landing() const;

    Row trolleys_, baskets_;
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> character_;
    ManagerTaskEffects effects_;
    bool done_ = false;
};
