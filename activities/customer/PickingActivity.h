#pragma once
// PickingActivity: the play that item picking, vegetable picking and candy
// picking share. The customer walks in beside shelves (a counter, a candy
// box) and shows a shopping list of wanted kinds, each with an amount. The
// child drags single goods into the customer's basket (a paper bag): a good
// counts the moment its dragged picture touches the basket mouth; a wrong
// or finished kind is refused and goes back to its place when the finger
// lifts. When every entry is ticked the customer cheers, walks out to the
// right, and the checkout opens in this layer's place.
//
// Each class gives its values in one PickingValues table (kinds and their
// shelf places, pictures, scenery, list layout, basket mouth, how amounts
// are drawn, where accepted goods land, the completion timing).
//
// Marks kept on the scene:
//   - shelf goods are named with their kind ("1", "2", ...); a good in the
//     basket stays hidden; the one being dragged is hidden while its
//     picture follows the finger on the drag sprite;
//   - the drag sprite ("DragSprite") rests at (10000, 10000) when idle;
//   - list entry j has "Icon<j>" and "Tick<j>" (both tagged with the kind;
//     a tick at opacity 255 is done) and "Amount<j>" (the amount left; at
//     scale 0 once done), in the layer "ShoppingList";
//   - "BasketMouth" is a node whose box is the drop area;
//   - accepted goods are "InBasket" sprites.

#include <memory>
#include <span>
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

// A sprite of the scenery at a fixed place.
struct SceneryPiece {
    const char* file;
    engine::Vec2 position;
    int z = 0;
};

// Goods of one kind drawn turned (and mirrored) on the shelves.
struct TurnedKind {
    int kind;
    float rotation;
    bool flippedX;
};

// How a list entry's amount is drawn from a 32-bit random number r.
enum class AmountRule {
    // 1 + r mod (the goods of the kind on the shelves).
    UpToShelfGoods,
    // 3 + (r AND 3), whatever the kind.
    ThreeToSix,
};

struct PickingValues {
    int code = 0;
    int entries = 4;  // list entries; also the random set's count
    int kinds = 10;   // kinds 1 to kinds; the random set's maximum

    // Shelf goods: how many of each kind, their places in kind order, and
    // where the hand hint starts for the first entry's kind (empty: the
    // activity shows no hand and never hides it).
    std::span<const int> goodsPerKind;
    std::span<const engine::Vec2> places;
    std::span<const engine::Vec2> hintStarts;
    std::span<const TurnedKind> turnedKinds;

    // Pictures, "%d" formatted with the kind.
    const char* goodPicture = "";
    const char* listPicture = "";
    // The drag sprite's picture before the first pick.
    const char* dragStartPicture = "";

    // Scenery in creation order: before the goods, after the goods (and
    // the drag sprite), after the customer.
    const char* background = "";
    std::span<const SceneryPiece> sceneryBeforeGoods;
    std::span<const SceneryPiece> sceneryAfterGoods;
    std::span<const SceneryPiece> sceneryAfterCustomer;
    // Whether the customer is created before all scenery (behind it).
    bool customerFirst = false;
    engine::Vec2 walkIn{200, 0};

    // The shopping list layer sits at (iWidth * 0.85, 0) + listOffset.
    engine::Vec2 listOffset{0, 0};
    std::span<const engine::Vec2> circles;
    float listIconScale = 1;

    // The drop area: corner, width and height.
    engine::Rect mouth;
    AmountRule amounts = AmountRule::UpToShelfGoods;
    // Accepted goods land on one of these (random AND 3); when empty, at
    // (landingX + random mod landingSpread, landingY).
    std::span<const engine::Vec2> landingPoints;
    float landingX = 0, landingSpread = 1, landingY = 0;

    // After the last entry: the cheer comes after cheerDelay seconds (0: at
    // once) and the list shrinks away with it when shrinkListOnCheer.
    float cheerDelay = 0;
    bool shrinkListOnCheer = false;
    // Whether the wanted kinds go to GlobelBuyItem[0..entries-1].
    bool writesGlobelBuyItem = true;
};

class PickingActivity : public ActivityLayer {
  public:
    // The selected index when nothing is held.
    static constexpr int kNothingHeld = 100;
    // A kind whose entry is done is overwritten with this in the set.
    static constexpr int kClosedKind = 100;
    static constexpr engine::Vec2 kParked{10000, 10000};

    explicit PickingActivity(const PickingValues& values);

    // Besides the base's: {"wanted": [kinds, 100 when done], "amounts",
    //  "selectedIndex", "selectedKind", "completed"}
    engine::Json stateForDump() const override;

    // The kind of shelf good index (read from its name) becomes the
    // selected kind and the drag sprite takes its picture. The flag has no
    // effect.
    void PickFunction(int index, bool flag);

    const PickingValues& values() const { return values_; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createScenery(std::span<const SceneryPiece> pieces);
    void createGoods();
    void createDragSprite();
    void createCustomer();
    void createShoppingList();
    void createBursts();
    // The entry still open for the kind, or -1.
    int openEntryOf(int kind) const;
    void accept(int entry, engine::Vec2 point);
    void landInBasket(int kind, engine::Vec2 point);
    void cheer();
    void walkOut();
    std::string picture(const char* format, int kind) const;

    const PickingValues& values_;
    int selectedIndex_ = kNothingHeld;
    int selectedKind_ = 0;
    int completed_ = 0;
    // The random set's members 1 to entries, mirrored (closed kinds 100).
    std::vector<int> wanted_;
    std::vector<int> amounts_;

    std::vector<std::shared_ptr<engine::Sprite>> goods_;
    std::shared_ptr<engine::Sprite> background_, dragSprite_;
    std::shared_ptr<engine::Node> mouth_;
    std::shared_ptr<engine::Skeleton> customer_;
    std::shared_ptr<engine::Layer> list_;
    std::vector<std::shared_ptr<engine::Sprite>> ticks_;
    std::vector<std::shared_ptr<engine::Label>> amountLabels_;
    std::shared_ptr<engine::ParticleSystem> itemBurst_, finishBurst_;
};
