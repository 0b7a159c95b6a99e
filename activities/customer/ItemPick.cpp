/*
 * Describes one picking activity as data and hands that table to the PickingActivity constructor,
 * which builds the scene and runs the play. The class adds construction and a scene wrapper, with
 * no touch or timing code of its own. The arrays are tied together by index: kinds 1 to 10 select
 * a count, a hint start and a run of shelf places, and entries 0 to 3 select a circle.
 */
#include "activities/customer/ItemPick.h"

#include "activities/ShelfTables.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = kItemKinds;
// Shelf places of kinds 1 to 10, in that order.
constexpr const auto& kGoodsPerKind = kItemGoodsPerKind;
constexpr const auto& kShelfPlaces = kItemShelfPlaces;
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
// Indexed by list entry, so there must be at least as many circles as .entries.
constexpr Vec2 kCircles[] = {{641, 190.5f}, {749, 190.5f}, {853, 190.5f}, {960, 190.5f}};
constexpr Vec2 kBasketPoints[] = {{186, 150}, {230, 150}, {287, 150}, {343, 150}};

// Empty turnedKinds leaves the goods unturned, filled hintStarts switches the opening hint on, and
// a cheerDelay of 0 makes cheer() run inside the accept() call that closes the last entry.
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
    return sceneWith(create());
}
