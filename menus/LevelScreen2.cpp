#include "menus/LevelScreen2.h"

#include "app/SharedFunctions.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
// Icon i opens code 15 + i. Bag packing (1) and the fruit stall (3) are
// played from the second page: scale 0 here. The light-game icon (2) is
// invisible but hit-tested with its full box; the hand figure shows it.
constexpr LevelMapIcon kIcons[LevelMapBase::kIconCount] = {
    {"Level21.png", {332, 294}, 1.0f, 255},
    {"Level22.png", {518, 235}, 0.0f, 255},
    {"Level23.png", {754, 297}, 1.0f, 0},
    {"Level24.png", {858, 152}, 0.0f, 255},
};
constexpr int kLightGameIcon = 2;
constexpr Vec2 kHandPosition{700, 146};
constexpr float kHandScale = 1.3f;

constexpr Vec2 kBackButtonPosition{95, 601};
constexpr Vec2 kSwayStep{-20, 0};
constexpr float kGlowScale = 0.3f;
constexpr float kBadgeOffsetX = 40;

constexpr const char* kCharacters[] = {"Girls_New", "NBoy_New2"};
constexpr LevelMapWalker kWalkers[] = {
    {{1396, 196}, 0.0f, {-500, 0}, 3.0f, {-0.7f, 0.7f}},
};

constexpr LevelMapLayout kLayout{
    "LevelScreen2_BG.jpg",
    {kIcons[0], kIcons[1], kIcons[2], kIcons[3]},
    kBackButtonPosition,
    -1,
    true,
    kSwayStep,
    kGlowScale,
    kBadgeOffsetX,
    kCharacters,
    kWalkers,
};
}  // namespace

LevelScreen2::LevelScreen2() : LevelMapBase(kLayout) {}

std::shared_ptr<Scene> LevelScreen2::createScene() {
    return sceneWith(LevelScreen2::create());
}

std::shared_ptr<LevelScreen2> LevelScreen2::create() {
    return makeNode<LevelScreen2>();
}

void LevelScreen2::decorateIcon(int index, Sprite& /*icon*/) {
    if (index != kLightGameIcon) return;
    auto hand = Skeleton::createWithFiles("Hand_1_1.json", "Hand_1_1.atlas", 1);
    hand->setPosition(kHandPosition);
    hand->setScale(kHandScale);
    addChild(hand);
    hand->setAnimation(1, "animation", true);
}
