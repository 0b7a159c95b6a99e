#pragma once
// FoodCourt: the food-court game of the fun zone, opened from the first
// level map. Four customers come to the counter one after another, in a
// shuffled order; each thinks of two or three of the fifteen items on
// display (the game's unique random set, item indices 0 to 14). Each
// wanted item is dragged onto the tray; once the order is whole the tray is
// dragged to the customer, who walks off with it. After the fourth customer
// a sparkle plays and the next button shows.
//
// Marks: an item placed on the tray is hidden until the tray is reset; the
// selection is kNothingHeld, kTrayHeld or the held item's index. Between
// orders (a customer walking off or in) there is no order, so nothing can
// be placed.

#include <array>
#include <memory>
#include <string>

#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class FoodCourt : public ActivityLayer {
  public:
    static constexpr int kItems = 15;
    static constexpr int kCustomers = 4;
    static constexpr int kMaxOrder = 3;
    static constexpr int kNothingHeld = 100;
    static constexpr int kTrayHeld = 50;

    enum class TrayState { Normal, Full, Delivered };

    FoodCourt();
    static std::shared_ptr<FoodCourt> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "FoodCourt"; }
    engine::Json stateForDump() const override;

    void createItems();
    void CharacterIn();
    void CharacterOut();
    void RandomPopup();
    void ResetTray();

    int customerIndex() const { return customerIndex_; }
    int orderCount() const { return orderCount_; }
    int placedCount() const { return placed_; }
    TrayState trayState() const { return trayState_; }
    bool isWon() const { return won_; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    bool inOrder(int item) const;
    void clearOrder();
    void placeOnTray(int item);
    void moveHeldTray(engine::Vec2 point);

    std::array<std::string, kCustomers> customerNames_;
    // The drawn order (item indices), copied from the random set.
    std::array<int, kMaxOrder> order_{};
    int customerIndex_ = -1;
    int orderCount_ = 0;
    int placed_ = 0;
    int selection_ = kNothingHeld;
    TrayState trayState_ = TrayState::Normal;
    bool won_ = false;
    engine::Vec2 trayHome_;

    std::array<std::shared_ptr<engine::Sprite>, kItems> items_;
    std::array<std::shared_ptr<engine::Sprite>, kMaxOrder> traySlots_;
    std::array<std::shared_ptr<engine::Sprite>, kMaxOrder> orderPictures_;
    std::shared_ptr<engine::Sprite> background_, table_, tray_, bubble_, dragged_;
    std::shared_ptr<engine::Skeleton> customer_;
};
