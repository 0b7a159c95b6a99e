#pragma once
// ItemPick: the customer of slot 1 picks goods from the shelves. Ten kinds
// of goods in 37 places; the list asks for four kinds, 1 to 4 (or 3) of
// each, and the goods go into the customer's basket.

#include <memory>

#include "activities/customer/PickingActivity.h"

class ItemPick : public PickingActivity {
  public:
    ItemPick();
    static std::shared_ptr<ItemPick> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "ItemPick"; }
};
