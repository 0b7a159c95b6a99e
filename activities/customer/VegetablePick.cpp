/*
 * Sets up the shared picking play for the vegetable counter by passing one constant table of
 * kinds, places, pictures and rules to the base constructor. The play itself runs in the base
 * class, and this class adds only its creation functions. The base keeps a reference to the table,
 * not a copy, so the table and the arrays its spans view have static storage and outlive each
 * layer.
 */
#include "activities/customer/VegetablePick.h"

#include "activities/ShelfTables.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = kVegetableKinds;
// Counter places of kinds 1 to 12, in that order.
constexpr const auto& kGoodsPerKind = kVegetableGoodsPerKind;
constexpr const auto& kCounterPlaces = kVegetableCounterPlaces;
// Where the hand starts (below the group) for the first entry's kind.
constexpr Vec2 kHintStarts[kKinds] = {{256, 570}, {447, 570}, {633, 566}, {812, 568},
                                      {254, 457}, {459, 455}, {617, 456}, {847, 449},
                                      {250, 310}, {425, 326}, {611, 329}, {790, 324}};
constexpr TurnedKind kTurnedKinds[] = {{7, 130.24f, true}, {11, 43.76f, false}};
constexpr SceneryPiece kCounterBack[] = {{"VegRep_VegCounter1.png", {522, 353}}};
// Drawn over the vegetables.
constexpr SceneryPiece kCounterFront[] = {{"VegRep_VegCounter2.png", {522, 353}}};
// The front covers vegetables that land in the basket.
constexpr SceneryPiece kBasket[] = {
    {"VegRep_BasketBack.png", {265, 168.5f}, 0},
    {"VegRep_BasketUP.png", {265, 168.5f}, 3},
};
constexpr Vec2 kCircles[] = {{641, 190.5f}, {749, 190.5f}, {853, 190.5f}, {960, 190.5f}};
// The base picks the landing point with a random number AND 3, which gives 0 to 3, so four points
// are needed; a shorter list could be indexed past its end.
constexpr Vec2 kBasketPoints[] = {{186, 150}, {230, 150}, {287, 150}, {343, 150}};

// Designated initializers must follow the field order of PickingValues, or the table does not
// compile. Fields left out, such as landingX, keep their defaults; they are not needed while
// landingPoints has entries.
const PickingValues kValues{
    .code = kVegetablePick,
    .entries = 4,
    .kinds = kKinds,
    .goodsPerKind = kGoodsPerKind,
    .places = kCounterPlaces,
    .hintStarts = kHintStarts,
    .turnedKinds = kTurnedKinds,
    .goodPicture = "VegRep_PanelVeg%d.png",
    .listPicture = "Veg_Panel%d.png",
    .dragStartPicture = "VegRep_ShadowVeg1.png",
    .background = "VegRep_Bg.jpg",
    .sceneryBeforeGoods = kCounterBack,
    .sceneryAfterGoods = kCounterFront,
    .sceneryAfterCustomer = kBasket,
    .customerFirst = false,
    .walkIn = {200, 0},
    .listOffset = {0, 0},
    .circles = kCircles,
    .listIconScale = 1,
    .mouth = {157, 227, 100, 35},
    .amounts = AmountRule::UpToShelfGoods,
    .landingPoints = kBasketPoints,
    .cheerDelay = 0,
    .shrinkListOnCheer = true,
    .writesGlobelBuyItem = true,
};
}  // namespace

VegetablePick::VegetablePick() : PickingActivity(kValues) {}

std::shared_ptr<VegetablePick> VegetablePick::create() {
    return makeNode<VegetablePick>();
}

std::shared_ptr<Scene> VegetablePick::createScene() {
    return sceneWith(create());
}
