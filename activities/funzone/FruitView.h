#pragma once
// FruitView: the fruit-stall game of the fun zone, opened from the second
// level map. The character named by FruitChar stands beside a basket while
// three shelves carry fruits across the screen; a thought bubble shows the
// fruit it wants. The child drags that fruit off a shelf into the basket. A
// wrong fruit over the basket makes the character sad and stays held. After
// eight right fruits the character walks away with the basket and the next
// button leads back to the map.
//
// Marks: a shelf fruit's tag is its fruit number (1 to 16 can be wanted,
// 17 to 32 are distractors); a hidden shelf fruit is held or taken and
// cannot be picked. Shelf segments are named "Shelf1" to "Shelf6", their
// fruits "ShelfFruit", the basket's drop area is kBasketArea.
//
// A fruit over the basket counts only while the bubble asks for one: not
// before the first turn (the first 2 s), not in the pause after a right
// fruit and not once the stall is won. So each turn takes exactly one
// right fruit and the game ends exactly once.

#include <array>
#include <memory>

#include "engine/base/Types.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class ParticleSystem;
class Skeleton;
}  // namespace engine

class FruitView : public ActivityLayer {
  public:
    static constexpr int kSegments = 6;
    static constexpr int kFruitsPerSegment = 6;
    static constexpr int kWantedCount = 10;
    static constexpr int kTurns = 8;
    static constexpr int kNothingHeld = 0;
    // The basket's drop area, in the layer's coordinates.
    static constexpr engine::Rect kBasketArea{165, 80, 215, 65};

    FruitView();
    static std::shared_ptr<FruitView> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "FruitView"; }
    engine::Json stateForDump() const override;

    // Starts the next turn, or ends the game after the eighth right fruit.
    void RandomPopup();
    // Takes the fruit under the point (world coordinates) from segment k
    // (1 to 6); false when no fruit there can be taken.
    bool ItemPicked(int segment, engine::Vec2 worldPoint);
    // Gives segment k (1 to 6) six new fruits.
    void ChangeFruits(int segment);
    // Moves the shelves by one frame's step.
    void update(float dt) override;

    // The fruit number the bubble asks for (0 while it asks for none).
    int wantedFruit() const;
    // Wanted entry i (0 to 9); turns use entries 0 to 7.
    int wantedEntry(int i) const;
    int turn() const { return turn_; }
    bool isWon() const { return won_; }
    bool isSad() const { return sad_; }
    int heldFruit() const { return held_; }
    int rightFruits() const { return rightFruits_; }
    engine::Sprite* segment(int k) const;
    engine::Sprite* shelfFruit(int segment, int j) const;
    engine::Sprite* basketFruit(int turn) const;
    engine::Sprite* draggedFruit() const { return dragged_.get(); }
    engine::Sprite* bubble() const { return bubble_.get(); }
    engine::Skeleton* character() const { return character_.get(); }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createShelves();
    void createCharacter();
    void createBasket();
    void createEffects();
    void fruitIsWrong();
    void fruitIsRight();
    void dropHeld();
    // Places segment `moved` beside segment `other`, offset widths away,
    // with new fruits.
    void wrapSegment(int moved, int other, float widths);

    // Index 1 to 6 in use; fruits_[k][j - 1] is fruit j of segment k.
    std::array<std::shared_ptr<engine::Sprite>, kSegments + 1> segments_;
    std::array<std::array<engine::Sprite*, kFruitsPerSegment>, kSegments + 1> fruits_{};
    std::array<int, kWantedCount> wanted_{};
    std::array<std::shared_ptr<engine::Sprite>, kTurns> basketFruits_;
    int turn_ = -1;
    // The bubble asks for wanted entry turn_.
    bool wanting_ = false;
    int held_ = kNothingHeld;
    engine::Sprite* heldShelfFruit_ = nullptr;
    bool sad_ = false;
    bool won_ = false;
    int rightFruits_ = 0;

    std::shared_ptr<engine::Sprite> background_, stallBack_, stallFront_;
    std::shared_ptr<engine::Sprite> dragged_, bubble_, wantedPicture_;
    std::shared_ptr<engine::Sprite> basketBack_, basketFront_;
    std::shared_ptr<engine::Skeleton> character_;
    std::shared_ptr<engine::ParticleSystem> stars_, sparkle_;
};
