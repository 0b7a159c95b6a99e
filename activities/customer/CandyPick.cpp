/*
 * Supplies the pictures, positions and rules of one picking game and adds no play of its own. The
 * tables are gathered in kValues, and the constructor hands that single object to PickingActivity,
 * which runs the game from it. createScene goes through create, so a scene starts with a newly
 * made activity. The tables have static storage, so they outlive the activities that use them.
 */
#include "activities/customer/CandyPick.h"

#include "app/Globals.h"
#include "app/SharedFunctions.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = 8;
// The counts add up to 8 times 10, the 80 places in the next table. Those places carry no kind
// number, so a changed count needs the same change in that kind's group, or the later groups
// shift.
constexpr int kGoodsPerKind[kKinds] = {10, 10, 10, 10, 10, 10, 10, 10};
// Box places of kinds 1 to 8, ten each, in that order.
constexpr Vec2 kBoxPlaces[] = {
    // kind 1
    {431, 324},
    {454, 334},
    {477, 334},
    {495, 338},
    {447, 314},
    {474, 313},
    {458, 310},
    {427, 310},
    {463, 299},
    {495, 305},
    // kind 2
    {563, 338},
    {589, 341},
    {607, 335},
    {629, 336},
    {659, 333},
    {550, 313},
    {573, 316},
    {601, 319},
    {626, 321},
    {652, 318},
    // kind 3
    {733, 347},
    {766, 348},
    {794, 352},
    {832, 340},
    {822, 310},
    {810, 325},
    {780, 327},
    {755, 327},
    {737, 325},
    {731, 310},
    // kind 4
    {900, 343},
    {909, 338},
    {931, 334},
    {960, 330},
    {966, 308},
    {946, 310},
    {914, 313},
    {902, 321},
    {904, 309},
    {958, 295},
    // kind 5
    {413, 205},
    {448, 217},
    {487, 216},
    {489, 191},
    {469, 189},
    {432, 189},
    {410, 181},
    {412, 172},
    {447, 175},
    {486, 172},
    // kind 6
    {567, 223},
    {609, 230},
    {656, 224},
    {656, 199},
    {610, 200},
    {564, 205},
    {569, 175},
    {601, 174},
    {638, 186},
    {658, 173},
    // kind 7
    {750, 223},
    {768, 229},
    {802, 229},
    {815, 212},
    {804, 200},
    {746, 209},
    {744, 187},
    {746, 169},
    {775, 169},
    {816, 172},
    // kind 8
    {902, 206},
    {929, 212},
    {951, 213},
    {972, 206},
    {948, 182},
    {917, 187},
    {904, 171},
    {931, 168},
    {959, 168},
    {990, 171},
};
constexpr SceneryPiece kTableAndBox[] = {
    {"CV_Table.png", {-100, 151.75f}},
    {"CV_Box.png", {691.5f, 190.11f}},
};
// The bag front covers candies that land in the bag.
constexpr SceneryPiece kLabelAndBag[] = {
    {"CV_Lable.png", {694.24f, 331.25f}, 0},
    {"CV_pocket.png", {191.37f, 329.88f}, 3},
};
// Three points at one height, as many as .entries in kValues; change the two together.
constexpr Vec2 kCircles[] = {{641, 190.5f}, {749, 190.5f}, {853, 190.5f}};

// landingSpread counts whole positions, not a distance: offsets 0 to 160 are 161 values, so x runs
// from 120 to 120 + 160 = 280. Designated initialisers must stay in the order in which
// PickingValues declares its fields, or this does not compile.
const PickingValues kValues{
    .code = kCandyPick,
    .entries = 3,
    .kinds = kKinds,
    .goodsPerKind = kGoodsPerKind,
    .places = kBoxPlaces,
    // No hand hint.
    .hintStarts = {},
    .turnedKinds = {},
    .goodPicture = "CV_Candy%d.png",
    .listPicture = "CV_Candy%d.png",
    .dragStartPicture = "CV_Candy1.png",
    .background = "CV_Bg.jpg",
    .sceneryBeforeGoods = kTableAndBox,
    .sceneryAfterGoods = kLabelAndBag,
    .sceneryAfterCustomer = {},
    .customerFirst = true,
    .walkIn = {250, 0},
    // At the top of the screen.
    .listOffset = {114, 380},
    .circles = kCircles,
    .listIconScale = 1.2f,
    .mouth = {106, 450, 200, 40},
    .amounts = AmountRule::ThreeToSix,
    // Along the bag's width: x 120 to 280.
    .landingPoints = {},
    .landingX = 120,
    .landingSpread = 161,
    .landingY = 233,
    .cheerDelay = 0.5f,
    .shrinkListOnCheer = true,
    .writesGlobelBuyItem = false,
};
}  // namespace

// Everything specific to this game is passed here, so no setter has to be called between
// construction and create.
CandyPick::CandyPick() : PickingActivity(kValues) {}

std::shared_ptr<CandyPick> CandyPick::create() {
    return makeNode<CandyPick>();
}

std::shared_ptr<Scene> CandyPick::createScene() {
    return sceneWith(create());
}
