// BillPayView: set-up, goods and belt, scanning, and the touch dispatch of
// the whole layer. The payment phase is in BillPayViewPayment.cpp.
#include "activities/customer/BillPayView.h"

#include <cstdio>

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
constexpr Vec2 kCustomerStart{-135, 200};
constexpr float kCustomerScale = 1.3f;
// Goods wait off the left edge at x -150 less iWidth; one kBeltStep of 300 brings a good to x 150
// less iWidth, where it can be taken.
constexpr float kGoodsStartX = -150, kGoodsY = 325;
constexpr int kGoodsZ = 5;
constexpr Vec2 kBarcodePosition{103.91f, 64.83f};
constexpr float kShelfItemScale = 2;
constexpr Vec2 kBeltPosition{-588, 261};
constexpr Vec2 kBeltSecondPiece{-1020.67f, 82.77f};
constexpr Vec2 kCounterPosition{713, 203};
constexpr float kPhoneStretch = 1.26f;  // counter and background on the phone class
constexpr Vec2 kRegisterPosition{654.63f, 369.35f};
constexpr Vec2 kBackPiecePosition{488.55f, 427.96f};
constexpr Vec2 kScannerPosition{947.72f, 267.74f};
constexpr Vec2 kScannerLightPosition{863.7f, 244.3f};
constexpr int kScannerLightZ = 6;
// A good is scanned when its box holds this point.
constexpr Vec2 kScanPoint{767, 214};
constexpr Vec2 kDisplayPosition{560, 644};
constexpr int kDisplayZ = 3;
constexpr float kDisplayFontSize = 75;
constexpr Color4B kDisplayColor{0, 0, 0, 255};
constexpr Color4B kDisplayOutline{0, 0, 255, 255};
constexpr int kDisplayOutlineWidth = 1;
constexpr int kBurstZ = 100;
constexpr Vec2 kBeltStep{300, 0};
constexpr Vec2 kWalkIn{300, 0};
constexpr int kOverlayZ = 10000;

// --- timings -----------------------------------------------------------------
constexpr float kWalkInSeconds = 2;
constexpr float kBeltDelay = 0.5f;
constexpr float kBeltMoveSeconds = 1.35f;
constexpr float kScanTouchPause = 3;
constexpr float kScanBlinkSeconds = 1.17f;
constexpr int kScanBlinks = 3;
constexpr float kScannedOutSeconds = 1;

// --- goods -------------------------------------------------------------------
// Vegetable kind k (1 to 12) to its picture number on the checkout.
constexpr int kVegetablePictures[13] = {0, 1, 4, 2, 9, 10, 3, 11, 6, 7, 8, 12, 5};
constexpr int kVegetableSlot = 0, kShelfSlot = 1, kWeighingSlot = 2, kCandySlot = 6;
// Matches the four prices of a PriceRow: each scanned good uses up one price, so the display ends
// exactly on the bill total.
constexpr int kGoodsPerCustomer = 4;

// The price lists, by total.
struct PriceRow {
    int total;
    std::array<float, 4> prices;
};
// The prices of a row must add up to its total, as in 8.65 + 7.35 + 10.25 + 5.75 = 32. Each value
// of kBillTotals needs a row here, because priceList answers an unlisted total with four zeros.
constexpr PriceRow kPriceRows[] = {
    {32, {8.65f, 7.35f, 10.25f, 5.75f}},  {42, {11.55f, 9.45f, 13.3f, 7.7f}},
    {61, {12.5f, 18.0f, 14.35f, 16.15f}}, {71, {15.3f, 20.2f, 17.25f, 18.25f}},
    {82, {17.1f, 23.4f, 21.45f, 20.05f}},
};

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "VegRep_Bg.jpg";
constexpr const char* kCustomerName = "NBoy_New2";
constexpr const char* kBeltFile = "VegRep_ScrollTrack.png";
constexpr const char* kCounterFile = "BP_Tabel.png";
constexpr const char* kRegisterFile = "BP_Machine1.png";
constexpr const char* kBackPieceFile = "BP_Back.png";
constexpr const char* kFrontPieceFile = "BP_Up.png";
constexpr const char* kScannerFile = "BP_Scanner.png";
constexpr const char* kScannerLightFile = "BP_ScannerLight.png";
constexpr const char* kBarcodeFile = "BP_BarCode.png";
constexpr const char* kCandyFile = "BP_Candy.png";
constexpr const char* kDisplayFont = "digital.ttf";
constexpr const char* kItemBurstFile = "smallstarexpor.plist";
constexpr const char* kFinishBurstFile = "StarBigSparkle.plist";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kTrackSound = "Track.mp3";
constexpr const char* kScannerSound = "Scanner.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";

AudioService& audio() {
    return Engine::current()->audio();
}
RandomSource& randomSource() {
    return Engine::current()->random();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
bool slotInRange(int slot) {
    return slot >= 0 && slot < 10;
}
// Four goods from the picking and weighing customers, one bag of candy, and
// nothing for any other slot (the store's own slot 4 among them).
int goodsCountFor(int slot) {
    // With a count of 0 the first call of TrakMove goes straight to the payment.
    if (slot == kVegetableSlot || slot == kShelfSlot || slot == kWeighingSlot)
        return kGoodsPerCustomer;
    return slot == kCandySlot ? 1 : 0;
}
}  // namespace

// --- the bill ------------------------------------------------------------------

std::array<float, 4> BillPayView::priceList(int total) {
    for (const PriceRow& row : kPriceRows)
        if (row.total == total) return row.prices;
    return {};
}

std::string BillPayView::displayText(float runningTotal) {
    // The extra zero keeps two digits before the point, like the "00.00" the display starts with:
    // 8.65 is shown as 08.65 and 16 as 16.00.
    return runningTotal < 10 ? Label::format("0%.2f", runningTotal)
                             : Label::format("%.2f", runningTotal);
}

std::string BillPayView::candyDisplayText(int total) {
    return Label::format("%.0f.00", static_cast<float>(total));
}

int BillPayView::vegetablePicture(int kind) {
    // Entry 0 of the table is only a filler and the last index is 12, so other kinds must not
    // reach the lookup. Kind 4, for example, gives picture 9.
    if (kind < 1 || kind > 12) return kind;
    return kVegetablePictures[kind];
}

int BillPayView::expectedKey(int step, int tensDigit, int onesDigit) {
    // For a bill of 42 the steps ask for 4, 2, OK, then PIN digits of any value, then OK again.
    // kAnyDigit and -1 are both negative, which touchKeys takes as no single key to wait for.
    switch (step) {
        case 1:
            return tensDigit;
        case 2:
            return onesDigit;
        case 3:
            return kOkKey;
        case 4:
            return kAnyDigit;
        case 5:
            return kOkKey;
        default:
            return -1;
    }
}

// --- set-up ----------------------------------------------------------------------

BillPayView::BillPayView()
    : ActivityLayer({.code = kBillPayView,
                     .overlayZ = kOverlayZ,
                     .randomCount = 0,
                     .pop = PopKind::Customer,
                     .shrinkOnPhone = true}) {
    // The checkout's set counts from position 0; its set-up draws none.
    randomSet() = UniqueRandomSet(0, 0, 0, true);
}

std::shared_ptr<Scene> BillPayView::createScene() {
    return sceneWith(BillPayView::create());
}

std::shared_ptr<BillPayView> BillPayView::create() {
    return makeNode<BillPayView>();
}

bool BillPayView::buildActivity() {
    // Set first, because RandomItem builds this many goods and TrakMove measures its index against
    // it.
    goodsCount_ = goodsCountFor(LevelTag);

    background_ = createBackground(this, kBackgroundFile);
    createCustomer();
    RandomItem();
    createCounter();
    // Draws billTotal_ and its two digits, so it must run before drawBill, which looks up the
    // prices of that total, and before createPaymentObjects, which writes the digits on the card
    // machine.
    createNotes();
    drawBill();
    createPaymentObjects();
    createBursts();
    if (isIphone) background_->setScaleX(kPhoneStretch);
    return true;
}

void BillPayView::createCustomer() {
    if (slotInRange(LevelTag)) spName[LevelTag] = kCustomerName;
    std::string name = kCustomerName;
    customer_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    customer_->setPosition(kCustomerStart);
    customer_->setAnimation(1, "Run", true);
    customer_->setScale(kCustomerScale);
    addChild(customer_);
    // The walk goes from x -135 to 165. The belt starts only when it ends; by then buildActivity
    // has made the counter, popup and card machine, which the payment needs at once when there are
    // no goods.
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkInSeconds, kWalkIn),
        // The idle loop first: with no goods the belt step at once sends the
        // customer on, which stops it again.
        CallBack::create([this] {
            runIdleLoop();
            TrakMove();
        }),
    }));
}

void BillPayView::runIdleLoop() {
    runCustomerIdleLoop(customer_.get());
}

void BillPayView::RandomItem() {
    for (const auto& good : goods_)
        good->removeFromParent();
    goods_.clear();
    for (int i = 0; i < goodsCount_; ++i) {
        int kind = GlobelBuyItem[i];
        std::string file;
        int tag = kind;
        if (LevelTag == kVegetableSlot)
            file = Label::format("WM_Item%d.png", vegetablePicture(kind));
        else if (LevelTag == kShelfSlot)
            file = Label::format("IR_Panel%d.png", kind);
        else if (LevelTag == kWeighingSlot)
            file = Label::format("WM_Item%d.png", kind);
        else {
            file = kCandyFile;
            tag = 0;
        }
        // All goods are stacked at the same waiting place; TrakMove later sends them out one at a
        // time in list order.
        auto good =
            createSprite(this, file, Vec2{kGoodsStartX - static_cast<float>(iWidth), kGoodsY});
        good->setLocalZOrder(kGoodsZ);
        good->setTag(tag);
        good->setName("Good");
        // Goods from the shelves are enlarged and get no added barcode. For the others the barcode
        // is a child of the good, so it moves along when the good is dragged.
        if (LevelTag == kShelfSlot)
            good->setScale(kShelfItemScale);
        else
            createSprite(good.get(), kBarcodeFile, kBarcodePosition);
        goods_.push_back(good);
    }
    // Shuffled once, then again while fewer shuffles than a fresh draw ask.
    int shuffles = 0;
    do {
        // The limit is drawn anew for each test and lies between 2 and 20, so the goods are
        // shuffled at least twice and at most 20 times.
        randomSource().shuffle(goods_.begin(), goods_.end());
        ++shuffles;
    } while (static_cast<uint32_t>(shuffles) < randomSource().next() % 19 + 2);
}

void BillPayView::createCounter() {
    // Belt, counter, register, scanner and display hang on this one layer, so startPaymentPhase
    // can slide them away together. Its x position also acts as a switch: goods can be taken and
    // dragged only while it is 0.
    beltLayer_ = Layer::create();
    addChild(beltLayer_);
    belt_ = createSprite(beltLayer_.get(), kBeltFile, kBeltPosition);
    // A child of the first piece, placed about 1020 to its left, so it follows along and fills in
    // behind as the belt steps to the right.
    createSprite(belt_.get(), kBeltFile, kBeltSecondPiece);
    counter_ = createSprite(beltLayer_.get(), kCounterFile, kCounterPosition);
    if (isIphone) counter_->setScaleX(kPhoneStretch);
    register_ = createSprite(beltLayer_.get(), kRegisterFile, kRegisterPosition);
    register_->setName("Register");
    createSprite(beltLayer_.get(), kBackPieceFile, kBackPiecePosition);
    createSprite(beltLayer_.get(), kFrontPieceFile, kBackPiecePosition);
    scanner_ = createSprite(beltLayer_.get(), kScannerFile, kScannerPosition);

    // Belongs to the whole view, not to beltLayer_, and lies one z step above the goods so that it
    // shines over the good being scanned. It therefore does not slide away with the counter, and
    // startPaymentPhase makes it transparent instead.
    scannerLight_ = createSprite(this, kScannerLightFile, kScannerLightPosition, kScannerLightZ);
    scannerLight_->setVisible(false);

    // Where a good must reach to be scanned: a point, kept in the scene.
    scanPoint_ = Node::create();
    scanPoint_->setName("ScanPoint");
    scanPoint_->setPosition(kScanPoint);
    addChild(scanPoint_);

    display_ = Label::createWithTTF("00.00", kDisplayFont, kDisplayFontSize);
    display_->setName("Display");
    display_->setTextColor(kDisplayColor);
    display_->enableOutline(kDisplayOutline, kDisplayOutlineWidth);
    display_->setPosition(kDisplayPosition);
    beltLayer_->addChild(display_, kDisplayZ);
}

void BillPayView::createBursts() {
    Size win = winSize();
    itemBurst_ = ParticleSystem::create(kItemBurstFile);
    itemBurst_->stopSystem();
    addChild(itemBurst_, kBurstZ);
    finishBurst_ = ParticleSystem::create(kFinishBurstFile);
    finishBurst_->setPosition(win.width / 2, win.height / 2);
    finishBurst_->stopSystem();
    addChild(finishBurst_, kBurstZ);
}

void BillPayView::restartItemBurst(Vec2 position) {
    itemBurst_->setPosition(position);
    itemBurst_->resetSystem();
}

// --- belt and scanning --------------------------------------------------------------

void BillPayView::TrakMove() {
    // beltIndex_ is the good last sent out and starts at -1. With four goods the values -1 to 2
    // bring the next good and 3 starts the payment; with no goods, -1 already equals goodsCount_ -
    // 1.
    if (beltIndex_ >= goodsCount_ - 1) {
        startPaymentPhase();
        return;
    }
    runAction(Sequence::create({
        DelayTime::create(kBeltDelay),
        CallBack::create([this] {
            // From here on touchGoods looks at the new good, but the move running on it keeps it
            // from being taken until it has stopped.
            ++beltIndex_;
            audio().playEffect(kTrackSound);
            goods_[static_cast<size_t>(beltIndex_)]->runAction(
                MoveBy::create(kBeltMoveSeconds, kBeltStep));
            belt_->runAction(MoveBy::create(kBeltMoveSeconds, kBeltStep));
        }),
        DelayTime::create(kBeltMoveSeconds),
        CallBack::create([this] {
            // Only the first good gets the hint. It waits for the end of the belt move, because
            // only then does getPosition give the resting place.
            if (beltIndex_ != 0) return;
            hint()->OneWayHint(goods_[0]->getPosition(), scanner_->getPosition(), 0, 1, 0);
        }),
    }));
}

bool BillPayView::touchGoods(Vec2 point) {
    // A scanned good keeps the index beltIndex_ until the next belt step, so scannedCount_ is what
    // rules it out: once good 1 is scanned the count is 2, and 1 >= 2 fails.
    for (int i = static_cast<int>(goods_.size()) - 1; i >= 0; --i) {
        Sprite* good = goods_[static_cast<size_t>(i)].get();
        // Only the good that lies still on the belt: the next ones wait off
        // screen, scanned ones have left.
        bool onBelt = i == beltIndex_ && i >= scannedCount_ &&
                      good->getNumberOfRunningActions() == 0 && beltLayer_->getPositionX() == 0;
        if (!onBelt || !good->getBoundingBox().containsPoint(point)) continue;
        hint()->HideHint();
        audio().playEffect(kTapSound);
        selectedGood_ = i;
        returnPoint_ = good->getPosition();
        return true;
    }
    return false;
}

void BillPayView::dragGood(Vec2 point) {
    Sprite* good = goods_[static_cast<size_t>(selectedGood_)].get();
    good->setPosition(point);
    // The test uses the good's whole box, not the finger, so reaching the scan point with an edge
    // is enough. The scan starts in the middle of the drag, without waiting for the release.
    if (good->getBoundingBox().containsPoint(scanPoint_->getPosition())) scanGood(selectedGood_);
}

void BillPayView::scanGood(int index) {
    TouchMethod(kScanTouchPause);
    // Ends the drag while the finger may still be down: further moves leave the good alone and
    // TouchEnded does not pull it back to the belt.
    selectedGood_ = -1;
    ++scannedCount_;
    Sprite* good = goods_[static_cast<size_t>(index)].get();
    good->setPosition(scanPoint_->getPosition());
    audio().playEffect(kScannerSound);
    scannerLight_->setVisible(true);
    // This chain is what brings the next good: 1.17 s of blinking, 1 s for the good to leave, then
    // the 0.5 s delay and 1.35 s move of TrakMove, about 4 s in all. The callback holds a plain
    // pointer, so goods_ must keep the good until the chain has ended.
    scannerLight_->runAction(Sequence::create({
        Blink::create(kScanBlinkSeconds, kScanBlinks),
        CallBack::create([this, good] {
            scannerLight_->setVisible(false);
            updateDisplay();
            restartItemBurst(scanPoint_->getPosition());
            audio().playEffect(kSuccessSound);
            good->runAction(Sequence::create({
                MoveBy::create(kScannedOutSeconds, Vec2{winSize().width, 0}),
                CallBack::create([this] { TrakMove(); }),
            }));
        }),
    }));
}

void BillPayView::updateDisplay() {
    // The single bag of candy costs the whole bill; drawBill sets no prices for this slot.
    if (LevelTag == kCandySlot) {
        runningTotal_ = static_cast<float>(billTotal_);
        display_->setString(candyDisplayText(billTotal_));
        return;
    }
    // Bill 32 in table order shows 08.65, 16.00, 26.25 and 32.00. Shuffled prices change the steps
    // in between, not the last value.
    if (priceIndex_ < static_cast<int>(prices_.size()))
        runningTotal_ += prices_[static_cast<size_t>(priceIndex_)];
    ++priceIndex_;
    display_->setString(displayText(runningTotal_));
}

// --- touches ---------------------------------------------------------------------------

bool BillPayView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // Comes first but returns false outside payment steps 1 to 5, so scanning and cash are not
    // held up by it.
    if (touchKeys(point)) return true;
    if (pickUp(card_, point)) return true;
    bool popupReady =
        popup_->getScaleX() == 1 && popup_->getNumberOfRunningActions() == 0 && paymentOption_ == 0;
    // Until the popup stands open at full size, touches go to the bill, the receipt, the goods and
    // the notes, each of which refuses them outside its own phase. The popup also counts as not
    // ready while an action runs on it, so a second tap cannot choose again after the first.
    if (!popupReady) {
        if (pickUp(bill_, point)) return true;
        if (pickUp(receipt_, point)) return true;
        if (touchGoods(point)) return true;
        touchNotes(point);
        return true;
    }
    touchPopup(point);
    return true;
}

void BillPayView::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (card_.state == CarryState::Dragged) {
        card_.sprite->setPosition(point);
        // insertCard sets the state to Delivered, so later moves of the same touch no longer enter
        // this branch; the bill and the receipt work the same way.
        if (card_.sprite->getBoundingBox().containsPoint(cardSlot_->getPosition())) insertCard();
    } else if (bill_.state == CarryState::Dragged) {
        bill_.sprite->setPosition(point);
        if (inCustomerArea(point)) deliverBill();
    } else if (receipt_.state == CarryState::Dragged) {
        receipt_.sprite->setPosition(point);
        if (inCustomerArea(point)) deliverReceipt();
    } else if (selectedGood_ >= 0 && beltLayer_->getPositionX() == 0) {
        dragGood(point);
    } else if (selectedNote_ >= 0) {
        dragNote(point);
    }
}

// A cancelled touch arrives here too, so nothing stays held.
void BillPayView::TouchEnded(const Touch& /*touch*/) {
    putBack(card_);
    putBack(bill_);
    putBack(receipt_);
    if (selectedGood_ >= 0) {
        // returnPoint_ serves both goods and notes, which works because TouchBegan takes hold of
        // at most one object per touch.
        goods_[static_cast<size_t>(selectedGood_)]->setPosition(returnPoint_);
        selectedGood_ = -1;
    }
    if (selectedNote_ >= 0) {
        Sprite* note = notes_[static_cast<size_t>(selectedNote_)].sprite.get();
        note->setPosition(returnPoint_);
        note->setLocalZOrder(0);
        selectedNote_ = -1;
    }
}

// --- dump ------------------------------------------------------------------------------

Json BillPayView::stateForDump() const {
    auto carried = [](const Carried& c) -> const char* {
        switch (c.state) {
            case CarryState::Waiting:
                return "waiting";
            case CarryState::Available:
                return "available";
            case CarryState::Dragged:
                return "dragged";
            case CarryState::Delivered:
                return "delivered";
        }
        return "waiting";
    };
    Json state = ActivityLayer::stateForDump();
    state["phase"] = paying_ ? "payment" : "scanning";
    state["goods"] = goodsCount_;
    state["beltIndex"] = beltIndex_;
    state["scanned"] = scannedCount_;
    state["billTotal"] = billTotal_;
    // The display is made in createCounter; a dump taken before that gives an empty text.
    state["display"] = display_ ? display_->getString() : std::string();
    state["payment"] = paymentOption_ == 0 ? "none" : paymentOption_ == 1 ? "cash" : "card";
    state["paymentStep"] = paymentStep_;
    state["pinDigits"] = pinDigits_;
    state["notes"] = static_cast<int>(notes_.size());
    state["notesPlaced"] = notesPlaced_;
    state["card"] = carried(card_);
    state["receipt"] = carried(receipt_);
    state["bill"] = carried(bill_);
    return state;
}
