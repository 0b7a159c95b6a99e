#include "activities/customer/ItemPick.h"

#include "app/Globals.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = 10;
// Shelf places of kinds 1 to 10, in that order.
constexpr int kGoodsPerKind[kKinds] = {4, 3, 4, 3, 4, 4, 3, 4, 4, 4};
constexpr Vec2 kShelfPlaces[] = {
    // kind 1
    {185.89f, 608.03f},
    {224.66f, 606.25f},
    {263.02f, 606.24f},
    {302.76f, 604.87f},
    // kind 2
    {392.79f, 603.92f},
    {475.41f, 606.24f},
    {430.19f, 598.03f},
    // kind 3
    {543.51f, 610.77f},
    {571.32f, 607.62f},
    {601.47f, 607.62f},
    {634.35f, 608.99f},
    // kind 4
    {701.08f, 598.44f},
    {764.52f, 599.4f},
    {823.43f, 596.66f},
    // kind 5
    {195.48f, 481.97f},
    {228.77f, 478.82f},
    {267.14f, 482.93f},
    {298.65f, 480.19f},
    // kind 6
    {351.68f, 477.86f},
    {390.45f, 480.19f},
    {427.44f, 476.08f},
    {465.81f, 476.07f},
    // kind 7
    {546.25f, 460.05f},
    {597.36f, 458.26f},
    {652.16f, 458.26f},
    // kind 8
    {183.15f, 347.69f},
    {230.14f, 345.91f},
    {272.62f, 344.54f},
    {317.83f, 345.91f},
    // kind 9
    {387.31f, 351.8f},
    {409.64f, 348.65f},
    {432.93f, 350.02f},
    {456.22f, 345.91f},
    // kind 10
    {525.7f, 349.06f},
    {576.8f, 350.02f},
    {623.39f, 351.39f},
    {668.6f, 351.38f},
};
// Where the hand starts for the first entry's kind, kinds 1 to 10.
constexpr Vec2 kHintStarts[kKinds] = {{278, 568}, {458, 571}, {610, 572}, {804, 580}, {272, 436},
                                      {460, 431}, {609, 438}, {819, 444}, {307, 292}, {451, 287}};
constexpr SceneryPiece kDecoration[] = {
    {"IR_Table.png", {522.95f, 350.42f}},
    {"IR_Dish.png", {786.04f, 475.12f}},
    {"IR_Cloth.png", {803.85f, 340.84f}},
};
// The front covers goods that land in the basket.
constexpr SceneryPiece kBasket[] = {
    {"VegRep_BasketBack.png", {265, 168.5f}, 0},
    {"VegRep_BasketUP.png", {265, 168.5f}, 3},
};
constexpr Vec2 kCircles[] = {{641, 190.5f}, {749, 190.5f}, {853, 190.5f}, {960, 190.5f}};
constexpr Vec2 kBasketPoints[] = {{186, 150}, {230, 150}, {287, 150}, {343, 150}};

const PickingValues kValues{
    .code = kItemPick,
    .entries = 4,
    .kinds = kKinds,
    .goodsPerKind = kGoodsPerKind,
    .places = kShelfPlaces,
    .hintStarts = kHintStarts,
    .turnedKinds = {},
    .goodPicture = "IR_Panel%d.png",
    .listPicture = "Veg_Move%d.png",
    .dragStartPicture = "IR_Panel1.png",
    .background = "VegRep_Bg.jpg",
    .sceneryBeforeGoods = kDecoration,
    .sceneryAfterGoods = {},
    .sceneryAfterCustomer = kBasket,
    .customerFirst = false,
    .walkIn = {200, 0},
    .listOffset = {0, 0},
    .circles = kCircles,
    .listIconScale = 0.85f,
    .mouth = {157, 227, 100, 35},
    .amounts = AmountRule::UpToShelfGoods,
    .landingPoints = kBasketPoints,
    .cheerDelay = 0,
    .shrinkListOnCheer = false,
    .writesGlobelBuyItem = true,
};
}  // namespace

ItemPick::ItemPick() : PickingActivity(kValues) {}

std::shared_ptr<ItemPick> ItemPick::create() {
    return makeNode<ItemPick>();
}

std::shared_ptr<Scene> ItemPick::createScene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}
