#pragma once
// LevelScreen2: the first fun-zone level map, opened over the store scene as an
// activity layer (tag 555). The food-court and light-game icons open their
// games over it; a hand figure marks the invisible light-game icon. Its
// back button, at the left edge, returns to the store scene unchanged.

#include <memory>

#include "engine/scene/Scene.h"
#include "menus/LevelMapBase.h"

// EnableTouch, DisableTouch, TouchMethod, EnableKeyback, DisableKeyback,
// backButton and OpenLevels are the shared ones of LevelMapBase.
class LevelScreen2 : public LevelMapBase {
  public:
    LevelScreen2();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<LevelScreen2> create();
    std::string className() const override { return "LevelScreen2"; }

  protected:
    void decorateIcon(int index, engine::Sprite& icon) override;
};
