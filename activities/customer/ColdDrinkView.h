#pragma once
// ColdDrinkView: the cold-drink customer. The customer walks up to a
// vending machine with nine drinks, each with its price on a plate; a
// thought bubble shows the drink wanted and a tray brings as many notes as
// that drink costs. The child feeds the notes one by one into the money
// slot (the display counts whole units), presses the wanted drink's button,
// takes the drink out of the outlet and hands it to the customer. Then the
// customer is served and the next button shows.
//
// Play marks kept on the sprites: a note's z-order is 5 on the tray and 6
// once taken, its opacity 254 once it went into the slot; a button's
// opacity is 255 while it can be pressed and 254 after the wanted drink was
// chosen; the dispensed drink lies in the outlet at rotation 90, is held at
// rotation 0 and has opacity 254 once handed over.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Label;
class ParticleSystem;
class Skeleton;
}  // namespace engine

class ColdDrinkView : public ActivityLayer {
  public:
    static constexpr int kDrinks = 9;
    // Drink 1 to 9 (index 0 to 8).
    static constexpr int kPrices[kDrinks] = {2, 4, 2, 3, 3, 2, 4, 3, 4};
    static constexpr int kMostNotes = 4;
    // A wrong button's pulse, started once and kept until the layer goes.
    static constexpr int kPulseTag = 0xc01d;

    ColdDrinkView();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<ColdDrinkView> create();
    std::string className() const override { return "ColdDrinkView"; }
    // Besides the base's: {"wanted": drink 1 to 9, "price", "paid",
    //  "notesIn", "heldNote" (-1 none), "drink" ("machine", "outlet",
    //  "held" or "handed"), "display"}
    engine::Json stateForDump() const override;

    // The display's text for a paid total: "00.00", "01.00", ...
    static std::string displayText(float paid);

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createCustomer();
    void runIdleLoop();
    void createMachine();
    void createTray();
    void createNotes();
    void createBursts();

    bool takeDrink(engine::Vec2 point);
    bool pressButton(engine::Vec2 point);
    bool takeNote(engine::Vec2 point);
    void pulse(engine::Sprite* button);
    void dispense();
    void handOver();
    void feedNote(engine::Sprite* note);
    void noteIn();
    void served();

    bool drinkInOutlet() const;
    bool drinkHeld() const;
    int price() const { return kPrices[wanted_]; }

    // Play state.
    int wanted_ = 0;
    float paid_ = 0;
    int heldNote_ = -1;
    engine::Vec2 home_;

    // Scene.
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> customer_;
    std::array<std::shared_ptr<engine::Sprite>, kDrinks> buttons_;
    std::shared_ptr<engine::Label> display_;
    std::shared_ptr<engine::Sprite> tray_, bubble_, wantedPicture_, drink_;
    std::vector<std::shared_ptr<engine::Sprite>> notes_;
    std::shared_ptr<engine::ParticleSystem> smallStars_, bigSparkle_;
};
