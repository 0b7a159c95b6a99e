#pragma once
// What the sources of the store scene share: the store phases, the tags
// that mark its nodes, the table of store sections and a few helpers. Only
// the store's own sources include this header.

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace store {

// --- store phases ------------------------------------------------------------
inline constexpr int kPhaseDirtSpots = 1;
inline constexpr int kPhaseWetFloor = 2;
inline constexpr int kPhaseManager = 3;
inline constexpr int kPhaseCustomers = 4;
inline constexpr int kPhaseClosing = 5;

// --- tags and z-orders ---------------------------------------------------------
// A pointing hand (clock popup or cleaning tool); one at a time.
inline constexpr int kHandHintTag = 420;
// Section tags: 100 + manager slot in phase 3, 200 + customer slot in phase 4.
inline constexpr int kManagerTagBase = 100;
inline constexpr int kCustomerTagBase = 200;
// A task mark whose task is done.
inline constexpr int kDoneMarkTag = 999;
// The slot a section without a role counts as.
inline constexpr int kNoSlot = 7;
inline constexpr int kPopupZ = 200;
inline constexpr int kNavigationZ = 100;
inline constexpr int kStarZ = 100;

// --- sections ------------------------------------------------------------------
// Sections 3 and 7 are raised to z 2; the three trolley sprites sit at z 0.
// A slot of -1 means the section has no role for that kind of visitor.
struct StoreSection {
    const char* file;
    engine::Vec2 position;
    int z;
    float scale;
    int managerSlot;
    const char* managerClass;
    int customerSlot;
    const char* customerClass;
};

inline constexpr int kSectionCount = 13;
inline constexpr StoreSection kStoreSections[kSectionCount] = {
    {"Level_11.png", {309.33f, 401.71f}, 1, 1, -1, "", 4, "BillPayView"},
    {"Level_1.png", {83.99f, 360.61f}, 1, 1, 3, "ItemReplacement", 1, "ItemPick"},
    {"Level_2.png", {201.62f, 155.11f}, 1, 1, 1, "VegetableReplacement", 0, "VegetablePick"},
    {"Level_3.png", {360.35f, 228.81f}, 2, 1, -1, "", 2, "WeightMachinView"},
    {"Level_4.png", {513.42f, 89.92f}, 1, 1, -1, "", 3, "CakeView"},
    {"Level_5.png", {857.81f, 98.42f}, 1, 1, 6, "CandyMixture", 6, "CandyPick"},
    {"Level_6.png", {812.46f, 252.9f}, 1, 1, 5, "ToyView", -1, ""},
    // The sale board: the picture shipped with the app until the sale-board
    // task saves a new one.
    {"Zestora.png", {566, 312}, 2, 0.32f, 2, "SaleBoard", -1, ""},
    {"Level_8.png", {849.3f, 452.74f}, 1, 1, -1, "", 5, "ColdDrinkView"},
    {"Level_9.png", {986.78f, 421.56f}, 1, 1, 0, "FireSafty", -1, ""},
    {"Level_10.png", {684.9f, 438.56f}, 0, 1, 4, "TrollyView", -1, ""},
    {"Level_10.png", {714.74f, 451.23f}, 0, 1, -1, "", -1, ""},
    {"Level_10.png", {697.73f, 429.98f}, 0, 1, -1, "", -1, ""},
};

// Sections that the customers' walks reorder.
inline constexpr int kVegetableSection = 2;
inline constexpr int kWeighingSection = 3;
inline constexpr int kCakeSection = 4;
inline constexpr int kCandySection = 5;
inline constexpr int kToySection = 6;
inline constexpr int kSaleBoardSection = 7;

// --- sounds ----------------------------------------------------------------------
inline constexpr const char* kTapSound = "TapSound.mp3";
inline constexpr const char* kSuccessSound = "successparticle.mp3";

// --- timings shared by the phases ------------------------------------------------------
// From choosing a task or a customer to its activity opening.
inline constexpr float kOpenActivityDelay = 0.5f;

// A node is hit when it is shown (no zero scale: a zero box would still hold
// its own centre) and its box holds the point, in its parent's coordinates.
inline bool hits(const engine::Node* node, engine::Vec2 point) {
    return node && node->getScaleX() != 0 && node->getScaleY() != 0 &&
           node->getBoundingBox().containsPoint(point);
}

}  // namespace store
