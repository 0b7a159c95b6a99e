// BillPayView: the payment phase. The popup offers cash or card; cash sorts
// the customer's notes into the drawer, card runs the card machine (insert,
// amount, PIN, status, receipt); both end with the printed bill handed to
// the customer.
#include <cstdint>

#include "activities/customer/BillPayView.h"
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
// Note places; types 1 and 2 take list A, types 3 and 4 list B.
constexpr std::array<Vec2, 4> kPlacesA{Vec2{807, 275}, Vec2{861, 242}, Vec2{812, 210},
                                       Vec2{865, 190}};
// Four places per list allow at most four notes of types 1 and 2 together and four of types 3 and
// 4. Bill 42 already fills all of list B.
constexpr std::array<Vec2, 4> kPlacesB{Vec2{808, 295}, Vec2{813, 218}, Vec2{865, 266},
                                       Vec2{870, 195}};

// The drawer compartment of each note type and how an accepted note lands.
struct Compartment {
    Rect area;
    Vec2 target;
    bool jump;
    float finalScale;
};
// Looked up with the note type less 1, so the order must follow the types. The areas are in the
// view's coordinates and fit the register after it has slid 300 to the left; they do not overlap,
// so a point lies in one compartment at most.
constexpr Compartment kCompartments[4] = {
    {{165, 150, 60, 120}, {192, 223}, false, 0.6f},
    {{265, 150, 60, 120}, {294, 228}, false, 0.6f},
    {{370, 150, 60, 120}, {387, 215}, true, 0.7f},
    {{480, 150, 60, 120}, {492, 223}, true, 0.7f},
};
constexpr float kNoteJumpHeight = 60;
// A held note lies above the placed ones, and those lie above the notes still waiting at 0.
constexpr int kSelectedNoteZ = 10, kPlacedNoteZ = 5;

// The bill and the card receipt go to the customer here.
constexpr Rect kCustomerArea{700, 400, 150, 150};
constexpr Vec2 kBillPosition{185, 431};
constexpr int kBillZ = 10;
constexpr Vec2 kReceiptPosition{515, 279};
// This is kMachinePartScale times kMachineClosedScale, 0.75 x 0.25, so the receipt is as large as
// the printout looks on the closed machine.
constexpr float kReceiptScale = 0.1875f;
constexpr int kReceiptZ = 10;

// Popup (grows about the window centre; its coordinates are the layer's).
constexpr int kPopupZ = 1000;
constexpr Vec2 kPopupTitlePosition{512, 609};
constexpr float kPopupTitleSize = 45;
constexpr Color4B kPopupTitleOutline{212, 35, 54, 255};
constexpr int kPopupTitleOutlineWidth = 2;
constexpr int kLabelZ = 300;
constexpr Vec2 kCashButtonPosition{347, 337};
constexpr Vec2 kCardButtonPosition{645, 354};
constexpr float kCardButtonScale = 0.6f;

// Card machine: a layer scaled about the window centre. Open it sits at the
// origin at scale 1 (its coordinates are the layer's); closed it is the
// small machine on the counter.
constexpr Vec2 kMachineClosed{68, 51};
constexpr float kMachineClosedScale = 0.25f;
// Equals kMachineClosed plus kCounterAway, 68 - 300 = -232. The machine closes back to where the
// walk to payment had left it, so a change to either of those values must be carried over here.
constexpr Vec2 kMachineAway{-232, 51};
constexpr float kOverlayScale = 1.5f;
constexpr Vec2 kMachineBodyPosition{512, 450};
constexpr float kMachinePartScale = 0.75f;
constexpr Vec2 kPrintoutPosition{508, 554};
constexpr Vec2 kCardInMachinePosition{507, 65};
constexpr Vec2 kStatusPosition{504, 543};
constexpr float kStatusSize = 30, kStatusSmallSize = 25;
constexpr Vec2 kPromptPosition{508, 571};
constexpr float kPromptSize = 24;
constexpr Vec2 kTensPosition{484, 524}, kOnesPosition{517, 524};
constexpr float kDigitSize = 50;
constexpr std::array<Vec2, 4> kStarPositions{Vec2{449, 515}, Vec2{474, 515}, Vec2{499, 515},
                                             Vec2{524, 515}};
constexpr float kStarSize = 35;
// Keys 0 to 9 and OK (10); key k shows "SwapButton%d.png" with k + 1.
constexpr std::array<Vec2, 11> kKeyPositions{
    Vec2{509, 297}, Vec2{446, 405}, Vec2{508, 405}, Vec2{573, 405}, Vec2{446, 369}, Vec2{509, 369},
    Vec2{571, 369}, Vec2{446, 334}, Vec2{510, 333}, Vec2{571, 333}, Vec2{572, 251}};
// The amount is shown faintly as a model to copy; the right key raises its digit to full opacity.
constexpr uint8_t kDimmed = 100;
constexpr Vec2 kCardStart{1412, 450};
// Takes the card from x 1412 to 812, beside the open machine, where it can be picked up.
constexpr Vec2 kCardSlide{-600, 0};
// The card is in when its box holds this point.
constexpr Vec2 kCardSlot{462, 122};
// The card in the machine rises from y 65 to 165, and kCardOut later lowers it to 15 before it
// leaves sideways.
constexpr Vec2 kCardIn{0, 100};
constexpr Vec2 kPrintoutRise{0, 150};
constexpr Vec2 kCardOut{0, -150};

// Hints.
constexpr Vec2 kCashHintFrom{874, 210}, kCashHintTo{394, 168};
constexpr Vec2 kCardHintFrom{958, 338}, kCardHintTo{550, 111};
constexpr Vec2 kOkHint{605, 205};
constexpr Vec2 kReceiptHintFrom{321, 465}, kToCustomer{764, 469};
constexpr Vec2 kBillHintFrom{230, 422};

// Walk to payment.
constexpr Vec2 kWalkAside{600, 0};
// Used for both beltLayer_ and the card machine, so the two stay together. It leaves beltLayer_ at
// x -300, which also turns off the handling of goods.
constexpr Vec2 kCounterAway{-300, 0};

// --- timings -----------------------------------------------------------------
constexpr float kWalkAsideSeconds = 3;
constexpr float kPopupGrowSeconds = 0.3f;
constexpr float kPopupChoiceDelay = 0.8f;
constexpr float kPopupShrinkSeconds = 0.3f;
constexpr float kPopupAfterShrink = 0.3f;
constexpr float kNotesGrowSeconds = 0.3f;
constexpr float kNoteLandSeconds = 0.3f;
// As long as kNoteLandSeconds, so the last note can land on the very frame in which the drawer
// closes. notesCleared_ covers that case in either order.
constexpr float kDrawerCloseDelay = 0.3f;
constexpr float kMachineOpenSeconds = 0.3f;
constexpr float kCardSlideSeconds = 0.5f;
constexpr float kCardInSeconds = 0.5f;
constexpr float kKeyLitSeconds = 0.2f;
constexpr float kStatusStepSeconds = 1;
constexpr float kPrintoutRiseSeconds = 0.5f;
constexpr float kCardOutDelay = 1;
constexpr float kCardOutSeconds = 0.3f;
// Shorter than the card's way out, which takes 0.3 s down and 0.3 s sideways, so the machine
// begins to close during the last 0.1 s of it.
constexpr float kMachineCloseDelay = 0.5f;
constexpr float kMachineCloseSeconds = 0.3f;
constexpr float kReceiptAfterClose = 0.5f;
constexpr float kHandOverShrinkSeconds = 0.3f;
constexpr float kReceiptToBillDelay = 0.3f;
constexpr float kBillPrintDelay = 0.2f;
constexpr float kBillPrintSeconds = 0.2f;
constexpr float kFinishDelay = 1;

// --- texts and files -----------------------------------------------------------
constexpr const char* kMachineFont = "Roboto-Black.ttf";
constexpr const char* kPopupTitle = "Choose your payment method";
constexpr const char* kInsertCard = "     Please     \n Insert Card";
constexpr const char* kDialing = "Dialing...";
constexpr const char* kProcessing = "Processing...\nPlease wait...";
constexpr const char* kReceiving = "Receiving...";
constexpr const char* kPrinting = "Printing...";
constexpr const char* kAmountPrompt = "Enter Amount:";
constexpr const char* kPinPrompt = "Enter 4-digit\nPIN:";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";
constexpr const char* kNoteSound = "NotePut.mp3";
constexpr const char* kBillSound = "Bill.mp3";
constexpr const char* kRegisterClosed = "BP_Machine1.png";
constexpr const char* kRegisterOpen = "BP_Machine2.png";
constexpr const char* kCardFile = "Payment2.png";
constexpr const char* kReceiptFile = "SwapBill.png";

// Notes by total: type and place index in the type's list. The 61 bill's
// second note is filled in by the draw.
struct NoteRow {
    int total;
    std::vector<BillPayView::HandedNote> notes;
};
// Within a row no place may occur twice in the same list, or two notes would cover each other.
// Bill 82 uses places 0, 1 and 2 of list A for types 1, 2, 2 and places 0, 1 and 2 of list B for
// types 3, 3, 4.
const NoteRow kNoteRows[] = {
    {32, {{2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 2}}},
    {42, {{2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 2}, {4, 3}}},
    {71, {{1, 0}, {2, 1}, {3, 0}, {4, 1}}},
    {82, {{1, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {4, 2}}},
};

AudioService& audio() {
    return Engine::current()->audio();
}
RandomSource& randomSource() {
    return Engine::current()->random();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
Vec2 winCentre() {
    Size win = winSize();
    return {win.width / 2, win.height / 2};
}

// The labels are children of the machine and scale with it. Those not needed yet start at opacity
// 0, and the payment steps show or hide them by opacity alone.
std::shared_ptr<Label> machineLabel(Node* machine, const char* text, float size, Vec2 position,
                                    uint8_t opacity, const std::string& name) {
    auto label = Label::createWithTTF(text, kMachineFont, size, {0, 0}, TextAlign::Center);
    label->setTextColor({255, 255, 255, 255});
    label->setPosition(position);
    label->setOpacity(opacity);
    label->setName(name);
    machine->addChild(label, kLabelZ);
    return label;
}
}  // namespace

std::vector<BillPayView::HandedNote> BillPayView::notesFor(int total, bool oddDraw) {
    if (total == 61) {
        // Place 1 is free in both lists here: type 2 shares list A with the type 1 note at place
        // 0, and type 4 shares list B with the type 3 note at place 0.
        int t = oddDraw ? 4 : 2;
        return {{1, 0}, {t, 1}, {3, 0}};
    }
    for (const NoteRow& row : kNoteRows)
        if (row.total == total) return row.notes;
    return {};
}

// --- set-up ----------------------------------------------------------------------

void BillPayView::createNotes() {
    // The constant lists are copied so they can be shuffled. Each list is shuffled within itself,
    // so a note changes its spot but stays among the places meant for its type.
    placesA_ = kPlacesA;
    placesB_ = kPlacesB;
    // Passes 1, 2, ... while the pass is at most a fresh draw mod 19 + 2.
    for (uint32_t pass = 1; pass <= randomSource().next() % 19 + 2; ++pass) {
        randomSource().shuffle(placesA_.begin(), placesA_.end());
        randomSource().shuffle(placesB_.begin(), placesB_.end());
    }
    billTotal_ = kBillTotals[randomSource().next() % kBillTotals.size()];
    // Gives 8 and 2 for a bill of 82. The keypad asks for exactly two digits, so the totals must
    // stay between 10 and 99.
    tensDigit_ = billTotal_ / 10;
    onesDigit_ = billTotal_ % 10;

    // The second draw happens only for a bill of 61; other totals take nothing more from the
    // random source here.
    bool oddDraw = billTotal_ == 61 && randomSource().next() % 2 == 1;
    for (const HandedNote& handed : notesFor(billTotal_, oddDraw)) {
        const auto& places = handed.type <= 2 ? placesA_ : placesB_;
        // Made at scale 0, so the notes stay unseen until PaymentOption grows them for cash.
        // touchNotes accepts only scale 1, so they cannot be taken before that either.
        auto sprite = createSprite(this, Label::format("BP_Note%d.png", handed.type),
                                   places[static_cast<size_t>(handed.place)], 0.0f);
        sprite->setTag(handed.type);
        sprite->setName("Note");
        notes_.push_back({sprite, handed.type, false});
    }
}

void BillPayView::drawBill() {
    // The candy bill is shown as one whole amount by updateDisplay, so prices_ stays at zero.
    if (LevelTag == 6) return;
    prices_ = priceList(billTotal_);
    // The limit is drawn anew before each pass and lies between 0 and 9, which gives one to ten
    // shuffles. Only the order of the prices changes, so their sum remains the bill total.
    for (uint32_t pass = 0; pass <= randomSource().next() % 10; ++pass)
        randomSource().shuffle(prices_.begin(), prices_.end());
}

void BillPayView::createPaymentObjects() {
    for (size_t type = 0; type < compartments_.size(); ++type) {
        auto area = Node::create();
        // With the anchor in the corner the node's bounding box is exactly the rectangle from the
        // table, which is what dragNote tests.
        area->setAnchorPoint({0, 0});
        area->setPosition(kCompartments[type].area.origin);
        area->setContentSize(kCompartments[type].area.size);
        area->setName(Label::format("DrawerCompartment%d", static_cast<int>(type) + 1));
        addChild(area);
        compartments_[type] = area;
    }
    customerArea_ = Node::create();
    customerArea_->setAnchorPoint({0, 0});
    customerArea_->setPosition(kCustomerArea.origin);
    customerArea_->setContentSize(kCustomerArea.size);
    customerArea_->setName("CustomerArea");
    addChild(customerArea_);

    bill_.sprite = createSprite(this, "BP_Bill.jpg", kBillPosition, 1.0f, 0.0f);
    // The bill starts flat and is anchored at the middle of its lower edge, so it grows upward
    // from the register when printBill scales it.
    bill_.sprite->setAnchorPoint({0.5f, 0});
    bill_.sprite->setLocalZOrder(kBillZ);
    bill_.sprite->setName("Bill");

    receipt_.sprite = createSprite(this, kReceiptFile, kReceiptPosition, kReceiptScale);
    receipt_.sprite->setOpacity(0);
    receipt_.sprite->setLocalZOrder(kReceiptZ);
    receipt_.sprite->setName("CardReceipt");

    Vec2 centre = winCentre();
    popup_ = Layer::create();
    popup_->setName("PaymentPopup");
    popup_->setAnchorPoint({0.5f, 0.5f});
    popup_->setPosition(centre);
    // Scale 0 hides the popup during scanning. TouchBegan asks for a scale of exactly 1, so the
    // hidden buttons take no touches.
    popup_->setScale(0);
    addChild(popup_, kPopupZ);
    auto title = Label::createWithTTF(kPopupTitle, kMachineFont, kPopupTitleSize);
    title->setTextColor({255, 255, 255, 255});
    title->enableOutline(kPopupTitleOutline, kPopupTitleOutlineWidth);
    title->setPosition(kPopupTitlePosition);
    popup_->addChild(title, kLabelZ);
    createSprite(popup_.get(), "ClockPopup.png", centre);
    cashButton_ = createSprite(popup_.get(), "Payment1.png", kCashButtonPosition);
    cashButton_->setName("CashButton");
    cardButton_ = createSprite(popup_.get(), kCardFile, kCardButtonPosition, kCardButtonScale);
    cardButton_->setName("CardButton");

    createCardMachine();

    card_.sprite = createSprite(this, kCardFile, kCardStart, kMachinePartScale);
    card_.sprite->setName("Card");
}

void BillPayView::createCardMachine() {
    Vec2 centre = winCentre();
    machine_ = Layer::create();
    machine_->setName("CardMachine");
    machine_->setAnchorPoint({0.5f, 0.5f});
    machine_->setPosition(kMachineClosed + centre);
    machine_->setScale(kMachineClosedScale);
    addChild(machine_);
    Node* m = machine_.get();

    darkOverlay_ = createSprite(m, "Black.png", centre, kOverlayScale);
    darkOverlay_->setOpacity(0);
    createSprite(m, "SwapMachineBack.png", kMachineBodyPosition, kMachinePartScale);
    // The printout and the inserted card are made between the back and the front piece, so they
    // appear to slide in and out of the machine.
    printout_ = createSprite(m, kReceiptFile, kPrintoutPosition, kMachinePartScale);
    printout_->setName("MachinePrintout");
    cardInMachine_ = createSprite(m, kCardFile, kCardInMachinePosition, kMachinePartScale);
    cardInMachine_->setOpacity(0);
    cardInMachine_->setName("CardInMachine");
    createSprite(m, "SwapMachineFront.png", kMachineBodyPosition, kMachinePartScale);

    statusText_ = machineLabel(m, kInsertCard, kStatusSize, kStatusPosition, 255, "StatusText");
    amountPrompt_ = machineLabel(m, kAmountPrompt, kPromptSize, kPromptPosition, 0, "AmountPrompt");
    // The digits are written once, here, so createNotes must have drawn the bill before.
    tensLabel_ = machineLabel(m, Label::format("%d", tensDigit_).c_str(), kDigitSize, kTensPosition,
                              0, "TensDigit");
    onesLabel_ = machineLabel(m, Label::format("%d", onesDigit_).c_str(), kDigitSize, kOnesPosition,
                              0, "OnesDigit");
    pinPrompt_ = machineLabel(m, kPinPrompt, kPromptSize, kPromptPosition, 0, "PinPrompt");
    for (size_t i = 0; i < stars_.size(); ++i)
        stars_[i] = machineLabel(m, "*", kStarSize, kStarPositions[i], 0,
                                 Label::format("PinStar%d", static_cast<int>(i) + 1));
    for (size_t key = 0; key < keys_.size(); ++key) {
        keys_[key] = createSprite(m, Label::format("SwapButton%d.png", static_cast<int>(key) + 1),
                                  kKeyPositions[key], kMachinePartScale);
        // Keys rest at opacity 0 and show only while lit by pressKey. touchKeys reads the same
        // opacity to tell whether a key is free.
        keys_[key]->setOpacity(0);
        keys_[key]->setName(key == kOkKey ? std::string("KeyOK")
                                          : Label::format("Key%d", static_cast<int>(key)));
    }

    cardSlot_ = Node::create();
    cardSlot_->setName("CardSlot");
    // A child of the view and not of the machine, because TouchMoved compares it with the card's
    // box in the view's coordinates. The two agree only while the machine is open at scale 1 in
    // the window centre.
    cardSlot_->setPosition(kCardSlot);
    addChild(cardSlot_);
}

// --- walk to payment ----------------------------------------------------------------

void BillPayView::startPaymentPhase() {
    // The walk and the slide are relative moves, so a second run would push the customer and the
    // counter too far.
    if (paying_) return;
    paying_ = true;
    scannerLight_->setOpacity(0);

    // Ends the idle loop, which would otherwise go on during the walk. The customer then goes from
    // x 165 to 765, inside the width of kCustomerArea, and turns round before the loop starts
    // again.
    customer_->stopAllActions();
    customer_->setAnimation(1, "Run", true);
    customer_->runAction(Sequence::create({
        MoveBy::create(kWalkAsideSeconds, kWalkAside),
        CallBack::create([this] {
            customer_->setScaleX(-customer_->getScaleX());
            runIdleLoop();
        }),
    }));
    machine_->runAction(MoveBy::create(kWalkAsideSeconds, kCounterAway));
    // The popup opens only after the slide has finished, when goods can no longer be touched and
    // the register stands at its place for the cash payment.
    beltLayer_->runAction(Sequence::create({
        MoveBy::create(kWalkAsideSeconds, kCounterAway),
        CallBack::create([this] { popup_->runAction(ScaleTo::create(kPopupGrowSeconds, 1)); }),
    }));
}

bool BillPayView::touchPopup(Vec2 point) {
    // The touch is in the view's coordinates but the buttons are children of the popup, so the
    // point goes through world space into the popup's own space.
    Vec2 inPopup = popup_->convertToNodeSpace(convertToWorldSpace(point));
    int option = 0;
    Sprite* button = nullptr;
    if (cashButton_->getBoundingBox().containsPoint(inPopup)) {
        option = 1;
        button = cashButton_.get();
    } else if (cardButton_->getBoundingBox().containsPoint(inPopup)) {
        option = 2;
        button = cardButton_.get();
    }
    if (!button) return false;
    audio().playEffect(kTapSound);
    // The size the button rests at, handed to the press effect: the card button is drawn at 0.6,
    // the cash button at full size.
    float rest = option == 1 ? 1.0f : kCardButtonScale;
    runPressEffect(button, {rest, rest});
    // While this sequence runs TouchBegan treats the popup as not ready. The choice takes effect
    // after 0.8 + 0.3 + 0.3 = 1.4 s, when the popup is gone.
    popup_->runAction(Sequence::create({
        DelayTime::create(kPopupChoiceDelay),
        ScaleTo::create(kPopupShrinkSeconds, 0),
        DelayTime::create(kPopupAfterShrink),
        CallBack::create([this, option] { PaymentOption(option); }),
    }));
    return true;
}

void BillPayView::PaymentOption(int option) {
    // The first choice stands; a later call changes nothing.
    if (paymentOption_ != 0) return;
    paymentOption_ = option == 1 ? 1 : 2;
    if (paymentOption_ == 1) {
        hint()->OneWayHint(kCashHintFrom, kCashHintTo, 0, 1, 0);
        register_->setTexture(kRegisterOpen);
        for (Note& note : notes_)
            note.sprite->runAction(ScaleTo::create(kNotesGrowSeconds, 1));
        return;
    }
    // At scale 1 in the window centre the machine's coordinates match the view's, which the card
    // slot and the hint positions rely on.
    machine_->runAction(Spawn::create({
        ScaleTo::create(kMachineOpenSeconds, 1),
        MoveTo::create(kMachineOpenSeconds, winCentre()),
    }));
    darkOverlay_->setOpacity(255);
    card_.sprite->runAction(Sequence::create({
        MoveBy::create(kCardSlideSeconds, kCardSlide),
        CallBack::create([this] {
            // Only after the slide can the card be picked up, so returnPoint is its final place
            // and not a point on the way.
            if (card_.state == CarryState::Waiting) card_.state = CarryState::Available;
        }),
    }));
    hint()->OneWayHint(kCardHintFrom, kCardHintTo, 0, 1, 0);
}

// --- cash ------------------------------------------------------------------------------

bool BillPayView::touchNotes(Vec2 point) {
    // Runs from the last note to the first, so where notes overlap the one added later is taken.
    // The scale test leaves out notes that are still growing.
    for (int i = static_cast<int>(notes_.size()) - 1; i >= 0; --i) {
        Note& note = notes_[static_cast<size_t>(i)];
        if (note.placed || note.sprite->getScaleX() != 1 || note.sprite->getScaleY() != 1) continue;
        if (!note.sprite->getBoundingBox().containsPoint(point)) continue;
        hint()->HideHint();
        note.sprite->setLocalZOrder(kSelectedNoteZ);
        audio().playEffect(kTapSound);
        selectedNote_ = i;
        returnPoint_ = note.sprite->getPosition();
        return true;
    }
    return false;
}

void BillPayView::dragNote(Vec2 point) {
    Note& note = notes_[static_cast<size_t>(selectedNote_)];
    note.sprite->setPosition(point);
    for (size_t type = 0; type < compartments_.size(); ++type) {
        // The finger's point decides, not the note's box. At (290, 200) the point is in the second
        // compartment, so a type 2 note is accepted, while a type 3 note simply stays in the hand.
        if (!compartments_[type]->getBoundingBox().containsPoint(point)) continue;
        // Only the compartment of the note's own type takes it.
        if (static_cast<int>(type) + 1 == note.type && !note.placed) placeNote(selectedNote_);
        return;
    }
}

void BillPayView::placeNote(int index) {
    Note& note = notes_[static_cast<size_t>(index)];
    note.placed = true;
    ++notesPlaced_;
    // Lets go of the note at once, so TouchEnded does not carry it back while it flies to its
    // compartment.
    selectedNote_ = -1;
    note.sprite->setLocalZOrder(kPlacedNoteZ);
    const Compartment& landing = kCompartments[note.type - 1];
    itemBurst_->setPosition(landing.target);
    std::shared_ptr<Action> move =
        landing.jump ? std::shared_ptr<Action>(
                           JumpTo::create(kNoteLandSeconds, landing.target, kNoteJumpHeight, 1))
                     : std::shared_ptr<Action>(MoveTo::create(kNoteLandSeconds, landing.target));
    Sprite* sprite = note.sprite.get();
    sprite->runAction(Sequence::create({
        Spawn::create({move, ScaleTo::create(kNoteLandSeconds, landing.finalScale)}),
        CallBack::create([this, sprite] {
            itemBurst_->resetSystem();
            audio().playEffect(kNoteSound);
            // The drawer may have closed on the same frame.
            if (notesCleared_) sprite->setScale(0);
        }),
    }));
    // The last note starts the closing of the drawer. The wait runs on the register, so it does
    // not depend on the note's own action.
    if (notesPlaced_ < static_cast<int>(notes_.size())) return;
    register_->runAction(Sequence::create({
        DelayTime::create(kDrawerCloseDelay),
        CallBack::create([this] { finishCash(); }),
    }));
}

void BillPayView::finishCash() {
    notesCleared_ = true;
    // A note that is still moving would have its scale overwritten by its own action, so it is
    // left out here and hides itself on landing, when it sees notesCleared_.
    for (Note& note : notes_)
        if (note.sprite->getNumberOfRunningActions() == 0) note.sprite->setScale(0);
    register_->setTexture(kRegisterClosed);
    printBill();
}

// --- card --------------------------------------------------------------------------------

bool BillPayView::touchKeys(Vec2 point) {
    // paymentStep_ is 0 until the card is in and 6 after the last OK, so the keypad takes touches
    // only from step 1 to step 5.
    if (paymentStep_ < 1 || paymentStep_ > 5) return false;
    Vec2 inMachine = machine_->convertToNodeSpace(convertToWorldSpace(point));
    auto hit = [&](int key) {
        Sprite* sprite = keys_[static_cast<size_t>(key)].get();
        // A lit key does not count as hit, so entering the same PIN digit twice needs a pause of
        // 0.2 s between the presses.
        bool lit = sprite->getOpacity() != 0 || sprite->getNumberOfRunningActions() > 0;
        return !lit && sprite->getBoundingBox().containsPoint(inMachine);
    };
    if (paymentStep_ == 4) {
        for (int key = 0; key <= 9; ++key) {
            // Any digit will do for the PIN, and only the number of digits is kept. The fourth one
            // moves on to step 5, where OK is expected.
            if (!hit(key) || pinDigits_ >= 4) continue;
            pressKey(key);
            stars_[static_cast<size_t>(pinDigits_)]->setOpacity(255);
            ++pinDigits_;
            if (pinDigits_ == 4) {
                paymentStep_ = 5;
                hint()->BlinkHint(kOkHint, 0);
            }
            return true;
        }
    }
    int expected = expectedKey(paymentStep_, tensDigit_, onesDigit_);
    // A wrong key has no effect and leaves the step as it is. At step 4 a touch beside the digits
    // ends here too, because kAnyDigit is negative.
    if (expected < 0 || !hit(expected)) return false;
    hint()->HideHint();
    pressKey(expected);
    // The switch handles the step just completed while paymentStep_ already names the next. For a
    // bill of 42, key 4 completes step 1 and the keypad then waits for 2.
    int step = paymentStep_++;
    switch (step) {
        case 1:
            tensLabel_->setOpacity(255);
            break;
        case 2:
            onesLabel_->setOpacity(255);
            hint()->BlinkHint(kOkHint, 0);
            break;
        case 3:
            pinPrompt_->setOpacity(255);
            amountPrompt_->setOpacity(0);
            tensLabel_->setOpacity(0);
            onesLabel_->setOpacity(0);
            break;
        case 5:
            pinPrompt_->setOpacity(0);
            for (auto& star : stars_)
                star->setOpacity(0);
            statusText_->setString(kDialing);
            statusText_->setOpacity(255);
            runStatusSequence();
            break;
        default:
            break;
    }
    return true;
}

void BillPayView::pressKey(int key) {
    Sprite* sprite = keys_[static_cast<size_t>(key)].get();
    sprite->setOpacity(255);
    sprite->runAction(Sequence::create({
        DelayTime::create(kKeyLitSeconds),
        CallBack::create([sprite] { sprite->setOpacity(0); }),
    }));
}

void BillPayView::insertCard() {
    // The dragged card is only made transparent; a second card sprite inside the machine takes
    // over. The Delivered state keeps TouchEnded from putting the first one back.
    card_.sprite->setOpacity(0);
    card_.state = CarryState::Delivered;
    cardInMachine_->setOpacity(255);
    cardInMachine_->runAction(Sequence::create({
        MoveBy::create(kCardInSeconds, kCardIn),
        CallBack::create([this] {
            // Opens the keypad only after the card has finished moving in, together with the
            // amount to be typed.
            paymentStep_ = 1;
            statusText_->setOpacity(0);
            amountPrompt_->setOpacity(255);
            tensLabel_->setOpacity(kDimmed);
            onesLabel_->setOpacity(kDimmed);
        }),
    }));
}

void BillPayView::runStatusSequence() {
    // The label keeps its font size; the smaller texts are drawn scaled.
    float small = kStatusSmallSize / kStatusSize;
    // Counted from the last OK, the texts change after 1, 2 and 3 s, the printout rises at 4 s,
    // the card leaves at 5 s, the machine closes at 5.5 s and the receipt can be taken at 6.3 s.
    statusText_->runAction(Sequence::create({
        DelayTime::create(kStatusStepSeconds),
        CallBack::create([this, small] {
            statusText_->setString(kProcessing);
            statusText_->setScale(small);
        }),
        DelayTime::create(kStatusStepSeconds),
        CallBack::create([this] { statusText_->setString(kReceiving); }),
        DelayTime::create(kStatusStepSeconds),
        CallBack::create([this] { statusText_->setString(kPrinting); }),
        DelayTime::create(kStatusStepSeconds),
        CallBack::create(
            [this] { printout_->runAction(MoveBy::create(kPrintoutRiseSeconds, kPrintoutRise)); }),
        DelayTime::create(kCardOutDelay),
        CallBack::create([this] {
            cardInMachine_->runAction(Sequence::create({
                MoveBy::create(kCardOutSeconds, kCardOut),
                MoveBy::create(kCardOutSeconds, Vec2{winSize().width, 0}),
                CallBack::create([this] { cardInMachine_->setOpacity(0); }),
            }));
        }),
        DelayTime::create(kMachineCloseDelay),
        CallBack::create([this] {
            darkOverlay_->runAction(FadeTo::create(kMachineCloseSeconds, 0));
            // Returns to the small machine on the counter by absolute values, so it undoes the
            // opening move of PaymentOption exactly.
            machine_->runAction(Spawn::create({
                MoveTo::create(kMachineCloseSeconds, kMachineAway + winCentre()),
                ScaleTo::create(kMachineCloseSeconds, kMachineClosedScale),
            }));
        }),
        DelayTime::create(kMachineCloseSeconds + kReceiptAfterClose),
        CallBack::create([this] {
            statusText_->setString(kInsertCard);
            statusText_->setScale(1);
            receipt_.sprite->setOpacity(255);
            // Set together with the opacity, so the receipt cannot be taken while it is still
            // invisible. The printout is hidden in the same step because the receipt now stands
            // for it.
            receipt_.state = CarryState::Available;
            printout_->setVisible(false);
            hint()->OneWayHint(kReceiptHintFrom, kToCustomer, 0, 1, 0);
        }),
    }));
}

void BillPayView::deliverReceipt() {
    // Set before the shrinking starts, so neither another move nor the release can change the
    // receipt's position, which the burst uses afterwards.
    receipt_.state = CarryState::Delivered;
    Sprite* sprite = receipt_.sprite.get();
    sprite->runAction(Sequence::create({
        ScaleTo::create(kHandOverShrinkSeconds, 0),
        CallBack::create([this, sprite] {
            restartItemBurst(sprite->getPosition());
            audio().playEffect(kSuccessSound);
        }),
        DelayTime::create(kReceiptToBillDelay),
        CallBack::create([this] { printBill(); }),
    }));
}

// --- the bill ----------------------------------------------------------------------------

void BillPayView::printBill() {
    // Both the cash and the card path end here. The state stays Waiting until printing is done, so
    // the test for running actions is needed to stop a second call from starting another print.
    if (bill_.state != CarryState::Waiting || bill_.sprite->getNumberOfRunningActions() > 0) return;
    bill_.sprite->runAction(Sequence::create({
        DelayTime::create(kBillPrintDelay),
        CallBack::create([] { audio().playEffect(kBillSound); }),
        ScaleTo::create(kBillPrintSeconds, 1, 1),
        CallBack::create([this] {
            // Only a printed bill can be taken.
            bill_.state = CarryState::Available;
            hint()->OneWayHint(kBillHintFrom, kToCustomer, 0, 1, 0);
        }),
    }));
}

void BillPayView::deliverBill() {
    bill_.state = CarryState::Delivered;
    Sprite* sprite = bill_.sprite.get();
    sprite->runAction(Sequence::create({
        ScaleTo::create(kHandOverShrinkSeconds, 0),
        CallBack::create([this, sprite] {
            restartItemBurst(sprite->getPosition());
            audio().playEffect(kSuccessSound);
            customer_->setAnimation(1, "Tap", false);
        }),
        DelayTime::create(kFinishDelay),
        CallBack::create([this] {
            finishBurst_->resetSystem();
            audio().playEffect(kFinishSound);
            // Marks the customer of this slot as served 1.3 s after the hand-over, just before the
            // next button appears. The range test keeps a LevelTag outside 0 to 9 from indexing
            // the array.
            if (LevelTag >= 0 && LevelTag < 10) isBuyer[LevelTag] = false;
            hint()->ShowNextButton();
        }),
    }));
}

// --- carrying ------------------------------------------------------------------------------

bool BillPayView::pickUp(Carried& carried, Vec2 point) {
    if (carried.state != CarryState::Available) return false;
    if (!carried.sprite->getBoundingBox().containsPoint(point)) return false;
    hint()->HideHint();
    audio().playEffect(kTapSound);
    // Noted before the first drag move, so putBack can return the object to where it lay.
    carried.returnPoint = carried.sprite->getPosition();
    carried.state = CarryState::Dragged;
    return true;
}

void BillPayView::putBack(Carried& carried) {
    // Only a dragged object goes back. One delivered during the same touch keeps its place and its
    // state, and one never offered does not become available.
    if (carried.state != CarryState::Dragged) return;
    carried.sprite->setPosition(carried.returnPoint);
    carried.state = CarryState::Available;
}

bool BillPayView::inCustomerArea(Vec2 position) const {
    // The callers pass the finger's point, so the hand-over counts once the finger is inside the
    // area, even if the picture reached it earlier.
    return customerArea_->getBoundingBox().containsPoint(position);
}
