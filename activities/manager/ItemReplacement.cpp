/*
 * Sets up one round of a shelf-filling game and feeds its touches to the shared play in
 * ReplacementTask. createShelf fills shelf_ and trayGoods_, which the inherited pickTrayGood,
 * dragTrayGood and releaseTrayGood then work on; the touch methods turn a touch into layer
 * coordinates and pass it on. acceptsTrayGood supplies the rule that the shared drag leaves open:
 * which shelf sprites can be filled.
 */
#include "activities/manager/ItemReplacement.h"

#include <array>
#include <cstdio>

#include "activities/ShelfTables.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kKinds = kItemKinds;
// Shelf places of kinds 1 to 10, in that order.
constexpr const auto& kPlaceCounts = kItemGoodsPerKind;
// One flat list with the places of each kind side by side. createShelf walks it with a running
// index, so the counts must not add up to more than its entries.
constexpr const auto& kShelfPlaces = kItemShelfPlaces;
// Before shuffling.
constexpr std::array<Vec2, ReplacementTask::kTrayGoods> kTrayPlaces = {
    Vec2{162, 140}, Vec2{337, 140}, Vec2{512, 140}, Vec2{687, 140}, Vec2{862, 140}};
constexpr Vec2 kTablePosition{522.95f, 350.42f};
constexpr Vec2 kDishPosition{786.04f, 475.12f};
constexpr Vec2 kClothPosition{803.85f, 340.84f};
constexpr int kTrayGoodZ = 10;
// The hand points from just beside the good to just beside its place.
constexpr Vec2 kHintOffset{50, -50};
// The tray is shuffled while a counter from 1 stays at most random mod 6.
constexpr uint32_t kShuffleDraw = 6;

// --- timings -----------------------------------------------------------------
constexpr float kHintSeconds = 1.0f;

// --- files -------------------------------------------------------------------
constexpr const char* kTableFile = "IR_Table.png";
constexpr const char* kDishFile = "IR_Dish.png";
constexpr const char* kClothFile = "IR_Cloth.png";

std::string goodFile(int kind) {
    char name[32];
    std::snprintf(name, sizeof name, "IR_Panel%d.png", kind);
    return name;
}
std::string silhouetteFile(int kind) {
    char name[32];
    std::snprintf(name, sizeof name, "IR_Shadow%d.png", kind);
    return name;
}

RandomSource& randomSource() {
    return Engine::current()->random();
}
}  // namespace

// randomCount must stay equal to kTrayGoods: the tray has that many places, and the task finishes
// when that many goods are on the shelf.
ItemReplacement::ItemReplacement()
    : ReplacementTask({.code = kItemReplacement,
                       .overlayZ = 10000,
                       .randomCount = 5,
                       .randomMinimum = 1,
                       .randomMaximum = kKinds,
                       .pop = PopKind::Manager,
                       .shrinkOnPhone = true}) {}

std::shared_ptr<ItemReplacement> ItemReplacement::create() {
    return makeNode<ItemReplacement>();
}

std::shared_ptr<Scene> ItemReplacement::createScene() {
    return sceneWith(create());
}

// applyPhoneStretch comes last because it can only widen sprites that already exist.
bool ItemReplacement::buildActivity() {
    createStoreRoomBackground();
    createSprite(this, kTableFile, kTablePosition);
    createSprite(this, kDishFile, kDishPosition);
    createSprite(this, kClothFile, kClothPosition);
    createShelf();
    createTrayScenery();
    applyPhoneStretch();
    return true;
}

void ItemReplacement::createShelf() {
    std::array<Vec2, kTrayGoods> tray = kTrayPlaces;
    // The limit is drawn anew at each test: draws of 3 and then 1 give one shuffle, since 1 <= 3
    // but 2 > 1. A first draw of 0 leaves the tray in order, and five shuffles are the most
    // possible.
    for (uint32_t i = 1; i <= randomSource().next() % kShuffleDraw; ++i)
        randomSource().shuffle(tray.begin(), tray.end());

    size_t place = 0;
    size_t nextTrayPlace = 0;
    for (int kind = 1; kind <= kKinds; ++kind) {
        int count = kPlaceCounts[kind - 1];
        // The empty place of a chosen kind, counted from 1: with 4 places and a draw of 10 it is 1
        // + 10 % 4 = 3. The 0 of the other kinds matches no j, so their places are all filled.
        int empty = randomSet().contains(kind)
                        ? 1 + static_cast<int>(randomSource().next() % static_cast<uint32_t>(count))
                        : 0;
        for (int j = 1; j <= count; ++j, ++place) {
            Vec2 at = kShelfPlaces[place];
            if (j != empty) {
                auto good = createSprite(this, goodFile(kind), at);
                good->setName(kindName(kind));
                shelf_.push_back(good);
                continue;
            }
            auto silhouette = createSprite(this, silhouetteFile(kind), at);
            silhouette->setTag(kSilhouetteTag);
            silhouette->setName(kindName(kind));
            shelf_.push_back(silhouette);

            // Goods are made in ascending kind but take the shuffled tray places in turn.
            auto good = createSprite(this, goodFile(kind), tray[nextTrayPlace++], kTrayGoodZ);
            good->setName(kindName(kind));
            trayGoods_.push_back(good);
            // The hand shows the lowest chosen kind, wherever its good landed.
            if (trayGoods_.size() == 1)
                hint()->OneWayHint(good->getPosition() + kHintOffset, at + kHintOffset, 0,
                                   kHintSeconds, 0);
        }
    }
}

// --- touches -------------------------------------------------------------------

bool ItemReplacement::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (pickTrayGood(point)) hint()->HideHint();
    return true;
}

void ItemReplacement::TouchMoved(const Touch& touch) {
    dragTrayGood(convertToNodeSpace(touch.getLocation()));
}

void ItemReplacement::TouchEnded(const Touch& /*touch*/) {
    releaseTrayGood();
}

// Goods already on the shelf share their name with the tray good of their kind, so without the tag
// test a full place would take it.
bool ItemReplacement::acceptsTrayGood(const Sprite& shelfSprite) const {
    return shelfSprite.getTag() == kSilhouetteTag;
}
