#include "activities/manager/TrollyView.h"

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
constexpr int kEach = TrollyView::kEach;

// --- layout ------------------------------------------------------------------
// Places by index; filled from 3 down to 0, so trolleys join the line from
// its left end and baskets stack upwards.
constexpr Vec2 kTrolleyPlaces[kEach] = {
    {604, 247.5f}, {542.48f, 246.43f}, {481.48f, 246.43f}, {422.48f, 239.43f}};
constexpr Vec2 kBasketPlaces[kEach] = {
    {531.54f, 477.43f}, {532, 459.5f}, {532, 437.5f}, {532, 415.5f}};
// Spots at the entrance, shuffled: trolleys stand on spots 1 to 4 and
// baskets on 5 to 8 (counting from 1); the rest stay empty.
constexpr int kSpots = 13;
constexpr Vec2 kScatterSpots[kSpots] = {
    {119, 164}, {169, 361}, {204, 480}, {1068, 480}, {1060, 329}, {1058, 158}, {812, 165},
    {376, 488}, {717, 495}, {744, 330}, {939, 374},  {953, 298},  {921, 490},
};
constexpr int kFirstTrolleySpot = 0, kFirstBasketSpot = 4;
// Shuffled again while a counter from 0 stays at most random mod 10 + 1.
constexpr uint32_t kShuffleDraw = 10;
constexpr float kLooseScale = 0.75f;

constexpr Vec2 kDeskPosition{-116.73f, 419.55f};
constexpr Vec2 kGrillPosition{-11.43f, 212.57f};
constexpr Vec2 kLine1Position{445.68f, 179.55f};
constexpr Vec2 kLine1Scale{1.1153f, 1.101f};
constexpr Vec2 kLine2Position{521.48f, 365.83f};
constexpr Vec2 kCharacterPosition{0, 80};
constexpr float kCharacterScale = 0.6f;
constexpr Vec2 kBasketStandPosition{530.54f, 396.43f};
constexpr Vec2 kLineTrolleyPosition{363.48f, 239.43f};
constexpr int kFrontZ = 2;
constexpr int kGhostZ = 5;
constexpr Vec2 kParked{10000, 10000};

// The hand goes from just below the first trolley to the line.
constexpr Vec2 kHintOffset{0, -50};
constexpr Vec2 kHintTarget{460, 189};

// Tablet class: the whole task shrinks, its background grows to fill, and
// the overlay's buttons move out towards the corners.
constexpr float kTabletScale = 0.8f;
constexpr float kBackgroundStretch = 1.26f;
constexpr Vec2 kPreviousShift{-120, 79};
constexpr Vec2 kNextShift{120, 79};
constexpr float kTabletButtonScale = 1.2f;

// --- timings -----------------------------------------------------------------
constexpr float kHintSeconds = 1.0f;
constexpr float kLandSeconds = 0.2f;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "Trolly_BG.jpg";
constexpr const char* kDeskFile = "Trolly_BGDesk.png";
constexpr const char* kGrillFile = "Trolly_grill.png";
constexpr const char* kLine1File = "Trolly_Line1.png";
constexpr const char* kLine2File = "Trolly_Line2.png";
constexpr const char* kTrolleyFile = "Trolly_Trolly.png";
constexpr const char* kBasketFile = "Trolly_Basket1.png";
constexpr const char* kNestedBasketFile = "Trolly_Basket2.png";

// Shown and of some size: a hidden or scale-0 sprite takes no touch.
bool takesTouch(const Sprite& sprite, Vec2 point) {
    if (!sprite.isVisible()) return false;
    Rect box = sprite.getBoundingBox();
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(point);
}
}  // namespace

TrollyView::TrollyView()
    : ActivityLayer({.code = kTrollyView,
                     .overlayZ = 10000,
                     .randomCount = 0,
                     .pop = PopKind::Manager,
                     .shrinkOnPhone = true}) {
    baskets_.nests = true;
}

std::shared_ptr<TrollyView> TrollyView::create() {
    return makeNode<TrollyView>();
}

std::shared_ptr<Scene> TrollyView::createScene() {
    return sceneWith(create());
}

Json TrollyView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["heldTrolley"] = trolleys_.held;
    state["heldBasket"] = baskets_.held;
    state["nextTrolleyPlace"] = trolleys_.nextPlace;
    state["nextBasketPlace"] = baskets_.nextPlace;
    state["done"] = done_;
    return state;
}

bool TrollyView::buildActivity() {
    createScenery();
    createRows();
    if (!background_ || !trolleys_.ghost || !baskets_.ghost) return false;
    effects_.create(this);
    hint()->OneWayHint(trolleys_.loose[0]->getPosition() + kHintOffset, kHintTarget, 0,
                       kHintSeconds, 0);
    adjustForScreenClass();
    return true;
}

void TrollyView::createScenery() {
    background_ = createBackground(this, kBackgroundFile);
    createSprite(this, kDeskFile, kDeskPosition);
    createSprite(this, kGrillFile, kGrillPosition);
    createSprite(this, kLine1File, kLine1Position, kLine1Scale.x, kLine1Scale.y);
    createSprite(this, kLine2File, kLine2Position);
    character_ = ManagerCharacter::create(this, kCharacterPosition, kCharacterScale);
    createSprite(this, kBasketFile, kBasketStandPosition);
    createSprite(this, kNestedBasketFile, kBasketStandPosition, kFrontZ);
    createSprite(this, kTrolleyFile, kLineTrolleyPosition, kFrontZ);
}

void TrollyView::createRows() {
    std::array<Vec2, kSpots> spots{};
    for (int i = 0; i < kSpots; ++i)
        spots[i] = kScatterSpots[i];
    RandomSource& random = Engine::current()->random();
    for (uint32_t i = 0; random.next() % kShuffleDraw + 1 >= i; ++i)
        random.shuffle(spots.begin(), spots.end());

    for (int i = 0; i < kEach; ++i)
        trolleys_.places[i] = createSprite(this, kTrolleyFile, kTrolleyPlaces[i]);
    for (int i = 0; i < kEach; ++i)
        baskets_.places[i] = createSprite(this, kBasketFile, kBasketPlaces[i]);
    for (int i = 0; i < kEach; ++i)
        baskets_.loose[i] =
            createSprite(this, kBasketFile, spots[kFirstBasketSpot + i], kLooseScale);
    for (int i = 0; i < kEach; ++i)
        trolleys_.loose[i] =
            createSprite(this, kTrolleyFile, spots[kFirstTrolleySpot + i], kLooseScale);
    for (Row* row : {&trolleys_, &baskets_}) {
        for (const auto& place : row->places) {
            place->setOpacity(kEmptyPlaceOpacity);
            place->setVisible(false);
        }
    }
    trolleys_.ghost = createSprite(this, kTrolleyFile, kParked, kGhostZ);
    baskets_.ghost = createSprite(this, kBasketFile, kParked, kGhostZ);
}

void TrollyView::adjustForScreenClass() {
    if (isIphone) {
        // The layer's own 0.8 is the framework's (and the opener's 1 replaces it).
        background_->setScaleX(kBackgroundStretch);
        return;
    }
    // The store leaves this scale alone on the tablet class.
    setScale(kTabletScale);
    background_->setScale(kBackgroundStretch);
    Sprite* previous = hint()->previousButton();
    previous->setPosition(previous->getPosition() + kPreviousShift);
    previous->setScale(kTabletButtonScale);
    // The next button stays hidden at scale 0 until it shows (at its tablet
    // scale of 1.2, given by the overlay itself).
    Sprite* next = hint()->nextButton();
    next->setPosition(next->getPosition() + kNextShift);
}

// --- touches -------------------------------------------------------------------

bool TrollyView::TouchBegan(const Touch& touch) {
    // One thing at a time, and none while a drop slides into its place.
    if (landing() || trolleys_.held != kNothingHeld || baskets_.held != kNothingHeld) return true;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    for (int i = 0; i < kEach; ++i) {
        if (takesTouch(*trolleys_.loose[i], point)) {
            hint()->HideHint();
            lift(trolleys_, i, point);
            return true;
        }
        if (takesTouch(*baskets_.loose[i], point)) {
            lift(baskets_, i, point);
            return true;
        }
    }
    return true;
}

void TrollyView::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (trolleys_.held != kNothingHeld)
        drag(trolleys_, point);
    else if (baskets_.held != kNothingHeld)
        drag(baskets_, point);
}

void TrollyView::TouchEnded(const Touch& /*touch*/) {
    if (trolleys_.held != kNothingHeld)
        putBack(trolleys_);
    else if (baskets_.held != kNothingHeld)
        putBack(baskets_);
}

void TrollyView::lift(Row& row, int index, Vec2 point) {
    // Every loose one taken leaves one place free, so a place is always left.
    if (row.nextPlace < 0) return;
    row.held = index;
    row.loose[index]->setVisible(false);
    row.places[row.nextPlace]->setVisible(true);
    row.ghost->setPosition(point);
}

void TrollyView::drag(Row& row, Vec2 point) {
    row.ghost->setPosition(point);
    bool overEmptyPlace = false;
    for (const auto& place : row.places)
        if (place->getOpacity() == kEmptyPlaceOpacity &&
            place->getBoundingBox().containsPoint(row.ghost->getPosition()))
            overEmptyPlace = true;
    if (!overEmptyPlace) return;

    row.held = kNothingHeld;
    int target = row.nextPlace;
    row.ghost->runAction(Sequence::create({
        MoveTo::create(kLandSeconds, row.places[target]->getPosition()),
        Place::create(kParked),
        CallBack::create([this, &row, target] { landed(row, target); }),
    }));
}

void TrollyView::putBack(Row& row) {
    row.ghost->setPosition(kParked);
    row.loose[row.held]->setVisible(true);
    if (row.nextPlace >= 0) row.places[row.nextPlace]->setVisible(false);
    row.held = kNothingHeld;
}

void TrollyView::landed(Row& row, int place) {
    Sprite* filled = row.places[place].get();
    effects_.success(filled->getPosition());
    filled->setOpacity(kFilledPlaceOpacity);
    // The basket below now shows one nested in it.
    if (row.nests && place + 1 < kEach) row.places[place + 1]->setTexture(kNestedBasketFile);
    row.nextPlace -= 1;
    Check();
}

bool TrollyView::landing() const {
    return trolleys_.ghost->getNumberOfRunningActions() > 0 ||
           baskets_.ghost->getNumberOfRunningActions() > 0;
}

void TrollyView::Check() {
    if (done_ || trolleys_.nextPlace != -1 || baskets_.nextPlace != -1) return;
    done_ = true;
    effects_.finish(this);
}
