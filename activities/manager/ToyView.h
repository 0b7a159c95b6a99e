#pragma once
// ToyView: the manager task of slot 5. A shelf holds fifteen small toys of
// six kinds; three of them are broken (one of kind 1, one of kind 2, one of
// kinds 3 to 6, drawn at random), each shown on its shelf place as its
// large repair picture shrunk, with an arrow at it. A broken toy tapped
// comes down to the work table with its tools on a tray:
//
//   sewing   - the needle is dragged over the six stitch places of a cut;
//   parts    - three loose parts are dragged onto their places on the toy;
//   cleaning - the towel rubs the dirt off (a copy of the toy with its dirt
//              in a render texture, erased stamp by stamp).
//
// Repaired, the tools go down and the toy goes back to its shelf; after the
// third the task is done and the next button shows.
//
// Marks: a repaired toy has tag 420; the dimming overlay's opacity is the
// table gate (255 free, 254 a toy on the table); the towel and the needle
// holder are at opacity 255 at rest and 254 while held; a stitch shows at
// 255; a part place is filled at 255 (150 while it only shows the way);
// fitted parts are parked at (10000, 10000).

#include <array>
#include <memory>
#include <vector>

#include "activities/manager/ManagerCharacter.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

class ToyView : public ActivityLayer {
  public:
    static constexpr int kShelfToys = 15;
    static constexpr int kStitches = 6;
    static constexpr int kParts = 3;
    static constexpr int kCheckpoints = 21;
    // Cleaning is done once no more than this many checkpoints are left.
    static constexpr int kCheckpointsLeftWhenClean = 3;
    static constexpr int kRepairedTag = 420;
    static constexpr int kNoPart = 0;
    static constexpr uint8_t kGateFree = 255;
    static constexpr uint8_t kGateBusy = 254;
    static constexpr uint8_t kAtRest = 255;
    static constexpr uint8_t kHeld = 254;

    enum Repair { kSewing = 0, kFitting = 1, kCleaning = 2, kRepairs = 3 };

    ToyView();
    static std::shared_ptr<ToyView> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "ToyView"; }
    engine::Json stateForDump() const override;

    // Arrows at the toys not yet repaired (none while a toy is on the table).
    void ShowHint();
    // Parks the overlay's extra arrows.
    void HideHint();
    // Finishes the parts repair once all three places are filled.
    void ToyFix();
    // One towel stroke from the previous to the current touch point.
    void Towel();
    // Finishes the sewing once all six stitches show.
    void SilaaiDone();
    // The task is done once all three toys are repaired.
    void Check();

    // --- what tests and the kit read ----------------------------------------------
    engine::Sprite* repairToy(int repair) const { return toys_[repair].get(); }
    // The drawn choices: the copy of kind 1 (1 to 3), of kind 2 (1 to 2),
    // and the shelf index (5 to 14) of the toy to clean.
    int sewingCopy() const { return sewingCopy_; }
    int partsCopy() const { return partsCopy_; }
    int cleaningIndex() const { return cleaningIndex_; }
    const std::vector<engine::Vec2>& checkpoints() const { return checkpoints_; }
    engine::RenderTexture* dirtLayer() const { return dirtLayer_.get(); }
    bool tableFree() const { return gate_->getOpacity() == kGateFree; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createShelf();
    void drawBrokenToys();
    void createRepairToys();
    void createTools();
    void createDirtLayer();

    void takeToTable(int repair);
    void bringUpTools(int repair);
    void captureDirt();
    void dragPart(engine::Vec2 point);
    void moveNeedle(engine::Vec2 point);
    void sewStitch(int stitch);
    void rub(engine::Vec2 point);
    void cleaningDone();
    void sendBack(int repair);
    void repairEffects(int repair);

    // The point of a child of a repair toy in this layer's coordinates.
    engine::Vec2 inLayer(const engine::Node* child) const;
    int stitchesShown() const;
    int partsPlaced() const;
    int repairedCount() const;

    std::vector<std::shared_ptr<engine::Sprite>> shelf_;
    int sewingCopy_ = 1, partsCopy_ = 1, cleaningIndex_ = 5;
    int cleaningKind_ = 3;

    std::array<std::shared_ptr<engine::Sprite>, kRepairs> toys_;
    std::array<engine::Vec2, kRepairs> shelfPlaces_;

    std::shared_ptr<engine::Sprite> cut_;
    std::array<std::shared_ptr<engine::Sprite>, kStitches> stitches_;
    std::array<std::shared_ptr<engine::Sprite>, kParts> places_;
    std::shared_ptr<engine::Sprite> dirt_;

    std::array<std::shared_ptr<engine::Sprite>, kParts> parts_;
    std::shared_ptr<engine::Sprite> gate_, tray_, towel_, needleHolder_, needle_;
    int selectedPart_ = kNoPart;
    engine::Vec2 partHome_;

    engine::Vec2 previousTouch_, currentTouch_;
    bool towelSoundPlaying_ = false;
    int towelSoundId_ = 0;

    std::shared_ptr<engine::RenderTexture> dirtLayer_;
    std::shared_ptr<engine::Sprite> brush_;
    // The stamp drawn into the dirt layer; outside the tree, so its
    // position is read in this layer's own coordinates.
    std::shared_ptr<engine::Sprite> stamp_;
    std::vector<engine::Vec2> checkpoints_;

    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Skeleton> character_;
    ManagerTaskEffects effects_;
};
