/*
 * Runs a timing game on two columns of overlapping segments, driven by two timers that share lit_
 * and up_. buildActivity creates the nodes and starts the slow tutorial timer, which stops itself
 * at lit position 1. The first GO then hands over to the normal timer; a later GO stops that
 * timer, plays a short press and lets judge() show one of two panels. The panels stay children of
 * the layer and are moved in and out of view, and their position is itself the state that
 * TouchBegan reads. Next and Replay park the panel and schedule the timer again.
 */
#include "activities/funzone/LightView.h"

#include <functional>
#include <string>

#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kOverlayZ = 110;
constexpr float kPhoneStretchX = 1.26f;
constexpr Vec2 kLampPosition{512, 412};
// The rising column stands on segment 0, the falling one hangs from
// segment 10; each next segment overlaps the one before by two thirds.
constexpr Vec2 kRisingStart{506, 383};
constexpr Vec2 kFallingStart{506, 427};
constexpr float kSegmentAdvance = 1.0f / 3.0f;  // of a segment's height
constexpr uint8_t kUnlitOpacity = 100;
constexpr uint8_t kLitOpacity = 255;
constexpr int kUnlitZ = 1, kLitZ = 2;
constexpr float kGoX = 516, kGoTopY = 85;  // its bottom sits half its height below
constexpr Vec2 kResetPosition{90, 43};     // before the phone class moves it out
constexpr int kPanelZ = 10;
// The y must differ from 0, because shown() takes a panel at y 0 for a visible one.
constexpr Vec2 kParked{10000, 10000};
constexpr float kWinBackdropScale = 2, kLoseBackdropScale = 1;
constexpr float kGiftOffsetY = -90, kNextOffsetY = -265;
constexpr float kWinTitleOffsetY = 100, kWinHintOffsetY = -200;
constexpr float kReplayOffsetY = -165, kLoseTitleOffsetY = 0, kLoseHintOffsetY = -65;
constexpr int kPanelTextZ = 3;
constexpr float kTitleSize = 80, kPanelHintSize = 30;
constexpr float kLevelLabelX = 946, kLevelLabelY = 62, kLevelLabelSize = 35;
constexpr int kLevelLabelZ = 11;
constexpr float kMessageY = 250, kMessageSize = 40;
constexpr int kMessageZ = 10;
constexpr Vec2 kGoHintPosition{586, 71};
constexpr int kGiftKinds = 6;

// --- look of the labels ------------------------------------------------------
constexpr const char* kFont = "Arial_Rounded_MT_Bold.ttf";
constexpr Color4B kTextColour{250, 220, 85, 255};
constexpr Color4B kOutlineColour{119, 14, 0, 255};
constexpr int kOutlineWidth = 3;

// --- timings -----------------------------------------------------------------
constexpr float kLampFrameSeconds = 0.1f;
constexpr float kTutorialStepSeconds = 0.4f;
constexpr float kPressSeconds = 0.1f;  // each half of a button press
constexpr float kPressScaleY = 0.9f;
constexpr float kGiftPulseSeconds = 0.1f, kGiftPulseShrink = 0.2f;
constexpr float kMessagePulseSeconds = 0.5f, kMessagePulseShrink = 0.1f;
constexpr float kPraiseSeconds = 2.0f;

// --- texts and files ---------------------------------------------------------
constexpr const char* kBackgroundFile = "Light_BG.jpg";
constexpr const char* kLampFiles[2] = {"Light_1.png", "Light_2.png"};
constexpr const char* kGoFile = "Light_Go.png";
constexpr const char* kResetFile = "Reset.png";
constexpr const char* kBackdropFile = "Black.png";
constexpr const char* kNextFile = "MiniGameNext.png";
constexpr const char* kReplayFile = "MiniGameReplay.png";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kWinTitle = "Awesome!\nYou won this gift";
constexpr const char* kWinHint = "Tap on next to play advance level";
constexpr const char* kLoseTitle = "You Lose";
constexpr const char* kLoseHint = "Tap on replay to play again";
constexpr const char* kTutorialText = "TUTORIAL";
constexpr const char* kTutorialWaitText = "Tap on the GO button when lasers meet each other";
constexpr const char* kPraiseText = "Well going! continue playing like this";

// Separate keys let the tutorial timer end without touching the normal one, and let isStepping()
// report the normal one alone.
constexpr const char* kChangeKey = "change";
constexpr const char* kTutorialKey = "tutorialChange";

AudioService& audio() {
    return Engine::current()->audio();
}

// Takes an index from 0 to 19. Both columns use the same ten pictures: indices 0 and 10 give
// Light_Main1.png, 9 and 19 give Light_Main10.png.
std::string unlitFile(int segment) {
    return Label::format("Light_Main%d.png", segment % LightView::kColumnLength + 1);
}
// Takes a lit position from 1 to 10, not a segment index, so both glowing segments get the same
// picture.
std::string litFile(int position) {
    return Label::format("GLight%d.png", position);
}

// The shared pulse about the node's scale as it stands.
std::shared_ptr<Action> pulse(const Node* node, float seconds, float shrink) {
    // The scale is read once, at this call, so a node must have its resting scale before it gets a
    // pulse. One still at scale 0 would pulse about 0.
    return pulseForever({node->getScaleX(), node->getScaleY()}, shrink, seconds);
}

// A button squashed to 0.9 of its height and back, then the call back.
std::shared_ptr<Action> press(std::function<void()> then) {
    // The callback runs after both halves, 0.2 seconds after the tap. Callers put whatever must
    // wait for the press into it.
    return Sequence::create({
        ScaleTo::create(kPressSeconds, 1, kPressScaleY),
        ScaleTo::create(kPressSeconds, 1, 1),
        CallBack::create(std::move(then)),
    });
}
}  // namespace

LightView::LightView()
    : ActivityLayer({.code = kLightView,
                     .overlayZ = kOverlayZ,
                     .randomCount = 0,
                     .pop = PopKind::FunZone,
                     .shrinkOnPhone = false}) {}

std::shared_ptr<LightView> LightView::create() {
    return makeNode<LightView>();
}

std::shared_ptr<Scene> LightView::createScene() {
    return sceneWith(create());
}

Json LightView::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["lit"] = lit_;
    state["countingUp"] = up_;
    state["level"] = level_;
    state["intervalMs"] = intervalMs_;
    state["tutorialMode"] = tutorialMode_;
    state["tutorialRun"] = tutorialRun_;
    state["stepping"] = isStepping();
    state["pressing"] = pressing_;
    state["panel"] = winShown() ? "win" : loseShown() ? "lose" : "none";
    return state;
}

// The order matters: createLights sets lit_ and up_, createLabels prints level_, and the tutorial
// timer works on the segments and the message, so it is scheduled after both exist.
bool LightView::buildActivity() {
    level_ = 1;
    background_ = createBackground(this, kBackgroundFile);
    lamp_ = createSprite(this, kLampFiles[0], kLampPosition);
    Animation flicker;
    // The second picture comes first because the sprite was created with the first one, so the
    // flicker is seen from its first frame.
    flicker.frames = {kLampFiles[1], kLampFiles[0]};
    flicker.delayPerUnit = kLampFrameSeconds;
    lamp_->runAction(RepeatForever::create(Animate::create(std::move(flicker))));

    createLights();
    createButtons();
    createPanels();
    createLabels();
    intervalMs_ = kFirstIntervalMs;

    // The two flags end at different moments. tutorialRun_ blocks GO until the lights meet;
    // tutorialMode_ lasts until that first GO is tapped, keeps Reset blocked and exempts the tap
    // from judgement.
    tutorialMode_ = true;
    tutorialRun_ = true;
    // From position 10 it takes nine steps of 0.4 seconds to reach 1, so GO starts to react after
    // about 3.6 seconds.
    schedule([this](float) { TutorialChange(); }, kTutorialStepSeconds, kTutorialKey);

    if (isIphone) {
        lamp_->setScaleX(kPhoneStretchX);
        background_->setScaleX(kPhoneStretchX);
    }
    return true;
}

// Indices 0 to 9 are the rising column and 10 to 19 the falling one. Both are numbered from the
// middle outwards, which is why position 1 is the meeting point and position 10 the far ends.
void LightView::createLights() {
    for (int k = 0; k < kSegmentCount; ++k) {
        auto segment = Sprite::create(unlitFile(k));
        bool rising = k < kColumnLength;
        segment->setAnchorPoint({0.5f, rising ? 0.0f : 1.0f});
        Vec2 at = rising ? kRisingStart : kFallingStart;
        // Segments 0 and 10 take the fixed starts; the others are placed from their predecessor,
        // so the loop must run upwards. With a segment 60 high, each next one in the rising column
        // sits 20 higher.
        if (k != 0 && k != kColumnLength) {
            const Sprite& below = *segments_[k - 1];
            float advance = below.getContentSize().height * kSegmentAdvance;
            at = {below.getPositionX(), below.getPositionY() + (rising ? advance : -advance)};
        }
        segment->setPosition(at);
        segment->setOpacity(kUnlitOpacity);
        addChild(segment, 0);
        segments_[k] = segment;
    }
    // The game opens at the far ends, moving inwards. Only the opacity of segments 9 and 19 is
    // raised here; the lit pictures come with the first step.
    lit_ = kColumnLength;
    up_ = false;
    segments_[lit_ - 1]->setOpacity(kLitOpacity);
    segments_[lit_ + kColumnLength - 1]->setOpacity(kLitOpacity);
}

void LightView::createButtons() {
    go_ = Sprite::create(kGoFile);
    go_->setAnchorPoint({0.5f, 0});
    // The anchor is at the bottom edge, so a press squashes the button towards its foot instead of
    // its centre.
    go_->setPosition(kGoX, kGoTopY - go_->getContentSize().height / 2);
    go_->setName("GoButton");
    addChild(go_, 0);

    reset_ = Sprite::create(kResetFile);
    reset_->setAnchorPoint({0.5f, 0});
    reset_->setPosition(kResetPosition.x - static_cast<float>(iWidth), kResetPosition.y);
    reset_->setName("ResetButton");
    addChild(reset_, 0);
}

void LightView::createPanels() {
    Size win = Engine::current()->director().getWinSize();
    // Children are placed in the panel's own coordinates, so they are centred on the screen only
    // while the panel stands at 0, 0.
    Vec2 middle{win.width / 2, win.height / 2};

    winPanel_ = Layer::create();
    winPanel_->setPosition(kParked);
    addChild(winPanel_, kPanelZ);
    createSprite(winPanel_.get(), kBackdropFile, middle, kWinBackdropScale);
    gift_ = createSprite(winPanel_.get(), "TV_Toy1.png", middle + Vec2{0, kGiftOffsetY});
    // Replaces the first picture at once; judge() draws again before each win, so this one is only
    // the gift's starting look.
    drawGift();
    gift_->runAction(pulse(gift_.get(), kGiftPulseSeconds, kGiftPulseShrink));
    next_ = createSprite(winPanel_.get(), kNextFile, middle + Vec2{0, kNextOffsetY});
    next_->setName("NextButton");
    createLabel(winPanel_.get(), kWinTitle, kTitleSize, middle + Vec2{0, kWinTitleOffsetY},
                kPanelTextZ);
    createLabel(winPanel_.get(), kWinHint, kPanelHintSize, middle + Vec2{0, kWinHintOffsetY},
                kPanelTextZ);

    losePanel_ = Layer::create();
    losePanel_->setPosition(kParked);
    addChild(losePanel_, kPanelZ);
    createSprite(losePanel_.get(), kBackdropFile, middle, kLoseBackdropScale);
    replay_ = createSprite(losePanel_.get(), kReplayFile, middle + Vec2{0, kReplayOffsetY});
    replay_->setName("ReplayButton");
    createLabel(losePanel_.get(), kLoseTitle, kTitleSize, middle + Vec2{0, kLoseTitleOffsetY},
                kPanelTextZ);
    createLabel(losePanel_.get(), kLoseHint, kPanelHintSize, middle + Vec2{0, kLoseHintOffsetY},
                kPanelTextZ);
}

void LightView::createLabels() {
    Size win = Engine::current()->director().getWinSize();
    levelLabel_ =
        createLabel(this, "", kLevelLabelSize,
                    {kLevelLabelX + static_cast<float>(iWidth), kLevelLabelY}, kLevelLabelZ);
    showLevel();
    message_ =
        createLabel(this, kTutorialText, kMessageSize, {win.width / 2, kMessageY}, kMessageZ);
    // Scale 0 keeps the message out of sight until TutorialChange shows it at the meeting point.
    message_->setScale(0);
}

std::shared_ptr<Label> LightView::createLabel(Node* parent, const std::string& text, float size,
                                              Vec2 position, int z) {
    auto label = Label::createWithTTF(text, kFont, size, {0, 0}, TextAlign::Center);
    if (!label) return nullptr;
    label->setTextColor(kTextColour);
    label->enableOutline(kOutlineColour, kOutlineWidth);
    label->setPosition(position);
    parent->addChild(label, z);
    return label;
}

// --- reading ---------------------------------------------------------------------

bool LightView::isStepping() const {
    // The tutorial timer does not count: during the tutorial run this is false although the lights
    // move.
    return isScheduled(kChangeKey);
}

// A null panel counts as not shown. The exact comparison with 0 works because showPanel sets
// precisely that value and parkPanel a distant one.
bool LightView::shown(const Node* panel) {
    return panel && panel->getPositionY() == 0;
}

bool LightView::winShown() const {
    return shown(winPanel_.get());
}

bool LightView::loseShown() const {
    return shown(losePanel_.get());
}

Sprite* LightView::lightSegment(int index) const {
    return index >= 0 && index < kSegmentCount ? segments_[index].get() : nullptr;
}

// --- the lights ------------------------------------------------------------------

void LightView::resetSegments() {
    // All twenty are reset, not just the last pair, so the caller need not know which segments
    // were lit before lit_ changed.
    for (int k = 0; k < kSegmentCount; ++k) {
        segments_[k]->setOpacity(kUnlitOpacity);
        segments_[k]->setLocalZOrder(kUnlitZ);
        segments_[k]->setTexture(unlitFile(k));
    }
}

void LightView::lightSegments() {
    // Needs lit_ from 1 to 10: position 1 gives indices 0 and 10, position 10 gives 9 and 19.
    // Anything outside would leave the array or its column.
    for (int k : {lit_ - 1, lit_ + kColumnLength - 1}) {
        segments_[k]->setOpacity(kLitOpacity);
        // Neighbours overlap, so the glowing segment has to be drawn above the unlit ones or they
        // would cover part of it.
        segments_[k]->setLocalZOrder(kLitZ);
        segments_[k]->setTexture(litFile(lit_));
    }
}

void LightView::Change() {
    resetSegments();
    // From the ends to the middle and back: 10, 9, ..., 1, 2, ..., 10, 9, ...
    if (up_) {
        // The direction flips on arrival, so each end is lit for a single step and lit_ cannot
        // pass 10 or fall below 1. A full round takes 18 steps: at 120 ms, position 1 comes up
        // once in 2.16 seconds and lasts 120 ms.
        ++lit_;
        if (lit_ == kColumnLength) up_ = false;
    } else {
        --lit_;
        if (lit_ == 1) up_ = true;
    }
    lightSegments();
}

// Counts inwards only, from 10 to 1, then removes its own timer. It leaves up_ alone; tapGo turns
// the direction when the normal steps begin.
void LightView::TutorialChange() {
    resetSegments();
    if (!up_) {
        --lit_;
        if (lit_ == 1) {
            // The lights meet: the tutorial waits for GO.
            unschedule(kTutorialKey);
            hint()->BlinkHint(kGoHintPosition, 0);
            message_->setString(kTutorialWaitText);
            // The scale has to be 1 before the pulse is created, since pulse() takes the current
            // scale as its base.
            message_->setScale(1);
            message_->runAction(pulse(message_.get(), kMessagePulseSeconds, kMessagePulseShrink));
            tutorialRun_ = false;
        }
    }
    // Position 0 would address index -1.
    if (lit_ > 0) lightSegments();
}

void LightView::scheduleChange() {
    // The interval is handed over here once. A change to intervalMs_ takes effect only when the
    // timer is scheduled again, which is why tapReset and tapNext set it before calling this.
    schedule([this](float) { Change(); }, stepInterval(), kChangeKey);
}

void LightView::stopChange() {
    unschedule(kChangeKey);
}

void LightView::showLevel() {
    levelLabel_->setString(Label::format("Level\n%d", level_));
}

void LightView::drawGift() {
    uint32_t r = Engine::current()->random().next();
    // The remainder is taken while the number is still unsigned, so the result stays from 1 to 6:
    // a draw of 13 gives TV_Toy2.png.
    gift_->setTexture(Label::format("TV_Toy%d.png", static_cast<int>(r % kGiftKinds) + 1));
}

// --- touches ---------------------------------------------------------------------

bool LightView::TouchBegan(const Touch& touch) {
    // The boxes of Next and Replay are in their panel's coordinates. This point, in the layer's,
    // can be tested against them because a shown panel stands at 0, 0.
    Vec2 point = convertToNodeSpace(touch.getLocation());
    bool panelShown = winShown() || loseShown();
    if (!panelShown && !tutorialMode_ && !tutorialRun_ && !pressing_ &&
        reset_->getBoundingBox().containsPoint(point)) {
        tapReset();
    } else if (!panelShown && !tutorialRun_ && !pressing_ &&
               go_->getBoundingBox().containsPoint(point)) {
        tapGo();
    } else if (winShown() && next_->getBoundingBox().containsPoint(point)) {
        tapNext();
    } else if (loseShown() && replay_->getBoundingBox().containsPoint(point)) {
        tapReplay();
    }
    return true;
}

void LightView::tapReset() {
    audio().playEffect(kTapSound);
    // Cleared in the callback. Until then the lights keep stepping, since the old timer is stopped
    // only when the press has ended.
    pressing_ = true;
    reset_->runAction(press([this] {
        pressing_ = false;
        // The old timer goes before the new one is scheduled, so that the lights step at the first
        // interval again.
        stopChange();
        level_ = 1;
        intervalMs_ = kFirstIntervalMs;
        showLevel();
        // The lights go on from where they are.
        scheduleChange();
    }));
}

void LightView::tapGo() {
    audio().playEffect(kTapSound);
    // The tutorial's GO is never judged and plays no press: it praises, then starts the normal
    // steps at once.
    if (tutorialMode_) {
        hint()->HideHint();
        message_->setString(kPraiseText);
        message_->runAction(Sequence::create({
            DelayTime::create(kPraiseSeconds),
            CallBack::create([label = message_.get()] {
                // The pulse started in TutorialChange repeats forever and would overwrite the
                // scale, so it has to stop before the message is hidden. This ends the running
                // sequence too, but the callback is its last step.
                label->stopAllActions();
                label->setScale(0);
            }),
        }));
        // Position 1 is the turning point, so the next step must go to 2; with up_ still false it
        // would go to 0.
        up_ = true;
        tutorialMode_ = false;
        lit_ = 1;
        segments_[0]->setOpacity(kLitOpacity);
        segments_[kColumnLength]->setOpacity(kLitOpacity);
        scheduleChange();
        return;
    }
    // The lights freeze where the child saw them; that is what is judged.
    stopChange();
    pressing_ = true;
    go_->runAction(press([this] { judge(); }));
}

// Runs when the press ends, with the timer already stopped, so lit_ is still the position at the
// tap. Only 1 wins; a freeze at 2, one step away, loses.
void LightView::judge() {
    pressing_ = false;
    if (lit_ == 1) {
        drawGift();
        showPanel(winPanel_.get());
    } else {
        showPanel(losePanel_.get());
    }
}

void LightView::tapNext() {
    audio().playEffect(kTapSound);
    // Must come before scheduleChange. From 120 ms, 22 wins bring the interval to 10 ms at level
    // 23; later levels count on at the same speed.
    if (intervalMs_ > kIntervalFloorMs) intervalMs_ -= kIntervalStepMs;
    parkPanel(winPanel_.get());
    ++level_;
    showLevel();
    scheduleChange();
}

// Level and interval stay as they are, and the lights go on from the position and direction in
// which they froze.
void LightView::tapReplay() {
    audio().playEffect(kTapSound);
    parkPanel(losePanel_.get());
    scheduleChange();
}

void LightView::showPanel(Node* panel) {
    panel->setPosition(0, 0);
}

void LightView::parkPanel(Node* panel) {
    // This hides the panel and also gives GO and Reset back, since TouchBegan tests them only
    // while no panel is shown.
    panel->setPosition(kParked);
}
