// CakeView: set-up, the oven, the decorating panels and the hand-over.
//
//   layout, timings, files     the constants below
//   set-up                     buildActivity and its create* steps
//   touches                    Done, door, oven button, cupcake
//   panels                     categories, options, locks, the reward
//   the end                    Done, the hand-over, PopView
#include "activities/customer/CakeView.h"

#include <algorithm>

#include "activities/customer/CustomerCharacter.h"
#include "app/AdHelper.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/ui/Label.h"
#include "engine/ui/ProgressTimer.h"
#include "engine/ui/ScrollView.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kOverlayZ = 10000;
constexpr Vec2 kDonePosition{984, 730};  // x moves iWidth out
constexpr int kDoneZ = 5;
constexpr float kPhoneBackgroundStretch = 1.26f;
constexpr Vec2 kCustomerStart{-135, 119};
constexpr float kCustomerScale = 1.3f;
constexpr Vec2 kCustomerWalk{300, 0};
constexpr Vec2 kCustomerStepRight{700, 0};
constexpr Vec2 kTablePosition{550, 138};
constexpr Vec2 kOvenPosition{770, 314};
constexpr Vec2 kOvenButtonInOven{477, 377};
constexpr Vec2 kOvenLightInOven{477, 335};
constexpr Vec2 kPlatePosition{261, 242.5f};
constexpr Vec2 kCupcakeOnPlate{267, 307};
constexpr int kCupcakeZ = 2;
constexpr int kCupcakeBackOnPlateZ = 1;
constexpr Vec2 kFillingInCupcake{93, 162};
constexpr Vec2 kToppingInCupcake{90, 210};
constexpr int kBakedZ = 1, kFillingPlaceholderZ = 0, kFillingZ = 2, kToppingZ = 3;
constexpr int kBurstZ = 100;
constexpr Vec2 kProgressPosition{791, 550};
// Touch areas, in the layer's coordinates.
constexpr Rect kDoorHandle{692, 442, 150, 30};
constexpr Rect kDoorBottom{680, 90, 150, 50};
// Drop targets: the cupcake's box must hold the point.
constexpr Vec2 kOvenTarget{782, 374};
// Reaching kOvenTarget ends the drag, and putInOven() then slides the cupcake to this point. The
// resting place and the test point are separate values, 4 units apart in x, so either can be tuned
// without moving the other.
constexpr Vec2 kInOven{778, 374};
constexpr Vec2 kPlateTarget{267, 272};
constexpr Vec2 kCustomerTarget{858, 492};
// Global z-orders that put the baked cupcake over the closed door.
constexpr float kDoorBakingGlobalZ = 2;
// These values have to stay above the door's 2, because the door keeps that order when it reopens.
// Among themselves they stack the finished cake: cupcake and baked picture at 5, filling at 6,
// topping at 7.
constexpr float kCarriedGlobalZ = 5, kCarriedToppingGlobalZ = 7, kFillingGlobalZ = 6;
constexpr float kHintOverOvenGlobalZ = 5;
constexpr float kStarsGlobalZ = 5;
// Side panels, placed a window width off screen to the right (x also
// moves iWidth out).
constexpr Vec2 kCategoryPanel{942, 384};
constexpr Vec2 kCategoryList{855, 115};
constexpr float kCategoryListShorter = 17;
// The list has touch turned off, so this height isn't there to be scrolled. It sets where the top
// of the inner area lies, and the kCategoryButtonYs are measured in that area.
constexpr float kCategoryInnerHeight = 1.35f;  // of the panel's height
constexpr float kCategoryButtonYs[CakeView::kCategories] = {650, 485, 320};
constexpr Vec2 kOptionPanel{774, 384};
constexpr Vec2 kOptionList{690, 155};
constexpr float kOptionListShorter = 115;
constexpr float kOptionInnerHeight = 1.7f;  // of the panel's height
constexpr float kFirstOptionY = 58, kOptionStep = 100;
constexpr Size kPanelButtonSize{100, 100};
constexpr float kCategoryButtonScale = 1;
// Indexed by category minus one, like kBadgeScales. Pictures of the third category are drawn at
// 0.5, the other two at 0.3.
constexpr float kOptionScales[CakeView::kCategories] = {0.3f, 0.3f, 0.5f};
constexpr float kBadgeScales[CakeView::kCategories] = {3, 3, 1.8f};
constexpr float kBadgeHeight = 0.25f;  // of the button's height
constexpr int kCircleZ = -1;
// Hints.
constexpr Vec2 kHandleArrow{770, 488};
constexpr Vec2 kDoorBottomArrow{760, 145};
constexpr Vec2 kOvenButtonArrow{985, 479};
constexpr Vec2 kPlateInHand{353, 208}, kOvenInHand{859, 289};
constexpr Vec2 kCupcakeInHand{324, 263}, kCustomerInHand{917, 430};
constexpr Vec2 kParked{10000, 10000};

// --- timings -----------------------------------------------------------------
constexpr float kWalkSeconds = 2;
constexpr float kStepRightSeconds = 4;
constexpr float kFirstArrowDelay = 2;
constexpr float kHandDelay = 0.2f;
constexpr float kHandSeconds = 1;
constexpr float kReadyToBakeDelay = 0.5f;
constexpr float kLightOffArrowDelay = 0.5f;
// The three baked times add up to kBakingSeconds: 1 + 1 + 1 = 3. The picture and the progress bar
// run as separate sequences, so changing one side alone makes the cake look finished before or
// after the bar is full.
constexpr float kBakedPictureDelay = 1, kBakedFadeDelay = 1, kBakedFadeSeconds = 1;
constexpr float kBakingSeconds = 3;
constexpr float kSettleSeconds = 0.3f;
constexpr float kPanelsSeconds = 1;
constexpr float kBounceStretchSeconds = 0.15f, kBounceSquashSeconds = 0.2f;
constexpr float kListToBottomSeconds = 0.01f, kListTopDelay = 0.2f, kListToTopSeconds = 0.3f;
constexpr float kFillingSeconds = 0.5f, kToppingSeconds = 0.5f;
constexpr float kDoneDelay = 1, kDonePulseSeconds = 0.5f, kDonePulseShrink = 0.1f;
constexpr float kServedShrinkSeconds = 0.5f, kServedSparkleDelay = 1;

// --- files -------------------------------------------------------------------
constexpr const char* kCustomerName = "Boy_New2";
constexpr const char* kBackgroundFile = "VegRep_Bg.jpg";
constexpr const char* kDoneFile = "Common_Next.png";
constexpr const char* kTableFile = "CV_Table.png";
constexpr const char* kOvenFile = "CV_Oven.png";
constexpr const char* kDoorShutFile = "CV_Oven2.png";
constexpr const char* kDoorOpenFile = "CV_Oven3.png";
constexpr const char* kOvenButtonFile = "CV_OvenButton.png";
constexpr const char* kLightOffFile = "CV_OvenLight1.png";
constexpr const char* kLightOnFile = "CV_OvenLight2.png";
constexpr const char* kPlateFile = "CV_plate.png";
constexpr const char* kRawFile = "CV_CupCake1.png";
constexpr const char* kBakingFile = "CV_CupCake2.png";
constexpr const char* kBakedFile = "CV_CupCake3.png";
constexpr const char* kOptionFile = "CV_Sub%d%d.png";
constexpr const char* kCategoryFile = "CV_MainItem%d.png";
constexpr const char* kCircleFile = "CommonCircle.png";
constexpr const char* kOptionPanelFile = "CommonPanel1.png";
constexpr const char* kCategoryPanelFile = "CommonPanel2.png";
constexpr const char* kProgressFillFile = "Common_ Progress1.png";
constexpr const char* kProgressFrameFile = "Common_ Progress2.png";
constexpr const char* kBadgeFile = "Videos_getFree.png";
constexpr const char* kStarsFile = "smallstarexpor.plist";
constexpr const char* kSparkleFile = "StarBigSparkle.plist";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";

constexpr int kSlotCount = 10;

AudioService& audio() {
    return Engine::current()->audio();
}
Size winSize() {
    return Engine::current()->director().getWinSize();
}
float edge() {
    return static_cast<float>(iWidth);
}
// Guards the writes to spName and isBuyer, which are indexed by LevelTag. A tag of -1 or 10 fails
// the test, the write is skipped and the activity carries on without it.
bool validSlot() {
    return LevelTag >= 0 && LevelTag < kSlotCount;
}
// The category comes first, then the option, with no separator: category 1, option 10 gives
// CV_Sub110.png. Both numbers count from 1, unlike the array indexes.
std::string optionFile(int category, int option) {
    return Label::format(kOptionFile, category, option);
}

// The bounce of a tapped panel button: stretched, squashed, back.
void runTapBounce(Node* node) {
    // The resting scale is read from the node at this moment, so a bounce begun in the middle of
    // another would settle on a distorted size. Both callers therefore refuse a button that still
    // has running actions. With a scale of 0.3 the node goes to 0.33 by 0.255, then 0.255 by 0.33,
    // then back to 0.3 in both directions, taking 0.5 seconds in all.
    float sx = node->getScaleX(), sy = node->getScaleY();
    node->runAction(Sequence::create({
        EaseBounceOut::create(ScaleTo::create(kBounceStretchSeconds, 1.1f * sx, 0.85f * sy)),
        EaseBounceIn::create(ScaleTo::create(kBounceSquashSeconds, 0.85f * sx, 1.1f * sy)),
        EaseBounceOut::create(ScaleTo::create(kBounceStretchSeconds, sx, sy)),
    }));
}

const char* doorName(CakeView::Door door) {
    switch (door) {
        case CakeView::Door::Shut:
            return "shut";
        case CakeView::Door::Open:
            return "open";
        case CakeView::Door::Baking:
            return "baking";
    }
    // Reached just for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new door state is added without a name.
    return "";
}

const char* customerName(CakeView::Customer customer) {
    switch (customer) {
        case CakeView::Customer::Arriving:
            return "arriving";
        case CakeView::Customer::Waiting:
            return "waiting";
        case CakeView::Customer::Served:
            return "served";
    }
    return "";
}
}  // namespace

// --- set-up ----------------------------------------------------------------------

CakeView::CakeView()
    : ActivityLayer({.code = kCakeView,
                     .overlayZ = kOverlayZ,
                     .randomCount = 0,
                     .randomMinimum = 0,
                     .randomMaximum = 0,
                     .pop = PopKind::Customer,
                     .shrinkOnPhone = true}) {}

std::shared_ptr<Scene> CakeView::createScene() {
    return sceneWith(CakeView::create());
}

std::shared_ptr<CakeView> CakeView::create() {
    return makeNode<CakeView>();
}

// The overlay is there already; SelectedLevel is 11.
bool CakeView::buildActivity() {
    // A reward left from an earlier cake must not unlock anything here.
    isCheck = false;

    // The button exists from the start but at opacity 0. pressDone() tests for opacity 255, so it
    // can't be pressed until showDoneOnce() has revealed it.
    doneButton_ =
        createSprite(this, kDoneFile, Vec2{kDonePosition.x + edge(), kDonePosition.y}, kDoneZ);
    doneButton_->setName("DoneButton");
    doneButton_->setOpacity(0);
    background_ = createBackground(this, kBackgroundFile);

    createCustomer();
    createOven();
    createCupcake();
    createBursts();
    runAction(Sequence::create({
        DelayTime::create(kFirstArrowDelay),
        CallBack::create(
            [this] { hint()->ArrowHint(kHandleArrow, 0, HintAnimation::ARROW_DOWN, 0); }),
    }));
    createProgress();

    // The even options of every category wait for a video.
    for (auto& category : locked_)
        for (int n = 1; n <= kOptions; ++n)
            category[static_cast<size_t>(n - 1)] = n % 2 == 0;
    // This order matters: updateLock() reads locked_, filled just above, and the badges that
    // createPanels() stores in badges_. Calling it earlier would go through null badge pointers.
    createPanels();
    updateLock();

    if (isIphone) background_->setScaleX(kPhoneBackgroundStretch);
    // From here on update() runs each frame and watches for a reward. It touches the badges, so
    // the panels have to exist first.
    scheduleUpdate();
    return true;
}

void CakeView::createCustomer() {
    if (validSlot()) spName[LevelTag] = kCustomerName;
    customerSkeleton_ = Skeleton::createWithFiles(std::string(kCustomerName) + ".json",
                                                  std::string(kCustomerName) + ".atlas", 1);
    // When the skeleton can't be loaded the pointer stays null and the activity goes on without a
    // visible customer. DoneAction() and handOver() test for this, and startIdle() is reached just
    // from actions of an existing skeleton.
    if (!customerSkeleton_) return;
    customerSkeleton_->setName("Customer");
    customerSkeleton_->setPosition(kCustomerStart);
    addChild(customerSkeleton_);
    customerSkeleton_->setAnimation(1, "Run", true);
    customerSkeleton_->setScale(kCustomerScale);
    // The walk takes the customer from x -135 to 165. DoneAction() later adds 700, which ends at
    // 865, close to the x of kCustomerTarget, 858. Changing one of these distances moves the
    // customer away from the point where the cupcake is handed over.
    customerSkeleton_->runAction(Sequence::create({
        MoveBy::create(kWalkSeconds, kCustomerWalk),
        CallBack::create([this] { startIdle(); }),
    }));
}

void CakeView::startIdle() {
    runCustomerIdleLoop(customerSkeleton_.get());
}

// A node whose box is the rectangle, so the touch areas show in the scene.
Node* CakeView::addMarker(const std::string& name, Rect box) {
    auto marker = Node::create();
    marker->setName(name);
    // With the anchor at the lower left corner, the position is the rectangle's origin and the
    // marker's bounding box equals the rectangle passed in. A centred anchor would shift the touch
    // area by half its size.
    marker->setAnchorPoint({0, 0});
    marker->setPosition(box.origin);
    marker->setContentSize(box.size);
    addChild(marker);
    return marker.get();
}

void CakeView::createOven() {
    createSprite(this, kTableFile, kTablePosition);
    oven_ = createSprite(this, kOvenFile, kOvenPosition);
    oven_->setName("Oven");
    // The door is a child of the layer, not of the oven, so it has its own place in the drawing
    // order and the cupcake can be drawn between the two. In return, whatever moves the oven has
    // to move the door as well, as CakeMakingDone() does.
    doorSprite_ = createSprite(this, kDoorShutFile, kOvenPosition);
    doorSprite_->setName("OvenDoor");
    // Button and light are children of the oven and travel with it. Their positions are in the
    // oven's coordinates, which is why pressOvenButton() converts the touch before testing it.
    ovenButton_ = createSprite(oven_.get(), kOvenButtonFile, kOvenButtonInOven);
    ovenButton_->setName("OvenButton");
    light_ = createSprite(oven_.get(), kLightOffFile, kOvenLightInOven);
    light_->setName("OvenLight");
    plate_ = createSprite(this, kPlateFile, kPlatePosition);
    plate_->setName("Plate");
    doorHandle_ = addMarker("DoorHandle", kDoorHandle);
    doorBottom_ = addMarker("DoorBottom", kDoorBottom);
    // The drop targets, as points.
    addMarker("OvenSpot", {kOvenTarget, {0, 0}});
    // These markers have no size and just show the spots in the scene. The drag code tests the
    // constants themselves, so moving a marker doesn't move a target.
    addMarker("PlateSpot", {kPlateTarget, {0, 0}});
    addMarker("CustomerSpot", {kCustomerTarget, {0, 0}});
}

void CakeView::createCupcake() {
    cupcake_ = createSprite(this, kRawFile, kCupcakeOnPlate, kCupcakeZ);
    cupcake_->setName("Cupcake");
    Size size = cupcake_->getContentSize();
    // The finished picture lies invisible over the raw one from the start, so bake() can fade it
    // in while the texture beneath changes. As a child, it follows the cupcake in every drag.
    baked_ =
        createSprite(cupcake_.get(), kBakedFile, Vec2{size.width / 2, size.height / 2}, kBakedZ);
    baked_->setOpacity(0);
    // A placeholder that stays at opacity 0. The filling that is seen is fillingBar_, which
    // applyOption() builds anew for each choice.
    filling_ =
        createSprite(cupcake_.get(), optionFile(1, 1), kFillingInCupcake, kFillingPlaceholderZ);
    filling_->setOpacity(0);
    topping_ = createSprite(cupcake_.get(), optionFile(3, 1), kToppingInCupcake, kToppingZ);
    topping_->setName("Topping");
    topping_->setOpacity(0);
}

void CakeView::createBursts() {
    Size win = winSize();
    stars_ = ParticleSystem::create(kStarsFile);
    stars_->setName("SmallStars");
    // A burst is made once, kept silent, and started with resetSystem() when it is wanted. Without
    // this stop it would emit as soon as the scene opens.
    stars_->stopSystem();
    addChild(stars_, kBurstZ);
    sparkle_ = ParticleSystem::create(kSparkleFile);
    sparkle_->setName("BigSparkle");
    sparkle_->setPosition(win.width / 2, win.height / 2);
    sparkle_->stopSystem();
    addChild(sparkle_, kBurstZ);
}

void CakeView::createProgress() {
    progressFrame_ = createSprite(this, kProgressFrameFile, kProgressPosition);
    progressFrame_->setName("ProgressFrame");
    progressFill_ = ProgressTimer::create(Sprite::create(kProgressFillFile));
    progressFill_->setName("ProgressFill");
    progressFill_->setType(ProgressTimer::Type::Bar);
    // Midpoint and change rate work as a pair: the bar is anchored at its left edge and grows in x
    // alone, so it fills from left to right. The filling in applyOption() uses a rate of {0, 1}
    // and grows upwards instead.
    progressFill_->setMidpoint({0, 0});
    progressFill_->setBarChangeRate({1, 0});
    progressFill_->setPercentage(0);
    Size frame = progressFrame_->getContentSize();
    progressFill_->setPosition(frame.width / 2, frame.height / 2);
    progressFrame_->addChild(progressFill_);
}

void CakeView::createPanels() {
    float w = winSize().width;
    // Builds a vertical list over a panel, as wide as the panel and lower by the given amount. The
    // list is a child of the layer and not of the panel, so each move of the panels has to be
    // applied to both.
    auto makeList = [this](Sprite* panel, Vec2 at, float shorter, float innerHeight, bool bounce,
                           bool touch, const char* name) {
        Size panelSize = panel->getContentSize();
        auto list = ScrollView::create();
        list->setName(name);
        list->setDirection(ScrollView::Direction::Vertical);
        list->setContentSize({panelSize.width, panelSize.height - shorter});
        list->setInnerContainerSize({panelSize.width, innerHeight});
        list->setBounceEnabled(bounce);
        list->setScrollBarEnabled(false);
        list->setTouchEnabled(touch);
        // Touches that land on a list still reach what lies behind it, so the layer's own touch
        // handling goes on working there.
        list->setSwallowTouches(false);
        list->setPosition(at);
        list->jumpToTop();
        addChild(list);
        return list;
    };

    // Parked one window width to the right of its final place. CakeMakingDone() moves panels and
    // lists left by the same width and DoneAction() moves them back. Both moves are relative, so
    // each must run once or the panels end up in the wrong place.
    categoryPanel_ = createSprite(this, kCategoryPanelFile,
                                  Vec2{kCategoryPanel.x + edge() + w, kCategoryPanel.y});
    categoryPanel_->setName("CategoryPanel");
    float categoryHeight = categoryPanel_->getContentSize().height;
    categoryList_ = makeList(categoryPanel_.get(), {kCategoryList.x + edge() + w, kCategoryList.y},
                             kCategoryListShorter, kCategoryInnerHeight * categoryHeight, false,
                             false, "CategoryList");
    float categoryX = categoryList_->getContentSize().width / 2;
    for (int c = 1; c <= kCategories; ++c) {
        auto button = Button::create(Label::format(kCategoryFile, c));
        button->setName("CategoryButton" + std::to_string(c));
        // The tag carries the number that the touch handler reads back, counted from 1. Button and
        // picture stay matched because the file name uses the same number.
        button->setTag(c);
        button->setContentSize(kPanelButtonSize);
        button->setScale(kCategoryButtonScale);
        button->setPressedActionEnabled(false);
        button->setPosition(categoryX, kCategoryButtonYs[c - 1]);
        button->addTouchEventListener([this](Button* sender, Button::TouchEventType event) {
            BoardItemSelect(sender, event);
        });
        createSprite(button.get(), kCircleFile,
                     Vec2{kPanelButtonSize.width / 2, kPanelButtonSize.height / 2}, kCircleZ);
        categoryList_->addChild(button);
    }

    optionPanel_ =
        createSprite(this, kOptionPanelFile, Vec2{kOptionPanel.x + edge() + w, kOptionPanel.y});
    optionPanel_->setName("OptionPanel");
    // Tall enough for the tenth option whatever the panel's height.
    float optionHeight = optionPanel_->getContentSize().height;
    // The second value leaves the same margin above the last option as below the first: 58 + 100 x
    // 9 + 58 = 1016 for ten options. A panel up to about 597 high gets this value, since 1.7 times
    // its height is less. Above that the panel's share wins.
    float innerHeight = std::max(kOptionInnerHeight * optionHeight,
                                 kFirstOptionY + kOptionStep * (kOptions - 1) + kFirstOptionY);
    optionList_ = makeList(optionPanel_.get(), {kOptionList.x + edge() + w, kOptionList.y},
                           kOptionListShorter, innerHeight, true, true, "OptionList");
    float optionX = optionList_->getContentSize().width / 2;
    for (int n = 1; n <= kOptions; ++n) {
        auto button = Button::create(optionFile(1, n));
        button->setName("OptionButton" + std::to_string(n));
        button->setTag(n);
        button->setContentSize(kPanelButtonSize);
        button->setScale(kOptionScales[0]);
        button->setPressedActionEnabled(false);
        // Numbers run upwards, with option 1 at 58 at the bottom and option 10 at 958. A list that
        // stands at its top therefore shows the highest numbers first.
        button->setPosition(optionX, kFirstOptionY + kOptionStep * static_cast<float>(n - 1));
        button->addTouchEventListener(
            [this](Button* sender, Button::TouchEventType event) { SubItemSelect(sender, event); });
        auto badge = createSprite(
            button.get(), kBadgeFile,
            Vec2{kPanelButtonSize.width, kBadgeHeight * kPanelButtonSize.height}, kBadgeScales[0]);
        badge->setName("LockBadge");
        optionList_->addChild(button);
        // The buttons are kept because they are reused: BoardItemSelect() gives these same ones
        // new pictures for the chosen category instead of building another list.
        options_[static_cast<size_t>(n - 1)] = button;
        badges_[static_cast<size_t>(n - 1)] = badge;
    }
}

// --- touches ---------------------------------------------------------------------

bool CakeView::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // Once the customer waits, the cupcake is the one thing that reacts, and the branch returns
    // before any oven or panel control is tried. Stage 10 means it stands ready and 20 that it is
    // held, so a touch that misses it changes nothing.
    if (customer_ == Customer::Waiting) {
        if (stage_ == 10 && cupcake_->getBoundingBox().containsPoint(point)) {
            home_ = cupcake_->getPosition();
            hint()->HideHint();
            audio().playEffect(kTapSound);
            stage_ = 20;
        }
        return true;
    }
    // The || stops at the first handler that accepts the touch, so one touch does one thing even
    // where areas overlap. Picking up the cupcake comes last. Each handler checks its own stage
    // before it claims the touch.
    if (pressDone(point) || useDoorHandle(point) || closeDoor(point) || pressOvenButton(point))
        return true;
    pickUpCupcake(point);
    return true;
}

bool CakeView::pressDone(Vec2 point) {
    if (donePressed_ || doneButton_->getOpacity() != 255 ||
        !doneButton_->getBoundingBox().containsPoint(point))
        return false;
    donePressed_ = true;
    audio().playEffect(kTapSound);
    // The endless pulse changes the button's scale. It has to end before the press effect starts,
    // or both would animate the same property.
    doneButton_->stopAllActions();
    runPressEffect(doneButton_.get(), {1, 1});
    DoneAction();
    return true;
}

// buttonStage_ drives the oven forward: 0 before use, 1 cupcake settled inside, 3 door just shut,
// 4 ready to bake, 5 baking, 6 baked, 7 light off, 8 door opened again. The handle works at 0 with
// the door shut and at 7. Each use ends its own condition, the first by opening the door and the
// second by moving to 8, so a repeated tap is ignored.
bool CakeView::useDoorHandle(Vec2 point) {
    bool firstUse = door_ == Door::Shut && buttonStage_ == 0;
    bool afterBaking = buttonStage_ == 7;
    if (!(firstUse || afterBaking) || !doorHandle_->getBoundingBox().containsPoint(point))
        return false;
    hint()->HideArrowHint();
    audio().playEffect(kTapSound);
    runPressEffect(ovenButton_.get(), {1, 1});
    Vec2 from = kPlateInHand, to = kOvenInHand;
    if (afterBaking) {
        // Stage 3 is what lets pickUpCupcake() take the baked cupcake. Until then it stays at
        // stage 2 and can't be moved.
        stage_ = 3;
        buttonStage_ = 8;
        std::swap(from, to);
    }
    door_ = Door::Open;
    doorSprite_->setTexture(kDoorOpenFile);
    runAction(Sequence::create({
        DelayTime::create(kHandDelay),
        CallBack::create([this, from, to] { hint()->OneWayHint(from, to, 0, kHandSeconds, 0); }),
    }));
    return true;
}

// Only with the raw cupcake standing in the oven (button stage 1): after
// baking the cupcake is at stage 2 again, back on the plate.
bool CakeView::closeDoor(Vec2 point) {
    if (door_ != Door::Open || stage_ != 2 || buttonStage_ != 1 ||
        !doorBottom_->getBoundingBox().containsPoint(point))
        return false;
    // The raised order draws the shut door over the cupcake, which is still at the default global
    // order and has a higher local one than the door.
    doorSprite_->setGlobalZOrder(kDoorBakingGlobalZ);
    // Stage 3 covers the half second before the oven button becomes usable. It is set at once, so
    // a second tap on the door fails the test above and can't queue this sequence twice.
    buttonStage_ = 3;
    hint()->HideArrowHint();
    audio().playEffect(kTapSound);
    door_ = Door::Baking;
    doorSprite_->setTexture(kDoorShutFile);
    runAction(Sequence::create({
        DelayTime::create(kReadyToBakeDelay),
        CallBack::create([this] {
            buttonStage_ = 4;
            hint()->ArrowHint(kOvenButtonArrow, 0, HintAnimation::ARROW_DOWN, 0);
        }),
    }));
    return true;
}

bool CakeView::pressOvenButton(Vec2 point) {
    // The point arrives in the layer's coordinates, while the button's box is in those of the
    // oven. Going through world space keeps the test right wherever the oven stands.
    Vec2 inOven = oven_->convertToNodeSpace(convertToWorldSpace(point));
    // The press effect is a running action on this button, so a quick second tap is turned away
    // until it has finished. A touch turned away here still goes on to pickUpCupcake().
    if (!ovenButton_->getBoundingBox().containsPoint(inOven) ||
        ovenButton_->getNumberOfRunningActions() != 0 || ovenButton_->getOpacity() != 255)
        return false;
    if (buttonStage_ == 4) {
        buttonStage_ = 5;
        hint()->HideArrowHint();
        audio().playEffect(kTapSound);
        runPressEffect(ovenButton_.get(), {1, 1});
        light_->setTexture(kLightOnFile);
        bake();
    } else if (buttonStage_ == 6) {
        // From now on the hints have to show above the door, which sits at global order 2. Later
        // arrows and hands use the same two nodes and keep this order.
        hint()->hand()->setGlobalZOrder(kHintOverOvenGlobalZ);
        hint()->arrow()->setGlobalZOrder(kHintOverOvenGlobalZ);
        buttonStage_ = 7;
        hint()->HideArrowHint();
        audio().playEffect(kTapSound);
        runPressEffect(ovenButton_.get(), {1, 1});
        light_->setTexture(kLightOffFile);
        runAction(Sequence::create({
            DelayTime::create(kLightOffArrowDelay),
            CallBack::create(
                [this] { hint()->ArrowHint(kHandleArrow, 0, HintAnimation::ARROW_DOWN, 0); }),
        }));
    }
    // Any other stage: the button is in the way, nothing happens.
    return true;
}

void CakeView::bake() {
    // At 1 second the texture changes to the half-baked picture, at 2 the finished one begins to
    // fade in, and at 3 it covers it fully. The progress bar below reaches 100 at the same moment.
    baked_->runAction(Sequence::create({
        DelayTime::create(kBakedPictureDelay),
        CallBack::create([this] { cupcake_->setTexture(kBakingFile); }),
        DelayTime::create(kBakedFadeDelay),
        FadeIn::create(kBakedFadeSeconds),
    }));
    progressFill_->runAction(Sequence::create({
        ProgressTo::create(kBakingSeconds, 100),
        CallBack::create([this] {
            hint()->ArrowHint(kOvenButtonArrow, 0, HintAnimation::ARROW_DOWN, 0);
            // The button stays dead at stage 5 until this callback. Were the stage set when baking
            // starts, the light could be switched off and the door opened with a half-baked cake
            // inside.
            buttonStage_ = 6;
        }),
    }));
}

void CakeView::pickUpCupcake(Vec2 point) {
    // The test on carried_ keeps a second finger from storing a position in mid-drag as home_. The
    // cupcake itself has stages: 1 raw on the plate, 2 settled or settling, 3 baked in the oven.
    // At stage 2 neither branch below applies, so it can't be dragged while it bakes or is being
    // decorated.
    if (carried_ || !cupcake_->getBoundingBox().containsPoint(point)) return;
    if (stage_ == 1 && door_ == Door::Open) {
        home_ = cupcake_->getPosition();
        hint()->HideHint();
        audio().playEffect(kTapSound);
        carried_ = true;
    } else if (stage_ == 3) {
        // Over the closed-door drawing order of the oven.
        cupcake_->setGlobalZOrder(kCarriedGlobalZ);
        // The order is set on each picture separately, since a node's global order doesn't pass to
        // its children. Raising the cupcake alone would leave the baked picture behind the door.
        baked_->setGlobalZOrder(kCarriedGlobalZ);
        filling_->setGlobalZOrder(kCarriedGlobalZ);
        topping_->setGlobalZOrder(kCarriedToppingGlobalZ);
        home_ = cupcake_->getPosition();
        hint()->HideHint();
        audio().playEffect(kTapSound);
        carried_ = true;
    }
}

void CakeView::TouchMoved(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    if (customer_ == Customer::Waiting) {
        if (stage_ != 20) return;
        cupcake_->setPosition(point);
        // The drop happens during the move, as soon as the cupcake's box covers the point, with no
        // need to lift the finger. The box is tested and not the finger, so a cupcake that
        // overlaps the target by its edge counts too.
        if (cupcake_->getBoundingBox().containsPoint(kCustomerTarget)) handOver();
        return;
    }
    if (!carried_) return;
    cupcake_->setPosition(point);
    if (stage_ == 1 && cupcake_->getBoundingBox().containsPoint(kOvenTarget))
        putInOven();
    else if (stage_ == 3 && cupcake_->getBoundingBox().containsPoint(kPlateTarget))
        putOnPlate();
}

void CakeView::putInOven() {
    // Stage and carried_ change before the slide starts. Further moves of the same finger are then
    // ignored, and TouchEnded() doesn't pull the cupcake back to home_.
    stage_ = 2;
    carried_ = false;
    cupcake_->runAction(Sequence::create({
        MoveTo::create(kSettleSeconds, kInOven),
        CallBack::create([this] {
            moveStarsTo(cupcake_.get());
            restartStars();
            audio().playEffect(kSuccessSound);
            hint()->ArrowHint(kDoorBottomArrow, 0, HintAnimation::ARROW_DOWN, 0);
            // Set at the end of the slide, so the door can't be shut on a cupcake that is still
            // moving into the oven.
            buttonStage_ = 1;
        }),
    }));
}

void CakeView::putOnPlate() {
    cupcake_->setLocalZOrder(kCupcakeBackOnPlateZ);
    stage_ = 2;
    carried_ = false;
    cupcake_->runAction(Sequence::create({
        MoveTo::create(kSettleSeconds, kCupcakeOnPlate),
        CallBack::create([this] {
            // The cupcake was raised to global order 5 when it was picked up. Stars left at the
            // default order would burst behind it.
            stars_->setGlobalZOrder(kStarsGlobalZ);
            moveStarsTo(cupcake_.get());
            restartStars();
            audio().playEffect(kSuccessSound);
            CakeMakingDone();
        }),
    }));
}

void CakeView::handOver() {
    // Set first, because TouchEnded() returns the cupcake while the customer is Waiting at stage
    // 20. With Served in place, lifting the finger leaves it at the customer and a further move
    // can't start a second hand-over.
    customer_ = Customer::Served;
    cupcake_->setPosition(kCustomerTarget);
    cupcake_->runAction(Sequence::create({
        ScaleTo::create(kServedShrinkSeconds, 0),
        CallBack::create([this] {
            // The stars use the cupcake's position and not its size, so this works although it has
            // just shrunk to nothing.
            moveStarsTo(cupcake_.get());
            restartStars();
            audio().playEffect(kSuccessSound);
            if (customerSkeleton_) {
                // Ends whatever is still playing, so that the single, non-looping Tap isn't mixed
                // with the idle animation.
                customerSkeleton_->clearTracks();
                customerSkeleton_->setAnimation(1, "Tap", false);
            }
        }),
        DelayTime::create(kServedSparkleDelay),
        CallBack::create([this] {
            sparkle_->resetSystem();
            audio().playEffect(kFinishSound);
            // Runs 1.5 seconds after the drop: 0.5 for the shrinking and 1 for the pause. The slot
            // is released here, together with the button that leads on.
            if (validSlot()) isBuyer[LevelTag] = false;
            hint()->ShowNextButton();
        }),
    }));
}

// A cancelled touch arrives here too, so nothing stays held.
void CakeView::TouchEnded(const Touch& /*touch*/) {
    // Both branches cover a drag that ended short of its target. Stage 20 falls back to 10 and
    // carried_ is cleared while stage_ stays at 1 or 3, so the cupcake can be picked up again
    // straight away.
    if (customer_ == Customer::Waiting && stage_ == 20) {
        stage_ = 10;
        cupcake_->setPosition(home_);
    }
    if (carried_) {
        cupcake_->setPosition(home_);
        carried_ = false;
    }
}

void CakeView::moveStarsTo(const Node* node) {
    if (!node || !node->getParent()) return;
    // A position is relative to the node's parent. Topping and filling are children of the
    // cupcake, so their points are taken through world space into the layer, where the stars live.
    // This moves the burst without starting it.
    stars_->setPosition(
        convertToNodeSpace(node->getParent()->convertToWorldSpace(node->getPosition())));
}

void CakeView::restartStars() {
    stars_->resetSystem();
}

// --- panels ----------------------------------------------------------------------

void CakeView::CakeMakingDone() {
    float w = winSize().width;
    for (Node* node : {static_cast<Node*>(oven_.get()), static_cast<Node*>(doorSprite_.get()),
                       static_cast<Node*>(progressFrame_.get())})
        node->runAction(MoveBy::create(kPanelsSeconds, {w, 0}));
    for (Node* node :
         {static_cast<Node*>(categoryPanel_.get()), static_cast<Node*>(categoryList_.get()),
          static_cast<Node*>(optionPanel_.get()), static_cast<Node*>(optionList_.get())})
        node->runAction(MoveBy::create(kPanelsSeconds, {-w, 0}));
}

bool CakeView::isLocked(int category, int option) const {
    // Numbers outside the range count as unlocked, so the test also protects the array access
    // below, where 0 would turn into a huge index.
    if (category < 1 || category > kCategories || option < 1 || option > kOptions) return false;
    return locked_[static_cast<size_t>(category - 1)][static_cast<size_t>(option - 1)];
}

void CakeView::updateLock() {
    for (int n = 1; n <= kOptions; ++n)
        badges_[static_cast<size_t>(n - 1)]->setVisible(isLocked(category_, n));
}

void CakeView::BoardItemSelect(Button* sender, Button::TouchEventType event) {
    if (event != Button::TouchEventType::Ended || !sender ||
        sender->getNumberOfRunningActions() != 0)
        return;
    int category = sender->getTag();
    if (category < 1 || category > kCategories) return;
    category_ = category;
    audio().playEffect(kTapSound);
    runTapBounce(sender);
    size_t c = static_cast<size_t>(category_ - 1);
    for (int n = 1; n <= kOptions; ++n) {
        Button* option = options_[static_cast<size_t>(n - 1)].get();
        // A bounce may still be running on this button and would go on scaling it towards the old
        // category's size. It has to stop before the new scale is set.
        option->stopAllActions();
        option->setScale(kOptionScales[c]);
        option->loadTextures(optionFile(category_, n));
        // The button keeps its square whatever the picture's size.
        option->setContentSize(kPanelButtonSize);
        Sprite* badge = badges_[static_cast<size_t>(n - 1)].get();
        // The badge is a child of the button, so the two scales multiply: 0.3 x 3 and 0.5 x 1.8
        // both give 0.9. The lock therefore keeps its size when the pictures change scale.
        badge->setScale(kBadgeScales[c]);
        badge->setPosition(kPanelButtonSize.width, kBadgeHeight * kPanelButtonSize.height);
    }
    updateLock();
    // The list drops to the bottom almost at once and glides back up 0.2 seconds later, which
    // shows that there is more to scroll. The delay lets the first movement, 0.01 seconds long,
    // finish first.
    optionList_->scrollToBottom(kListToBottomSeconds, false);
    optionList_->runAction(Sequence::create({
        DelayTime::create(kListTopDelay),
        CallBack::create([this] { optionList_->scrollToTop(kListToTopSeconds, false); }),
    }));
}

void CakeView::SubItemSelect(Button* sender, Button::TouchEventType event) {
    if (event != Button::TouchEventType::Ended || !sender ||
        sender->getNumberOfRunningActions() != 0)
        return;
    int option = sender->getTag();
    if (option < 1 || option > kOptions) return;
    audio().playEffect(kTapSound);
    runTapBounce(sender);
    // A locked option counts as using its category.
    used_[static_cast<size_t>(category_ - 1)] = true;
    if (isLocked(category_, option)) {
        // The option number is kept for update(), which opens that lock once isCheck turns true.
        // The cake doesn't change here, so the player has to tap the option again after it is
        // unlocked.
        buyCake = option;
        AdHelper::showRewardAd();
        return;
    }
    applyOption(option);
    restartStars();
    audio().playEffect(kSuccessSound);
    // A locked choice returns before this call. If it was the last category still missing, Done
    // therefore appears with the next unlocked choice.
    showDoneOnce();
}

void CakeView::applyOption(int option) {
    switch (category_) {
        case 1: {
            // Each choice gets a new bar that fills from empty. Without the removal the old
            // fillings would pile up inside the cupcake.
            if (fillingBar_) fillingBar_->removeFromParent();
            fillingBar_ = ProgressTimer::create(Sprite::create(optionFile(1, option)));
            fillingBar_->setName("Filling");
            fillingBar_->setType(ProgressTimer::Type::Bar);
            fillingBar_->setMidpoint({0, 0});
            fillingBar_->setBarChangeRate({0, 1});
            fillingBar_->setPercentage(0);
            fillingBar_->setPosition(kFillingInCupcake);
            fillingBar_->setGlobalZOrder(kFillingGlobalZ);
            cupcake_->addChild(fillingBar_, kFillingZ);
            // The callback belongs to an action of the bar itself. Holding a shared pointer there
            // would make the bar keep itself alive while the action exists, so it takes a plain
            // one.
            ProgressTimer* bar = fillingBar_.get();
            bar->runAction(Sequence::create({
                ProgressTo::create(kFillingSeconds, 100),
                CallBack::create([this, bar] { moveStarsTo(bar); }),
            }));
            break;
        }
        case 2:
            // The second category changes the cupcake's own texture, the same one that bake()
            // changes. There is no animation to wait for, so the stars move at once.
            cupcake_->setTexture(optionFile(2, option));
            moveStarsTo(cupcake_.get());
            break;
        case 3: {
            // From its resting place, even when the last topping still falls.
            float h = winSize().height;
            topping_->stopAllActions();
            topping_->setOpacity(255);
            // Starts one window height above its place and falls for half a second. The offset is
            // in the cupcake's coordinates, as is the resting point.
            topping_->setPosition(kToppingInCupcake.x, kToppingInCupcake.y + h);
            topping_->setTexture(optionFile(3, option));
            topping_->runAction(Sequence::create({
                MoveTo::create(kToppingSeconds, kToppingInCupcake),
                CallBack::create([this] { moveStarsTo(topping_.get()); }),
            }));
            break;
        }
        default:
            break;
    }
}

void CakeView::showDoneOnce() {
    if (!doneReady_ || !std::all_of(used_.begin(), used_.end(), [](bool used) { return used; }))
        return;
    // Cleared as soon as the last category is used, not when the button appears. Otherwise another
    // choice within the one-second delay would start a second pulse on the same button.
    doneReady_ = false;
    Sprite* done = doneButton_.get();
    // The scale is read now, before any pulse has touched it, and copied into the callback as the
    // size to pulse around.
    float sx = done->getScaleX(), sy = done->getScaleY();
    done->runAction(Sequence::create({
        DelayTime::create(kDoneDelay),
        CallBack::create([done, sx, sy] {
            done->setOpacity(255);
            done->runAction(pulseForever({sx, sy}, kDonePulseShrink, kDonePulseSeconds));
        }),
    }));
}

void CakeView::update(float /*dt*/) {
    if (!isCheck) return;
    // Cleared before the number is checked, so one reward is handled once and an unusable number
    // doesn't come back every frame.
    isCheck = false;
    // Only a number that a locked option asked for.
    if (buyCake < 1 || buyCake > kOptions) return;
    // buyCake counts from 1 and was range-checked above: 0 would give a huge index. The badge
    // disappears through updateLock() right after.
    locked_[static_cast<size_t>(category_ - 1)][static_cast<size_t>(buyCake - 1)] = false;
    updateLock();
}

// --- the end ---------------------------------------------------------------------

void CakeView::DoneAction() {
    float w = winSize().width;
    for (Node* node :
         {static_cast<Node*>(categoryPanel_.get()), static_cast<Node*>(categoryList_.get()),
          static_cast<Node*>(optionPanel_.get()), static_cast<Node*>(optionList_.get())})
        node->runAction(MoveBy::create(kPanelsSeconds, {w, 0}));
    // Moved far outside the window, so neither its picture nor its touch area can get in the way
    // of the hand-over.
    doneButton_->setPosition(kParked);
    // The cupcake becomes movable here and not when Done is pressed. During the 4-second walk the
    // customer isn't Waiting yet and the cupcake is still at stage 2, so touching it does nothing.
    auto ready = [this] {
        hint()->OneWayHint(kCupcakeInHand, kCustomerInHand, 0, kHandSeconds, 0);
        customer_ = Customer::Waiting;
        stage_ = 10;
    };
    if (!customerSkeleton_) {
        ready();
        return;
    }
    // Ends the idle loop or an unfinished arrival walk, so that two movements don't add up.
    customerSkeleton_->stopAllActions();
    customerSkeleton_->setAnimation(1, "Run", true);
    customerSkeleton_->runAction(Sequence::create({
        MoveBy::create(kStepRightSeconds, kCustomerStepRight),
        CallBack::create([this, ready] {
            ready();
            // A negative x scale mirrors the customer, who has walked past the cupcake and now
            // turns back towards it. Taking the present scale and changing its sign keeps the size
            // of 1.3.
            customerSkeleton_->setScaleX(-customerSkeleton_->getScaleX());
            startIdle();
        }),
    }));
}

void CakeView::PopView() {
    // A reward still on its way belongs to no later cake.
    isCheck = false;
    ActivityLayer::PopView();
}

// --- dump ------------------------------------------------------------------------

Json CakeView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["stage"] = stage_;
    state["buttonStage"] = buttonStage_;
    state["door"] = doorName(door_);
    state["carried"] = carried_;
    state["customer"] = customerName(customer_);
    state["category"] = category_;
    Json used = Json::array();
    for (bool each : used_)
        used.push(each);
    state["used"] = used;
    // The pointer is tested first, so a dump taken before the button exists gives false. During
    // the one-second delay this is false as well, though all categories are used.
    state["doneShown"] = doneButton_ && doneButton_->getOpacity() == 255;
    state["donePressed"] = donePressed_;
    Json locked = Json::array();
    for (const auto& category : locked_) {
        Json row = Json::array();
        for (bool each : category)
            row.push(each);
        locked.push(row);
    }
    state["locked"] = locked;
    return state;
}
