/*
 * Describes one page of the shared level map as constant data and passes it to LevelMapBase
 * through the constructor. Two overrides add what the data can't hold: decorateIcon gives two of
 * the icons their endless animations, and onCharactersChosen stores the first drawn character in a
 * global for the fruit stall. The icon numbers below tie the overrides to the order of kIcons.
 */
#include "menus/LevelScreen3.h"

#include <cstdio>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/actions/Actions.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
// Icon i opens code 15 + i. The food court (0) and the light game (2) are
// played from the first page: scale 0 here.
constexpr LevelMapIcon kIcons[LevelMapBase::kIconCount] = {
    {"Level21.png", {208, 288}, 0.0f, 255},
    {"LevelSeq1.png", {300, 343}, 0.95f, 255},
    {"Level23.png", {782, 445}, 0.0f, 255},
    {"Level24.png", {719, 350}, 1.5f, 255},
};
// Indexes into kIcons, so reordering that table means changing these too.
constexpr int kBagIcon = 1;
constexpr int kFruitIcon = 3;

constexpr Vec2 kBackButtonPosition{930, 601};
constexpr Vec2 kSwayStep{20, 0};
// The glow runs its sway and blink unseen.
constexpr float kGlowScale = 0.0f;
constexpr float kBadgeOffsetX = 0;

constexpr const char* kCharacters[] = {"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2"};
// Character 0 walks in from the right along the bottom; it is the fruit
// stall's character.
constexpr LevelMapWalker kWalkers[] = {
    {{1396, 196}, 0.0f, {-500, 0}, 3.0f, {-0.6f, 0.6f}},
    {{969, -388}, 0.3f, {-500, 500}, 4.0f, {-0.6f, 0.6f}},
    {{-352, 267}, 0.7f, {500, 0}, 3.0f, {0.6f, 0.6f}},
    {{-373, 105}, 1.0f, {500, 0}, 3.0f, {0.6f, 0.6f}},
};

constexpr LevelMapLayout kLayout{
    "LevelBG2.jpg",
    {kIcons[0], kIcons[1], kIcons[2], kIcons[3]},
    kBackButtonPosition,
    +1,
    false,
    kSwayStep,
    kGlowScale,
    kBadgeOffsetX,
    kCharacters,
    kWalkers,
};

// --- icon animations -----------------------------------------------------------
constexpr int kBagFrameCount = 34;
// One loop of the bag takes 34 * 0.17 = 5.78 s.
constexpr float kBagFrameSeconds = 0.17f;
constexpr float kPulseRestSeconds = 1.0f, kPulseStepSeconds = 0.2f, kPulsePauseSeconds = 2.0f;
// kPulseHigh equals the fruit icon's scale in kIcons. Each cycle ends on it, so the next one
// starts without a jump.
constexpr float kPulseLow = 1.45f, kPulseHigh = 1.5f;
}  // namespace

LevelScreen3::LevelScreen3() : LevelMapBase(kLayout) {}

std::shared_ptr<Scene> LevelScreen3::createScene() {
    return sceneWith(LevelScreen3::create());
}

std::shared_ptr<LevelScreen3> LevelScreen3::create() {
    return makeNode<LevelScreen3>();
}

// Icons 0 and 2 match neither branch and stay still.
void LevelScreen3::decorateIcon(int index, Sprite& icon) {
    if (index == kBagIcon) {
        Animation frames;
        frames.delayPerUnit = kBagFrameSeconds;
        // The longest name, "LevelSeq34.png", needs 15 bytes with its terminator.
        char name[32];
        for (int i = 1; i <= kBagFrameCount; ++i) {
            std::snprintf(name, sizeof name, "LevelSeq%d.png", i);
            frames.frames.emplace_back(name);
        }
        icon.runAction(RepeatForever::create(Animate::create(std::move(frames))));
    } else if (index == kFruitIcon) {
        // One cycle lasts 1 + 4 * 0.2 + 2 = 3.8 s.
        icon.runAction(RepeatForever::create(Sequence::create({
            DelayTime::create(kPulseRestSeconds),
            ScaleTo::create(kPulseStepSeconds, kPulseLow),
            ScaleTo::create(kPulseStepSeconds, kPulseHigh),
            ScaleTo::create(kPulseStepSeconds, kPulseLow),
            ScaleTo::create(kPulseStepSeconds, kPulseHigh),
            DelayTime::create(kPulsePauseSeconds),
        })));
    }
}

// An empty list leaves FruitChar at its earlier value.
void LevelScreen3::onCharactersChosen(const std::vector<std::string>& names) {
    if (!names.empty()) FruitChar = names.front();
}
