/*
 * Draws the hints and the leave and next buttons over an activity and turns taps and the back key
 * into a request to close it. init() switches the ads, builds the sprites and starts listening,
 * with the back key joining after a delay. Hints run as endless actions on the hand and arrow,
 * while separate invisible sprites carry the start delays. Both ways out, the confirmed dialog and
 * the next button, meet in PopCurrentView(), which calls the parent's PopView(). SelectedLevel is
 * read again at that point, so it must still hold the activity's code then.
 */
#include "framework/HintAnimation.h"

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/services/AudioService.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
// Button centres before the phone class moves them iWidth further out.
constexpr float kPreviousX = 40;
constexpr float kNextX = 984;
constexpr float kNextXFireSafety = 818;  // code 1 keeps its corner free
constexpr float kButtonLowY = 636;       // fun-zone games and no code
constexpr float kButtonHighY = 730;      // manager tasks and customer activities
constexpr int kFirstHighCode = 1, kLastHighCode = 14;
// Hints are hidden by moving them here, far outside the window, not by changing visibility, so a
// new hint only has to place its sprite.
constexpr Vec2 kParked{10000, 10000};
constexpr float kNextScaleTrolleyTablet = 1.2f;  // code 5 on the tablet class
constexpr float kPulseShrink = 0.1f;
// Directly follows kLastHighCode, so the ads and the button height change at the same code. Code 0
// differs: it gets the ads of codes 1 to 14 but the low buttons.
constexpr int kFirstFunZoneCode = 15;

// Steps of one arrow stroke, by Offset_Type.
constexpr Vec2 kArrowSteps[] = {
    {0, 10}, {0, -10}, {10, 0}, {-10, 0}, {10, 10}, {10, -10}, {-10, 10}, {-10, -10},
};

// --- timings -----------------------------------------------------------------
constexpr float kFullAdDelay = 0.5f;
constexpr float kKeybackDelay = 2.0f;
// One blink lasts 1.05 s: 0.15 fading in, 0.7 shown, an instant fade out and 0.2 gone.
constexpr float kBlinkFadeInSeconds = 0.15f, kBlinkStaySeconds = 0.7f, kBlinkGoneSeconds = 0.2f;
constexpr float kArrowStrokeSeconds = 0.3f;
constexpr float kExtraArrowStrokeSeconds = 0.5f;
constexpr float kPulseSeconds = 0.5f;

// --- texts and files ---------------------------------------------------------
constexpr const char* kPreviousFile = "Common_Prev.png";
constexpr const char* kNextFile = "Common_Next.png";
constexpr const char* kHandFile = "CommonHandHint.png";
constexpr const char* kArrowFile = "CommonArrow.png";
constexpr const char* kBigParticleFile = "StarBigSparkle.plist";
constexpr const char* kSmallParticleFile = "smallstarexpor.plist";
constexpr const char* kBigParticleSound = "finishparticle.mp3";
constexpr const char* kSmallParticleSound = "successparticle.mp3";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kLeaveMessage = "Are you sure you want to quit the game?";
constexpr const char* kKeepPlaying = "Keep Playing";
constexpr const char* kBack = "Back";

// Needs a current engine, since the pointer is used unchecked.
AudioService& audio() {
    return Engine::current()->audio();
}

}  // namespace

std::shared_ptr<HintAnimation> HintAnimation::create() {
    return makeNode<HintAnimation>();
}

// Repeats the cancel of onExit() for an overlay destroyed without passing through it. The dialog's
// call back holds a plain this, so it must not outlive the overlay.
HintAnimation::~HintAnimation() {
    NativeAlert::cancelPendingFor(this);
}

bool HintAnimation::init() {
    if (!Layer::init()) return false;

    // Code 14 still shows "home" and hides "top_banner"; code 15 does the reverse.
    if (SelectedLevel < kFirstFunZoneCode) {
        adPlugin().show("home");
        adPlugin().hide("top_banner");
    } else {
        adPlugin().hide("home");
        adPlugin().show("top_banner");
    }
    scheduleOnce([] { AdHelper::showFullAd(); }, kFullAdDelay, "fullAd");

    createButtons();
    createHints();
    createTouchListener();
    scheduleOnce([this] { EnableKeyback(); }, kKeybackDelay, "enableKeyback");
    return true;
}

// Both buttons start on the low row and are raised for codes 1 to 14. With iWidth 0, kFireSafty
// puts the next button at (818, 730), another code in that range at (984, 730), and code 15 at
// (984, 636). The next button stays at scale 0 and invisible until ShowNextButton().
void HintAnimation::createButtons() {
    previousButton_ = Sprite::create(kPreviousFile);
    previousButton_->setPosition(kPreviousX - iWidth, kButtonLowY);
    addChild(previousButton_);

    nextButton_ = Sprite::create(kNextFile);
    nextButton_->setPosition(kNextX + iWidth, kButtonLowY);
    nextButton_->setScale(0, 0);
    nextButton_->setVisible(false);
    addChild(nextButton_);

    if (SelectedLevel >= kFirstHighCode && SelectedLevel <= kLastHighCode) {
        previousButton_->setPositionY(kButtonHighY);
        float nextX = SelectedLevel == kFireSafty ? kNextXFireSafety : kNextX;
        nextButton_->setPosition(nextX + iWidth, kButtonHighY);
    }
}

void HintAnimation::createHints() {
    hand_ = Sprite::create(kHandFile);
    hand_->setPosition(kParked);
    addChild(hand_);

    arrow_ = Sprite::create(kArrowFile);
    arrow_->setPosition(kParked);
    addChild(arrow_);

    // The start delays run on these two sprites, not on the hand or arrow, so a delay can be
    // cancelled apart from the motion it starts. Scale 0 keeps them from being seen, whatever
    // image they use.
    hintTimer_ = Sprite::create(kHandFile);
    hintTimer_->setScale(0);
    addChild(hintTimer_);

    particleTimer_ = Sprite::create(kHandFile);
    particleTimer_->setScale(0);
    addChild(particleTimer_);
}

void HintAnimation::createTouchListener() {
    // Not swallowing: the activity below gets the same touches.
    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(false);
    touchListener_->onTouchBegan = [this](const Touch& t) { return TouchBegan(t); };
    touchListener_->onTouchMoved = [this](const Touch& t) { TouchMoved(t); };
    touchListener_->onTouchEnded = [this](const Touch& t) { TouchEnded(t); };
    touchListener_->onTouchCancelled = [this](const Touch& t) { TouchEnded(t); };
    addEventListener(touchListener_);
    touchListener_->setEnabled(true);
}

void HintAnimation::onExit() {
    NativeAlert::cancelPendingFor(this);
    Layer::onExit();
}

Json HintAnimation::stateForDump() const {
    Json state = Json::object();
    state["leaveDialogOpen"] = NativeAlert::hasPendingFor(this);
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    state["extraArrows"] = static_cast<int>(extraArrows_.size());
    return state;
}

Vec2 HintAnimation::arrowStep(int direction) {
    // Guards the table read: -1 and 8 give no step, while 4 gives (10, 10).
    if (direction < 0 || direction > ARROW_DOWN_LEFT) return {0, 0};
    return kArrowSteps[direction];
}

// --- hints ---------------------------------------------------------------------

void HintAnimation::BlinkHint(Vec2 position, float /*t*/) {
    hand_->stopAllActions();
    hand_->setPosition(position);
    hand_->runAction(RepeatForever::create(Sequence::create({
        FadeIn::create(kBlinkFadeInSeconds),
        DelayTime::create(kBlinkStaySeconds),
        FadeOut::create(0),
        DelayTime::create(kBlinkGoneSeconds),
    })));
}

void HintAnimation::OneWayHint(Vec2 from, Vec2 to, float rotation, float duration, float delay) {
    // A stopped blink may have left the hand faded out, so full opacity is restored before it
    // slides.
    hand_->setOpacity(255);
    hintTimer_->stopAllActions();
    hand_->stopAllActions();
    hand_->setRotation(rotation);
    hintTimer_->runAction(Sequence::create({
        DelayTime::create(delay),
        CallBack::create([hand = hand_.get(), from, to, duration] {
            // Place puts the hand back at the start of each round, so it jumps back and slides the
            // same way again instead of returning.
            hand->runAction(RepeatForever::create(
                Sequence::create({Place::create(from), MoveTo::create(duration, to)})));
        }),
    }));
}

void HintAnimation::HideHint() {
    hand_->stopAllActions();
    hintTimer_->stopAllActions();
    hand_->setPosition(kParked);
}

// Shares hintTimer_ with OneWayHint(), so asking for an arrow cancels a hand slide still waiting
// for its delay, and the reverse. A slide already running goes on, because only the arrow's own
// actions are stopped here.
void HintAnimation::ArrowHint(Vec2 position, float angle, int direction, float delay) {
    hintTimer_->stopAllActions();
    arrow_->stopAllActions();
    arrow_->setRotation(angle);
    Vec2 step = arrowStep(direction);
    hintTimer_->runAction(Sequence::create({
        DelayTime::create(delay),
        CallBack::create([arrow = arrow_.get(), position, step] {
            // MoveBy is relative, so without Place each round would start where the last one ended
            // and the arrow would drift. From (100, 200) with ARROW_RIGHT it strokes to (110,
            // 200), then jumps back.
            arrow->runAction(RepeatForever::create(Sequence::create({
                Place::create(position),
                MoveBy::create(kArrowStrokeSeconds, step),
                DelayTime::create(0),
            })));
        }),
    }));
}

void HintAnimation::HideArrowHint() {
    arrow_->stopAllActions();
    hintTimer_->stopAllActions();
    arrow_->setPosition(kParked);
}

void HintAnimation::arrowShow(Vec2 position, float angle, int direction, float /*t*/) {
    auto extra = Sprite::create(kArrowFile);
    addChild(extra);
    // Only a plain pointer is kept; the child list made by addChild() owns the sprite.
    extraArrows_.push_back(extra.get());
    extra->setPosition(position);
    extra->setRotation(angle);
    extra->runAction(RepeatForever::create(Sequence::create({
        Place::create(position),
        EaseBounceOut::create(MoveBy::create(kExtraArrowStrokeSeconds, arrowStep(direction))),
    })));
}

void HintAnimation::ResetParticle(bool big, Vec2 position, float delay) {
    // A second call within the delay replaces the first, so only the later burst and sound happen.
    particleTimer_->stopAllActions();
    particleTimer_->runAction(Sequence::create({
        DelayTime::create(delay),
        CallBack::create([this, big, position] {
            // Removing the old burst first keeps at most one child under this tag. The sound comes
            // before loading, so it plays even when the particle cannot be made.
            if (getChildByTag(kParticleTag)) removeChildByTag(kParticleTag);
            audio().playEffect(big ? kBigParticleSound : kSmallParticleSound);
            auto particle = ParticleSystem::create(big ? kBigParticleFile : kSmallParticleFile);
            if (!particle) return;
            particle->setPosition(position);
            addChild(particle, 0, kParticleTag);
        }),
    }));
}

// --- buttons -------------------------------------------------------------------

void HintAnimation::ShowNextButton() {
    // Scale 0 also makes the button untappable, since TouchBegan() ignores an empty box. The back
    // key still offers to leave.
    previousButton_->setScale(0);
    float scale = (SelectedLevel == kTrollyView && !isIphone) ? kNextScaleTrolleyTablet : 1.0f;
    // A second call must not leave a second pulse running: the tap rule
    // counts exactly one action on the button.
    nextButton_->stopAllActions();
    nextButton_->setScale(scale);
    nextButton_->setVisible(true);
    // The pulse keeps changing the live scale, between 0.9 and 1.0 or between 1.1 and 1.2, so the
    // press effect is given this fixed value instead.
    nextRestingScale_ = {scale, scale};
    nextButton_->runAction(RepeatForever::create(Sequence::create({
        ScaleTo::create(kPulseSeconds, scale - kPulseShrink, scale - kPulseShrink),
        ScaleTo::create(kPulseSeconds, scale, scale),
    })));
}

// Does nothing when the code has no registered class or the parent is not an ActivityLayer.
void HintAnimation::PopCurrentView() {
    if (!ActivityRegistry::find(SelectedLevel)) return;
    if (auto* activity = dynamic_cast<ActivityLayer*>(getParent())) activity->PopView();
}

// --- input ---------------------------------------------------------------------

void HintAnimation::EnableKeyback() {
    // The old listener is removed before a new one is made, so calling this again does not answer
    // one key press twice.
    if (keyListener_) removeEventListener(keyListener_.get());
    keyListener_ = KeyListener::create();
    keyListener_->onKeyReleased = [this](KeyCode key) { KeyReleased(key); };
    addEventListener(keyListener_);
    keyListener_->setEnabled(true);
}

bool HintAnimation::TouchBegan(const Touch& touch) {
    Vec2 point = convertToNodeSpace(touch.getLocation());
    lastTouch_ = point;
    Rect previousBox = previousButton_->getBoundingBox();
    // A hidden previous button (scale 0) keeps a zero-size box at its centre.
    bool previousShown = previousBox.size.width > 0 && previousBox.size.height > 0;
    // The previous button is tested first, so it wins if the boxes overlap. It counts as tappable
    // only with no action running, the next button only with exactly one.
    if (previousShown && previousBox.containsPoint(point) &&
        previousButton_->getNumberOfRunningActions() == 0) {
        showLeaveConfirmation();
    } else if (nextButton_->getBoundingBox().containsPoint(point) &&
               nextButton_->getNumberOfRunningActions() == 1) {
        // Only the pulse runs: shown, and not within a press.
        audio().playEffect(kTapSound);
        runPressEffect(nextButton_.get(), nextRestingScale_);
        PopCurrentView();
    }
    return true;
}

void HintAnimation::TouchMoved(const Touch& touch) {
    lastTouch_ = convertToNodeSpace(touch.getLocation());
}

void HintAnimation::TouchEnded(const Touch& touch) {
    lastTouch_ = convertToNodeSpace(touch.getLocation());
}

void HintAnimation::KeyReleased(KeyCode key) {
    if (key == KeyCode::Back) showLeaveConfirmation();
}

void HintAnimation::showLeaveConfirmation() {
    // The previous button and the back key both come here, so a second request while the dialog is
    // open is dropped.
    if (NativeAlert::hasPendingFor(this)) return;
    NativeAlert::showWithCallback(
        "", kLeaveMessage, kKeepPlaying, kBack, "", kLeaveAlertTag,
        [this](int tag, NativeAlert::ButtonType button) { onNativeAlertDismissed(tag, button); },
        this);
}

void HintAnimation::onNativeAlertDismissed(int /*tag*/, NativeAlert::ButtonType button) {
    // Only RETURN leaves; any other answer keeps the activity open and its sounds playing.
    if (button != NativeAlert::ButtonType::RETURN) return;
    audio().stopAllEffects();
    PopCurrentView();
}
