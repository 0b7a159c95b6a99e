/*
 * Lets the player drag candies of eight kinds into the matching compartments of a box. Each candy
 * exists twice under one index: a loose sprite at a shuffled place and an invisible one at its
 * final place. A drop tags the loose sprite with its compartment, and checking() compares that tag
 * with the sprite's name, which holds its kind; on a match the loose one is hidden and the fixed
 * one revealed. The background's tag tells whether sorting is still going on, and touches are
 * ignored once it has changed.
 */
#include "activities/manager/CandyMixture.h"

#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "engine/ui/Label.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
constexpr int kKinds = CandyMixture::kKinds;
constexpr int kPerKind = CandyMixture::kPlacesPerKind;
constexpr int kCandies = CandyMixture::kCandies;

// --- layout ------------------------------------------------------------------
// Compartment k at index k - 1 (x, y, width, height).
constexpr Rect kCompartments[kKinds] = {
    {175, 320, 150, 120}, {370, 330, 175, 115}, {590, 330, 180, 115}, {800, 330, 160, 90},
    {160, 152, 170, 150}, {365, 140, 185, 160}, {590, 138, 180, 160}, {810, 140, 170, 150},
};
// The six places of kind k at indices 6 (k - 1) to 6 k - 1; each lies inside
// its kind's compartment.
constexpr Vec2 kPlaces[kCandies] = {
    {223, 365}, {261, 377}, {306, 382}, {218, 337}, {254, 344}, {302, 349},  // 1
    {404, 390}, {451, 398}, {509, 396}, {404, 363}, {452, 370}, {515, 366},  // 2
    {624, 395}, {672, 398}, {733, 395}, {613, 370}, {682, 377}, {742, 365},  // 3
    {819, 357}, {826, 386}, {864, 381}, {903, 372}, {864, 356}, {908, 347},  // 4
    {205, 211}, {254, 224}, {311, 214}, {200, 168}, {243, 173}, {301, 173},  // 5
    {398, 236}, {451, 243}, {511, 237}, {388, 177}, {439, 182}, {498, 182},  // 6
    {621, 238}, {681, 240}, {739, 224}, {628, 176}, {686, 173}, {732, 173},  // 7
    {839, 221}, {878, 221}, {920, 207}, {828, 172}, {880, 171}, {931, 166},  // 8
};
constexpr Vec2 kInstructionPosition{534, 552};
constexpr int kInstructionZ = 100;
constexpr float kInstructionSize = 40;
constexpr Color4B kInstructionColor{255, 255, 255, 255};
constexpr Color4B kInstructionOutline{255, 0, 0, 255};
constexpr int kInstructionOutlineWidth = 2;
constexpr float kInstructionPulse = 0.1f;
constexpr Vec2 kCharacterPosition{157, 2};  // iWidth further left
constexpr float kCharacterScale = 0.8f;
constexpr Vec2 kTablePosition{-250, 151.75f};
constexpr Vec2 kBoxPosition{561.5f, 190.11f};
constexpr float kBoxScale = 1.3f;
constexpr Vec2 kBoxLabelPosition{567, 381};
constexpr float kBoxLabelScale = 1.3f;
// The box label at 2 lies above loose and settled candies but below the held one at 3, so a
// dragged candy is not hidden behind it.
constexpr int kLooseZ = 1;
constexpr int kSettledZ = 0;
constexpr int kHeldZ = 3;
constexpr int kBoxLabelZ = 2;
constexpr float kPhoneStretchX = 1.26f;
// The places are shuffled again while a counter from 0 stays at most
// random mod 20.
constexpr uint32_t kShuffleDraw = 20;

// --- timings -----------------------------------------------------------------
constexpr float kPulseSeconds = 0.5f;

// --- texts and files ---------------------------------------------------------
constexpr const char* kInstructionText = "Arrange all candies in right self";
constexpr const char* kInstructionFont = "Roboto-Black.ttf";
constexpr const char* kBackgroundFile = "CV_Bg.jpg";
constexpr const char* kTableFile = "CV_Table.png";
constexpr const char* kBoxFile = "CV_Box.png";
constexpr const char* kBoxLabelFile = "CV_Lable.png";
constexpr const char* kPickSound = "PickFireItem.mp3";

std::string candyFile(int kind) {
    char name[32];
    std::snprintf(name, sizeof name, "CV_Candy%d.png", kind);
    return name;
}

// Candies and places share this order: indices 0 to 5 are kind 1, and 42 to 47 are kind 8.
int kindOfIndex(int index) {
    return index / kPerKind + 1;
}

RandomSource& randomSource() {
    return Engine::current()->random();
}
}  // namespace

CandyMixture::CandyMixture()
    : ActivityLayer({.code = kCandyMixture,
                     .overlayZ = 10000,
                     .randomCount = 3,
                     .randomMinimum = 1,
                     .randomMaximum = kKinds,
                     .pop = PopKind::Manager,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<CandyMixture> CandyMixture::create() {
    return makeNode<CandyMixture>();
}

std::shared_ptr<Scene> CandyMixture::createScene() {
    return sceneWith(create());
}

Json CandyMixture::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["held"] = held_;
    state["heldKind"] = heldKind_;
    state["sorted"] = sortedCount();
    state["done"] = !sorting();
    return state;
}

bool CandyMixture::buildActivity() {
    background_ = createBackground(this, kBackgroundFile);
    if (!background_) return false;
    // From here on sorting() is true. It has to be set before checking() runs, which would
    // otherwise never finish the game.
    background_->setTag(kSortingTag);

    if (auto label = Label::createWithTTF(kInstructionText, kInstructionFont, kInstructionSize)) {
        label->setTextColor(kInstructionColor);
        label->enableOutline(kInstructionOutline, kInstructionOutlineWidth);
        label->setPosition(kInstructionPosition);
        addChild(label, kInstructionZ, kInstructionTag);
        label->runAction(pulseForever({label->getScaleX(), label->getScaleY()}, kInstructionPulse,
                                      kPulseSeconds));
    }
    character_ = ManagerCharacter::create(
        this, kCharacterPosition - Vec2{static_cast<float>(iWidth), 0}, kCharacterScale);

    createSprite(this, kTableFile, kTablePosition);
    createSprite(this, kBoxFile, kBoxPosition, kBoxScale);
    createCandies();
    if (auto label = createSprite(this, kBoxLabelFile, kBoxLabelPosition, kBoxLabelScale))
        label->setLocalZOrder(kBoxLabelZ);
    // The shuffle can leave candies in their own compartments. This call counts them as sorted at
    // once and gives the loose candies their first tags.
    checking();

    effects_.create(this);
    if (isIphone) background_->setScaleX(kPhoneStretchX);
    return true;
}

void CandyMixture::createCandies() {
    std::array<Vec2, kCandies> places{};
    for (int i = 0; i < kCandies; ++i) {
        places[i] = kPlaces[i];
        sortedCandies_[i] = createSprite(this, candyFile(kindOfIndex(i)), kPlaces[i]);
        // Invisible until checking() finds the loose candy with the same index in the right
        // compartment.
        sortedCandies_[i]->setOpacity(0);
    }
    // A new number is drawn for each test. Counter 0 always passes, so there is at least one
    // shuffle; the remainder is at most 19, so there are at most 20.
    for (uint32_t j = 0; randomSource().next() % kShuffleDraw >= j; ++j)
        randomSource().shuffle(places.begin(), places.end());
    for (int i = 0; i < kCandies; ++i) {
        int kind = kindOfIndex(i);
        looseCandies_[i] = createSprite(this, candyFile(kind), places[i], kLooseZ);
        // The name keeps the true kind for good, while the tag follows the compartment the candy
        // lies in. checking() compares the two, and PickFunction reads the name back as a number.
        looseCandies_[i]->setName(std::to_string(kind));
        sorted_[i] = false;
    }
}

// --- touches -------------------------------------------------------------------

bool CandyMixture::TouchBegan(const Touch& touch) {
    if (!sorting()) return true;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    for (int i = 0; i < kCandies; ++i) {
        Sprite* candy = looseCandies_[i].get();
        // A sorted candy still stands at its drop point with opacity 0, so it must be skipped or
        // it could be picked up unseen.
        if (sorted_[i] || !candy->isVisible()) continue;
        // A candy shrunk to nothing keeps an empty box at its centre: not a target.
        Rect box = candy->getBoundingBox();
        if (box.size.width <= 0 || box.size.height <= 0 || !box.containsPoint(point)) continue;
        // Saved before the first move, so that a drop outside the box can be undone.
        home_ = candy->getPosition();
        Engine::current()->audio().playEffect(kPickSound);
        held_ = i;
        PickFunction(i, false);
        candy->setLocalZOrder(kHeldZ);
        // One candy per touch: where several overlap, the one with the lowest index is taken.
        break;
    }
    return true;
}

void CandyMixture::TouchMoved(const Touch& touch) {
    if (held_ == kNothingHeld || !sorting()) return;
    looseCandies_[held_]->setPosition(convertToNodeSpace(touch.getLocation()));
}

void CandyMixture::TouchEnded(const Touch& /*touch*/) {
    if (held_ == kNothingHeld || !sorting()) return;
    // Brings all candies down from the loose order as well, so after the first release none stands
    // above another by its order alone.
    for (const auto& candy : looseCandies_)
        candy->setLocalZOrder(kSettledZ);
    Sprite* candy = looseCandies_[held_].get();
    bool inBox = false;
    for (int k = 1; k <= kKinds; ++k) {
        // The candy's position decides, not its outline. The compartments do not overlap, so at
        // most one matches: a drop at 400, 200 lies in number 6 only.
        if (!kCompartments[k - 1].containsPoint(candy->getPosition())) continue;
        candy->setTag(k);
        inBox = true;
    }
    // Outside the box: back where it was picked up. In a wrong compartment
    // it stays where it was dropped.
    if (!inBox) candy->setPosition(home_);
    // The instruction is for the first move only; it goes with the first candy released, wherever
    // that lands.
    removeChildByTag(kInstructionTag);

    // Has to follow the return to home_, because checking() reads the position again and would
    // otherwise judge the drop point.
    checking();
    candy->setLocalZOrder(kSettledZ);
    held_ = kNothingHeld;
    // Kinds start at 1, so 0 stands for none.
    heldKind_ = 0;
}

void CandyMixture::PickFunction(int index, bool /*flag*/) {
    if (index < 0 || index >= kCandies) return;
    heldKind_ = std::stoi(looseCandies_[index]->getName());
}

// --- sorting -------------------------------------------------------------------

void CandyMixture::checking() {
    // Goes through all candies, not just the moved one, so it also serves for the start. Repeating
    // it for a sorted candy changes nothing.
    for (int i = 0; i < kCandies; ++i) {
        Sprite* candy = looseCandies_[i].get();
        for (int k = 1; k <= kKinds; ++k)
            if (kCompartments[k - 1].containsPoint(candy->getPosition())) candy->setTag(k);
        // Candy 13 is named 3. Dropped at 600, 400 it gets tag 3 and passes; the loose sprite
        // vanishes and its twin appears at 672, 398, so the candy seems to snap into place.
        if (candy->getName() != std::to_string(candy->getTag())) continue;
        sorted_[i] = true;
        sortedCandies_[i]->setOpacity(255);
        candy->setOpacity(0);
    }
    // Once: the background's tag leaves 100 at the same moment.
    if (sortedCount() == kCandies && sorting()) {
        // Changed before the finish starts, so sorting() is false from then on and neither a touch
        // nor another check can start it twice.
        background_->setTag(kDoneTag);
        effects_.finish(this);
    }
}

bool CandyMixture::sorting() const {
    // Without a background there is no sorting, so the touch handlers do nothing.
    return background_ && background_->getTag() == kSortingTag;
}

int CandyMixture::sortedCount() const {
    int count = 0;
    for (bool sorted : sorted_)
        if (sorted) ++count;
    return count;
}
