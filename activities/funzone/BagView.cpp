/*
 * Runs a packing game on two moving belt segments and four bags. buildActivity fills the number
 * lists first, because the belt's tools read them, and makes the segments before the tools that
 * hang on them. A touch hides a belt tool and shows its number on the shared dragged_ sprite;
 * letting go either packs a bag or lets the tool fall. pack counts down at once, while the bag's
 * new wish and the win follow from a timed action on the bag. update moves the belt and refills a
 * segment that has run off the bottom.
 */
#include "activities/funzone/BagView.h"

#include <algorithm>
#include <cstdio>

#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Label.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kFloorPosition{497, 384};
// The segments are anchored at their bottom middle, so this y is the bottom edge of segment 0.
constexpr Vec2 kBeltPosition{510, -85};
// Segment 1 starts this share of a segment's height above segment 0; a
// wrapped segment goes the wrap share above the other one.
constexpr float kBeltStartShare = 0.895f;
// Less than 1, so a wrapped segment overlaps the one below it by 0.8 percent of its height and
// leaves no gap.
constexpr float kBeltWrapShare = 0.992f;
// Compared with a segment's bottom edge. Segment 0 starts at -85 and loses 3 a frame: after 245
// frames it is at -820, which is not yet below, and frame 246 takes it to -823 and wraps it.
constexpr float kBeltWrapBelow = -820;
constexpr float kBeltStepPerFrame = 3;
// Tools in segment 0 at kToolFirstY + kToolSpacing * i, in segment 1 at
// kToolSpacing * i + kToolSecondOffsetY (i the tool's index 0 to 7).
constexpr float kToolFirstY = 170, kToolSpacing = 200, kToolSecondOffsetY = -600;
// In layer coordinates; a touch at this height or higher picks nothing, even where a belt tool
// lies under it.
constexpr float kNoPickAbove = 600;
constexpr Vec2 kSaleSignPositions[] = {{210, 576}, {788, 576}};
constexpr float kSaleSignScale = 0.5f;
constexpr float kSaleSignJumpHeight = 30;
constexpr Vec2 kCounterPosition{502, 614};
constexpr Vec2 kCounterLabelPosition{157, 18};
constexpr Size kCounterLabelBox{500, 200};
constexpr float kCounterFontSize = 45;
// Upper left, upper right, lower left, lower right. These are also the places the bags jump back
// to.
constexpr Vec2 kBagPositions[BagView::kBags] = {{212, 382}, {794, 382}, {204, 120}, {792, 120}};
// Bags 0 and 2 jump out to the left, 1 and 3 to the right.
constexpr float kBagJumpOut[BagView::kBags] = {-400, 400, -400, 400};
constexpr float kBagJumpHeight = 200;
constexpr float kWishIconXShare = 0.5f, kWishIconYShare = 0.47f;
constexpr float kPackParticleHeightShare = 1 / 2.5f;
// The last packs hide the bag they serve: at most this many packs left.
constexpr int kHideBagsFrom = 3;
// Bags 2 and 3, the lower pair, get this order and so stand in front of the upper shoppers at 10.
constexpr int kFrontBagZ = 20;
constexpr int kShopperZ = 100, kFrontShopperZ = 10;
constexpr int kCounterZ = 100;
constexpr int kDraggedZ = 1000;
constexpr int kCounterLabelZ = 1000;
constexpr float kShopperScale = 0.75f;
constexpr float kPhoneStretchX = 1.26f;
// Far outside the layer: the dragged sprite waits here instead of being removed.
constexpr Vec2 kParked{10000, 10000};
constexpr Vec2 kHintFrom{554, 195}, kHintTo{827, 410};
constexpr int kUnlockedLevel = 3;

// A shopper's entrance: walk is an offset from start, not a target, and delay is waited out before
// the walk begins.
struct ShopperWalk {
    Vec2 start;
    float delay;
    Vec2 walk;
    float seconds;
};
// The order is upper left, lower left, upper right, lower right, so a shopper's index is not the
// index of the bag beside it. Delay and walking time add up to 4 seconds in each row (0.9 + 3.1 in
// the last), so the four arrive together, just as their first idle turn comes.
constexpr ShopperWalk kShoppers[BagView::kBags] = {
    {{-225, 282}, 0.0f, {300, 0}, 4.0f},
    {{-228, 38}, 0.3f, {300, 0}, 3.7f},
    {{1237, 292}, 0.6f, {-300, 0}, 3.4f},
    {{1233, 35}, 0.9f, {-300, 0}, 3.1f},
};
constexpr const char* kShopperNames[] = {"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2"};

// --- timings -----------------------------------------------------------------
constexpr float kSaleSignJumpSeconds = 5;
constexpr float kShopperIdleSeconds = 4;
constexpr float kHintSeconds = 1;
// The bag waits this long and jumps out for 0.5 seconds, so its wish changes 0.8 seconds after the
// pack and it takes tools again after 1.3.
constexpr float kPackDelay = 0.3f;
constexpr float kBagJumpSeconds = 0.5f;
constexpr float kFallSeconds = 0.2f;

// --- files -------------------------------------------------------------------
constexpr const char* kFloorFile = "BagPato.png";
constexpr const char* kBeltFile = "BagLine.png";
constexpr const char* kBackgroundFile = "BagBG.png";
constexpr const char* kSaleSignFiles[] = {"BagSale1.png", "BagSale2.png"};
constexpr const char* kCounterFile = "BagCounter1.png";
constexpr const char* kCounterFont = "arial.ttf";

// A name longer than 31 characters would be cut off by snprintf, so patterns have to stay short.
std::string numbered(const char* pattern, int number) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}
// The belt and the bags have separate pictures for one tool; the shared number is what links them.
std::string beltToolFile(int tool) {
    return numbered("ScrollTool%d.png", tool);
}
std::string bagToolFile(int tool) {
    return numbered("BagTool%d.png", tool);
}

RandomSource& randomSource() {
    return Engine::current()->random();
}

// Shuffles once, then again while the shuffles made are not more than a
// fresh draw mod 10.
template <typename It>
void shuffleSomeTimes(It first, It last) {
    randomSource().shuffle(first, last);
    // The condition draws anew at each turn, so the loop can stop early: a draw ending in 0 stops
    // it at once. made never passes 9 with a further shuffle, which limits the total to 10.
    for (uint32_t made = 1; made <= randomSource().next() % 10; ++made)
        randomSource().shuffle(first, last);
}

// The shoppers' order: before each shuffle a fresh draw; it stops once the
// shuffles made exceed (draw mod 10) + 1, so at least twice.
std::vector<std::string> shuffledShoppers() {
    std::vector<std::string> names(std::begin(kShopperNames), std::end(kShopperNames));
    // The first two checks cannot fail, as the right side is at least 1; the largest right side is
    // 10, so at most 11 shuffles are made.
    for (uint32_t made = 0; made <= randomSource().next() % 10 + 1; ++made)
        randomSource().shuffle(names.begin(), names.end());
    return names;
}
}  // namespace

BagView::BagView()
    : ActivityLayer({.code = kBagView,
                     .overlayZ = 110,
                     .randomCount = 0,
                     .pop = PopKind::FunZone,
                     .shrinkOnPhone = false}) {}

std::shared_ptr<BagView> BagView::create() {
    return makeNode<BagView>();
}

std::shared_ptr<Scene> BagView::createScene() {
    return sceneWith(create());
}

Json BagView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["packsLeft"] = packsLeft_;
    // Also true while a missed tool is falling, since that blocks a new pick too.
    state["dragging"] = drag_ != Drag::None;
    state["beltStarted"] = beltStarted_;
    state["won"] = won_;
    state["lastPacked"] = lastPacked_;
    Json bags = Json::array();
    for (const auto& bag : bags_) {
        Json entry = Json::object();
        entry["wants"] = bag->getTag();
        entry["shown"] = bag->getScaleX() != 0;
        entry["jumping"] = bag->getNumberOfRunningActions() > 0;
        bags.push(entry);
    }
    state["bags"] = bags;
    return state;
}

bool BagView::buildActivity() {
    // The steps depend on each other: createBelt needs the numbers from here and the segments from
    // createScenery, and the counter label below needs the sign made by createBags.
    fillLists();
    createScenery();
    createShoppers();
    createBags();
    createBelt();

    // One sprite serves all drags. Its first picture is just a filler, as pickFrom sets the real
    // one before the sprite leaves its parking place.
    dragged_ = createSprite(this, bagToolFile(1), kParked, kDraggedZ);
    dragged_->setName("DraggedTool");

    counterLabel_ = Label::createWithTTF(std::to_string(packsLeft_), kCounterFont, kCounterFontSize,
                                         kCounterLabelBox, TextAlign::Center);
    // Without the font the game still runs: the label stays null and pack checks for that before
    // writing the number.
    if (counterLabel_) {
        counterLabel_->setTextColor(Color4B{255, 255, 255, 255});
        counterLabel_->setPosition(kCounterLabelPosition);
        counterLabel_->setName("PacksLeft");
        counterSign_->addChild(counterLabel_, kCounterLabelZ);
    }

    if (isIphone) {
        for (Sprite* wide :
             {background_.get(), floor_.get(), segments_[0].get(), segments_[1].get()})
            wide->setScaleX(kPhoneStretchX);
    }
    // Stays until the first pick from the lower segment, which hides it and starts the belt.
    hint()->OneWayHint(kHintFrom, kHintTo, 0, kHintSeconds, 0);
    return true;
}

void BagView::fillLists() {
    // The belt starts unshuffled: tools 1 to 4 on segment 0 and 5 to 8 on segment 1. The bags
    // first want 1 to 4, so the opening wishes can be met from the lower segment.
    for (int i = 0; i < kTools; ++i)
        belt_[i] = i + 1;
    // 24 entries over 8 tools put each tool into the list three times; entry 0 is tool 1, entry 8
    // is tool 1 again.
    for (int i = 0; i < kWishes; ++i)
        wishes_[i] = i % kTools + 1;
    shuffleSomeTimes(wishes_.begin(), wishes_.end());
}

void BagView::createScenery() {
    floor_ = createSprite(this, kFloorFile, kFloorPosition);
    for (int s = 0; s < kSegments; ++s) {
        Vec2 at = kBeltPosition;
        if (s == 1) {
            // Segment 1 is placed from the real height of segment 0, so segment 0 has to exist by
            // then.
            at = segments_[0]->getPosition();
            at.y += kBeltStartShare * segments_[0]->getContentSize().height;
        }
        segments_[s] = createSprite(this, kBeltFile, at);
        // With the anchor at the bottom edge, a segment's y can be compared with the wrap limit
        // and stacked by height without halving anything.
        segments_[s]->setAnchorPoint({0.5f, 0});
        segments_[s]->setName("BeltSegment" + std::to_string(s));
    }
    background_ = createBackground(this, kBackgroundFile);
    for (int i = 0; i < 2; ++i) {
        auto sign = createSprite(this, kSaleSignFiles[i], kSaleSignPositions[i], kSaleSignScale);
        // A jump with no offset lands where it began, so the sign hops on the spot once in 5
        // seconds.
        sign->runAction(RepeatForever::create(
            JumpBy::create(kSaleSignJumpSeconds, Vec2{0, 0}, kSaleSignJumpHeight, 1)));
    }
}

void BagView::createShoppers() {
    std::vector<std::string> names = shuffledShoppers();
    for (int i = 0; i < kBags; ++i) {
        auto shopper = Skeleton::createWithFiles(names[i] + ".json", names[i] + ".atlas", 1);
        // A shopper whose files don't load leaves a null entry, which the placing loop below
        // skips; the bags don't depend on it.
        if (!shopper) continue;
        addChild(shopper, kShopperZ);
        shopper->setAnimation(1, "run", false);
        // The callback holds a plain pointer because the action belongs to the shopper itself; a
        // shared pointer would keep the shopper alive through its own action.
        shopper->setScale(kShopperScale);
        // Unlike the maps' idle loop, the tracks are cleared at every turn.
        Skeleton* self = shopper.get();
        shopper->runAction(RepeatForever::create(Sequence::create({
            DelayTime::create(kShopperIdleSeconds),
            CallBack::create([self] {
                self->clearTracks();
                // About one turn in three. This draws from the same source as the shuffles, so it
                // shifts the numbers they get later.
                bool blink = randomSource().next() % 3 == 0;
                self->addAnimation(1, blink ? "Idle_EB" : "Idle", false, 0);
            }),
        })));
        shoppers_[i] = shopper;
    }
    for (int i = 0; i < kBags; ++i) {
        Skeleton* shopper = shoppers_[i].get();
        if (!shopper) continue;
        // Shoppers 2 and 3 come in from the right, so they are mirrored by a negative x scale; y
        // keeps its sign, or they would stand on their heads.
        if (i >= 2) shopper->setScale(-kShopperScale, kShopperScale);
        // The even ones are the upper pair. At 10 they stand behind the lower shoppers at 100 and
        // the lower bags at 20.
        if (i % 2 == 0) shopper->setLocalZOrder(kFrontShopperZ);
        const ShopperWalk& walk = kShoppers[i];
        shopper->setPosition(walk.start);
        shopper->runAction(Sequence::create({
            DelayTime::create(walk.delay),
            MoveBy::create(walk.seconds, walk.walk),
        }));
    }
}

void BagView::createBags() {
    counterSign_ = createSprite(this, kCounterFile, kCounterPosition, kCounterZ);
    for (int k = 1; k <= kBags; ++k) {
        auto bag = createSprite(this, numbered("Bag%d.png", k), kBagPositions[k - 1]);
        // The first wish is the bag's own number, not an entry of wishes_; the list is used from
        // the first pack on.
        bag->setTag(k);
        bag->setName("Bag" + std::to_string(k - 1));
        Size size = bag->getContentSize();
        // The icon's height comes from bag 0's width for all four bags. For the first bag its own
        // size has to be used, because bags_[0] is still null at this point.
        float bag0Width = k == 1 ? size.width : bags_[0]->getContentSize().width;
        wishIcons_[k - 1] =
            createSprite(bag.get(), bagToolFile(k),
                         Vec2{kWishIconXShare * size.width, kWishIconYShare * bag0Width});
        bags_[k - 1] = bag;
    }
    for (int i = 2; i < kBags; ++i)
        bags_[i]->setLocalZOrder(kFrontBagZ);
}

void BagView::createBelt() {
    for (int i = 0; i < kTools; ++i) {
        int segment = i / kToolsPerSegment;
        Sprite* parent = segments_[segment].get();
        // i runs on across both segments, which the second offset makes up for: 0 to 3 give y 170,
        // 370, 570 and 770, and 4 to 7 give 200, 400, 600 and 800.
        float y = segment == 0 ? kToolFirstY + kToolSpacing * static_cast<float>(i)
                               : kToolSpacing * static_cast<float>(i) + kToolSecondOffsetY;
        auto tool = createSprite(parent, beltToolFile(belt_[i]),
                                 Vec2{0.5f * parent->getContentSize().width, y});
        tool->setTag(belt_[i]);
        tool->setScaleX(BtnX);
        tool->setName("BeltTool" + std::to_string(i));
        beltTools_[i] = tool;
    }
}

// --- touches -------------------------------------------------------------------

bool BagView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // There is a single dragged sprite, so a second touch must not pick while it is held or
    // falling.
    if (drag_ != Drag::None || point.y >= kNoPickAbove) return true;
    for (int segment = 0; segment < kSegments; ++segment)
        if (pickFrom(segment, point)) break;
    return true;
}

bool BagView::pickFrom(int segment, Vec2 point) {
    // The tools' boxes are in their segment's coordinates, which move with the belt, so the layer
    // point goes through world space first.
    Vec2 inSegment = segments_[segment]->convertToNodeSpace(convertToWorldSpace(point));
    for (int i = segment * kToolsPerSegment; i < (segment + 1) * kToolsPerSegment; ++i) {
        Sprite* tool = beltTools_[i].get();
        // A hidden tool has been taken already and comes back when its segment wraps. With no
        // packs left nothing can be picked, which keeps the counter from going below 0.
        if (!tool->isVisible() || packsLeft_ < 1) continue;
        if (!tool->getBoundingBox().containsPoint(inSegment)) continue;
        // The first pick from the lower segment starts the belt.
        if (segment == 0 && !beltStarted_) {
            // A pick from the upper segment leaves the belt standing. The flag makes sure that the
            // update is scheduled once.
            beltStarted_ = true;
            hint()->HideHint();
            scheduleUpdate();
        }
        drag_ = Drag::Held;
        dragged_->stopAllActions();
        dragged_->setTexture(beltToolFile(tool->getTag()));
        dragged_->setTag(tool->getTag());
        dragged_->setPosition(point);
        dragged_->setVisible(true);
        // Stays hidden even if the drag misses; refillSegment shows it again.
        tool->setVisible(false);
        return true;
    }
    return false;
}

void BagView::TouchMoved(const Touch& touch) {
    if (drag_ != Drag::Held) return;
    dragged_->setPosition(convertToNodeSpace(touch.getLocation()));
}

// Only a tool still in the finger is dropped: a falling one has been
// dropped already.
void BagView::TouchEnded(const Touch& /*touch*/) {
    if (drag_ != Drag::Held) return;
    for (int i = 0; i < kBags; ++i) {
        if (!accepts(i)) continue;
        pack(i);
        return;
    }
    // Falling by the whole height of the layer takes the tool out of sight from any place it was
    // dropped. The state goes back to None in the callback, not here, so the sprite can't be
    // picked up again in mid-fall.
    drag_ = Drag::Falling;
    dragged_->runAction(Sequence::create({
        MoveBy::create(kFallSeconds, Vec2{0, -getContentSize().height}),
        CallBack::create([this] {
            dragged_->setVisible(false);
            drag_ = Drag::None;
        }),
    }));
}

// A hidden bag (scale 0) still has its centre point as a box: it takes
// nothing.
bool BagView::accepts(int bag) const {
    const Sprite* b = bags_[bag].get();
    // The point tested is the centre of the dragged sprite. Bags and sprite are both children of
    // the layer, so no conversion is needed.
    return b->getScaleX() != 0 && b->getNumberOfRunningActions() == 0 &&
           b->getTag() == dragged_->getTag() &&
           b->getBoundingBox().containsPoint(dragged_->getPosition());
}

void BagView::pack(int bag) {
    // Taken from the table and not from the bag, so repeated jumps can't add up to a drift.
    Vec2 home = kBagPositions[bag];
    float height = bags_[bag]->getContentSize().height;
    hint()->ResetParticle(false, Vec2{home.x, home.y + height * kPackParticleHeightShare}, 0);
    drag_ = Drag::None;
    // Parked, not hidden; the next pick moves it to the finger.
    dragged_->setPosition(kParked);

    --packsLeft_;
    lastPacked_ = bag;
    if (counterLabel_) counterLabel_->setString(std::to_string(packsLeft_));
    // Bound now: a later pack while this bag jumps must not share or skip
    // a wish, nor win a second time.
    int left = packsLeft_;
    // Bag 0 goes from x 212 to -188, past the left edge, and gets its new wish out there. The
    // running action also closes the bag to further packs until it is home.
    bags_[bag]->runAction(Sequence::create({
        DelayTime::create(kPackDelay),
        JumpTo::create(kBagJumpSeconds, Vec2{home.x + kBagJumpOut[bag], home.y}, kBagJumpHeight, 1),
        CallBack::create([this, bag, left] { refillBag(bag, left); }),
        JumpTo::create(kBagJumpSeconds, home, kBagJumpHeight, 1),
    }));
}

void BagView::refillBag(int bag, int left) {
    // The first pack leaves 19 and takes entry 19, the last takes entry 0; entries 20 to 23 are
    // not reached.
    int wish = wishes_[std::clamp(left, 0, kWishes - 1)];
    wishIcons_[bag]->setTexture(bagToolFile(wish));
    bags_[bag]->setTag(wish);
    // Packs that leave 3, 2, 1 and 0 hide their bag. A jumping or hidden bag takes nothing, so
    // these four go to four different bags and there is one left for each. Changing the number of
    // bags means changing this limit.
    if (left <= kHideBagsFrom) bags_[bag]->setScale(0);
    if (left == 0) win();
}

void BagView::win() {
    if (won_) return;
    won_ = true;
    Size win = getContentSize();
    hint()->ResetParticle(true, Vec2{win.width / 2, win.height / 2}, 0);
    hint()->ShowNextButton();
    SettingsStore& settings = Engine::current()->settings();
    // The level is only ever raised: a player who is already further on keeps the higher value,
    // and nothing is written.
    if (settings.getInt(kKeyUnlockLevel) < kUnlockedLevel) {
        settings.setInt(kKeyUnlockLevel, kUnlockedLevel);
        settings.flush();
    }
}

// --- the belt --------------------------------------------------------------------

void BagView::update(float /*dt*/) {
    // Both segments move before either is tested. A wrapped segment is placed from the other one's
    // position, so if that still had to move, the two would end up 3 too close or too far apart.
    // The step ignores the frame time, so belt speed follows the frame rate.
    for (auto& segment : segments_)
        segment->setPositionY(segment->getPositionY() - kBeltStepPerFrame);
    for (int s = 0; s < kSegments; ++s)
        if (segments_[s]->getPositionY() < kBeltWrapBelow) refillSegment(s);
}

void BagView::refillSegment(int segment) {
    int first = segment * kToolsPerSegment;
    // The lower segment's last tool keeps its number for the whole game.
    int reshuffled = segment == 0 ? kToolsPerSegment - 1 : kToolsPerSegment;
    // Numbers are shuffled within the segment's own part of belt_, so each tool stays on the belt
    // exactly once and any wish can be met. On segment 0 the last place keeps tool 4.
    shuffleSomeTimes(belt_.begin() + first, belt_.begin() + first + reshuffled);
    for (int i = first; i < first + kToolsPerSegment; ++i) {
        beltTools_[i]->setTexture(beltToolFile(belt_[i]));
        beltTools_[i]->setTag(belt_[i]);
        // Brings back the tools that were picked since the last wrap.
        beltTools_[i]->setVisible(true);
    }
    Sprite* other = segments_[1 - segment].get();
    // Stacked on the other segment's current place, not on a fixed height, so the spacing holds
    // however far past the limit this one ran.
    segments_[segment]->setPosition(
        other->getPositionX(),
        other->getPositionY() + kBeltWrapShare * other->getContentSize().height);
}
