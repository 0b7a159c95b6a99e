// The customers (phase 4) and the closing (phase 5): the open sign, the
// customers' walks in and out, their think bubbles and activities, the
// closed sign and the switch to the day-change screen.

#include <algorithm>

#include "app/AdHelper.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/ActivityRegistry.h"
#include "menus/DayChangeScreen.h"
#include "store/LevelScreen.h"
#include "store/LevelScreenLayout.h"

using namespace engine;
using namespace store;

namespace {
// --- layout ------------------------------------------------------------------
struct BubbleLayout {
    Vec2 position;
    const char* icon;
};
// Bubble k belongs to customer slot k; bubble 7 is a spare kept off screen.
constexpr BubbleLayout kBubbles[LevelScreen::kMarks] = {
    {{209, 207}, "Level_2.png"},  {{199, 456}, "Level_1.png"},     {{359, 361}, "Level_3.png"},
    {{700, 267}, "Level_4.png"},  {{483, 505}, "Level_11.png"},    {{811, 499}, "Level_8.png"},
    {{1049, 258}, "Level_5.png"}, {{10000, 10000}, "Level_5.png"},
};
// On the tablet class the candy customer's bubble stands left of it, mirrored.
constexpr int kCandySlot = 6;
constexpr Vec2 kTabletCandyBubblePosition{940, 262};
constexpr int kBubbleZ = 10;
constexpr float kIconScale = 0.3f;
constexpr float kIconOffsetX = 25;
constexpr float kBubbleArrivalScale = 0.6f, kBubbleGrownScale = 1, kBubblePulseScale = 0.5f;

constexpr float kDimmerScale = 2;
constexpr float kRingScale = 0.8f;

// Every customer comes from the street and goes back to it.
constexpr Vec2 kStreet{243, 465};
constexpr float kStreetScale = 0.25f;
// Must stay below kInsideZ: a customer is raised from here to z 1 when it comes through the door,
// and put back once it has left.
constexpr int kStreetZ = -1;
constexpr int kInsideZ = 1;
constexpr float kCustomerScale = 0.35f;
constexpr Vec2 kCheckoutCounter{430, 350};
constexpr float kCheckoutScale = 0.3f;
// The right door opens by this offset and the left door by its negative; closing applies the same
// offset backwards.
constexpr Vec2 kDoorOpen{125, 0};

// --- timings -----------------------------------------------------------------
constexpr float kCustomerInterval = 5;
// Shorter than kDoorStayOpen, so an opening door has come to rest (0.3 s) before the closing move
// starts (0.6 s).
constexpr float kDoorSeconds = 0.3f;
constexpr float kDoorStayOpen = 0.6f;
constexpr float kBubbleGrowSeconds = 0.5f, kBubbleHoldSeconds = 0.2f, kBubblePulseSeconds = 0.5f;
constexpr float kRingTurnSeconds = 5;
constexpr float kSignBlinkSeconds = 0.25f;
// Counted from the moment the last waiting customer is sent out, not from its arrival in the
// street. The shortest way out takes longer than this, so that customer can still be walking when
// the sign appears.
constexpr float kClosedSignDelay = 5;
constexpr float kDayChangeDelay = 1;
// Leaving customers open the door 1.5 s into their last stretch inside and
// close it 1.5 s later.
constexpr float kLeaveDoorDelay = 1.5f, kLeaveDoorOpen = 1.5f;
constexpr float kLeaveStartDelay = 1;

AudioService& audio() {
    return Engine::current()->audio();
}

}  // namespace

// One step of a customer's walk. Instant steps at the head of a walk act at
// once; the others are actions run in order on the customer.
struct StoreWalkStep {
    enum Kind {
        Wait,         // seconds
        Move,         // to `to` in seconds
        MoveScale,    // to `to`, scaling to `scale`, together
        LeaveInside,  // to `to`, scaling to `scale`, with the door opened on the way
        Place,        // at `to` with `scale`
        Door,         // the customer goes inside: z 1, door opens, closes 0.6 s later
        Face,         // x scale becomes scale.x (+ faces right, - faces left)
        TurnAround,   // x scale negated
        Running,      // "Run2" looping
        CustomerZ,    // z-order `z`
        SectionZ,     // section `section` to z-order `z`
        Arrive,       // idle and the think bubble
    } kind;
    // The maker functions below fill a step by position, so the order kind, to, seconds, scale,
    // section, z must stay as it is. A kind reads just the fields named beside it, and the others
    // keep their defaults.
    Vec2 to{};
    float seconds = 0;
    Vec2 scale{};
    // The default -1 is no valid index. runWalk uses the value as an index into sections_ without
    // checking it, so a SectionZ step must name a real section.
    int section = -1;
    int z = 0;
};

namespace {
using WalkStep = StoreWalkStep;

WalkStep move(Vec2 to, float seconds) {
    return {WalkStep::Move, to, seconds};
}
// Both axes get the same positive scale, which suits a customer facing right, as they all do while
// coming in. A walk that faces left needs leaveInside with a signed x scale.
WalkStep moveScaling(Vec2 to, float seconds, float scale) {
    return {WalkStep::MoveScale, to, seconds, {scale, scale}};
}
// The sign of scale.x must match the way the customer faces when the step starts. ScaleTo passes
// through the values in between, so going from -0.35 to +0.25 would squeeze the figure through
// zero width and flip it on the way.
WalkStep leaveInside(Vec2 to, float seconds, Vec2 scale) {
    return {WalkStep::LeaveInside, to, seconds, scale};
}
WalkStep wait(float seconds) {
    return {WalkStep::Wait, {}, seconds};
}
WalkStep door() {
    return {WalkStep::Door};
}
// Sets an absolute x scale of -0.35 and leaves y alone, so it belongs after the customer has grown
// to 0.35. The walk of slot 5 grows to 0.3 and uses no such turn; there it would distort the
// figure.
WalkStep turnLeft() {
    return {WalkStep::Face, {}, 0, {-kCustomerScale, kCustomerScale}};
}
WalkStep turnRight() {
    return {WalkStep::Face, {}, 0, {kCustomerScale, kCustomerScale}};
}
// Works at whatever size the customer has, so the ways out can use it without knowing the current
// scale.
WalkStep turnAround() {
    return {WalkStep::TurnAround};
}
WalkStep running() {
    return {WalkStep::Running};
}
WalkStep customerZ(int z) {
    return {WalkStep::CustomerZ, {}, 0, {}, -1, z};
}
WalkStep sectionZ(int section, int z) {
    return {WalkStep::SectionZ, {}, 0, {}, section, z};
}
WalkStep arrive() {
    return {WalkStep::Arrive};
}
WalkStep place(Vec2 at, Vec2 scale) {
    return {WalkStep::Place, at, 0, scale};
}

// Points shared by the walks in and out. The doorway is where the door opens for those coming in,
// and the inside point is where they have reached full size.
constexpr Vec2 kDoorway{491, 468};
constexpr Vec2 kInside{518, 350};

// The walk of each customer slot from the street to its section (after
// its wait), with the draw-order changes along the way. Slot 4 never comes.
const std::vector<WalkStep> kWalksIn[LevelScreen::kSlots] = {
    {move(kDoorway, 3), door(), moveScaling(kInside, 2, kCustomerScale), turnLeft(), customerZ(2),
     sectionZ(kVegetableSection, 2), move({49, 144}, 4), turnRight(), customerZ(3),
     move({52, 79}, 1), move({156, 38}, 1), sectionZ(kVegetableSection, 1), customerZ(2), arrive()},
    {move(kDoorway, 3), door(), moveScaling(kInside, 2, kCustomerScale), turnLeft(), customerZ(2),
     sectionZ(kVegetableSection, 2), move({276, 287}, 2), move({146, 285}, 1), customerZ(1),
     arrive()},
    {sectionZ(kSaleBoardSection, 5), move(kDoorway, 3), door(),
     moveScaling(kInside, 2, kCustomerScale), turnLeft(), customerZ(4),
     sectionZ(kWeighingSection, 4), move({306, 220}, 3), turnRight(),
     sectionZ(kSaleBoardSection, 2), arrive()},
    {move(kDoorway, 3), door(), moveScaling(kInside, 2, kCustomerScale), move({701, 310}, 2),
     turnLeft(), customerZ(3), sectionZ(kCakeSection, 4), move({633, 100}, 4), arrive()},
    {},
    {move(kDoorway, 3), door(), moveScaling({518, 369}, 2, 0.3f), move({757, 355}, 2), customerZ(1),
     arrive()},
    {move(kDoorway, 2), door(), moveScaling(kInside, 2, kCustomerScale), customerZ(2),
     sectionZ(kCandySection, 3), sectionZ(kToySection, 3), move({974, 273}, 3), turnLeft(),
     move({1000, 90}, 3), arrive()},
};

// The way out, by slot; the last stretch to the street is added by the
// caller (its x depends on the screen class).
const std::vector<WalkStep> kFromCheckout = {
    place(kCheckoutCounter, {-kCheckoutScale, kCheckoutScale}),
    wait(kLeaveStartDelay),
    turnAround(),
    running(),
    leaveInside(kInside, 2, {kStreetScale, kStreetScale}),
    turnAround(),
    customerZ(kStreetZ),
};
// Starts from where the customer stands at the cakes, facing left at x scale -0.35. The first turn
// acts at once and gives +0.35 for the stretch right to x 701; the second gives -0.35 for the way
// left to the door, which matches the negative scale in leaveInside.
const std::vector<WalkStep> kFromCakes = {
    turnAround(),
    wait(kLeaveStartDelay),
    running(),
    move({701, 310}, 3),
    turnAround(),
    move(kInside, 2),
    leaveInside(kDoorway, 2, {-kStreetScale, kStreetScale}),
    customerZ(kStreetZ),
};
// The customer stands facing right at x scale 0.3, so a single turn to -0.3 is enough: the whole
// way out leads left, from x 757 to 518, to 491 and on to the street.
const std::vector<WalkStep> kFromColdDrinks = {
    turnAround(),
    wait(kLeaveStartDelay),
    running(),
    move({518, 369}, 3),
    leaveInside(kDoorway, 2, {-kStreetScale, kStreetScale}),
    customerZ(kStreetZ),
};
constexpr float kStreetSecondsFromCheckout = 3, kStreetSecondsFromCakes = 4,
                kStreetSecondsFromColdDrinks = 3;
}  // namespace

// --- set-up --------------------------------------------------------------------

void LevelScreen::createThinkBubbles() {
    for (int k = 0; k < kMarks; ++k) {
        bool mirrored = k == kCandySlot && !isIphone;
        Vec2 at = mirrored ? kTabletCandyBubblePosition : kBubbles[k].position;
        auto bubble = createSprite(this, "Common_ThinkingPopup.png", at, k < kSlots ? kBubbleZ : 0);
        bubble->setName("ThinkBubble" + std::to_string(k));
        if (k < kSlots) bubble->setTag(k);
        bubble->setFlippedX(mirrored);
        Size size = bubble->getContentSize();
        // The icon is a child with its own place, so flipping the bubble's picture does not move
        // it. It sits 25 right of the middle, or 25 left when mirrored: in a bubble 200 wide, at x
        // 125 or at x 75.
        float iconX = mirrored ? size.width / 2 - kIconOffsetX : kIconOffsetX + size.width / 2;
        bubbleIcons_[k] =
            createSprite(bubble.get(), kBubbles[k].icon, Vec2{iconX, size.height / 2}, kIconScale);
        bubble->setScale(0);
        bubbles_[k] = bubble;
    }
}

// The popup is built once and hidden by scale 0, not by removal. The ring and the glow run their
// endless actions from here on, so showing the sign takes no more than a face and a scale.
void LevelScreen::createSignPopup() {
    Size win = Engine::current()->director().getWinSize();
    Vec2 centre{win.width / 2, win.height / 2};
    signPopup_ = Layer::create();
    signPopup_->setName("SignPopup");
    signPopup_->setAnchorPoint({0.5f, 0.5f});
    signPopup_->setPosition(centre);
    signPopup_->setScale(0);
    addChild(signPopup_, kPopupZ);

    createSprite(signPopup_.get(), "Black.png", centre, kDimmerScale);
    auto ring = createSprite(signPopup_.get(), "OpenRound.png", centre, kRingScale);
    ring->runAction(RepeatForever::create(RotateBy::create(kRingTurnSeconds, 360)));
    sign_ = createSprite(signPopup_.get(), "OpenPopup1.png", centre);
    sign_->setName("Sign");
    auto glow = createSprite(signPopup_.get(), "OpenPopup2.png", centre);
    glow->runAction(RepeatForever::create(Blink::create(kSignBlinkSeconds, 1)));
    signFace_ = createSprite(signPopup_.get(), "Open1.png", centre);
}

void LevelScreen::showSign(const char* face) {
    signFace_->setTexture(face);
    signPopup_->setScale(1);
}

// --- signs -----------------------------------------------------------------------

void LevelScreen::touchSign(Vec2 point) {
    // The touch is in this layer's coordinates and the sign's place in the popup's, so it goes
    // through world space. This has to happen before the popup is set to scale 0, since a zero
    // scale cannot be undone by a conversion.
    Vec2 inPopup = signPopup_->convertToNodeSpace(convertToWorldSpace(point));
    if (!hits(sign_.get(), inPopup)) return;
    audio().playEffect(kTapSound);
    runPressEffect(sign_.get(), {1, 1});
    signPopup_->setScale(0);
    if (phase_ == kPhaseCustomers) {
        OpenShopNow();
    } else if (phase_ == kPhaseClosing) {
        // The day is over: nothing in the store reacts until the scene goes.
        DisableTouch();
        scheduleOnce(
            [] { Engine::current()->director().replaceScene(DayChangeScreen::createScene(), 0); },
            kDayChangeDelay, "dayChange");
    }
}

// --- customers ------------------------------------------------------------------------

void LevelScreen::OpenShopNow() {
    for (Sprite* s :
         {funZoneBubble_.get(), shopBubble_.get(), funZoneHighlight_.get(), shopHighlight_.get()})
        s->setScale(0.3f);
    // These flags are not members of the scene, so they may hold values from before. One left true
    // for a slot not drawn today would keep Checkbuyer from ever reaching the closing phase.
    std::fill(isBuyer, isBuyer + kSlots, false);

    // Gives two, three or four customers: a random 7 leaves 1 after the modulo and makes three.
    // Four is also the size of names_, which is indexed by the order of arrival below, so the
    // upper limit cannot grow alone.
    drawDaySet(2 + static_cast<int>(Engine::current()->random().next() % 3));

    // sections_ and kStoreSections run in parallel, index by index. The tags set here are how
    // chooseCustomer finds the section of a slot; a section without a customer gets tag 0.
    for (size_t i = 0; i < sections_.size(); ++i) {
        const StoreSection& s = kStoreSections[i];
        sections_[i]->setTag(s.customerSlot >= 0 ? kCustomerTagBase + s.customerSlot : 0);
        sections_[i]->setName(s.customerClass);
    }

    // The start lies iWidth to the left of the street point in front of the store; walkOut ends at
    // the same place.
    Vec2 street = kStreet - Vec2{static_cast<float>(iWidth), 0};
    int order = 0;
    for (int k = 0; k < kSlots; ++k) {
        if (!inDaySet(k)) continue;
        const std::string& name = names_[static_cast<size_t>(order)];
        // Raised between the two uses: the first customer takes names_[0] but walks with order 1,
        // the second takes names_[1] with order 2.
        ++order;
        spName[k] = name;
        auto customer = Skeleton::createWithFiles(name + ".json", name + ".atlas");
        customer->setName("Customer" + std::to_string(k));
        customer->setTag(k);
        customer->setPosition(street);
        customer->setScale(kStreetScale);
        addChild(customer, kStreetZ);
        // Run, Run2 and Idle all play on track 1, so a new animation replaces the one before
        // instead of mixing with it.
        customer->setAnimation(1, "Run", true);
        // Must be stored before walkIn, because runWalk takes the customer from this array.
        customers_[static_cast<size_t>(k)] = customer;
        served_[static_cast<size_t>(k)] = false;
        isBuyer[k] = true;
        walkIn(k, order);
    }
}

void LevelScreen::walkIn(int slot, int order) {
    // Customers set off 5, 10, 15 and 20 s after the opening. The wait also keeps instant steps at
    // the head of a walk from acting too early: slot 2 begins by raising the sale board, which now
    // happens when that customer starts and not when the store opens.
    std::vector<WalkStep> steps{wait(kCustomerInterval * static_cast<float>(order))};
    const auto& walk = kWalksIn[slot];
    steps.insert(steps.end(), walk.begin(), walk.end());
    runWalk(slot, steps);
}

// Turns the steps into one sequence run on the customer, so stopping the customer's actions ends
// its walk. The customer must already be in customers_.
void LevelScreen::runWalk(int slot, const std::vector<StoreWalkStep>& steps) {
    Skeleton* c = customers_[static_cast<size_t>(slot)].get();
    std::vector<std::shared_ptr<Action>> actions;
    // An empty action list means that no timed step has come yet. In kFromCheckout the placing is
    // done during this call, while the turn after the one-second wait is queued as a callback.
    auto instant = [&](std::function<void()> act) {
        // Until the first timed step, instant steps act at once.
        if (actions.empty())
            act();
        else
            actions.push_back(CallBack::create(std::move(act)));
    };
    for (const WalkStep& step : steps) {
        switch (step.kind) {
            case WalkStep::Wait:
                actions.push_back(DelayTime::create(step.seconds));
                break;
            case WalkStep::Move:
                actions.push_back(MoveTo::create(step.seconds, step.to));
                break;
            case WalkStep::MoveScale:
                actions.push_back(
                    Spawn::create({MoveTo::create(step.seconds, step.to),
                                   ScaleTo::create(step.seconds, step.scale.x, step.scale.y)}));
                break;
            case WalkStep::LeaveInside:
                // The door part lasts 1.5 + 1.5 = 3 s, longer than the 2 s move beside it, so the
                // door closes a second after the customer has reached the target.
                actions.push_back(Spawn::create({
                    MoveTo::create(step.seconds, step.to),
                    ScaleTo::create(step.seconds, step.scale.x, step.scale.y),
                    Sequence::create({DelayTime::create(kLeaveDoorDelay),
                                      CallBack::create([this] { DoorAction(true); }),
                                      DelayTime::create(kLeaveDoorOpen),
                                      CallBack::create([this] { DoorAction(false); })}),
                }));
                break;
            case WalkStep::Place:
                // The values are copied out of the step, because the list of steps belongs to the
                // caller and is gone when a queued callback runs.
                instant([c, at = step.to, scale = step.scale] {
                    c->setPosition(at);
                    c->setScale(scale.x, scale.y);
                });
                break;
            case WalkStep::Door:
                instant([this, c] {
                    c->setLocalZOrder(kInsideZ);
                    DoorAction(true);
                    // The closing runs on the scene and not on the customer. The walk therefore
                    // goes on through the open door without waiting, and stopping the customer
                    // does not leave the door open.
                    runAction(Sequence::create({DelayTime::create(kDoorStayOpen),
                                                CallBack::create([this] { DoorAction(false); })}));
                });
                break;
            case WalkStep::Face:
                instant([c, x = step.scale.x] { c->setScaleX(x); });
                break;
            case WalkStep::TurnAround:
                // The scale is read when the step runs, after any earlier scaling, not when the
                // walk is put together.
                instant([c] { c->setScaleX(-c->getScaleX()); });
                break;
            case WalkStep::Running:
                instant([c] { c->setAnimation(1, "Run2", true); });
                break;
            case WalkStep::CustomerZ:
                instant([c, z = step.z] { c->setLocalZOrder(z); });
                break;
            case WalkStep::SectionZ:
                // Sections are shared by all walks and keep the order the last one gave them. Slot
                // 0 raises the vegetables to 2 and later returns them to 1, while slot 1 leaves
                // them at 2.
                instant([this, section = step.section, z = step.z] {
                    sections_[static_cast<size_t>(section)]->setLocalZOrder(z);
                });
                break;
            case WalkStep::Arrive:
                instant([this, slot] { arrive(slot); });
                break;
        }
    }
    if (!actions.empty()) c->runAction(Sequence::create(std::move(actions)));
}

// The bubble can be tapped from the first moment, since its scale is no longer 0. The opening
// swell takes 0.5 + 0.2 + 0.5 = 1.2 s.
void LevelScreen::arrive(int slot) {
    customers_[static_cast<size_t>(slot)]->setAnimation(1, "Idle", true);
    Sprite* bubble = bubbles_[static_cast<size_t>(slot)].get();
    bubble->stopAllActions();
    bubble->setScale(kBubbleArrivalScale);
    bubble->runAction(Sequence::create({
        ScaleTo::create(kBubbleGrowSeconds, kBubbleGrownScale),
        DelayTime::create(kBubbleHoldSeconds),
        ScaleTo::create(kBubbleGrowSeconds, kBubbleArrivalScale),
        CallBack::create([bubble] {
            // An endless action never finishes as part of a sequence, so the pulse is started from
            // a callback once the swell is over.
            bubble->runAction(RepeatForever::create(
                Sequence::create({ScaleTo::create(kBubblePulseSeconds, kBubblePulseScale),
                                  ScaleTo::create(kBubblePulseSeconds, kBubbleArrivalScale)})));
        }),
    }));
}

// The moves are relative, so the doors come back to rest only when each opening is matched by one
// closing. Two customers passing at about the same time add up their offsets and take them back
// again.
void LevelScreen::DoorAction(bool open) {
    Vec2 step = open ? kDoorOpen : kDoorOpen * -1;
    leftDoor_->runAction(MoveBy::create(kDoorSeconds, step * -1));
    rightDoor_->runAction(MoveBy::create(kDoorSeconds, step));
}

bool LevelScreen::touchThinkBubbles(Vec2 point) {
    // Bubbles that do not show have scale 0 and are never hit.
    for (int k = 0; k < kSlots; ++k) {
        Sprite* bubble = bubbles_[static_cast<size_t>(k)].get();
        if (!hits(bubble, point)) continue;
        // A hit on the bubble of a customer who is no longer waiting ends the search and counts as
        // not handled.
        if (!isBuyer[k]) return false;
        chooseCustomer(k, bubble->getPosition());
        return true;
    }
    return false;
}

void LevelScreen::chooseCustomer(int slot, Vec2 starPosition) {
    // Comes first, so that no second customer can be chosen during the delay before the activity
    // opens.
    DisableTouch();
    // Carries the slot to OpenBuyerActivities and, after the activity, to Checkbuyer, neither of
    // which takes a parameter.
    LevelTag = slot;
    runPressEffect(bubbles_[static_cast<size_t>(slot)].get(),
                   {kBubbleArrivalScale, kBubbleArrivalScale});
    squashSection(sectionWithTag(kCustomerTagBase + slot));
    burstStarsAt(starPosition);
    scheduleOnce([this] { OpenBuyerActivities(); }, kOpenActivityDelay, "openActivity");
}

void LevelScreen::OpenBuyerActivities() {
    if (LevelTag < 0 || LevelTag >= kSlots) return;
    openRegisteredActivity(customerActivityCode(LevelTag), true);
}

void LevelScreen::Checkbuyer() {
    int k = LevelTag;
    if (k < 0 || k >= kSlots) return;
    size_t slot = static_cast<size_t>(k);
    if (bubbles_[slot]) {
        // The pulse has to stop first, or its next step would give the hidden bubble a visible
        // scale again.
        bubbles_[slot]->stopAllActions();
        bubbles_[slot]->setScale(0);
    }
    // A customer leaves once, however often its return is reported.
    if (customers_[slot] && !served_[slot]) {
        served_[slot] = true;
        walkOut(k);
    }
    // The day ends when no slot is waiting. With slots 0, 3 and 5 drawn, the first two returns
    // stop here because a flag is still set, and the third goes on to the closing.
    for (int i = 0; i < kSlots; ++i)
        if (isBuyer[i]) return;
    if (phase_ != kPhaseCustomers) return;
    // Changed at once and not together with the sign: a repeated return then stops at the check
    // above and schedules no second sign, and a tap on the sign leads to the day change.
    phase_ = kPhaseClosing;
    scheduleOnce(
        [this] {
            showSign("Open2.png");
            AdHelper::showFullAd();
        },
        kClosedSignDelay, "closedSign");
}

void LevelScreen::walkOut(int slot) {
    Skeleton* c = customers_[static_cast<size_t>(slot)].get();
    // Drops what is left of the walk in, so that old and new moves do not pull on the customer
    // together.
    c->stopAllActions();
    std::vector<WalkStep> steps;
    float streetSeconds = kStreetSecondsFromCheckout;
    // Slots 3 and 5 walk back from their sections. The others are put straight at the checkout
    // counter, so one list serves them all wherever they stood.
    if (slot == 3) {
        steps = kFromCakes;
        streetSeconds = kStreetSecondsFromCakes;
    } else if (slot == 5) {
        steps = kFromColdDrinks;
        streetSeconds = kStreetSecondsFromColdDrinks;
    } else {
        steps = kFromCheckout;
    }
    steps.push_back(move(kStreet - Vec2{static_cast<float>(iWidth), 0}, streetSeconds));
    runWalk(slot, steps);
}
