#pragma once
// ItemReplacement: the manager task of slot 3. A shelf unit holds ten kinds
// of goods in 37 places; five places, one for each of five kinds drawn at
// random, are empty and show the silhouette of their good. The five missing
// goods lie on the tray in shuffled order and are dragged onto their
// silhouettes; the fifth one finishes the task.
//
// Marks: a silhouette has tag 420 (it keeps it once filled); shelf sprites
// and tray goods are named with their kind.

#include <memory>

#include "activities/manager/ReplacementTask.h"

class ItemReplacement : public ReplacementTask {
  public:
    static constexpr int kSilhouetteTag = 420;

    ItemReplacement();
    static std::shared_ptr<ItemReplacement> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "ItemReplacement"; }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;
    bool acceptsTrayGood(const engine::Sprite& shelfSprite) const override;

  private:
    void createShelf();
};
