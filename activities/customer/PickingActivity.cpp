// PickingActivity: set-up from the class's values, the drag from shelf to
// basket, completion, walk-out and the hand-over to the checkout.
#include "activities/customer/PickingActivity.h"

#include <algorithm>
#include <cstdio>

#include "activities/customer/BillPayView.h"
#include "activities/customer/CustomerCharacter.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "engine/ui/Label.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kOverlayZ = 10000;
constexpr int kBackgroundTag = 100;
// Above the basket front, which ItemPick puts at z 3, so the held good stays in view over the
// basket.
constexpr int kDragZ = 100;
constexpr int kBurstZ = 100;
constexpr int kAmountZ = 3;
constexpr Vec2 kCustomerStart{-135, 200};
constexpr float kCustomerScale = 1;
constexpr Vec2 kPhoneWalkIn{150, 0};
constexpr Vec2 kWalkOut{1300, 0};
constexpr float kListShift = 0.85f;  // the list sits iWidth * 0.85 further right
constexpr Vec2 kListPanelPosition{799, 189.5f};
constexpr float kListPanelScaleX = 1.07f, kListPanelScaleY = 1.0f;
// Measured from the centre of an entry's circle; accept() subtracts it again to find that centre.
constexpr Vec2 kTickOffset{18, -42};
constexpr Vec2 kHintEnd{317, 178};
constexpr float kAmountFontSize = 40;
constexpr Color4B kAmountColor{255, 255, 255, 255};
constexpr Color4B kAmountOutline{0, 0, 0, 255};
constexpr int kAmountOutlineWidth = 2;
constexpr float kJumpHeight = 150;
constexpr int kJumps = 1;
constexpr float kSpin = 360;
constexpr float kPhoneBackgroundScaleX = 1.26f;
// Keeps the two lowest random bits, a number from 0 to 3, so landing points after the fourth are
// never chosen.
constexpr uint32_t kLandingMask = 3;
// The masked value 0 to 3 is added to the base 3, which gives amounts from 3 to 6.
constexpr uint32_t kThreeToSixMask = 3;
constexpr int kThreeToSixBase = 3;
constexpr int kSlotCount = 10;

// --- timings -----------------------------------------------------------------
constexpr float kWalkInSeconds = 1;
constexpr float kDragFrameSeconds = 0.05f;
constexpr float kHintSeconds = 1;
constexpr float kLandSeconds = 0.5f;
constexpr float kCheerSeconds = 2;
constexpr float kWalkOutSeconds = 4;

// --- files -------------------------------------------------------------------
constexpr const char* kListPanelFile = "CommonHPanel.png";
constexpr const char* kCircleFile = "CommonCircle.png";
constexpr const char* kTickFile = "CommonRight.png";
constexpr const char* kAmountFont = "Roboto-Black.ttf";
constexpr const char* kItemBurstFile = "smallstarexpor.plist";
constexpr const char* kFinishBurstFile = "StarBigSparkle.plist";
constexpr const char* kPickSound = "PickFireItem.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";

AudioService& audio() {
    return Engine::current()->audio();
}
RandomSource& randomSource() {
    return Engine::current()->random();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
// Guards the use of LevelTag as an index into spName and isBuyer.
bool slotInRange(int slot) {
    return slot >= 0 && slot < kSlotCount;
}
// The kind a good's name holds; 0 for a name that is not one.
int kindOf(const Node& node) {
    // Reads the leading number, so "7" gives 7 while "DragSprite" gives 0. createGoods() writes
    // the names that are read here.
    int kind = 0;
    return std::sscanf(node.getName().c_str(), "%d", &kind) == 1 ? kind : 0;
}
std::string indexed(const char* name, int index) {
    return name + std::to_string(index);
}
}  // namespace

// The base is initialised before the members, so its settings are taken from the parameter and not
// from values_, which is not yet set at that point.
PickingActivity::PickingActivity(const PickingValues& values)
    : ActivityLayer({.code = values.code,
                     .overlayZ = kOverlayZ,
                     .randomCount = values.entries,
                     .randomMinimum = 1,
                     .randomMaximum = values.kinds,
                     .pop = PopKind::Customer,
                     .shrinkOnPhone = true}),
      values_(values) {}

// The amounts are those still missing, since accept() counts them down, and a finished entry shows
// kClosedKind in place of its kind.
Json PickingActivity::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    Json wanted = Json::array();
    for (int kind : wanted_)
        wanted.push(kind);
    Json amounts = Json::array();
    for (int amount : amounts_)
        amounts.push(amount);
    state["wanted"] = wanted;
    state["amounts"] = amounts;
    state["selectedIndex"] = selectedIndex_;
    state["selectedKind"] = selectedKind_;
    state["completed"] = completed_;
    return state;
}

std::string PickingActivity::picture(const char* format, int kind) const {
    return Label::format(format, kind);
}

// --- set-up --------------------------------------------------------------------

bool PickingActivity::buildActivity() {
    // The random set counts from 1 while wanted_ counts from 0. This must run before
    // createShoppingList(), which reads wanted_ for each entry.
    for (int entry = 1; entry <= values_.entries; ++entry)
        wanted_.push_back(randomSet().value(entry));

    background_ = createBackground(this, values_.background);
    background_->setTag(kBackgroundTag);
    // The kinds are copied out now because accept() overwrites wanted_ with kClosedKind as entries
    // are finished, and the checkout still needs the original kinds after that.
    if (values_.writesGlobelBuyItem)
        for (int entry = 0; entry < values_.entries; ++entry)
            GlobelBuyItem[entry] = wanted_[static_cast<size_t>(entry)];

    // Nodes of equal z are drawn in the order they are added, so customerFirst decides whether the
    // customer stands behind or in front of the goods and the scenery.
    if (values_.customerFirst) createCustomer();
    createScenery(values_.sceneryBeforeGoods);
    createGoods();
    createDragSprite();
    createScenery(values_.sceneryAfterGoods);
    if (!values_.customerFirst) createCustomer();
    createScenery(values_.sceneryAfterCustomer);
    createShoppingList();
    createBursts();

    // Not drawn: the drop area, kept in the scene so that it can be found.
    mouth_ = Node::create();
    mouth_->setName("BasketMouth");
    // With the anchor at the lower left corner, the node's bounding box is exactly the rectangle
    // in values_.mouth. For ItemPick that is x 157 to 257 and y 227 to 262.
    mouth_->setAnchorPoint({0, 0});
    mouth_->setPosition(values_.mouth.origin);
    mouth_->setContentSize(values_.mouth.size);
    addChild(mouth_);

    if (isIphone) background_->setScaleX(kPhoneBackgroundScaleX);
    return true;
}

void PickingActivity::createScenery(std::span<const SceneryPiece> pieces) {
    for (const SceneryPiece& piece : pieces)
        createSprite(this, piece.file, piece.position, piece.z);
}

// One running place index spans the kinds, so each kind takes the next run of places. With counts
// of 3 and 2, kind 1 would fill places 0 to 2 and kind 2 places 3 and 4. Goods beyond the end of
// the places list are not created.
void PickingActivity::createGoods() {
    size_t place = 0;
    for (int kind = 1; kind <= values_.kinds; ++kind) {
        // Stays null for a kind without an entry in turnedKinds; if a kind were listed twice, the
        // later entry would count.
        const TurnedKind* turn = nullptr;
        for (const TurnedKind& t : values_.turnedKinds)
            if (t.kind == kind) turn = &t;
        int count = values_.goodsPerKind[static_cast<size_t>(kind - 1)];
        for (int i = 0; i < count && place < values_.places.size(); ++i, ++place) {
            auto good =
                createSprite(this, picture(values_.goodPicture, kind), values_.places[place]);
            // The name is the sole record of the good's kind, and PickFunction() reads it back
            // through kindOf().
            good->setName(std::to_string(kind));
            if (turn) {
                good->setRotation(turn->rotation);
                good->setFlippedX(turn->flippedX);
            }
            goods_.push_back(good);
        }
    }
}

// One sprite stands in for whichever good is held. It waits at kParked between drags, and
// PickFunction() gives it the right picture.
void PickingActivity::createDragSprite() {
    dragSprite_ = createSprite(this, values_.dragStartPicture, kParked, kDragZ);
    dragSprite_->setName("DragSprite");
}

void PickingActivity::createCustomer() {
    // An index outside 0 to 9 yields an empty name instead of a read past the table.
    std::string name = slotInRange(LevelTag) ? spName[LevelTag] : std::string();
    customer_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    customer_->setName("Customer");
    customer_->setPosition(kCustomerStart);
    customer_->setAnimation(1, "Run", true);
    customer_->setScale(kCustomerScale);
    addChild(customer_);
    // The idle loop waits for the end of the walk because it clears the tracks and would cut "Run"
    // short. In ItemPick the customer goes from x -135 to 65, or to 15 on a phone.
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkInSeconds, isIphone ? kPhoneWalkIn : values_.walkIn),
        CallBack::create([this] { runCustomerIdleLoop(customer_.get()); }),
    }));
}

void PickingActivity::createShoppingList() {
    list_ = Layer::create();
    list_->setName("ShoppingList");
    // Panel, circles, icons, ticks and labels are placed relative to this layer, so their
    // positions need the layer's own position added before they are used in the activity's space.
    list_->setPosition(Vec2{static_cast<float>(iWidth) * kListShift, 0} + values_.listOffset);
    addChild(list_);
    createSprite(list_.get(), kListPanelFile, kListPanelPosition, kListPanelScaleX,
                 kListPanelScaleY);
    for (const Vec2& circle : values_.circles)
        createSprite(list_.get(), kCircleFile, circle);

    for (int entry = 0; entry < values_.entries; ++entry) {
        int kind = wanted_[static_cast<size_t>(entry)];
        Vec2 circle = values_.circles[static_cast<size_t>(entry)];
        int amount = 0;
        if (values_.amounts == AmountRule::UpToShelfGoods) {
            // The remainder plus 1 stays within the shelf stock: 4 goods give amounts from 1 to 4.
            // The lower bound of 1 on the divisor prevents a division by zero for a kind without
            // goods.
            auto goods = static_cast<uint32_t>(values_.goodsPerKind[static_cast<size_t>(kind - 1)]);
            amount = 1 + static_cast<int>(randomSource().next() % std::max(goods, 1u));
        } else {
            amount = kThreeToSixBase + static_cast<int>(randomSource().next() & kThreeToSixMask);
        }
        amounts_.push_back(amount);

        auto icon = createSprite(list_.get(), picture(values_.listPicture, kind), circle,
                                 values_.listIconScale);
        icon->setTag(kind);
        icon->setName(indexed("Icon", entry));
        // The hint shows the first entry only, moving from that kind's shelf place to the basket.
        // hintStarts is indexed by kind and so needs one point for each kind.
        if (entry == 0 && !values_.hintStarts.empty())
            hint()->OneWayHint(values_.hintStarts[static_cast<size_t>(kind - 1)], kHintEnd, 0,
                               kHintSeconds, 0);

        auto tick = createSprite(list_.get(), kTickFile, circle + kTickOffset);
        // Created invisible; accept() shows it once the entry's amount reaches 0.
        tick->setOpacity(0);
        tick->setTag(kind);
        tick->setName(indexed("Tick", entry));
        ticks_.push_back(tick);

        auto label = Label::createWithTTF(std::to_string(amount), kAmountFont, kAmountFontSize);
        label->setName(indexed("Amount", entry));
        label->setTextColor(kAmountColor);
        label->setPosition(circle);
        label->enableBold();
        label->enableOutline(kAmountOutline, kAmountOutlineWidth);
        // The number shares the icon's centre and needs the higher z to stay readable on top of
        // it.
        list_->addChild(label, kAmountZ);
        amountLabels_.push_back(label);
    }
}

void PickingActivity::createBursts() {
    Size win = winSize();
    itemBurst_ = ParticleSystem::create(kItemBurstFile);
    itemBurst_->setName("ItemBurst");
    // Both bursts are stopped at creation so they don't play on entry; resetSystem() starts them
    // when needed. This one gets its position in accept(), as it moves from entry to entry.
    itemBurst_->stopSystem();
    addChild(itemBurst_, kBurstZ);
    finishBurst_ = ParticleSystem::create(kFinishBurstFile);
    finishBurst_->setName("FinishBurst");
    finishBurst_->setPosition(win.width / 2, win.height / 2);
    finishBurst_->stopSystem();
    addChild(finishBurst_, kBurstZ);
}

// --- picking ---------------------------------------------------------------------

void PickingActivity::PickFunction(int index, bool /*flag*/) {
    // goods_ is indexed directly below, so an index outside it is turned away first and leaves the
    // held kind unchanged.
    if (index < 0 || index >= static_cast<int>(goods_.size())) return;
    selectedKind_ = kindOf(*goods_[static_cast<size_t>(index)]);
    // A single-frame animation serves to switch the drag sprite's picture to the held kind.
    Animation frames;
    frames.frames = {picture(values_.goodPicture, selectedKind_)};
    frames.delayPerUnit = kDragFrameSeconds;
    dragSprite_->runAction(Animate::create(std::move(frames)));
}

// Finds the first entry still asking for this kind, or -1. Finished entries hold kClosedKind and
// no longer match, so a surplus good is treated like a wrong one. The range check also turns away
// the 0 that kindOf() gives for an unreadable name.
int PickingActivity::openEntryOf(int kind) const {
    if (kind < 1 || kind > values_.kinds) return -1;
    for (size_t entry = 0; entry < wanted_.size(); ++entry)
        if (wanted_[entry] == kind) return static_cast<int>(entry);
    return -1;
}

bool PickingActivity::TouchBegan(const Touch& touch) {
    // Only one good is held at a time; a held one is let go by its end.
    if (selectedIndex_ != kNothingHeld) return true;
    // The goods are children of this layer, so their bounding boxes can be compared only with a
    // point in the layer's space.
    Vec2 point = convertToNodeSpace(touch.getLocation());
    for (size_t i = 0; i < goods_.size(); ++i) {
        Sprite& good = *goods_[i];
        // Hidden goods are already in the basket and must not be picked again. Where visible goods
        // overlap, the one created first wins.
        if (!good.isVisible() || !good.getBoundingBox().containsPoint(point)) continue;
        if (!values_.hintStarts.empty()) hint()->HideHint();
        audio().playEffect(kPickSound);
        // From here the good counts as held, though it stays visible on the shelf until the first
        // move. A tap without a move therefore changes nothing on the shelf.
        selectedIndex_ = static_cast<int>(i);
        PickFunction(selectedIndex_, false);
        break;
    }
    return true;
}

void PickingActivity::TouchMoved(const Touch& touch) {
    if (selectedIndex_ == kNothingHeld) return;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    goods_[static_cast<size_t>(selectedIndex_)]->setVisible(false);
    dragSprite_->setPosition(point);
    // The whole drag picture is tested, not the finger's point, so a good is accepted as soon as
    // its edge touches the mouth, while the finger is still down.
    if (!dragSprite_->getBoundingBox().intersectsRect(mouth_->getBoundingBox())) return;
    // A wrong or finished kind may pass over the basket without effect.
    int entry = openEntryOf(selectedKind_);
    // accept() clears the selection, so the remaining moves of this touch stop at the check at the
    // top and one drag delivers one good.
    if (entry >= 0) accept(entry, point);
}

// After an accepted good nothing is held any more, so this returns early and the shelf good stays
// hidden.
void PickingActivity::TouchEnded(const Touch& /*touch*/) {
    if (selectedIndex_ == kNothingHeld) return;
    // A refused good goes back to its place.
    dragSprite_->setPosition(kParked);
    goods_[static_cast<size_t>(selectedIndex_)]->setVisible(true);
    selectedIndex_ = kNothingHeld;
    selectedKind_ = 0;
}

// Expects an entry from openEntryOf(), whose amount is therefore at least 1. The count then
// reaches 0 exactly: an amount of 2 becomes 1 and just updates the label, and the next good closes
// the entry.
void PickingActivity::accept(int entry, Vec2 point) {
    auto j = static_cast<size_t>(entry);
    int kind = selectedKind_;
    dragSprite_->setPosition(kParked);

    --amounts_[j];
    amountLabels_[j]->setString(std::to_string(amounts_[j]));
    if (amounts_[j] == 0) {
        // Closing the entry here makes openEntryOf() skip it from now on, which also keeps its
        // amount from falling below 0. The random set is updated alongside, at entry + 1 because
        // it counts from 1.
        wanted_[j] = kClosedKind;
        randomSet()[entry + 1] = kClosedKind;
        amountLabels_[j]->setScale(0);
        ++completed_;
        ticks_[j]->setOpacity(255);
    }
    landInBasket(kind, point);

    // completed_ grows once for each entry, and no good is accepted after the last one closes, so
    // the cheer is started a single time. Without a delay it starts before the success sound and
    // burst below.
    if (completed_ == values_.entries) {
        if (values_.cheerDelay > 0)
            scheduleOnce([this] { cheer(); }, values_.cheerDelay, "cheer");
        else
            cheer();
    }

    audio().playEffect(kSuccessSound);
    // The tick's position minus its offset is the circle's centre, and adding the list's position
    // brings it into this layer's space. A circle at (641, 190.5) has its tick at (659, 148.5),
    // and the subtraction leads back to the circle.
    itemBurst_->setPosition(list_->getPosition() + ticks_[j]->getPosition() - kTickOffset);
    itemBurst_->resetSystem();

    // The shelf good stays hidden: it is in the basket now.
    selectedIndex_ = kNothingHeld;
    selectedKind_ = 0;
}

void PickingActivity::landInBasket(int kind, Vec2 point) {
    Vec2 landing;
    if (!values_.landingPoints.empty()) {
        // The second remainder keeps the index valid for shorter lists. With four points a random
        // 7 becomes 3 and picks the last; with three points both 0 and 3 pick the first, which
        // then comes up more often.
        uint32_t index = (randomSource().next() & kLandingMask) %
                         static_cast<uint32_t>(values_.landingPoints.size());
        landing = values_.landingPoints[index];
    } else {
        // Used as a divisor, so a class without landing points must set landingSpread above 0. A
        // spread of 100 lands goods from landingX to landingX + 99.
        auto spread = static_cast<uint32_t>(values_.landingSpread);
        landing = {values_.landingX + static_cast<float>(randomSource().next() % spread),
                   values_.landingY};
    }
    // The copy starts where the drag sprite was let go, so the good seems to fly on from the
    // finger. It is not added to goods_ and so can't be picked up again.
    auto copy = createSprite(this, picture(values_.goodPicture, kind), point);
    copy->setName("InBasket");
    copy->runAction(Spawn::create({
        JumpTo::create(kLandSeconds, landing, kJumpHeight, kJumps),
        RotateBy::create(kLandSeconds, kSpin),
    }));
}

// --- completion ---------------------------------------------------------------------

void PickingActivity::cheer() {
    // Only the tracks are cleared here. The idle loop's action keeps running and may queue its
    // next animation behind "Tap" until walkOut() stops it.
    customer_->clearTracks();
    customer_->setAnimation(1, "Tap", false);
    if (values_.shrinkListOnCheer) list_->setScale(0);
    audio().playEffect(kFinishSound);
    finishBurst_->resetSystem();
    // The slot's flag is cleared when the cheer starts, before the walk-out and the checkout.
    if (slotInRange(LevelTag)) isBuyer[LevelTag] = false;
    scheduleOnce([this] { walkOut(); }, kCheerSeconds, "walkOut");
}

void PickingActivity::walkOut() {
    // Must come first: the idle loop would otherwise go on queuing animations behind "Run", and
    // after runAction() the same call would stop the walk itself.
    customer_->stopAllActions();
    customer_->clearTracks();
    customer_->setAnimation(1, "Run", true);
    // The checkout is created only when the walk has ended. In ItemPick the customer goes from x
    // 65 to 1365 in 4 seconds.
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkOutSeconds, kWalkOut),
        // The checkout reads the goods from GlobelBuyItem and LevelTag.
        CallBack::create([this] { handOverTo(BillPayView::create()); }),
    }));
}
