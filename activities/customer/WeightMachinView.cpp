// WeightMachinView: set-up, the weighing of one good after another, and
// the hand-over to the checkout.
//
//   layout, timings, files     the constants below
//   set-up                     buildActivity and its create* steps
//   the scale                  MachinReset, the weight, the end
//   touches                    button, sticker and good
#include "activities/customer/WeightMachinView.h"

#include "activities/customer/BillPayView.h"
#include "activities/customer/CustomerCharacter.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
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
constexpr Vec2 kCustomerStart{-135, 200};
constexpr float kCustomerScale = 1.3f;
// Relative move: the customer starts at x -135, off the left side, and stops at (165, 200).
constexpr Vec2 kCustomerWalk{300, 0};
// Basket pieces and points are shifted by half of iWidth on the phone class.
constexpr Vec2 kBasketPosition{177, 232};
constexpr float kBasketScale = 1.1f;
constexpr float kBasketCopyScale = 0.6f;
// Which good lands on which x is not fixed by this order, since createBasket shuffles the points.
constexpr float kBasketPointXs[WeightMachinView::kGoods] = {95, 175, 245, 210};
constexpr float kBasketPointY = 220;
constexpr int kFurtherShufflesBound = 6;
// A good is delivered when its position enters the basket mouth.
constexpr Rect kBasketMouth{54, 288, 245, 50};
constexpr Vec2 kBasketBurstPosition{175, 300};
constexpr Vec2 kMachineBackPosition{530, 270};
constexpr Vec2 kMachinePosition{802, 376};
constexpr int kMachineFrontZ = 3;
// Indexed by kind - 1, because a button's number is the kind it weighs: kind 3 is at (836, 218)
// and kind 5 starts the lower row at (676, 152).
constexpr Vec2 kButtonPositions[WeightMachinView::kButtons] = {
    {676, 218}, {756, 218}, {836, 218}, {916, 218}, {676, 152}, {756, 152}, {836, 152}, {916, 152},
};
constexpr Vec2 kUnitPosition{881, 550};
constexpr float kUnitFontSize = 40;
constexpr Vec2 kDisplayPosition{800, 612};
constexpr float kDisplayFontSize = 75;
constexpr int kLabelZ = 3;
constexpr Color4B kLabelColor{255, 255, 255, 255};
constexpr Color4B kLabelOutline{0, 0, 255, 255};
constexpr int kLabelOutlineWidth = 1;
// The sticker waits inside the machine; printed, it stands above y 300.
constexpr Vec2 kStickerRest{498, 246};
// Must lie between the rest height 246 and the printed height 246 + 100 = 346, because takeSticker
// tells a printed sticker from a waiting one by this height alone.
constexpr float kPrintedAboveY = 300;
constexpr Vec2 kPrintMove{0, 100};
constexpr int kStickerZ = 0;
// Above the machine body at 0 but below the machine front at 3. Only a dragged sticker, at 10,
// passes in front of everything on the machine.
constexpr int kStuckStickerZ = 1;
constexpr int kDraggedZ = 10;
constexpr Vec2 kGoodWaiting{1300, 397};
// Both the target of the jump and the value goodOnScale compares with, so a good that rests
// anywhere else counts as not being on the scale.
constexpr Vec2 kScalePoint{800, 397};
constexpr int kGoodZ = 5;
constexpr float kBarcodeDrop = 25;
constexpr int kBarcodeZ = 5;
constexpr int kBurstZ = 100;
constexpr float kPhoneBackgroundStretch = 1.26f;
constexpr Color3B kWrongColor{255, 0, 0};
constexpr Color3B kRestColor{255, 255, 255};
// Hints of the first good.
constexpr float kArrowAbove = 60;
constexpr Vec2 kGoodHintFrom{868, 308}, kGoodHintTo{246, 230};
constexpr Vec2 kStickerHintFrom{554, 287}, kStickerHintTo{868, 308};

// --- timings -----------------------------------------------------------------
constexpr float kWalkSeconds = 2;
// Equal to kWalkSeconds, so the first good sets off as the customer arrives. The two run on
// separate timers, so changing one does not move the other.
constexpr float kFirstGoodDelay = 2;
constexpr float kJumpSeconds = 0.5f;
constexpr float kJumpHeight = 250;
constexpr float kWeightBlinkSeconds = 1;
constexpr int kWeightBlinks = 5;
constexpr float kButtonFlashSeconds = 0.3f;
constexpr float kPrintDelay = 0.2f;
constexpr float kPrintSeconds = 0.6f;
constexpr float kGoodHintSeconds = 1.5f;
constexpr float kStickerHintSeconds = 1;
constexpr float kBasketJumpSeconds = 0.5f;
constexpr float kBasketJumpHeight = 150;
constexpr float kBasketTurn = 360;
// Longer than the basket jump of 0.5 seconds, so the delivered copy has landed before the next
// good sets off.
constexpr float kNextGoodDelay = 1;
constexpr float kHandOverDelay = 2;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "WM_Bg.jpg";
constexpr const char* kGoodFile = "WM_Item%d.png";
constexpr const char* kBasketBackFile = "VegRep_BasketBack.png";
constexpr const char* kBasketFrontFile = "VegRep_BasketUP.png";
constexpr const char* kMachineBackFile = "WM_MachinBack.png";
constexpr const char* kMachineFile = "WM_Machin.png";
constexpr const char* kMachineFrontFile = "WM_MachinUp.png";
constexpr const char* kButtonFile = "WM_MachinButton1.png";
constexpr const char* kButtonPressedFile = "WM_MachinButton2.png";
constexpr const char* kButtonNumberFile = "WM_Button%d.png";
constexpr const char* kBarcodeFile = "WM_BarCode.jpg";
constexpr const char* kUnitFont = "Arial_Rounded_MT_Bold.ttf";
constexpr const char* kDisplayFont = "digital.ttf";
constexpr const char* kZeroWeight = "00.00";
constexpr const char* kItemBurstFile = "smallstarexpor.plist";
constexpr const char* kFinishBurstFile = "StarBigSparkle.plist";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kWrongSound = "WrongTap.mp3";
constexpr const char* kWeightSound = "WeightMachin.mp3";
constexpr const char* kPrintSound = "BarcodeSfx.mp3";
constexpr const char* kStickSound = "BarcodePut.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";

// Bound for LevelTag before it indexes spName and isBuyer; valid slots are 0 to 9.
constexpr int kSlotCount = 10;

AudioService& audio() {
    return Engine::current()->audio();
}
RandomSource& randomSource() {
    return Engine::current()->random();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
float halfEdge() {
    return static_cast<float>(iWidth / 2);
}
// A barcode child centred on its parent, a little below the middle.
std::shared_ptr<Sprite> addBarcode(Sprite* parent) {
    // Child positions count from the parent's lower left corner, so half the size is the middle.
    // The scale good and its basket copy share this helper, which keeps the barcode at the same
    // spot when one replaces the other.
    Size size = parent->getContentSize();
    return createSprite(parent, kBarcodeFile, Vec2{size.width / 2, size.height / 2 - kBarcodeDrop},
                        kBarcodeZ);
}
}  // namespace

// The whole part is 1 to 3 and the fraction 10 to 99. Starting the fraction at 10 gives it two
// digits without padding, so the text is as long as "00.00". Draws 7 and 95 give 1 + 1 = 2 and 10
// + 5 = 15, shown as "02.15".
std::string WeightMachinView::weightText(uint32_t wholeDraw, uint32_t fractionDraw) {
    return Label::format("0%d.%d", static_cast<int>(1 + wholeDraw % 3),
                         static_cast<int>(10 + fractionDraw % 90));
}

// --- set-up ----------------------------------------------------------------------

WeightMachinView::WeightMachinView()
    : ActivityLayer({.code = kWeightMachinView,
                     .overlayZ = kOverlayZ,
                     .randomCount = kGoods,
                     .randomMinimum = 1,
                     .randomMaximum = kButtons,
                     .pop = PopKind::Customer,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<Scene> WeightMachinView::createScene() {
    return sceneWith(WeightMachinView::create());
}

std::shared_ptr<WeightMachinView> WeightMachinView::create() {
    return makeNode<WeightMachinView>();
}

// The overlay and the four goods (drawn by the base) are there already.
bool WeightMachinView::buildActivity() {
    // The order below matters: goods_ must be filled before createBasket and createScale read it
    // for their pictures, and createMachine must come before createScale so that the sticker is
    // drawn over the machine body but under its front.
    goodsDone_ = 0;
    stickerPending_ = false;

    background_ = createBackground(this, kBackgroundFile);
    createCustomer();
    for (int i = 0; i < kGoods; ++i) {
        goods_[static_cast<size_t>(i)] = randomSet().value(i + 1);
        // The kinds also go to this global, where they can still be read once this layer has been
        // replaced.
        GlobelBuyItem[i] = goods_[static_cast<size_t>(i)];
    }
    createBasket();
    createMachine();
    createScale();
    // Runs on the layer and fires only after the delay, so the bursts created below exist by the
    // time the first good is weighed.
    runAction(Sequence::create({
        DelayTime::create(kFirstGoodDelay),
        CallBack::create([this] { MachinReset(); }),
    }));
    createBursts();
    if (isIphone) background_->setScaleX(kPhoneBackgroundStretch);
    return true;
}

// The skeleton may fail to load, and the play then goes on without a customer; finish() checks for
// that as well. The idle loop is started by the end of the walk, so it does not compete with the
// "Run" animation.
void WeightMachinView::createCustomer() {
    std::string name = LevelTag >= 0 && LevelTag < kSlotCount ? spName[LevelTag] : std::string();
    customer_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    if (!customer_) return;
    customer_->setPosition(kCustomerStart);
    customer_->setAnimation(1, "Run", true);
    customer_->setScale(kCustomerScale);
    addChild(customer_);
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkSeconds, kCustomerWalk),
        CallBack::create([this] { runIdleLoop(); }),
    }));
}

void WeightMachinView::runIdleLoop() {
    runCustomerIdleLoop(customer_.get());
}

void WeightMachinView::createBasket() {
    Vec2 basket{kBasketPosition.x - halfEdge(), kBasketPosition.y};
    createSprite(this, kBasketBackFile, basket, kBasketScale);
    for (int i = 0; i < kGoods; ++i) {
        // One copy per good, parked far off the screen until deliverGood moves it to the finger.
        // Copy i belongs to good i, and its barcode is visible from the start because only
        // stickered goods can be delivered.
        auto copy = createSprite(this, Label::format(kGoodFile, goods_[static_cast<size_t>(i)]),
                                 Vec2{10000, 10000}, kBasketCopyScale);
        copy->setName("BasketCopy");
        addBarcode(copy.get());
        basketCopies_[static_cast<size_t>(i)] = copy;
    }
    for (int i = 0; i < kGoods; ++i)
        basketPoints_[static_cast<size_t>(i)] = {kBasketPointXs[i] - halfEdge(), kBasketPointY};
    // Shuffled once, then again while fewer further shuffles than a fresh
    // draw asks for (one to six in all).
    randomSource().shuffle(basketPoints_.begin(), basketPoints_.end());
    // The bound is drawn anew at each test. With draws whose remainders are 3, 4 and 2, the tests
    // 0 < 3 and 1 < 4 pass and 2 < 2 fails, so two further shuffles run. A remainder is at most 5,
    // which ends the loop after five at the latest.
    for (uint32_t further = 0; further < randomSource().next() % kFurtherShufflesBound; ++further)
        randomSource().shuffle(basketPoints_.begin(), basketPoints_.end());
    // Created after the copies, so it covers the goods that land.
    createSprite(this, kBasketFrontFile, basket, kBasketScale);

    // The mouth, kept in the scene as a node whose box is the rectangle.
    basketMouth_ = Node::create();
    basketMouth_->setName("BasketMouth");
    // With the anchor at the lower left corner, the node's bounding box begins exactly at its
    // position. Before the shift it covers x 54 to 299 and y 288 to 338.
    basketMouth_->setAnchorPoint({0, 0});
    basketMouth_->setPosition(kBasketMouth.origin.x - halfEdge(), kBasketMouth.origin.y);
    basketMouth_->setContentSize(kBasketMouth.size);
    addChild(basketMouth_);
}

void WeightMachinView::createMachine() {
    createSprite(this, kMachineBackFile, kMachineBackPosition);
    createSprite(this, kMachineFile, kMachinePosition);
    createSprite(this, kMachineFrontFile, kMachineBackPosition, kMachineFrontZ);
    // Counts from 1 so that n can be compared directly with a good's kind; only the arrays use n -
    // 1.
    for (int n = 1; n <= kButtons; ++n) {
        auto button = createSprite(this, kButtonFile, kButtonPositions[n - 1]);
        button->setName("MachineButton" + std::to_string(n));
        button->setTag(n);
        Size size = button->getContentSize();
        createSprite(button.get(), Label::format(kButtonNumberFile, n),
                     Vec2{size.width / 2, size.height / 2});
        buttons_[static_cast<size_t>(n - 1)] = button;
    }
    auto makeLabel = [this](const char* text, const char* font, float size, Vec2 position,
                            const char* name) {
        auto label = Label::createWithTTF(text, font, size);
        if (!label) return label;
        label->setName(name);
        label->setTextColor(kLabelColor);
        label->enableOutline(kLabelOutline, kLabelOutlineWidth);
        label->setPosition(position);
        addChild(label, kLabelZ);
        return label;
    };
    unitLabel_ = makeLabel("kg", kUnitFont, kUnitFontSize, kUnitPosition, "Unit");
    display_ = makeLabel(kZeroWeight, kDisplayFont, kDisplayFontSize, kDisplayPosition, "Display");
}

void WeightMachinView::createScale() {
    // One sticker sprite serves all the goods. At its rest place the machine front, at z 3, is
    // drawn above it, and printing moves it up from there.
    sticker_ = createSprite(this, kBarcodeFile, kStickerRest, kStickerZ);
    sticker_->setName("Sticker");
    good_ = createSprite(this, Label::format(kGoodFile, goods_[0]), kGoodWaiting, kGoodZ);
    good_->setName("ScaleGood");
    goodBarcode_ = addBarcode(good_.get());
    // This opacity doubles as the record of whether the good has its sticker: 0 means not yet, 255
    // means stuck. takeGood reads it, so fading the barcode in would delay when the good can be
    // lifted.
    goodBarcode_->setOpacity(0);
}

void WeightMachinView::createBursts() {
    Size win = winSize();
    itemBurst_ = ParticleSystem::create(kItemBurstFile);
    itemBurst_->setName("ItemBurst");
    itemBurst_->stopSystem();
    addChild(itemBurst_, kBurstZ);
    finishBurst_ = ParticleSystem::create(kFinishBurstFile);
    finishBurst_->setName("FinishBurst");
    finishBurst_->setPosition(win.width / 2, win.height / 2);
    finishBurst_->stopSystem();
    addChild(finishBurst_, kBurstZ);
}

// The sticker and the basket share this one burst, so starting it again ends a burst still running
// elsewhere. The position is set first so the new particles start there.
void WeightMachinView::restartItemBurst(Vec2 position) {
    itemBurst_->setPosition(position);
    itemBurst_->resetSystem();
}

// --- the scale -------------------------------------------------------------------

int WeightMachinView::currentKind() const {
    // goodsDone_ already counts the good being weighed, so 2 means goods_[1]. Before the first
    // good the result is 0, which matches no button because they are numbered from 1.
    return goodsDone_ >= 1 && goodsDone_ <= kGoods ? goods_[static_cast<size_t>(goodsDone_ - 1)]
                                                   : 0;
}

bool WeightMachinView::goodOnScale() const {
    // The action count keeps this false until the jump sequence, including its closing callback,
    // is over. It is also false while the good is dragged away; TouchEnded makes it true again by
    // restoring the exact saved position.
    return good_->getPosition() == kScalePoint && good_->getNumberOfRunningActions() == 0;
}

// Called once after the opening delay and once after each delivery. With four goods, calls one to
// four raise goodsDone_ to 1, 2, 3 and 4 and bring a good in; the fifth finds 4 and finishes.
void WeightMachinView::MachinReset() {
    if (goodsDone_ >= kGoods) {
        finish();
        return;
    }
    display_->setString(kZeroWeight);
    // Must come before the texture is set, since currentKind() reads this counter; the other way
    // round, the previous good's picture would jump in.
    ++goodsDone_;
    good_->setTexture(Label::format(kGoodFile, currentKind()));
    // JumpTo starts from wherever the good is, so deliverGood has to have put it back at its
    // waiting place by now.
    good_->runAction(Sequence::create({
        JumpTo::create(kJumpSeconds, kScalePoint, kJumpHeight, 1),
        CallBack::create([this] { showWeight(); }),
    }));
}

void WeightMachinView::showWeight() {
    if (goodsDone_ == 1) {
        // Only the first good gets hints. For kind 3 the button is at (836, 218) and the arrow
        // points down at it from (836, 278).
        Vec2 button = kButtonPositions[currentKind() - 1];
        hint()->ArrowHint({button.x, button.y + kArrowAbove}, 0, HintAnimation::ARROW_DOWN, 0);
    }
    // Drawn in two statements because C++ leaves the evaluation order of function arguments open;
    // this way the whole part always takes the first number.
    uint32_t whole = randomSource().next();
    uint32_t fraction = randomSource().next();
    display_->setString(weightText(whole, fraction));
    display_->runAction(Blink::create(kWeightBlinkSeconds, kWeightBlinks));
    audio().playEffect(kWeightSound);
}

// Runs once, on the return after the fourth good.
void WeightMachinView::finish() {
    if (finished_) return;
    finished_ = true;
    if (customer_) {
        // Ends whatever the customer node is still running and empties the animation tracks, so
        // that "Tap" plays alone.
        customer_->stopAllActions();
        customer_->clearTracks();
        customer_->setAnimation(1, "Tap", false);
    }
    display_->setString(kZeroWeight);
    audio().playEffect(kFinishSound);
    finishBurst_->resetSystem();
    // Cleared at once, not with the hand-over: leaving during the delay cancels the checkout, but
    // the slot is already marked as having no buyer.
    if (LevelTag >= 0 && LevelTag < kSlotCount) isBuyer[LevelTag] = false;
    // On this layer, so leaving early within the delay cancels it.
    runAction(Sequence::create({
        DelayTime::create(kHandOverDelay),
        CallBack::create([this] { handOverTo(BillPayView::create()); }),
    }));
}

// --- touches ---------------------------------------------------------------------

bool WeightMachinView::TouchBegan(const Touch& touch) {
    // Tries the sticker, then the good, then the buttons, and stops at the first that responds, so
    // one touch starts one thing. True is returned even for a touch on empty space.
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (takeSticker(point)) return true;
    if (takeGood(point)) return true;
    pressButton(point);
    return true;
}

bool WeightMachinView::takeSticker(Vec2 point) {
    // Printed, and not on its way out of the machine.
    bool ready = sticker_->getPositionY() > kPrintedAboveY && !stickerDragged_ &&
                 sticker_->getNumberOfRunningActions() == 0;
    if (!ready || !sticker_->getBoundingBox().containsPoint(point)) return false;
    hint()->HideHint();
    audio().playEffect(kTapSound);
    // The good's drag uses the same field, so it is set again at each pick-up. Here it holds the
    // printed place, (498, 346).
    returnPoint_ = sticker_->getPosition();
    stickerDragged_ = true;
    sticker_->setLocalZOrder(kDraggedZ);
    // The next step's hint, from good to basket, starts as soon as the first sticker is picked up.
    // It must follow HideHint above, which would otherwise remove it.
    if (goodsDone_ == 1) hint()->OneWayHint(kGoodHintFrom, kGoodHintTo, 0, kGoodHintSeconds, 0);
    return true;
}

bool WeightMachinView::takeGood(Vec2 point) {
    // A good can be lifted only with its sticker on and standing still on the scale, so the steps
    // weigh, print, stick and deliver cannot be skipped.
    bool ready = goodBarcode_->getOpacity() == 255 && !goodDragged_ && goodOnScale();
    if (!ready || !good_->getBoundingBox().containsPoint(point)) return false;
    hint()->HideHint();
    audio().playEffect(kTapSound);
    returnPoint_ = good_->getPosition();
    goodDragged_ = true;
    good_->setLocalZOrder(kDraggedZ);
    return true;
}

bool WeightMachinView::pressButton(Vec2 point) {
    for (int n = 1; n <= kButtons; ++n) {
        Sprite* button = buttons_[static_cast<size_t>(n - 1)].get();
        if (!button->getBoundingBox().containsPoint(point)) continue;
        // A button still running its press effect or flash ignores the touch. The test has to come
        // before runPressEffect.
        if (button->getNumberOfRunningActions() != 0) continue;
        runPressEffect(button, {1, 1});
        // The right button also counts as wrong while the good is still jumping in or a sticker is
        // waiting. Without the pending test, a second press would move the single sticker up
        // another 100, to y 446.
        if (n == currentKind() && goodOnScale() && !stickerPending_) {
            hint()->HideArrowHint();
            stickerPending_ = true;
            audio().playEffect(kTapSound);
            button->setTexture(kButtonPressedFile);
            button->runAction(Sequence::create({
                DelayTime::create(kButtonFlashSeconds),
                CallBack::create([button] { button->setTexture(kButtonFile); }),
            }));
            // The sticker can be taken only when this whole sequence is over, 0.2 + 0.6 = 0.8
            // seconds after the press, because takeSticker refuses while it has a running action.
            sticker_->runAction(Sequence::create({
                DelayTime::create(kPrintDelay),
                CallBack::create([] { audio().playEffect(kPrintSound); }),
                MoveBy::create(kPrintSeconds, kPrintMove),
                CallBack::create([this] {
                    if (goodsDone_ == 1)
                        hint()->OneWayHint(kStickerHintFrom, kStickerHintTo, 0, kStickerHintSeconds,
                                           0);
                }),
            }));
        } else {
            audio().playEffect(kWrongSound);
            button->setColor(kWrongColor);
            button->runAction(Sequence::create({
                DelayTime::create(kButtonFlashSeconds),
                CallBack::create([button] { button->setColor(kRestColor); }),
            }));
        }
        return true;
    }
    return false;
}

void WeightMachinView::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (stickerDragged_) {
        sticker_->setPosition(point);
        // Stuck only on a good that stands on the scale.
        if (goodOnScale() && good_->getBoundingBox().containsPoint(point)) stickSticker();
    } else if (goodDragged_) {
        good_->setPosition(point);
        // Delivery happens during the drag, as soon as the finger is inside the mouth; lifting the
        // finger is not needed.
        if (basketMouth_->getBoundingBox().containsPoint(point)) deliverGood(point);
    }
}

void WeightMachinView::stickSticker() {
    audio().playEffect(kStickSound);
    // Allows the next sticker to be printed. The sprite itself returns into the machine for reuse,
    // and the good's own barcode child appears in its place.
    stickerPending_ = false;
    stickerDragged_ = false;
    sticker_->setLocalZOrder(kStuckStickerZ);
    sticker_->setPosition(kStickerRest);
    goodBarcode_->setOpacity(255);
    restartItemBurst(good_->getPosition());
    audio().playEffect(kSuccessSound);
}

void WeightMachinView::deliverGood(Vec2 point) {
    // Clearing the flag first matters: the finger is still down, and TouchEnded would otherwise
    // put the good back on the scale.
    goodDragged_ = false;
    good_->setLocalZOrder(kGoodZ);
    // The one scale good is reused for each kind. It goes back to its waiting place without a
    // barcode, while the matching copy takes over at the finger and jumps into the basket.
    good_->setPosition(kGoodWaiting);
    goodBarcode_->setOpacity(0);
    restartItemBurst({kBasketBurstPosition.x, kBasketBurstPosition.y});
    audio().playEffect(kSuccessSound);
    // goodsDone_ rises only when MachinReset runs a second later, so it still names this good: for
    // the third good it is 3, and the index is 2.
    size_t index = static_cast<size_t>(goodsDone_ - 1);
    Sprite* copy = basketCopies_[index].get();
    copy->setPosition(point);
    copy->runAction(Spawn::create({
        JumpTo::create(kBasketJumpSeconds, basketPoints_[index], kBasketJumpHeight, 1),
        RotateBy::create(kBasketJumpSeconds, kBasketTurn),
    }));
    runAction(Sequence::create({
        DelayTime::create(kNextGoodDelay),
        CallBack::create([this] { MachinReset(); }),
    }));
}

// A cancelled touch arrives here too, so nothing stays held.
void WeightMachinView::TouchEnded(const Touch& /*touch*/) {
    // After sticking or delivering, both flags are already false and nothing moves. Otherwise the
    // piece returns to where it was picked up, with its resting z order, and can be taken again.
    if (stickerDragged_) {
        stickerDragged_ = false;
        sticker_->setPosition(returnPoint_);
        sticker_->setLocalZOrder(kStuckStickerZ);
    }
    if (goodDragged_) {
        goodDragged_ = false;
        good_->setPosition(returnPoint_);
        good_->setLocalZOrder(kGoodZ);
    }
}

// --- dump ------------------------------------------------------------------------

Json WeightMachinView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    Json goods = Json::array();
    for (int kind : goods_)
        goods.push(kind);
    state["goods"] = goods;
    // Counts goods brought to the scale, including the current one, so it is already 1 while the
    // first is being weighed.
    state["goodsDone"] = goodsDone_;
    state["stickerPending"] = stickerPending_;
    // "available" here means only not dragged; it is also reported while the sticker is still
    // inside the machine. The same holds for the good before it reaches the scale.
    state["sticker"] = stickerDragged_ ? "dragged" : "available";
    state["good"] = goodDragged_ ? "dragged" : "available";
    // The label does not exist until buildActivity has run, so a dump taken earlier reports an
    // empty text.
    state["display"] = display_ ? display_->getString() : std::string();
    return state;
}
