#pragma once
// BagView: the bag-packing game of the fun zone, opened from the second
// level map. Four shoppers stand by four bags; each bag shows the tool it
// wants. A two-segment belt of tools (every tool 1 to 8 on it once) runs
// down the middle once the first tool of the lower segment is picked. A
// tool dragged into the bag that wants it is packed: the counter goes down
// from 20, the bag jumps away and comes back with its next wish. In the
// last four packs the served bag is hidden for good; at 0 the game is won
// and "UnlockLevel" is raised to 3.
//
// Marks: a belt tool's and a bag's tag is its tool number; a bag at scale 0
// is hidden for good; a bag that runs an action is jumping and takes
// nothing. The next wish of a bag is bound when it is packed, so packs made
// while other bags jump each get their own wish.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Label;
class Skeleton;
}  // namespace engine

class BagView : public ActivityLayer {
  public:
    static constexpr int kTools = 8;
    static constexpr int kBags = 4;
    static constexpr int kSegments = 2;
    static constexpr int kToolsPerSegment = kTools / kSegments;
    static constexpr int kWishes = 24;
    static constexpr int kPacks = 20;

    BagView();
    static std::shared_ptr<BagView> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "BagView"; }
    engine::Json stateForDump() const override;
    // The belt, from the first pick on.
    void update(float dt) override;

    int packsLeft() const { return packsLeft_; }
    bool isWon() const { return won_; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    // None: nothing in the finger; Held: the dragged tool follows it;
    // Falling: a missed tool drops off the screen (no new pick until then).
    enum class Drag { None, Held, Falling };

    void fillLists();
    void createScenery();
    void createShoppers();
    void createBags();
    void createBelt();
    bool pickFrom(int segment, engine::Vec2 point);
    bool accepts(int bag) const;
    void pack(int bag);
    // Shows the bag's bound next wish (wish list entry left); left is the
    // counter right after its pack.
    void refillBag(int bag, int left);
    void win();
    void refillSegment(int segment);

    std::array<int, kTools> belt_{};
    std::array<int, kWishes> wishes_{};
    int packsLeft_ = kPacks;
    Drag drag_ = Drag::None;
    bool beltStarted_ = false;
    bool won_ = false;
    // The bag the last pack went into (-1 before the first).
    int lastPacked_ = -1;

    std::array<std::shared_ptr<engine::Sprite>, kSegments> segments_;
    std::array<std::shared_ptr<engine::Sprite>, kTools> beltTools_;
    std::array<std::shared_ptr<engine::Sprite>, kBags> bags_;
    std::array<std::shared_ptr<engine::Sprite>, kBags> wishIcons_;
    std::array<std::shared_ptr<engine::Skeleton>, kBags> shoppers_;
    std::shared_ptr<engine::Sprite> floor_, background_, dragged_, counterSign_;
    std::shared_ptr<engine::Label> counterLabel_;
};
