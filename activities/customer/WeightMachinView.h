#pragma once
// WeightMachinView: the weighing customer. Four goods come onto the scale
// one at a time and the display shows a weight; the child presses the
// machine button of the good's kind, the machine prints a barcode sticker,
// the child sticks it on the good and drops the good into the customer's
// basket. After the fourth good the customer cheers and the checkout opens
// in this layer's place with the four goods in GlobelBuyItem.
//
// The sticker and the good on the scale are each available or dragged; a
// dragged one that is not delivered goes back to where the touch found it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Label;
class ParticleSystem;
class Skeleton;
}  // namespace engine

class WeightMachinView : public ActivityLayer {
  public:
    static constexpr int kGoods = 4;
    static constexpr int kButtons = 8;

    WeightMachinView();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<WeightMachinView> create();
    std::string className() const override { return "WeightMachinView"; }
    // Besides the base's: {"goods": [4 kinds], "goodsDone", "stickerPending",
    //  "sticker", "good" ("available" or "dragged"), "display"}
    engine::Json stateForDump() const override;

    // The next good onto the scale, or the end of the activity after the
    // fourth.
    void MachinReset();

    // The display of a weight for two 32-bit draws: "0X.YY", X 1 to 3 from
    // the first, YY 10 to 99 from the second.
    static std::string weightText(uint32_t wholeDraw, uint32_t fractionDraw);

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createCustomer();
    void runIdleLoop();
    void createBasket();
    void createMachine();
    void createScale();
    void createBursts();
    void showWeight();
    void finish();

    bool takeSticker(engine::Vec2 point);
    bool takeGood(engine::Vec2 point);
    bool pressButton(engine::Vec2 point);
    void stickSticker();
    void deliverGood(engine::Vec2 point);
    void restartItemBurst(engine::Vec2 position);
    // The good has landed on the scale and stands still there.
    bool goodOnScale() const;
    int currentKind() const;

    // Play state: the four goods in the order they are weighed.
    std::array<int, kGoods> goods_{};
    int goodsDone_ = 0;
    bool stickerPending_ = false;
    bool stickerDragged_ = false;
    bool goodDragged_ = false;
    bool finished_ = false;
    engine::Vec2 returnPoint_;
    std::array<engine::Vec2, kGoods> basketPoints_{};

    // Scene.
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> customer_;
    std::array<std::shared_ptr<engine::Sprite>, kGoods> basketCopies_;
    std::array<std::shared_ptr<engine::Sprite>, kButtons> buttons_;
    std::shared_ptr<engine::Node> basketMouth_;
    std::shared_ptr<engine::Label> unitLabel_, display_;
    std::shared_ptr<engine::Sprite> sticker_, good_, goodBarcode_;
    std::shared_ptr<engine::ParticleSystem> itemBurst_, finishBurst_;
};
