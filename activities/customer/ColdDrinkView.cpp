// ColdDrinkView: set-up, paying with the notes, choosing and dispensing the
// drink, and the hand-over to the customer.
//
//   layout, timings, files     the constants below
//   set-up                     buildActivity and its create* steps
//   touches                    drink, buttons, notes; moves; releases
//   the play                   dispensing, feeding a note, serving
#include "activities/customer/ColdDrinkView.h"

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
// Left of the window's edge. The walk below adds 150 or 220, so the customer stops at x = 15 on a
// phone and x = 85 on a tablet.
constexpr Vec2 kCustomerStart{-135, 200};
constexpr float kCustomerScale = 1;
constexpr Vec2 kPhoneWalk{150, 0};
constexpr Vec2 kTabletWalk{220, 0};
constexpr Vec2 kMachinePosition{591.47f, 414.83f};
constexpr Vec2 kOutletPosition{542.14f, 251.77f};
// Rows of three from the top shelf down. One index, 0 to 8, means the same drink here, in the
// plate and button positions, in kPrices and in wanted_, so reordering one table means reordering
// them all.
constexpr Vec2 kDrinkPositions[ColdDrinkView::kDrinks] = {
    {417.46f, 642.28f}, {528.44f, 647.77f}, {633.94f, 646.49f},
    {416.08f, 514.85f}, {528.44f, 517.6f},  {633.95f, 513.48f},
    {416.08f, 390.17f}, {528.44f, 387.43f}, {636.69f, 386.06f},
};
constexpr Vec2 kPlatePositions[ColdDrinkView::kDrinks] = {
    {455.82f, 624}, {568.59f, 624}, {676.13f, 624}, {455.68f, 498}, {571.81f, 498},
    {678.43f, 498}, {455.5f, 367},  {571, 367},     {676.92f, 367},
};
constexpr Vec2 kButtonPositions[ColdDrinkView::kDrinks] = {
    {414.35f, 580.26f}, {528.22f, 580.26f}, {635.51f, 580.26f},
    {414.35f, 450.23f}, {528.22f, 450.23f}, {635.51f, 450.23f},
    {414.35f, 325.13f}, {528.22f, 325.13f}, {635.51f, 325.13f},
};
constexpr Vec2 kButtonRestingScale{1, 1};
constexpr float kButtonPulseShrink = 0.1f;
constexpr float kPriceFontSize = 22;
constexpr float kPriceRaise = 2.5f;
constexpr int kPriceZ = 3;
constexpr Color4B kPriceColor{210, 176, 99, 255};
constexpr Color4B kPriceOutline{0, 0, 255, 255};
constexpr int kPriceOutlineWidth = 1;
constexpr Vec2 kDisplayPosition{818, 625};
constexpr float kDisplayFontSize = 35;
constexpr int kDisplayZ = 3;
constexpr Color4B kDisplayColor{0, 0, 0, 255};
// The tray and the notes wait one window height below their places.
constexpr Vec2 kTrayPosition{218, 200};
constexpr Vec2 kBubblePosition{164, 612};
// Added to half the bubble's width, so the picture sits 20 units to the right of the bubble's
// middle.
constexpr float kWantedPictureLeft = 20;
// Where the drink appears. It then falls by kDispenseDrop and comes to rest at (533, 250), the
// place it returns to when let go.
constexpr Vec2 kDispensedPosition{533, 270};
// More than a look: for the drink, 90 means lying and 0 means held, and the touch code tells the
// two apart by this angle. It must therefore stay different from 0.
constexpr float kLyingRotation = 90;
// createNotes indexes this table by note number without a check, so a price may not be higher than
// the four places given.
constexpr Vec2 kNotePositions[ColdDrinkView::kMostNotes] = {
    {168, 212}, {214, 227}, {253, 205}, {213, 195}};
// Also marks a note as lying on the tray. takeNote accepts notes at this z-order alone, so it has
// to differ from kHeldNoteZ.
constexpr int kNoteZ = 5;
constexpr int kHeldNoteZ = 6;
constexpr int kBurstZ = 100;
constexpr float kPhoneBackgroundStretch = 1.26f;
// A note goes in when its box holds the slot.
constexpr Vec2 kMoneySlot{821, 517};
constexpr Vec2 kNoteSink{0, 10};
constexpr float kNoteSinkScale = 0.7f;
// The drink is taken when its position enters the hand area.
constexpr Rect kHandArea{100, 200, 135, 250};
constexpr Vec2 kHandOverPoint{154, 332};
constexpr Vec2 kHandPoint{53, 355};
constexpr Vec2 kDispenseDrop{0, -20};
// Hints.
constexpr Vec2 kNoteHintFrom{280, 142}, kNoteHintTo{865, 461};
constexpr Vec2 kDrinkHintFrom{575, 198}, kDrinkHintTo{76, 324};
constexpr float kHintSeconds = 1;
constexpr float kArrowAbove = 50;

// --- timings -----------------------------------------------------------------
constexpr float kWalkSeconds = 1;
constexpr float kBubbleDelay = 1.2f;
constexpr float kBubbleSeconds = 0.25f;
constexpr float kTrayDelay = 1.5f;
constexpr float kTraySeconds = 1;
constexpr float kPulseStepSeconds = 0.5f;
constexpr float kDispenseDelay = 1;
constexpr float kDispenseDropSeconds = 0.25f;
// Shorter than the drop, so the drink has its full size while it is still falling. That is why
// drinkInOutlet also looks for running actions.
constexpr float kDispenseGrowSeconds = 0.1f;
constexpr float kNoteFrameSeconds = 0.01f;
constexpr float kNoteSinkSeconds = 0.2f;
constexpr float kNoteVanishSeconds = 0.01f;
constexpr float kHandOverSeconds = 0.2f;
constexpr float kHandOverVanishSeconds = 0.1f;
constexpr float kServedDelay = 1;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "TV_Bg.jpg";
constexpr const char* kMachineFile = "CD_Machine.png";
constexpr const char* kMachineFrontFile = "CD_MachineUp.png";
constexpr const char* kOutletFile = "CD_BackMachine.png";
constexpr const char* kDrinkFile = "CD_Drink%d.png";
constexpr const char* kPlateFile = "CD_DrinkLable.png";
constexpr const char* kButtonFile = "CD_Buttons.png";
constexpr const char* kTrayFile = "TV_Plate.png";
constexpr const char* kBubbleFile = "Common_ThinkingPopup.png";
constexpr const char* kNoteFile = "BP_Note3.png";
constexpr const char* kHeldNoteFile = "CD_CoinStand.png";
constexpr const char* kDigitalFont = "digital.ttf";
constexpr const char* kItemBurstFile = "smallstarexpor.plist";
constexpr const char* kFinishBurstFile = "StarBigSparkle.plist";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kWrongSound = "WrongTap.mp3";
constexpr const char* kMachineSound = "ColdDrinkMachin.mp3";
constexpr const char* kNoteSound = "NotePut.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";

// The bound for LevelTag before it indexes spName or isBuyer.
constexpr int kSlotCount = 10;
// Opacity doubles as the state of the drink, the notes and the buttons. 255 means still usable and
// 254 means used up; the difference is too small to see. Fading one of these sprites would change
// its state.
constexpr uint8_t kReady = 255;
constexpr uint8_t kDone = 254;
// The one-frame animation that turns a taken note into its held picture.
constexpr int kNoteFrameTag = 0xc0;

AudioService& audio() {
    return Engine::current()->audio();
}
RandomSource& randomSource() {
    return Engine::current()->random();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
// Indexes start at 0 and file numbers at 1, so index 0 gives CD_Drink1.png.
std::string drinkFile(int index) {
    return Label::format(kDrinkFile, index + 1);
}
}  // namespace

// The leading 0 is literal text, not padding: 0 gives "00.00" and 3 gives "03.00". A two-digit
// amount would come out one character longer.
std::string ColdDrinkView::displayText(float paid) {
    return Label::format("0%.2f", static_cast<double>(paid));
}

// --- set-up ----------------------------------------------------------------------

ColdDrinkView::ColdDrinkView()
    : ActivityLayer({.code = kColdDrinkView,
                     .overlayZ = kOverlayZ,
                     .randomCount = 0,
                     .pop = PopKind::Customer,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<Scene> ColdDrinkView::createScene() {
    return sceneWith(ColdDrinkView::create());
}

std::shared_ptr<ColdDrinkView> ColdDrinkView::create() {
    return makeNode<ColdDrinkView>();
}

// createTray must come before createNotes, which animates the tray and the bubble and asks for the
// price of the drink chosen there. heldNote_ is -1 while no note is held.
bool ColdDrinkView::buildActivity() {
    heldNote_ = -1;
    paid_ = 0;
    background_ = createBackground(this, kBackgroundFile);
    createCustomer();
    createMachine();
    createTray();
    createNotes();
    createBursts();
    if (isIphone) background_->setScaleX(kPhoneBackgroundStretch);
    return true;
}

void ColdDrinkView::createCustomer() {
    // A LevelTag outside 0 to 9 leaves the name empty instead of reading past the array.
    std::string name = LevelTag >= 0 && LevelTag < kSlotCount ? spName[LevelTag] : std::string();
    customer_ = Skeleton::createWithFiles(name + ".json", name + ".atlas", 1);
    // Without a skeleton the rest of the view is still built and playable; handOver tests
    // customer_ again before it animates it.
    if (!customer_) return;
    customer_->setPosition(kCustomerStart);
    addChild(customer_);
    customer_->setAnimation(1, "Run", true);
    customer_->setScale(kCustomerScale);
    // The idle loop is started from the end of the walk, so the looping run animation lasts until
    // the customer has arrived.
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkSeconds, isIphone ? kPhoneWalk : kTabletWalk),
        CallBack::create([this] { runIdleLoop(); }),
    }));
}

void ColdDrinkView::runIdleLoop() {
    runCustomerIdleLoop(customer_.get());
}

// Parts are added from back to front: machine, drinks, plates, then the front and the outlet. The
// order of these calls is part of the layout.
void ColdDrinkView::createMachine() {
    createSprite(this, kMachineFile, kMachinePosition);
    for (int i = 0; i < kDrinks; ++i)
        createSprite(this, drinkFile(i), kDrinkPositions[i])
            ->setName("Drink" + std::to_string(i + 1));
    // Holds the plates between the two loops, because the labels are added after the machine
    // front. The plates themselves stay on as children of the view.
    std::array<std::shared_ptr<Sprite>, kDrinks> plates;
    for (int i = 0; i < kDrinks; ++i) {
        plates[static_cast<size_t>(i)] = createSprite(this, kPlateFile, kPlatePositions[i]);
        plates[static_cast<size_t>(i)]->setName("PricePlate" + std::to_string(i + 1));
    }
    createSprite(this, kMachineFrontFile, kMachinePosition);
    createSprite(this, kOutletFile, kOutletPosition);
    for (int i = 0; i < kDrinks; ++i) {
        Sprite* plate = plates[static_cast<size_t>(i)].get();
        auto label = Label::createWithTTF(Label::format("%.2f", static_cast<double>(kPrices[i])),
                                          kDigitalFont, kPriceFontSize);
        // A missing font costs a price label, not the drink: its button is still made in the next
        // loop.
        if (!label) continue;
        label->setName("Price");
        label->setTextColor(kPriceColor);
        label->enableOutline(kPriceOutline, kPriceOutlineWidth);
        label->enableBold();
        Size size = plate->getContentSize();
        label->setPosition(size.width / 2, size.height / 2 + kPriceRaise);
        plate->addChild(label, kPriceZ);
    }

    for (int i = 0; i < kDrinks; ++i) {
        auto button = createSprite(this, kButtonFile, kButtonPositions[i]);
        button->setName("DrinkButton" + std::to_string(i + 1));
        button->setTag(i + 1);
        button->setScale(kButtonRestingScale.x, kButtonRestingScale.y);
        // Stored by drink index, so pressButton can compare the position in this array directly
        // with wanted_.
        buttons_[static_cast<size_t>(i)] = button;
    }
    display_ = Label::createWithTTF(displayText(0), kDigitalFont, kDisplayFontSize);
    if (display_) {
        display_->setName("Display");
        display_->setTextColor(kDisplayColor);
        display_->setPosition(kDisplayPosition);
        addChild(display_, kDisplayZ);
    }

    // The slot and the hand area, kept in the scene as nodes whose boxes
    // are the point and the rectangle.
    auto slot = Node::create();
    slot->setName("MoneySlot");
    slot->setPosition(kMoneySlot);
    addChild(slot);
    auto hand = Node::create();
    hand->setName("CustomerHand");
    // With the anchor in the lower left corner the position is the rectangle's corner, so the box
    // runs from x 100 to 235 and y 200 to 450. The touch code tests the constants, not these two
    // nodes, so moving a node does not move its target.
    hand->setAnchorPoint({0, 0});
    hand->setPosition(kHandArea.origin.x, kHandArea.origin.y);
    hand->setContentSize(kHandArea.size);
    addChild(hand);
}

void ColdDrinkView::createTray() {
    float height = winSize().height;
    tray_ = createSprite(this, kTrayFile, Vec2{kTrayPosition.x, kTrayPosition.y - height});
    tray_->setName("Tray");
    // Starts at scale 0 and is grown by createNotes once the customer has arrived.
    bubble_ = createSprite(this, kBubbleFile, kBubblePosition, 0.0f);
    bubble_->setName("WantedBubble");

    // The remainder is an index from 0 to 8. A random 31, for example, gives 31 % 9 = 4:
    // CD_Drink5.png, the middle of the second row. It has to be drawn before the picture, the
    // dispensed drink and the notes are made from it.
    wanted_ = static_cast<int>(randomSource().next() % kDrinks);
    Size bubble = bubble_->getContentSize();
    wantedPicture_ = createSprite(bubble_.get(), drinkFile(wanted_),
                                  Vec2{kWantedPictureLeft + bubble.width / 2, bubble.height / 2});
    wantedPicture_->setName("WantedDrink");
    wantedPicture_->setTag(price());

    // The drink exists from the start but at scale 0, so drinkInOutlet rejects it until dispense
    // has grown it.
    drink_ = createSprite(this, drinkFile(wanted_), kDispensedPosition, 0.0f);
    drink_->setName("DispensedDrink");
    // Needed from the start: at full opacity and rotation 0 the drink would count as held, and the
    // first move of a finger would drag it.
    drink_->setRotation(kLyingRotation);
}

void ColdDrinkView::createNotes() {
    float height = winSize().height;
    // One note for each unit of the price, so a price of 3 puts three notes on the tray and the
    // third one fed completes the payment.
    for (int k = 0; k < price(); ++k) {
        Vec2 place = kNotePositions[k];
        auto note = createSprite(this, kNoteFile, Vec2{place.x, place.y - height}, kNoteZ);
        note->setName("TrayNote");
        // The same delay, time and distance as the tray's own rise below, so the notes seem to
        // ride on it. Change both together. While this runs, takeNote refuses the note.
        note->runAction(Sequence::create({
            DelayTime::create(kTrayDelay),
            MoveBy::create(kTraySeconds, {0, height}),
        }));
        notes_.push_back(note);
    }
    bubble_->runAction(Sequence::create({
        DelayTime::create(kBubbleDelay),
        ScaleTo::create(kBubbleSeconds, 1),
    }));
    // The hint comes last in the sequence, at 2.5 s, when the notes have arrived and can be picked
    // up.
    tray_->runAction(Sequence::create({
        DelayTime::create(kTrayDelay),
        MoveBy::create(kTraySeconds, {0, height}),
        CallBack::create(
            [this] { hint()->OneWayHint(kNoteHintFrom, kNoteHintTo, 0, kHintSeconds, 0); }),
    }));
}

void ColdDrinkView::createBursts() {
    Size win = winSize();
    smallStars_ = ParticleSystem::create(kItemBurstFile);
    smallStars_->setName("SmallStars");
    // Stopped at once so that no stars show during set-up; resetSystem starts the burst when it is
    // wanted. The small stars get their position at each use, the big sparkle keeps the middle of
    // the window.
    smallStars_->stopSystem();
    addChild(smallStars_, kBurstZ);
    bigSparkle_ = ParticleSystem::create(kFinishBurstFile);
    bigSparkle_->setName("BigSparkle");
    bigSparkle_->setPosition(win.width / 2, win.height / 2);
    bigSparkle_->stopSystem();
    addChild(bigSparkle_, kBurstZ);
}

// --- touches ---------------------------------------------------------------------

// Lying still in the outlet, not yet handed over.
bool ColdDrinkView::drinkInOutlet() const {
    // The tests rule out, in turn, a drink handed over, one not yet dispensed, one in the hand and
    // one still falling. The last keeps takeDrink from storing a place in mid-fall as home_.
    return drink_->getOpacity() == kReady && drink_->getScaleX() == 1 &&
           drink_->getRotation() == kLyingRotation && drink_->getNumberOfRunningActions() == 0;
}

bool ColdDrinkView::drinkHeld() const {
    return drink_->getOpacity() == kReady && drink_->getRotation() == 0;
}

bool ColdDrinkView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // The first match wins, so one touch never both takes the drink and presses a button or lifts
    // a note. Returning true even for an empty spot keeps the answer the same for all touches.
    if (takeDrink(point)) return true;
    if (pressButton(point)) return true;
    takeNote(point);
    return true;
}

bool ColdDrinkView::takeDrink(Vec2 point) {
    if (!drinkInOutlet() || !drink_->getBoundingBox().containsPoint(point)) return false;
    hint()->HideHint();
    audio().playEffect(kTapSound);
    home_ = drink_->getPosition();
    // This alone makes the drink held: drinkHeld reads the rotation, and there is no separate
    // flag.
    drink_->setRotation(0);
    return true;
}

bool ColdDrinkView::pressButton(Vec2 point) {
    for (int i = 0; i < kDrinks; ++i) {
        Sprite* button = buttons_[static_cast<size_t>(i)].get();
        // A button that has already dispensed is passed over, so a later tap on it can still reach
        // a note.
        if (button->getOpacity() != kReady || !button->getBoundingBox().containsPoint(point))
            continue;
        pulse(button);
        if (i != wanted_) {
            // It stays pressable: the child may try again.
            audio().playEffect(kWrongSound);
            return true;
        }
        audio().playEffect(kTapSound);
        // Marked before dispense is called, so a second tap cannot start a second drop. noteIn
        // reads the same mark to decide whether the arrow is still needed.
        button->setOpacity(kDone);
        hint()->HideArrowHint();
        audio().playEffect(kMachineSound);
        dispense();
        return true;
    }
    return false;
}

// Started once per button and always about its resting scale, so taps on
// a pulsing button cannot shrink it further.
void ColdDrinkView::pulse(Sprite* button) {
    if (button->getActionByTag(kPulseTag)) return;
    button->setScale(kButtonRestingScale.x, kButtonRestingScale.y);
    auto pulse = pulseForever(kButtonRestingScale, kButtonPulseShrink, kPulseStepSeconds);
    pulse->setTag(kPulseTag);
    button->runAction(pulse);
}

bool ColdDrinkView::takeNote(Vec2 point) {
    // Where notes overlap, the one created first is taken. Fed notes keep the held z-order, so
    // they are skipped here although they stay in the list and keep counting towards its size.
    for (size_t k = 0; k < notes_.size(); ++k) {
        Sprite* note = notes_[k].get();
        // On the tray and lying still there (not on its way in).
        if (note->getLocalZOrder() != kNoteZ || note->getNumberOfRunningActions() != 0 ||
            !note->getBoundingBox().containsPoint(point))
            continue;
        hint()->HideHint();
        audio().playEffect(kTapSound);
        heldNote_ = static_cast<int>(k);
        home_ = note->getPosition();
        note->setLocalZOrder(kHeldNoteZ);
        note->setRotation(kLyingRotation);
        Animation frames;
        frames.frames = {kHeldNoteFile};
        frames.delayPerUnit = kNoteFrameSeconds;
        auto show = Animate::create(std::move(frames));
        // Tagged so that the release can stop this one animation without touching others.
        show->setTag(kNoteFrameTag);
        note->runAction(show);
        return true;
    }
    return false;
}

void ColdDrinkView::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (drinkHeld()) {
        drink_->setPosition(point);
        // The finger's position decides here, not the drink's box. handOver changes the opacity,
        // so drinkHeld is false on the next move and the hand-over runs once.
        if (kHandArea.containsPoint(point)) handOver();
    } else if (heldNote_ >= 0) {
        Sprite* note = notes_[static_cast<size_t>(heldNote_)].get();
        note->setPosition(point);
        // The slot is a single point and the note's whole box is tested against it, so the finger
        // need not be exactly on the slot.
        if (note->getBoundingBox().containsPoint(kMoneySlot) && note->getOpacity() == kReady)
            feedNote(note);
    }
}

// A cancelled touch arrives here too, so nothing stays held.
void ColdDrinkView::TouchEnded(const Touch& /*touch*/) {
    if (drinkHeld()) {
        // Lying again at its old place, the drink passes drinkInOutlet and can be taken once more.
        drink_->setRotation(kLyingRotation);
        drink_->setPosition(home_);
    } else if (heldNote_ >= 0) {
        Sprite* note = notes_[static_cast<size_t>(heldNote_)].get();
        // Must come before the texture is restored: after a very quick tap the pending frame could
        // otherwise put the held picture on a note that is back on the tray.
        note->stopActionByTag(kNoteFrameTag);
        // Back at the tray's z-order the note can be picked up again.
        note->setLocalZOrder(kNoteZ);
        note->setPosition(home_);
        note->setTexture(kNoteFile);
        note->setRotation(0);
        heldNote_ = -1;
    }
}

// --- the play --------------------------------------------------------------------

void ColdDrinkView::dispense() {
    // The callback waits for the longer part of the spawn, so it runs 1 + 0.25 = 1.25 s after the
    // tap. paid_ is left alone, and notes fed later still count towards the full price.
    drink_->runAction(Sequence::create({
        DelayTime::create(kDispenseDelay),
        Spawn::create({
            MoveBy::create(kDispenseDropSeconds, kDispenseDrop),
            ScaleTo::create(kDispenseGrowSeconds, 1),
        }),
        CallBack::create([this] {
            if (display_) display_->setString(displayText(0));
            // The bubble may still be growing: after a tap at 0.1 s this runs at 1.35 s, inside
            // the growth from 1.2 to 1.45 s. Without the stop, that action would bring the bubble
            // back.
            bubble_->stopAllActions();
            bubble_->setScale(0);
            hint()->OneWayHint(kDrinkHintFrom, kDrinkHintTo, 0, kHintSeconds, 0);
        }),
    }));
}

void ColdDrinkView::handOver() {
    // Handed over: no longer held, so the release leaves it be.
    drink_->setOpacity(kDone);
    // The drink slides for 0.2 s and shrinks for 0.1 s before the stars and the customer's tap;
    // served follows a second later, 1.3 s after the drink entered the hand area.
    drink_->runAction(Sequence::create({
        MoveTo::create(kHandOverSeconds, kHandOverPoint),
        ScaleTo::create(kHandOverVanishSeconds, 0),
        CallBack::create([this] {
            smallStars_->setPosition(kHandPoint);
            smallStars_->resetSystem();
            audio().playEffect(kSuccessSound);
            if (customer_) {
                // Ends the idle animation so that the tap, played once without looping, is not
                // mixed with it.
                customer_->clearTracks();
                customer_->setAnimation(1, "Tap", false);
            }
        }),
        DelayTime::create(kServedDelay),
        CallBack::create([this] { served(); }),
    }));
}

void ColdDrinkView::served() {
    bigSparkle_->resetSystem();
    audio().playEffect(kFinishSound);
    // Clears this slot's buyer flag once the drink has been handed over, not when it is dispensed.
    // A LevelTag out of range leaves the array untouched.
    if (LevelTag >= 0 && LevelTag < kSlotCount) isBuyer[LevelTag] = false;
    hint()->ShowNextButton();
}

void ColdDrinkView::feedNote(Sprite* note) {
    // Cleared first, so the rest of this touch neither drags the note nor sends it back to the
    // tray. The z-order stays at the held value, which keeps takeNote from picking it up again.
    heldNote_ = -1;
    note->setOpacity(kDone);
    note->setPosition(kMoneySlot);
    note->runAction(Sequence::create({
        Spawn::create({
            MoveBy::create(kNoteSinkSeconds, kNoteSink),
            ScaleTo::create(kNoteSinkSeconds, kNoteSinkScale, kNoteSinkScale),
        }),
        ScaleTo::create(kNoteVanishSeconds, 0),
        CallBack::create([this] { noteIn(); }),
    }));
}

void ColdDrinkView::noteIn() {
    smallStars_->setPosition(kMoneySlot);
    smallStars_->resetSystem();
    audio().playEffect(kNoteSound);
    // One unit per note. Small whole numbers are exact in a float, so the cast in the comparison
    // below loses nothing.
    paid_ += 1;
    if (display_) display_->setString(displayText(paid_));
    // Counted on the notes' arrivals, so two notes fed close together take
    // the tray away once.
    if (static_cast<int>(paid_) != static_cast<int>(notes_.size())) return;
    tray_->runAction(MoveBy::create(kTraySeconds, {0, -winSize().height}));
    // A drink chosen before the last note needs no more pointing at.
    Sprite* button = buttons_[static_cast<size_t>(wanted_)].get();
    // An opacity other than kReady means the right button was already pressed; the tray still
    // leaves, but no arrow appears.
    if (button->getOpacity() != kReady) return;
    Vec2 at = kButtonPositions[wanted_];
    // The arrow's point is 50 above the button: for index 4 that is (528.22, 500.23).
    hint()->ArrowHint({at.x, at.y + kArrowAbove}, 0, HintAnimation::ARROW_DOWN, 0);
}

// --- dump ------------------------------------------------------------------------

Json ColdDrinkView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    // One-based, to match the node names and picture files; heldNote below stays a zero-based
    // index, with -1 for none.
    state["wanted"] = wanted_ + 1;
    state["price"] = price();
    state["paid"] = paid_;
    int notesIn = 0;
    // Counts notes from the moment they are fed, while paid_ rises when they arrive 0.21 s later,
    // so the two can differ for a short time.
    for (const auto& note : notes_)
        notesIn += note->getOpacity() == kDone;
    state["notesIn"] = notesIn;
    state["heldNote"] = heldNote_;
    std::string drink = "machine";
    // Tested first, because a drink handed over keeps rotation 0 and would otherwise be reported
    // as held. "machine" remains for a drink not yet dispensed or still falling.
    if (drink_->getOpacity() == kDone)
        drink = "handed";
    else if (drink_->getRotation() == 0)
        drink = "held";
    else if (drinkInOutlet())
        drink = "outlet";
    state["drink"] = drink;
    state["display"] = display_ ? display_->getString() : std::string();
    return state;
}
