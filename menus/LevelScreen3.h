#pragma once
// LevelScreen3: the second fun-zone level map, opened over the store scene as
// an activity layer (tag 555). The animated bag-packing icon and the pulsing
// fruit-stall icon open their games over it; the first of its four walking
// characters becomes the fruit-stall character (FruitChar). Its back
// button, at the right edge, returns to the store scene unchanged.

#include <memory>

#include "engine/scene/Scene.h"
#include "menus/LevelMapBase.h"

// EnableTouch, DisableTouch, TouchMethod, EnableKeyback, DisableKeyback,
// backButton and OpenLevels are the shared ones of LevelMapBase.
class LevelScreen3 : public LevelMapBase {
  public:
    LevelScreen3();
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<LevelScreen3> create();
    std::string className() const override { return "LevelScreen3"; }

  protected:
    void decorateIcon(int index, engine::Sprite& icon) override;
    void onCharactersChosen(const std::vector<std::string>& names) override;
};
