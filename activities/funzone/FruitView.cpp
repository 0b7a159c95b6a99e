/*
 * Runs a drag-and-drop game in which fruits are taken off moving shelves and matched to the number
 * a bubble asks for. buildActivity lays out the scene, draws the wanted numbers once and schedules
 * the first RandomPopup. From then on update moves and refills the shelves each frame, while the
 * touch handlers carry one fruit at a time in held_. A match leads to fruitIsRight, which closes
 * the request and schedules the next RandomPopup, and this loop runs until the turns are used up.
 * The flag wanting_ links the two halves: RandomPopup opens it, fruitIsRight closes it, and a
 * fruit over the basket has no effect while it is false.
 */
#include "activities/funzone/FruitView.h"

#include <cstdio>
#include <string>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"
#include "menus/LevelMapBase.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kOverlayZ = 10000;
constexpr Vec2 kStallBackPosition{512, 380.76f};
constexpr Vec2 kStallFrontPosition{512, 355.56f};
constexpr int kStallZ = 1;
constexpr float kPhoneStretchX = 1.26f;

// Lanes of two segments: lane 1 is segments 1 and 2, and so on. A lane's
// second segment starts beside its first, kSegmentOverlap widths away.
struct Lane {
    float y;
    float direction;  // +1 right, -1 left
};
constexpr Lane kLanes[3] = {{557, +1}, {168, +1}, {355, -1}};
constexpr float kSegmentStartX = -264;
// Fruits sit at 0.15 to 0.90 of a segment's width. With the neighbour 0.91 widths away, its first
// fruit falls at 1.06, so the gap across the seam is 0.16, nearly the usual 0.15.
constexpr float kSegmentOverlap = 0.91f;
// The speed follows the frame rate: 180 points a second at 60 frames, 90 at 30.
constexpr float kShelfStep = 3;  // points per frame
// Lanes moving right wrap past this x, the lane moving left below the other.
constexpr float kWrapRightX = 1030;
// A segment's x is its left edge, so a segment moving left must travel its own width beyond the
// screen before it may wrap. That is why this limit lies much further out than the right one.
constexpr float kWrapLeftX = -1500;
constexpr int kSegmentZ = 1;
// Fruit j of a segment at (kFruitSpacing j w, h / divisor).
constexpr float kFruitSpacing = 0.15f;
constexpr float kFruitHeightDivisorTop = 2.0f;    // segments 1 and 2
constexpr float kFruitHeightDivisorLower = 1.5f;  // segments 3 to 6
constexpr int kFruitZ = 1;
constexpr float kFruitGlobalZ = 2;
constexpr int kFruitKinds = 32;
// Used in two ways: as the highest number that can be wanted (1 to 16) and as the count of
// distractors that follow (17 to 32).
constexpr int kDistractorKinds = 16;
constexpr int kFirstDistractor = 17;

// The dragged picture is never hidden. It waits here, far outside the screen and the basket area.
constexpr Vec2 kParked{10000, 10000};
constexpr int kDraggedZ = 10;
constexpr float kDraggedGlobalZ = 15;

constexpr Vec2 kCharacterPosition{120, 0};
constexpr float kFrontGlobalZ = 10;  // character, basket back, bubble, basket fruits
constexpr Vec2 kBasketPosition{265, 50};
constexpr int kBasketFrontZ = 3;
// The basket front ranks above the basket fruits and the basket back (both 10), so the fruits
// appear to lie inside. The dragged fruit at 15 passes over all of them.
constexpr float kBasketFrontGlobalZ = 11;
constexpr Vec2 kBubblePosition{185, 410};
constexpr float kWantedPictureOffsetX = 20;
constexpr float kWantedPictureScale = 0.5f;
constexpr Vec2 kBasketFruitPlaces[3] = {{210, 20}, {258, 20}, {306, 20}};
constexpr float kBasketFruitScale = 0.85f;
constexpr int kEffectZ = 100;

// --- timings -----------------------------------------------------------------
constexpr float kFirstTurnDelay = 2.0f;
constexpr float kNextTurnDelay = 2.0f;
constexpr float kIdleQueueInterval = 2.0f;
constexpr float kSadSeconds = 2.0f;
constexpr float kJumpSeconds = 0.5f, kJumpHeight = 100;
constexpr Vec2 kWalkAway{1000, 0};
constexpr float kWalkAwaySeconds = 5.0f;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "Fire_BG.jpg";
constexpr const char* kStallBackFile = "Fruit_Back.jpg";
constexpr const char* kStallFrontFile = "Fruit_Up1.png";
constexpr const char* kSegmentFile = "Fruit_Scroll.png";
constexpr const char* kBasketBackFile = "VegRep_BasketBack.png";
constexpr const char* kBasketFrontFile = "VegRep_BasketUP.png";
constexpr const char* kBubbleFile = "Common_ThinkingPopup.png";
constexpr const char* kSmallStarsFile = "smallstarexpor.plist";
constexpr const char* kBigSparkleFile = "StarBigSparkle.plist";
constexpr const char* kSadSound = "Aaw.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";
// The character when the map has named none (the game opened on its own).
constexpr const char* kDefaultCharacter = "Girls_New";
constexpr int kTrack = 1;

std::string fruitFile(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "Fruit_%d.png", number);
    return name;
}

uint32_t randomNumber() {
    return Engine::current()->random().next();
}
AudioService& audio() {
    return Engine::current()->audio();
}

// Integer division pairs the segments: 3 and 4 both give index 1 (y 168), 5 and 6 give index 2.
// The segment must be 1 to 6.
const Lane& laneOf(int segment) {
    return kLanes[(segment - 1) / 2];
}

// Every 2 s one more "Idle_EB" (one draw in three) or "Idle" queued behind
// whatever track 1 plays.
void queueIdles(Skeleton* character) {
    // The wait comes first, so an animation just started is not followed by an idle at once. The
    // loop ends only when the character's actions are stopped, as restartWith does.
    character->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(kIdleQueueInterval),
        CallBack::create([character] {
            bool special = randomNumber() % 3 == 0;
            character->addAnimation(kTrack, special ? "Idle_EB" : "Idle", false, 0);
        }),
    })));
}

// The character's current play stops; it starts the animation afresh.
void restartWith(Skeleton* character, const char* animation, bool loop) {
    // Stopping the actions also cancels any pending callback on the character, including the one
    // in fruitIsWrong that clears sad_. A caller that interrupts the sad play must therefore reset
    // sad_ itself.
    character->stopAllActions();
    character->clearTracks();
    character->setAnimation(kTrack, animation, loop);
}
}  // namespace

FruitView::FruitView()
    : ActivityLayer({.code = kFruitView,
                     .overlayZ = kOverlayZ,
                     .randomCount = 0,  // drawn by the game itself
                     .pop = PopKind::FunZone,
                     .shrinkOnPhone = false}) {}

std::shared_ptr<FruitView> FruitView::create() {
    return makeNode<FruitView>();
}

std::shared_ptr<Scene> FruitView::createScene() {
    return sceneWith(create());
}

Json FruitView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["turn"] = turn_;
    // Reads 0 in the pause between turns, although turn still shows the last one.
    state["wanted"] = wantedFruit();
    state["held"] = held_;
    state["sad"] = sad_;
    state["rightFruits"] = rightFruits_;
    state["won"] = won_;
    return state;
}

// The order matters: the shelves come first because they create the background and stall back
// stretched below, wanted_ must be filled before createBasket reads it, and update needs all six
// segments.
bool FruitView::buildActivity() {
    createShelves();
    stallFront_ = createSprite(this, kStallFrontFile, kStallFrontPosition, kStallZ);
    dragged_ = createSprite(this, fruitFile(1), kParked, kDraggedZ);
    dragged_->setGlobalZOrder(kDraggedGlobalZ);
    createCharacter();

    basketBack_ = createSprite(this, kBasketBackFile, kBasketPosition);
    basketBack_->setGlobalZOrder(kFrontGlobalZ);
    basketFront_ = createSprite(this, kBasketFrontFile, kBasketPosition, kBasketFrontZ);
    basketFront_->setGlobalZOrder(kBasketFrontGlobalZ);
    bubble_ = createSprite(this, kBubbleFile, kBubblePosition);
    // Scale 0 is how the bubble is hidden. The wanted picture is its child and vanishes with it.
    bubble_->setScale(0);
    bubble_->setGlobalZOrder(kFrontGlobalZ);
    Size bubbleSize = bubble_->getContentSize();
    wantedPicture_ =
        createSprite(bubble_.get(), fruitFile(1),
                     Vec2{kWantedPictureOffsetX + bubbleSize.width / 2, bubbleSize.height / 2},
                     kWantedPictureScale);
    wantedPicture_->setGlobalZOrder(kFrontGlobalZ);

    // Ten different fruits of those that can be wanted; turns use eight.
    randomSet().setRange(kWantedCount, 1, kDistractorKinds);
    random();
    // The numbers are copied because ChangeFruits later redraws the same set for the shelves. Set
    // entries count from 1, wanted_ from 0.
    for (int i = 0; i < kWantedCount; ++i)
        wanted_[i] = randomSet().value(i + 1);
    scheduleOnce([this] { RandomPopup(); }, kFirstTurnDelay, "randomPopup");

    createBasket();
    createEffects();
    if (isIphone) {
        background_->setScaleX(kPhoneStretchX);
        stallBack_->setScaleX(kPhoneStretchX);
        stallFront_->setScaleX(kPhoneStretchX);
    }
    scheduleUpdate();
    return true;
}

void FruitView::createShelves() {
    background_ = createBackground(this, kBackgroundFile);
    stallBack_ = createSprite(this, kStallBackFile, kStallBackPosition, kStallZ);
    for (int k = 1; k <= kSegments; ++k) {
        auto segment = createSprite(this, kSegmentFile, Vec2{0, 0}, kSegmentZ);
        segment->setAnchorPoint({0, 0.5f});
        segment->setName("Shelf" + std::to_string(k));
        const Lane& lane = laneOf(k);
        Size size = segment->getContentSize();
        // The second segment of a lane starts on the side the lane comes from.
        float x = kSegmentStartX;
        // With a width of 1000, the second segment would start at -264 - 910 = -1174 in a lane
        // moving right and at -264 + 910 = 646 in the lane moving left.
        if (k % 2 == 0) x -= lane.direction * kSegmentOverlap * size.width;
        segment->setPosition(x, lane.y);
        float divisor = k <= 2 ? kFruitHeightDivisorTop : kFruitHeightDivisorLower;
        for (int j = 1; j <= kFruitsPerSegment; ++j) {
            // The first filling draws each fruit independently from all 32, so a segment can hold
            // repeats and any mix of wantable fruits and distractors. Later fillings come from
            // ChangeFruits.
            int number = static_cast<int>(randomNumber() % kFruitKinds) + 1;
            Vec2 at{kFruitSpacing * static_cast<float>(j) * size.width, size.height / divisor};
            auto fruit = createSprite(segment.get(), fruitFile(number), at, kFruitZ);
            fruit->setTag(number);
            fruit->setName("ShelfFruit");
            fruit->setGlobalZOrder(kFruitGlobalZ);
            // A plain pointer that owns nothing: the fruit is a child of its segment, which
            // segments_ keeps alive.
            fruits_[k][j - 1] = fruit.get();
        }
        segments_[k] = segment;
    }
}

void FruitView::createCharacter() {
    std::string name = FruitChar.empty() ? kDefaultCharacter : FruitChar;
    character_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    // Without its files the game goes on with no character, so every later use of character_ has
    // to test for null.
    if (!character_) return;
    character_->setPosition(kCharacterPosition);
    character_->setGlobalZOrder(kFrontGlobalZ);
    addChild(character_);
    character_->setAnimation(kTrack, "Run", true);
    character_->setScale(1);
    runLevelMapIdleCycle(character_.get());
}

void FruitView::createBasket() {
    // One hidden fruit per turn is made in advance, at the index of its turn. Eight fruits share
    // three places, so some lie on top of each other.
    for (int i = 0; i < kTurns; ++i) {
        Vec2 at = kBasketFruitPlaces[randomNumber() % 3];
        auto fruit = createSprite(this, fruitFile(wanted_[i]), at, kBasketFruitScale);
        fruit->setTag(wanted_[i]);
        fruit->setVisible(false);
        fruit->setGlobalZOrder(kFrontGlobalZ);
        basketFruits_[i] = fruit;
    }
}

void FruitView::createEffects() {
    stars_ = ParticleSystem::create(kSmallStarsFile);
    if (stars_) {
        // Keeps the effect silent until resetSystem starts it in fruitIsRight.
        stars_->stopSystem();
        stars_->setGlobalZOrder(kFrontGlobalZ);
        addChild(stars_, kEffectZ);
    }
    sparkle_ = ParticleSystem::create(kBigSparkleFile);
    if (sparkle_) {
        Size win = Engine::current()->director().getWinSize();
        sparkle_->setPosition(win.width / 2, win.height / 2);
        sparkle_->stopSystem();
        sparkle_->setGlobalZOrder(kFrontGlobalZ);
        addChild(sparkle_, kEffectZ);
    }
}

// --- reading ---------------------------------------------------------------------

int FruitView::wantedFruit() const {
    // The range test covers turn_ = -1 before the first turn. 0 is no fruit number, so it can
    // stand for no request.
    return wanting_ && turn_ >= 0 && turn_ < kTurns ? wanted_[turn_] : 0;
}

int FruitView::wantedEntry(int i) const {
    return i >= 0 && i < kWantedCount ? wanted_[i] : 0;
}

Sprite* FruitView::segment(int k) const {
    return k >= 1 && k <= kSegments ? segments_[k].get() : nullptr;
}

Sprite* FruitView::shelfFruit(int segment, int j) const {
    if (segment < 1 || segment > kSegments || j < 1 || j > kFruitsPerSegment) return nullptr;
    return fruits_[segment][j - 1];
}

Sprite* FruitView::basketFruit(int turn) const {
    return turn >= 0 && turn < kTurns ? basketFruits_[turn].get() : nullptr;
}

// --- shelves ---------------------------------------------------------------------

void FruitView::update(float /*dt*/) {
    // A fixed step per frame, whatever the frame time.
    for (int k = 1; k <= kSegments; ++k)
        segments_[k]->setPositionX(segments_[k]->getPositionX() + laneOf(k).direction * kShelfStep);
    // Lanes 1 and 2 move right: a segment past the right edge goes to the
    // left of its partner. The first of a lane is tested first.
    for (int first : {1, 3}) {
        // Both partners have already moved this frame, so the new place is measured from a current
        // position. From -264, a segment first passes 1030 after 432 steps, at x 1032.
        if (segments_[first]->getPositionX() > kWrapRightX) wrapSegment(first, first + 1, -1);
        if (segments_[first + 1]->getPositionX() > kWrapRightX) wrapSegment(first + 1, first, -1);
    }
    // Lane 3 moves left: a segment far past the left edge goes to the right
    // of its partner.
    if (segments_[5]->getPositionX() < kWrapLeftX) wrapSegment(5, 6, +1);
    // The test is strict: segment 5 stands at exactly -1500 after 412 steps and wraps on the next,
    // at -1503.
    if (segments_[6]->getPositionX() < kWrapLeftX) wrapSegment(6, 5, +1);
}

void FruitView::wrapSegment(int moved, int other, float widths) {
    Sprite* segment = segments_[moved].get();
    float width = segment->getContentSize().width;
    // The sign of widths picks the side: -1 puts the segment to the left of its partner, +1 to the
    // right. Measuring from the partner keeps the spacing the same after every wrap.
    segment->setPositionX(segments_[other]->getPositionX() + widths * kSegmentOverlap * width);
    ChangeFruits(moved);
}

void FruitView::ChangeFruits(int segment) {
    if (segment < 1 || segment > kSegments) return;
    UniqueRandomSet& set = randomSet();
    for (int j = 1; j <= kFruitsPerSegment; ++j) {
        // Eight different wantable fruits, one of entries 1 to 3 and one of
        // 4 to 6 turned into distractors; fruit j takes entry j.
        set.setRange(8, 1, kDistractorKinds);
        set.random();
        // The set is drawn again for each fruit, so numbers can repeat within a segment. Fruit 2,
        // for example, becomes a distractor when this draw leaves remainder 1, about one time in
        // three; fruits 4 to 6 depend on the next draw in the same way.
        set[static_cast<int>(randomNumber() % 3) + 1] =
            static_cast<int>(randomNumber() % kDistractorKinds) + kFirstDistractor;
        set[static_cast<int>(randomNumber() % 3) + 4] =
            static_cast<int>(randomNumber() % kDistractorKinds) + kFirstDistractor;
        int number = set.value(j);
        Sprite* fruit = fruits_[segment][j - 1];
        fruit->setTexture(fruitFile(number));
        fruit->setTag(number);
        // This also brings back a fruit that was taken, or one still being dragged. The drag is
        // not disturbed, since held_ and dragged_ keep the old number and picture.
        fruit->setVisible(true);
    }
}

// --- turns -----------------------------------------------------------------------

void FruitView::RandomPopup() {
    if (won_) return;
    // turn_ starts at -1, so the first eight calls open turns 0 to 7 and the ninth, after the
    // eighth right fruit, ends the game.
    if (turn_ >= kTurns - 1) {
        won_ = true;
        wanting_ = false;
        // This must come before the MoveBy below, because it stops all of the character's actions
        // and would cancel the walk. The same distance and time for character, basket and fruits
        // keep them together.
        if (character_) restartWith(character_.get(), "Run", true);
        for (auto& fruit : basketFruits_)
            fruit->runAction(MoveBy::create(kWalkAwaySeconds, kWalkAway));
        if (character_) character_->runAction(MoveBy::create(kWalkAwaySeconds, kWalkAway));
        basketFront_->runAction(MoveBy::create(kWalkAwaySeconds, kWalkAway));
        basketBack_->runAction(MoveBy::create(kWalkAwaySeconds, kWalkAway));
        audio().playEffect(kFinishSound);
        if (sparkle_) sparkle_->resetSystem();
        hint()->ShowNextButton();
        return;
    }
    ++turn_;
    wantedPicture_->setTexture(fruitFile(wanted_[turn_]));
    bubble_->setScale(1);
    // Nothing is checked here: a fruit already held over the basket counts from its next move.
    wanting_ = true;
}

// --- touches ---------------------------------------------------------------------

bool FruitView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // The two segments of a lane overlap at their ends: a point there is
    // looked for in both, so every fruit shown can be picked.
    for (int k = 1; k <= kSegments; ++k) {
        // Bounding boxes are in the layer's coordinates, hence the converted point. ItemPicked
        // gets the world point, as it converts into the segment's own space.
        if (!segments_[k]->getBoundingBox().containsPoint(point)) continue;
        if (ItemPicked(k, touch.getLocation())) break;
    }
    // True even when nothing was picked, so the move and end handlers test held_ themselves.
    return true;
}

bool FruitView::ItemPicked(int segment, Vec2 worldPoint) {
    // One fruit at a time: a further touch during a drag takes nothing.
    if (segment < 1 || segment > kSegments || held_ != kNothingHeld) return false;
    Vec2 inSegment = segments_[segment]->convertToNodeSpace(worldPoint);
    for (Sprite* fruit : fruits_[segment]) {
        if (!fruit->isVisible() || !fruit->getBoundingBox().containsPoint(inSegment)) continue;
        fruit->setVisible(false);
        dragged_->setTexture(fruitFile(fruit->getTag()));
        dragged_->setPosition(convertToNodeSpace(worldPoint));
        held_ = fruit->getTag();
        heldShelfFruit_ = fruit;
        return true;
    }
    return false;
}

void FruitView::TouchMoved(const Touch& touch) {
    if (held_ == kNothingHeld) return;
    dragged_->setPosition(convertToNodeSpace(touch.getLocation()));
    // The picture's position decides, not its outline: x 165 to 380 and y 80 to 145.
    if (!kBasketArea.containsPoint(dragged_->getPosition())) return;
    int wanted = wantedFruit();
    // Without this return, a fruit held over the basket during a pause would count as wrong, since
    // held_ is never 0 here.
    if (wanted == 0) return;
    // Moves keep arriving while the finger stays over the basket. The sad_ test stops each of them
    // from restarting the sound and the animation.
    if (held_ == wanted)
        fruitIsRight();
    else if (!sad_)
        fruitIsWrong();
}

void FruitView::TouchEnded(const Touch& /*touch*/) {
    // After a right fruit held_ is already empty, so lifting the finger ends here and the taken
    // fruit stays hidden.
    if (held_ == kNothingHeld) return;
    dropHeld();
    // A fruit let go anywhere but in the basket goes back onto its shelf.
    if (heldShelfFruit_ && !heldShelfFruit_->isVisible()) heldShelfFruit_->setVisible(true);
    heldShelfFruit_ = nullptr;
}

// Leaves heldShelfFruit_ alone, because the callers differ: TouchEnded shows that fruit again,
// fruitIsRight forgets it.
void FruitView::dropHeld() {
    held_ = kNothingHeld;
    dragged_->setPosition(kParked);
}

void FruitView::fruitIsWrong() {
    sad_ = true;
    audio().playEffect(kSadSound);
    if (!character_) return;
    Skeleton* character = character_.get();
    restartWith(character, "Sad3", false);
    character->runAction(Sequence::create({
        DelayTime::create(kSadSeconds),
        CallBack::create([this, character] {
            sad_ = false;
            character->stopAllActions();
            runLevelMapIdleCycle(character);
        }),
    }));
}

void FruitView::fruitIsRight() {
    // A right fruit can arrive within the 2 s of sadness. restartWith then cancels the callback
    // that would clear the flag, so it is cleared here.
    sad_ = false;
    wanting_ = false;
    ++rightFruits_;
    if (character_) {
        restartWith(character_.get(), "Tap", false);
        queueIdles(character_.get());
    }
    // Saved first, because dropHeld clears held_ and the number is compared below.
    int number = held_;
    dropHeld();
    // The taken fruit stays off its shelf until the segment is refreshed.
    heldShelfFruit_ = nullptr;
    bubble_->setScale(0);
    // turn_ advances only in the next RandomPopup, so it still names the turn just answered.
    Sprite* fruit = basketFruit(turn_);
    if (fruit && fruit->getTag() == number) {
        audio().playEffect(kSuccessSound);
        if (stars_) {
            stars_->setPosition(fruit->getPosition());
            stars_->resetSystem();
        }
        fruit->setVisible(true);
        // A jump with no displacement lands where it began. At 0.5 s it is over well before the
        // walk can start 2 s later.
        fruit->runAction(JumpBy::create(kJumpSeconds, Vec2{0, 0}, kJumpHeight, 1));
    }
    // Also scheduled after the last right fruit, where the call ends the game instead of opening a
    // turn.
    scheduleOnce([this] { RandomPopup(); }, kNextTurnDelay, "randomPopup");
}
