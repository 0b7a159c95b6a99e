#pragma once
// VegetablePick: the customer of slot 0 picks vegetables from the counter.
// Twelve kinds in 63 places; the list asks for four kinds, up to as many
// of each as the counter holds. The list vanishes when it is complete.

#include <memory>

#include "activities/customer/PickingActivity.h"

class VegetablePick : public PickingActivity {
  public:
    VegetablePick();
    static std::shared_ptr<VegetablePick> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "VegetablePick"; }
};
