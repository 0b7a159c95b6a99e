#pragma once
// CandyPick: the customer of slot 6 picks candies from the candy box into a
// paper bag. Eight kinds, ten of each; the list asks for three kinds, 3 to
// 6 of each. The customer cheers half a second after the last candy, and
// GlobelBuyItem is left as it is (the checkout brings one bag of candy).

#include <memory>

#include "activities/customer/PickingActivity.h"

class CandyPick : public PickingActivity {
  public:
    CandyPick();
    static std::shared_ptr<CandyPick> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "CandyPick"; }
};
