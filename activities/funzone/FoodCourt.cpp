/*
 * Plays a serving game with one customer at a time. CharacterIn walks a customer in, and on
 * arrival RandomPopup draws the order and opens the bubble. Touches then drag foods onto the tray
 * until placeOnTray finds it full, after which the tray itself is dragged to the customer.
 * moveHeldTray hands it over and calls CharacterOut, whose walk ends in the next CharacterIn or in
 * the win. selection_ tells what the finger holds, and an orderCount_ of 0 keeps foods off the
 * tray between customers.
 */
#include "activities/funzone/FoodCourt.h"

#include "activities/customer/CustomerCharacter.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
struct ItemPlace {
    const char* file;
    Vec2 position;
};
constexpr ItemPlace kItemPlaces[FoodCourt::kItems] = {
    {"FC_Food2.png", {165.36f, 278.04f}},    {"FC_Food4.png", {316.5f, 286.25f}},
    {"FC_Food6.png", {889.85f, 284.61f}},    {"FC_Food5.png", {888.21f, 209.04f}},
    {"FC_Food3.png", {313.21f, 210.68f}},    {"FC_Food1.png", {155.5f, 215.61f}},
    {"FC_Drinks4.png", {768.28f, 282.96f}},  {"FC_Drinks3.png", {827.42f, 166.32f}},
    {"FC_Drinks2.png", {746.93f, 167.96f}},  {"FC_Drinks1.png", {663.14f, 167.96f}},
    {"FC_Popcorn1.png", {400.29f, 105.54f}}, {"FC_Popcorn2.png", {291.86f, 105.54f}},
    {"FC_Cack.png", {829.07f, 62.82f}},      {"FC_Con2.png", {582.64f, 156.46f}},
    {"FC_Con1.png", {503.79f, 158.11f}},
};
// The cone stand: its back goes in before the two cones, its front after.
constexpr int kConeBackBefore = 13;
constexpr Vec2 kConeStandPosition{541.57f, 140.04f};
constexpr int kItemZ = 3;
// A resting tray lies below the foods at 3 and a held one above them. A delivered tray goes to 1,
// behind the table but in front of the customer at 0.
constexpr int kTableZ = 2, kTrayZ = 2, kHeldTrayZ = 4, kDeliveredTrayZ = 1;
constexpr int kDraggedZ = 5;
constexpr float kBackgroundY = 482;
constexpr float kPhoneStretchX = 1.26f;
constexpr Vec2 kTrayHome{561.29f, 255.04f};
constexpr float kTraySlotScale = 0.6f;
constexpr float kOrderPictureScale = 0.48f;
constexpr Vec2 kBubblePosition{661, 574};
// Shares of the tray's and the bubble's size, for orders of 3 and of 2.
constexpr Vec2 kTraySlotsOf3[FoodCourt::kMaxOrder] = {
    {0.25f, 0.75f}, {0.5f, 0.65f}, {0.75f, 0.75f}};
// The third entry fills the array; an order of two leaves that slot and picture hidden.
constexpr Vec2 kTraySlotsOf2[FoodCourt::kMaxOrder] = {
    {0.35f, 0.65f}, {0.65f, 0.65f}, {0.75f, 0.75f}};
constexpr Vec2 kPicturesOf3[FoodCourt::kMaxOrder] = {{0.25f, 0.6f}, {0.5f, 0.6f}, {0.75f, 0.6f}};
constexpr Vec2 kPicturesOf2[FoodCourt::kMaxOrder] = {{0.35f, 0.6f}, {0.65f, 0.6f}, {0.75f, 0.6f}};
// An item counts as on the tray inside the tray-sized rectangle whose
// origin is this share of the tray's size below and left of its centre.
constexpr float kTrayDropShare = 1 / 2.5f;
// The customer takes the tray where its box holds this point.
constexpr Vec2 kHandOverPoint{474, 341};
constexpr Vec2 kDeliveredPosition{474, 320};
constexpr float kDeliveredScale = 0.7f;
constexpr Vec2 kCustomerStart{30, 153};
// Added to the start x of 30, so the customer stops at x 430 whatever the screen width.
constexpr float kCustomerWalkIn = 400;
// Used for both customer and tray with the same time, so the tray seems carried: 430 goes to 1230
// and 474 to 1274.
constexpr Vec2 kWalkOff{800, 0};
constexpr float kTrayHintDrop = 70;
constexpr Vec2 kTrayHintTo{446, 339};
constexpr Vec2 kParked{10000, 10000};
// A place of the order when no order is drawn.
constexpr int kNoItem = 80;
constexpr const char* kCustomerNames[FoodCourt::kCustomers] = {"Girls_New", "NGirls_New",
                                                               "Boy_New2", "NBoy_New2"};

// --- timings -----------------------------------------------------------------
constexpr float kWalkInSeconds = 3;
constexpr float kWalkOffSeconds = 7;
constexpr float kBubbleGrowSeconds = 0.5f;
constexpr float kItemHintSeconds = 1;
constexpr float kTrayHintSeconds = 0.8f;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "FC_BG.jpg";
constexpr const char* kTableFile = "FC_Table.png";
constexpr const char* kTrayFile = "FC_FoodTray.png";
constexpr const char* kPlaceholderItemFile = "FC_Food1.png";
constexpr const char* kBubbleFile = "Think_1.png";
constexpr const char* kConeBackFile = "FC_CornBack.png";
constexpr const char* kConeFrontFile = "FC_CornStand.png";

RandomSource& randomSource() {
    return Engine::current()->random();
}

// Turns fractions of a parent's size into a child's position: 0.5 and 0.65 of a 200 by 100 parent
// give 100 and 65.
Vec2 share(Vec2 of, Size size) {
    return {of.x * size.width, of.y * size.height};
}

const char* trayStateName(FoodCourt::TrayState state) {
    switch (state) {
        case FoodCourt::TrayState::Full:
            return "full";
        case FoodCourt::TrayState::Delivered:
            return "delivered";
        case FoodCourt::TrayState::Normal:
            break;
    }
    return "normal";
}
}  // namespace

FoodCourt::FoodCourt()
    : ActivityLayer({.code = kFoodCourt,
                     .overlayZ = 10000,
                     .randomCount = 0,
                     .pop = PopKind::FunZone,
                     .shrinkOnPhone = false}) {}

std::shared_ptr<FoodCourt> FoodCourt::create() {
    return makeNode<FoodCourt>();
}

std::shared_ptr<Scene> FoodCourt::createScene() {
    return sceneWith(create());
}

Json FoodCourt::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["customer"] = customerIndex_;
    Json order = Json::array();
    // Lists the entries in use only, so the order is empty while a customer walks in or out.
    for (int k = 1; k <= orderCount_; ++k)
        order.push(order_[k - 1]);
    state["order"] = order;
    state["placed"] = placed_;
    state["selection"] = selection_;
    state["tray"] = trayStateName(trayState_);
    state["won"] = won_;
    // Where the customer takes the tray, in the layer's coordinates.
    Json handOver = Json::array();
    handOver.push(kHandOverPoint.x);
    handOver.push(kHandOverPoint.y);
    state["handOverPoint"] = handOver;
    return state;
}

bool FoodCourt::buildActivity() {
    // Gives the order and the random set their empty values before anything can read them.
    clearOrder();
    Size win = getContentSize();
    background_ = createBackground(this, kBackgroundFile);
    background_->setPositionY(kBackgroundY);

    for (int i = 0; i < kCustomers; ++i)
        customerNames_[i] = kCustomerNames[i];
    randomSource().shuffle(customerNames_.begin(), customerNames_.end());
    // Drawn once, before the loop, so the number of further shuffles is fixed: r of 0 gives one
    // more and r of 9 gives ten, which makes 2 to 11 in all.
    uint32_t r = randomSource().next() % 10;
    for (uint32_t made = 1; r + 1 >= made; ++made)
        randomSource().shuffle(customerNames_.begin(), customerNames_.end());

    table_ = createSprite(this, kTableFile, Vec2{win.width / 2, win.height / 2}, kTableZ);
    tray_ = createSprite(this, kTrayFile, kTrayHome, kTrayZ);
    tray_->setName("Tray");
    trayHome_ = kTrayHome;
    for (int k = 0; k < kMaxOrder; ++k) {
        // The slots are children of the tray, so the placed foods follow it when it is dragged,
        // shrunk and carried off.
        traySlots_[k] = createSprite(tray_.get(), kPlaceholderItemFile,
                                     share(kTraySlotsOf3[k], tray_->getContentSize()));
        traySlots_[k]->setScale(kTraySlotScale);
        traySlots_[k]->setVisible(false);
        traySlots_[k]->setName("TraySlot" + std::to_string(k + 1));
    }
    createItems();

    bubble_ = createSprite(this, kBubbleFile, kBubblePosition);
    // Scale 0 hides the bubble together with its pictures until RandomPopup lets it grow.
    bubble_->setScale(0);
    bubble_->setName("ThoughtBubble");
    for (int k = 0; k < kMaxOrder; ++k) {
        orderPictures_[k] = createSprite(bubble_.get(), kPlaceholderItemFile,
                                         share(kPicturesOf3[k], bubble_->getContentSize()));
        orderPictures_[k]->setScale(kOrderPictureScale);
        orderPictures_[k]->setName("OrderPicture" + std::to_string(k + 1));
    }
    dragged_ = createSprite(this, kPlaceholderItemFile, kParked, kDraggedZ);
    dragged_->setName("DraggedItem");

    // Comes after the tray, its slots and the foods, because it resets all of them straight away.
    CharacterIn();
    if (isIphone) {
        background_->setScaleX(kPhoneStretchX);
        table_->setScaleX(kPhoneStretchX);
    }
    return true;
}

void FoodCourt::createItems() {
    for (int i = 0; i < kItems; ++i) {
        // The stand's two halves and the cones share one z, so the order of creation decides what
        // covers what.
        if (i == kConeBackBefore) createSprite(this, kConeBackFile, kConeStandPosition, kItemZ);
        items_[i] = createSprite(this, kItemPlaces[i].file, kItemPlaces[i].position, kItemZ);
        items_[i]->setName("Item" + std::to_string(i));
    }
    createSprite(this, kConeFrontFile, kConeStandPosition, kItemZ);
}

// --- customers and orders ----------------------------------------------------------

void FoodCourt::CharacterIn() {
    // Clears away the last customer's tray before the index moves on.
    ResetTray();
    ++customerIndex_;
    if (customer_) customer_->removeFromParent();
    // Emptied before loading, so a customer that can't be loaded leaves null and not the one
    // before.
    customer_.reset();
    if (customerIndex_ >= kCustomers) return;

    const std::string& name = customerNames_[customerIndex_];
    customer_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    if (!customer_) return;
    float edge = static_cast<float>(iWidth);
    // Starts a full screen width further left, out of sight; the walk below adds the same width
    // again.
    customer_->setPosition(kCustomerStart.x - edge, kCustomerStart.y);
    customer_->setName("Customer");
    addChild(customer_, 0);
    customer_->setAnimation(1, "Run", true);
    customer_->setScale(1);
    Skeleton* self = customer_.get();
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkInSeconds, Vec2{kCustomerWalkIn + edge, 0}),
        CallBack::create([this, self] {
            RandomPopup();
            runCustomerIdleLoop(self);
        }),
    }));
}

void FoodCourt::RandomPopup() {
    placed_ = 0;
    for (auto& picture : orderPictures_)
        picture->setVisible(false);
    randomSet().fill(kNoItem);
    // The lowest bit of the draw decides between two foods and three.
    orderCount_ = 2 + static_cast<int>(randomSource().next() & 1u);
    randomSet().setRange(orderCount_, 0, kItems - 1);
    random();
    // The set counts its values from 1 and order_ from 0, hence the shift.
    for (int k = 0; k < orderCount_; ++k)
        order_[k] = randomSet().value(k + 1);

    const Vec2* pictures = orderCount_ == kMaxOrder ? kPicturesOf3 : kPicturesOf2;
    const Vec2* slots = orderCount_ == kMaxOrder ? kTraySlotsOf3 : kTraySlotsOf2;
    // All three are moved each time, since the order before may have used the other layout.
    for (int k = 0; k < kMaxOrder; ++k) {
        orderPictures_[k]->setPosition(share(pictures[k], bubble_->getContentSize()));
        traySlots_[k]->setPosition(share(slots[k], tray_->getContentSize()));
    }
    for (int k = 0; k < orderCount_; ++k) {
        orderPictures_[k]->setTexture(kItemPlaces[order_[k]].file);
        orderPictures_[k]->setVisible(true);
    }

    // The first customer alone gets the hint, which leads from the lower right corner of the first
    // ordered food to the tray.
    if (customerIndex_ == 0) {
        const Sprite* first = items_[order_[0]].get();
        Size size = first->getContentSize();
        Vec2 at = first->getPosition();
        hint()->OneWayHint(Vec2{at.x + size.width / 2, at.y - size.height / 2},
                           tray_->getPosition(), 0, kItemHintSeconds, 0);
    }
    // A leftover action would go on changing the scale against the new growth.
    bubble_->stopAllActions();
    bubble_->runAction(EaseBounceOut::create(ScaleTo::create(kBubbleGrowSeconds, 1)));
}

void FoodCourt::CharacterOut() {
    // The order has been served: nothing more can be put on the tray until
    // the next customer thinks of one.
    clearOrder();
    if (!customer_) return;
    // Stopped before the walk is added, or this would stop the walk too.
    customer_->stopAllActions();
    customer_->clearTrack(0);
    customer_->setAnimation(1, "Run3", true);
    tray_->runAction(MoveBy::create(kWalkOffSeconds, kWalkOff));
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkOffSeconds, kWalkOff),
        CallBack::create([this] {
            // Index 3 is the last of the four customers. The tray is put back here by hand, as no
            // CharacterIn follows to do it.
            if (customerIndex_ >= kCustomers - 1) {
                won_ = true;
                Size win = getContentSize();
                hint()->ResetParticle(true, Vec2{win.width / 2, win.height / 2}, 0);
                hint()->ShowNextButton();
                ResetTray();
            } else {
                CharacterIn();
            }
        }),
    }));
}

void FoodCourt::ResetTray() {
    clearOrder();
    // Foods that were placed stayed hidden from the counter until now; this makes them available
    // to the next customer.
    for (auto& item : items_)
        item->setVisible(true);
    for (auto& slot : traySlots_)
        slot->setVisible(false);
    // The walk-off move may still have its last step to run.
    tray_->stopAllActions();
    tray_->setLocalZOrder(kTrayZ);
    tray_->setPosition(kTrayHome);
    // Undoes the shrinking to 0.7 done at the handover.
    tray_->setScale(1);
}

void FoodCourt::clearOrder() {
    placed_ = 0;
    // With a count of 0 inOrder finds nothing, so a food dragged now just goes back on release.
    orderCount_ = 0;
    order_.fill(kNoItem);
    randomSet().fill(kNoItem);
    randomSet().setRange(0, 0, kItems - 1);
}

bool FoodCourt::inOrder(int item) const {
    // Looks at the entries in use only; an order of two ignores the third.
    for (int k = 0; k < orderCount_; ++k)
        if (order_[k] == item) return true;
    return false;
}

// --- touches -------------------------------------------------------------------

bool FoodCourt::TouchBegan(const Touch& touch) {
    // One thing can be held at a time, so a second finger doesn't change the selection.
    if (selection_ != kNothingHeld) return true;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // A full tray takes over the touch: foods can't be picked any more, and a touch beside the
    // tray does nothing.
    if (trayState_ == TrayState::Full) {
        if (!tray_->getBoundingBox().containsPoint(point)) return true;
        hint()->HideHint();
        tray_->setLocalZOrder(kHeldTrayZ);
        // Remembered so that TouchEnded can put the tray back if it is let go too early.
        trayHome_ = tray_->getPosition();
        selection_ = kTrayHeld;
        return true;
    }
    for (int i = 0; i < kItems; ++i) {
        Sprite* item = items_[i].get();
        // A hidden food is already on the tray, so it can't be placed twice. Where boxes overlap,
        // the lower index wins.
        if (!item->isVisible() || !item->getBoundingBox().containsPoint(point)) continue;
        selection_ = i;
        hint()->HideHint();
        dragged_->setTexture(kItemPlaces[i].file);
        break;
    }
    return true;
}

void FoodCourt::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (selection_ == kNothingHeld) return;
    if (selection_ == kTrayHeld) {
        moveHeldTray(point);
        return;
    }
    int held = selection_;
    // Hidden on the first move and not on the touch, so a tap without a move leaves the food in
    // view.
    items_[held]->setVisible(false);
    dragged_->setPosition(point);
    // A food that wasn't ordered still follows the finger; it just can't land on the tray.
    if (!inOrder(held) || placed_ >= orderCount_ || trayState_ == TrayState::Full) return;
    Rect tray = tray_->getBoundingBox();
    // The rectangle is not centred: with a tray 200 wide it reaches from 80 left of the centre to
    // 120 right of it, and the height is divided the same way.
    Rect drop{Vec2{tray_->getPositionX() - tray.size.width * kTrayDropShare,
                   tray_->getPositionY() - tray.size.height * kTrayDropShare},
              tray.size};
    if (drop.containsPoint(dragged_->getPosition())) placeOnTray(held);
}

void FoodCourt::placeOnTray(int item) {
    // Letting go here, while the finger is still down, keeps TouchEnded from showing the food on
    // the counter again.
    selection_ = kNothingHeld;
    dragged_->setPosition(kParked);
    // Slots fill in the order of placing, which need not be the order of the pictures in the
    // bubble. placed_ is below orderCount_ here, as TouchMoved checked, so the index stays in
    // range.
    Sprite* slot = traySlots_[placed_].get();
    ++placed_;
    slot->setTexture(kItemPlaces[item].file);
    slot->setVisible(true);
    if (placed_ < orderCount_) return;

    // The bubble may still be growing.
    bubble_->stopAllActions();
    bubble_->setScale(0);
    trayState_ = TrayState::Full;
    if (customerIndex_ == 0)
        hint()->OneWayHint(Vec2{tray_->getPositionX(), tray_->getPositionY() - kTrayHintDrop},
                           kTrayHintTo, 0, kTrayHintSeconds, 0);
}

void FoodCourt::moveHeldTray(Vec2 point) {
    // Moved first, because the test below uses the tray's box at its new place.
    tray_->setPosition(point);
    if (trayState_ != TrayState::Full || !tray_->getBoundingBox().containsPoint(kHandOverPoint))
        return;
    // The handover happens during the move, not on release. Clearing the selection first means the
    // release that follows can't send the tray back to trayHome_.
    selection_ = kNothingHeld;
    trayState_ = TrayState::Delivered;
    tray_->setLocalZOrder(kDeliveredTrayZ);
    tray_->setScale(kDeliveredScale);
    tray_->setPosition(kDeliveredPosition);
    CharacterOut();
}

void FoodCourt::TouchEnded(const Touch& /*touch*/) {
    if (selection_ == kNothingHeld) return;
    // Copied before the selection is cleared, as the rest still has to know what was held.
    int held = selection_;
    selection_ = kNothingHeld;
    if (held == kTrayHeld) {
        tray_->setPosition(trayHome_);
        tray_->setLocalZOrder(kTrayZ);
        return;
    }
    // The food wasn't placed, so it returns to the counter and the dragged picture is parked.
    items_[held]->setVisible(true);
    dragged_->setPosition(kParked);
}
