#include "activities/customer/VegetablePick.h"

#include "app/Globals.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = 12;
// Counter places of kinds 1 to 12, in that order.
constexpr int kGoodsPerKind[kKinds] = {8, 6, 3, 4, 6, 5, 4, 7, 4, 6, 6, 4};
constexpr Vec2 kCounterPlaces[] = {
    // kind 1
    {195.03f, 614.09f},
    {224.92f, 616.03f},
    {258.07f, 613.37f},
    {292.55f, 613.37f},
    {178.5f, 582.87f},
    {207.67f, 582.86f},
    {242.15f, 584.19f},
    {287.24f, 584.19f},
    // kind 2
    {383.36f, 620.73f},
    {422.53f, 622.66f},
    {470.28f, 618.68f},
    {384.07f, 586.85f},
    {430.49f, 592.16f},
    {478.23f, 589.5f},
    // kind 3
    {563.71f, 602.15f},
    {616.14f, 600},
    {656.64f, 600},
    // kind 4
    {758.67f, 611.44f},
    {825.7f, 613.38f},
    {763.36f, 577.57f},
    {833.65f, 584.2f},
    // kind 5
    {196.36f, 493.91f},
    {243.5f, 498},
    {292.56f, 496.67f},
    {181.16f, 458.23f},
    {238.19f, 458.21f},
    {281.95f, 460.88f},
    // kind 6
    {376.73f, 478.82f},
    {401.31f, 476.78f},
    {427.84f, 476.78f},
    {454.36f, 476.78f},
    {482.21f, 476.78f},
    // kind 7
    {562.39f, 474.84f},
    {598.2f, 470.87f},
    {634.73f, 471.47f},
    {668.49f, 470.87f},
    // kind 8
    {740.1f, 490.76f},
    {781.93f, 491.37f},
    {823.04f, 492.69f},
    {740.82f, 455.56f},
    {782.64f, 457.49f},
    {821.1f, 458.82f},
    {859.56f, 460.14f},
    // kind 9
    {204.32f, 359.46f},
    {270.02f, 361.4f},
    {205.04f, 318.96f},
    {271.34f, 324.26f},
    // kind 10
    {378.05f, 358.14f},
    {421.21f, 358.75f},
    {467.62f, 358.75f},
    {376.12f, 317.63f},
    {417.23f, 317.63f},
    {466.3f, 318.96f},
    // kind 11
    {554.44f, 339.57f},
    {579.35f, 339.18f},
    {604.22f, 342.83f},
    {625.44f, 340.18f},
    {650.64f, 344.16f},
    {674.51f, 342.83f},
    // kind 12
    {750.71f, 366.1f},
    {824.36f, 366.7f},
    {755.4f, 324.26f},
    {832.32f, 321.61f},
};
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
constexpr Vec2 kBasketPoints[] = {{186, 150}, {230, 150}, {287, 150}, {343, 150}};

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
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}
