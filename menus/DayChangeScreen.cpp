/*
 * Plays a timed scene that moves the game on by one day without needing any input. init() stores
 * the new day, builds the picture, then starts actions on the sun and the darkening sprite that
 * run side by side. The sun's movement sequence also carries the control flow: it requests the ad
 * midway and replaces the scene at its end. Touch and back key handling start two seconds in, and
 * the back key leads to the exit prompt.
 */
#include "menus/DayChangeScreen.h"

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/ExitPrompt.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/RandomSource.h"
#include "engine/services/SettingsStore.h"
#include "store/LevelScreen.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kSunStart{893, 656};
constexpr float kSunScale = 0.3f;
// Where the sun comes back in from the left; it ends where the title screen
// shows it, (117, 657).
constexpr Vec2 kSunReturn{-183, 657};
// One step serves both crossings: the sun leaves from x 893 to 1193, and comes back from -183 to
// 117.
constexpr Vec2 kSunStep{300, 0};
constexpr Vec2 kUpBlockPosition{956, 645};
constexpr Vec2 kBgBackPosition{507.75f, 525};
constexpr Vec2 kBgUpPosition{512, 384};
constexpr Vec2 kLeftDoorPosition{470.9f, 499.51f};
constexpr Vec2 kRightDoorPosition{557.43f, 499.51f};
constexpr Vec2 kDarkeningPosition{512, 384};

// --- timings (seconds from set-up) --------------------------------------------
// Sun: leaves 1.5 to 3.5 (ad at 3.5), returns 5 to 7, next day at 8.
constexpr float kSunLeaveDelay = 1.5f;
constexpr float kSunMoveSeconds = 2.0f;
constexpr float kSunReturnDelay = 1.5f;
// Completes the sun's sequence: 1.5 + 2 + 1.5 + 2 + 1 = 8 seconds. Changing one of these shifts
// the scene change, while the darkening keeps its own times.
constexpr float kNextDayDelay = 1.0f;
// Darkening: fades in 2 to 3, stays dark to 6.5, fades out to 7.5.
constexpr float kDarkenDelay = 2.0f;
constexpr float kDarkenFadeSeconds = 1.0f;
constexpr float kDarkSeconds = 3.5f;
constexpr float kSunQueueInterval = 2.6667f;
constexpr float kInputDelay = 2.0f;
constexpr float kNextSceneFadeSeconds = 0.0f;

}  // namespace

std::shared_ptr<Scene> DayChangeScreen::createScene() {
    return sceneWith(DayChangeScreen::create());
}

std::shared_ptr<DayChangeScreen> DayChangeScreen::create() {
    return makeNode<DayChangeScreen>();
}

bool DayChangeScreen::init() {
    if (!Layer::init()) return false;

    // The level maps make the opposite choice, hiding "home" and showing "top_banner", so each
    // screen sets both on entry.
    adPlugin().show("home");
    adPlugin().hide("top_banner");

    // Written before anything is shown, so the next store day reads it.
    raiseDay();
    createObjects();
    startTimeline();

    // Nothing to touch here; the listener only takes touches once it is on.
    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [](const Touch&) { return true; };
    touchListener_->onTouchMoved = [](const Touch&) {};
    touchListener_->onTouchEnded = [](const Touch&) {};
    addEventListener(touchListener_);
    // The listener has to exist before this call, as DisableTouch() uses the pointer without a
    // check.
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, kInputDelay, "enableTouch");
    // No key listener exists until this first runs, so this screen ignores the back key for its
    // first two seconds.
    scheduleOnce([this] { EnableKeyback(); }, kInputDelay, "enableKeyback");
    return true;
}

void DayChangeScreen::raiseDay() {
    auto& settings = Engine::current()->settings();
    // Each init() adds one, so creating this screen a second time would skip a day.
    settings.setInt(kKeyDay, settings.getInt(kKeyDay) + 1);
    settings.flush();
}

void DayChangeScreen::createObjects() {
    background_ = createBackground(this, "Main_BG.jpg");

    sun_ = Skeleton::createWithFiles("Sun.json", "Sun.atlas", 1);
    sun_->setPosition(kSunStart);
    sun_->setScale(kSunScale * BtnX, kSunScale);
    addChild(sun_);
    sun_->setAnimation(1, "Idle", false);

    createSprite(this, "Main_UpBlock.png", kUpBlockPosition);
    createSprite(this, "Main_BGBack.png", kBgBackPosition);
    createSprite(this, "Main_BgUp.png", kBgUpPosition);
    createSprite(this, "Main_Door.png", kLeftDoorPosition);
    auto rightDoor = createSprite(this, "Main_Door.png", kRightDoorPosition);
    rightDoor->setFlippedX(true);

    darkening_ = createSprite(this, "DayChangeBlack.png", kDarkeningPosition, 1.0f, 1.0f);
    // The darkening does not begin until two seconds in. Without this the black sprite would cover
    // the scene from the first frame.
    darkening_->setOpacity(0);
}

void DayChangeScreen::startTimeline() {
    // Runs for as long as the sun does, beside the movement below. It appends to track 1, where
    // createObjects() started the first "Idle". The callback keeps a plain pointer, since a shared
    // one would make the sun hold itself through its own action.
    sun_->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(kSunQueueInterval), CallBack::create([sun = sun_.get()] {
             // The lowest bit decides, an even chance: 7 picks "Idle_EB", 8 picks "Idle".
             bool odd = Engine::current()->random().next() & 1;
             sun->addAnimation(1, odd ? "Idle_EB" : "Idle", false, 0);
         })})));

    // The next day starts from the sun's own sequence, whether or not the
    // ad network showed anything.
    sun_->runAction(Sequence::create({
        DelayTime::create(kSunLeaveDelay),
        MoveBy::create(kSunMoveSeconds, kSunStep),
        CallBack::create([] { AdHelper::showFullAd(); }),
        Place::create(kSunReturn),
        DelayTime::create(kSunReturnDelay),
        MoveBy::create(kSunMoveSeconds, kSunStep),
        DelayTime::create(kNextDayDelay),
        CallBack::create([] {
            Engine::current()->director().replaceScene(LevelScreen::createScene(),
                                                       kNextSceneFadeSeconds);
        }),
    }));

    // Timed against the sun's sequence: the ad request and the sun's jump to the left, both at 3.5
    // seconds, fall inside the fully dark stretch from 3 to 6.5. The fade out ends half a second
    // before the scene is replaced.
    darkening_->runAction(Sequence::create({
        DelayTime::create(kDarkenDelay),
        FadeIn::create(kDarkenFadeSeconds),
        DelayTime::create(kDarkSeconds),
        FadeOut::create(kDarkenFadeSeconds),
    }));
}

void DayChangeScreen::EnableTouch() {
    touchListener_->setEnabled(true);
}
void DayChangeScreen::DisableTouch() {
    touchListener_->setEnabled(false);
}

void DayChangeScreen::TouchMethod(float delay) {
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, delay, "touchMethod");
}

// The first call creates the listener and later calls only switch it back on, so repeated calls
// never add a second one that would answer the same key twice.
void DayChangeScreen::EnableKeyback() {
    if (keyListener_) {
        keyListener_->setEnabled(true);
        return;
    }
    keyListener_ = KeyListener::create();
    keyListener_->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    addEventListener(keyListener_);
}

void DayChangeScreen::DisableKeyback() {
    // Before the first EnableKeyback() there is no listener, and nothing to switch off.
    if (keyListener_) keyListener_->setEnabled(false);
}

void DayChangeScreen::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    showExitPrompt(&DayChangeScreen::onNativeAlertDismissed);
}

void DayChangeScreen::onNativeAlertDismissed(int /*tag*/, NativeAlert::ButtonType button) {
    answerExitPrompt(button);
}

Json DayChangeScreen::stateForDump() const {
    Json state = Json::object();
    // The pointers are tested first so that a dump taken before the listeners exist reports false.
    state["touchEnabled"] = touchListener_ && touchListener_->isEnabled();
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    return state;
}
