#pragma once
// VegetableReplacement: the manager task of slot 1, in two phases. A
// vegetable counter holds twelve kinds in 63 places; five places, one for
// each of five kinds drawn at random, show a silhouette with an arrow.
//
//   phase 1  each silhouette is dragged down onto its tray place, which
//            lights up while it is carried; when all five are on the tray
//            the tray rolls away and the five vegetables roll in on it
//   phase 2  each vegetable is dragged back to its empty counter place
//
// Marks: the background's tag is the phase (100 first, 0 second); a counter
// silhouette has tag 420 and stays hidden once carried to the tray (its
// place is the empty place of the second phase); a tray place at opacity
// 255 is filled, 200 not yet.

#include <memory>
#include <vector>

#include "activities/manager/ReplacementTask.h"

class VegetableReplacement : public ReplacementTask {
  public:
    static constexpr int kSilhouetteTag = 420;
    // The background's tag in each phase.
    static constexpr int kFirstPhaseTag = 100;
    static constexpr int kSecondPhaseTag = 0;

    VegetableReplacement();
    static std::shared_ptr<VegetableReplacement> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "VegetableReplacement"; }
    engine::Json stateForDump() const override;

    // Prepares a first-phase drag of counter sprite index: the tray place
    // of a silhouette lights up and the drag ghost shows what is carried.
    void PickFunction(int index, bool isShelfVegetable);

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;
    bool acceptsTrayGood(const engine::Sprite& shelfSprite) const override;

  private:
    bool inFirstPhase() const;
    void createCounter();
    void pickFromCounter(engine::Vec2 point);
    void dragFromCounter(engine::Vec2 point);
    void releaseToCounter();
    int filledTrayPlaces() const;
    // The tray rolls away and comes back with the vegetables on it.
    void changePhase();

    // Tray places of the first phase, in ascending kind (shelf_ holds the
    // counter sprites, trayGoods_ the tray vegetables).
    std::vector<std::shared_ptr<engine::Sprite>> traySilhouettes_;
    std::shared_ptr<engine::Sprite> ghost_;
    // The tray place lit for the held silhouette; null otherwise.
    engine::Sprite* target_ = nullptr;
};
