#pragma once
// CakeView: the cake customer. A boy walks in; the child opens the oven
// door, puts the cupcake in, closes the door, bakes it with the oven button
// (a progress bar fills), stops the oven, opens the door and takes the baked
// cupcake back to the plate. Two side panels then offer three categories
// (filling, type, topping) of ten options each; the even options are locked
// behind a rewarded video. Once every category has been used a Done button
// shows; after Done the boy steps right and the child hands him the cupcake.
//
// The oven button's stage orders the baking:
//   0 set-up   1 cupcake in, door open   3 door closing   4 ready to bake
//   5 baking   6 baked, oven on          7 oven off       8 door open again
// A tap that does not fit the stage does nothing.
//
// The cupcake's stage: 1 on the plate raw, 2 in the oven or back on the
// plate, 3 baked in the oven, 10 ready to hand over, 20 being handed over.

#include <array>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "framework/ActivityLayer.h"

namespace engine {
class ParticleSystem;
class ProgressTimer;
class ScrollView;
class Skeleton;
}  // namespace engine

class CakeView : public ActivityLayer {
  public:
    static constexpr int kCategories = 3;
    static constexpr int kOptions = 10;

    enum class Door { Shut, Open, Baking };
    enum class Customer { Arriving, Waiting, Served };

    CakeView();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<CakeView> create();
    std::string className() const override { return "CakeView"; }
    // Besides the base's: {"stage", "buttonStage", "door" ("shut", "open",
    //  "baking"), "carried", "customer" ("arriving", "waiting", "served"),
    //  "category", "used": [3 bools], "doneShown", "donePressed",
    //  "locked": [3 x [10 bools]]}
    engine::Json stateForDump() const override;

    void BoardItemSelect(engine::Button* sender, engine::Button::TouchEventType event);
    void SubItemSelect(engine::Button* sender, engine::Button::TouchEventType event);
    // Each option's badge shows exactly when it is locked in the current
    // category.
    void updateLock();
    void CakeMakingDone();
    void DoneAction();
    // Takes a rewarded-video reward, when one has come.
    void update(float dt) override;
    void PopView() override;

    bool isLocked(int category, int option) const;
    int currentCategory() const { return category_; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createCustomer();
    void createOven();
    void createCupcake();
    void createBursts();
    void createProgress();
    void createPanels();
    engine::Node* addMarker(const std::string& name, engine::Rect box);

    bool pressDone(engine::Vec2 point);
    bool useDoorHandle(engine::Vec2 point);
    bool closeDoor(engine::Vec2 point);
    bool pressOvenButton(engine::Vec2 point);
    void pickUpCupcake(engine::Vec2 point);
    void bake();
    void handOver();
    void putInOven();
    void putOnPlate();

    void applyOption(int option);
    void showDoneOnce();
    void moveStarsTo(const engine::Node* node);
    void restartStars();
    void startIdle();

    // Play state.
    int stage_ = 1;
    int buttonStage_ = 0;
    Door door_ = Door::Shut;
    Customer customer_ = Customer::Arriving;
    bool carried_ = false;
    engine::Vec2 home_;
    int category_ = 1;
    std::array<bool, kCategories> used_{};
    bool doneReady_ = true;
    bool donePressed_ = false;
    std::array<std::array<bool, kOptions>, kCategories> locked_{};

    // Scene.
    std::shared_ptr<engine::Sprite> background_, doneButton_;
    std::shared_ptr<engine::Skeleton> customerSkeleton_;
    std::shared_ptr<engine::Sprite> oven_, doorSprite_, ovenButton_, light_, plate_;
    std::shared_ptr<engine::Sprite> cupcake_, baked_, filling_, topping_;
    std::shared_ptr<engine::ProgressTimer> fillingBar_;
    std::shared_ptr<engine::ParticleSystem> stars_, sparkle_;
    std::shared_ptr<engine::Sprite> progressFrame_;
    std::shared_ptr<engine::ProgressTimer> progressFill_;
    std::shared_ptr<engine::Sprite> categoryPanel_, optionPanel_;
    std::shared_ptr<engine::ScrollView> categoryList_, optionList_;
    std::array<std::shared_ptr<engine::Button>, kOptions> options_;
    std::array<std::shared_ptr<engine::Sprite>, kOptions> badges_;
    engine::Node* doorHandle_ = nullptr;
    engine::Node* doorBottom_ = nullptr;
};
