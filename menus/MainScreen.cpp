/*
 * Builds the animated title screen and turns taps on it into actions. init creates the whole
 * picture, then keeps touch and back key off for two seconds while the entrance plays. The
 * entrance is a chain of callbacks on the title: it starts the play button's intro, drops the
 * title, then hands over to SecondAction, which sets the title bobbing and starts the endless car
 * loop. onTouchBegan sends each tap to one button, and the play button ends in ReplaceScene, which
 * opens the store. The sound switch works on the global `music` flag, which applySoundState copies
 * to the button picture and both volumes.
 */
#include "menus/MainScreen.h"

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/AppConfig.h"
#include "app/ExitPrompt.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "engine/services/SystemServices.h"
#include "store/LevelScreen.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kPrivacyPosition{942, 739};
constexpr float kPrivacyScale = 0.7f;
constexpr int kPrivacyZ = 100;
constexpr int kSideButtonZ = 10;
// The side buttons wait off the left edge and slide in by 300, so they come to rest at x = -250 +
// 300 = 50.
constexpr float kSideButtonStartX = -250;
constexpr Vec2 kSideButtonSlide{300, 0};
constexpr float kSoundY = 720, kShareY = 630, kRateY = 540, kMoreY = 450;
constexpr Vec2 kSunPosition{117, 657};
constexpr float kSunScale = 0.3f;
constexpr Vec2 kUpBlockPosition{956, 645};
constexpr Vec2 kBgBackPosition{507.75f, 525};
constexpr Vec2 kBgUpPosition{512, 384};
constexpr Vec2 kLeftDoorPosition{470.9f, 499.51f};
constexpr Vec2 kRightDoorPosition{557.43f, 499.51f};
constexpr int kLeftDoorTag = 10, kRightDoorTag = 20;
constexpr Vec2 kPlayPosition{516, 410};
constexpr Vec2 kTitleStart{523.6f, 1030};
// The title comes to rest at y = 1030 - 400 = 630.
constexpr Vec2 kTitleDrop{0, -400};
constexpr Vec2 kTrolleyA{347, 282}, kTrolleyB{822, 310}, kTrolleyC{791, 310}, kTrolleyD{770, 310};
constexpr Vec2 kCharacterPosition{240, 128};
constexpr float kCharacterScale = 0.55f;
// A parking place outside the left edge. CarRunning1 sets a new position and scale before the
// first drive.
constexpr Vec2 kCarStart{-300, 108};
constexpr float kCarScale = 0.6f;
constexpr int kCarZ = 2;
constexpr Vec2 kCarLoopStart{-300, -17};
constexpr Vec2 kCarLoopEnd{1500, -17};
constexpr float kCarLoopScale = 1.7f;
constexpr Vec2 kDoorOpen{60, 0};

// --- timings -----------------------------------------------------------------
constexpr float kMusicDelay = 0.5f;
constexpr float kSoundSlideDelay = 0.3f, kShareSlideDelay = 0.6f, kRateSlideDelay = 0.9f,
                kMoreSlideDelay = 0.9f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kElasticPeriod = 1.0f;
constexpr float kSunQueueInterval = 2.6667f;
constexpr float kCharacterQueueInterval = 2.0f;
constexpr float kDoorDelay = 0.1f, kDoorSeconds = 0.4f, kDoorStayOpen = 1.0f;
// Far longer than kPlaySceneDelay, so the doors are still open when the store scene takes over.
constexpr float kDoorStayOpenOnPlay = 20.0f;
constexpr float kTitleDelay = 0.5f, kTitleDropSeconds = 0.5f;
constexpr float kTitleBobSeconds = 1.0f;
constexpr float kIntroScaleSeconds = 1.0f, kIntroSpinSeconds = 0.8f, kIntroMoveSeconds = 2.0f;
constexpr float kWiggleSeconds = 0.5f;
constexpr float kPulseSeconds = 0.5f;
constexpr float kCarDriveSeconds = 4.0f;
constexpr float kInputDelay = 2.0f;
constexpr float kPlaySceneDelay = 0.5f;
constexpr float kShareDelay = 0.3f;

const char* const kCharacterIdles[4] = {"Full_Happy", "Happy", "Idle", "Idle_EB"};
const char* const kCarSlots[3] = {"Car", "Car_2", "Car_3"};

// Rotate by +10, -10, -10, +10 degrees, 0.5 s each.
std::shared_ptr<Action> wiggle() {
    // The angle goes 10, 0, -10, 0, so the wiggle ends where it began and can repeat without
    // drifting.
    return Sequence::create(
        {RotateBy::create(kWiggleSeconds, 10), RotateBy::create(kWiggleSeconds, -10),
         RotateBy::create(kWiggleSeconds, -10), RotateBy::create(kWiggleSeconds, 10)});
}

// Scale to (x - 0.1, y - 0.1) and back, 0.5 s each way.
std::shared_ptr<Action> pulse(float x, float y) {
    // The targets are absolute, so the caller must pass the resting scale. With (1, 1) the node
    // shrinks to (0.9, 0.9) and returns to (1, 1).
    return Sequence::create(
        {ScaleTo::create(kPulseSeconds, x - 0.1f, y - 0.1f), ScaleTo::create(kPulseSeconds, x, y)});
}

// Doors open by kDoorOpen after a short delay and close after `stayOpen`.
void runDoors(Node* left, Node* right, float stayOpen) {
    // The moves are relative and cancel out: the left door goes -60 then +60, the right one the
    // reverse. A run must start from closed doors to end with them closed. The set-up run takes
    // 0.1 + 0.4 + 1 + 0.4 = 1.9 s, which is less than kInputDelay, so it is over before a tap on
    // play can start another.
    Vec2 open = kDoorOpen;
    left->runAction(Sequence::create(
        {DelayTime::create(kDoorDelay), MoveBy::create(kDoorSeconds, Vec2{-open.x, 0}),
         DelayTime::create(stayOpen), MoveBy::create(kDoorSeconds, open)}));
    right->runAction(Sequence::create(
        {DelayTime::create(kDoorDelay), MoveBy::create(kDoorSeconds, open),
         DelayTime::create(stayOpen), MoveBy::create(kDoorSeconds, Vec2{-open.x, 0})}));
}

RandomSource& randomSource() {
    return Engine::current()->random();
}
AudioService& audio() {
    return Engine::current()->audio();
}
}  // namespace

std::shared_ptr<Scene> MainScreen::createScene() {
    return sceneWith(MainScreen::create());
}

std::shared_ptr<MainScreen> MainScreen::create() {
    return makeNode<MainScreen>();
}

bool MainScreen::init() {
    if (!Layer::init()) return false;

    // The store scene's init makes the opposite pair of calls, so the two screens swap these ads
    // between them.
    adPlugin().show("home");
    adPlugin().hide("top_banner");

    // The title music starts whatever the sound state; with sound off its
    // volume is 0, and switching sound on makes it audible.
    scheduleOnce(
        [] {
            audio().stopBackgroundMusic();
            audio().playBackgroundMusic("MainMusic.mp3", true);
        },
        kMusicDelay, "music");

    // The sound button must exist before applySoundState, which sets its picture.
    createSideButtons();
    applySoundState();
    createBackdrop();

    // Play button and title start at scale 0.
    playButton_ = createSprite(this, "Main_Play.png", kPlayPosition, 0.0f);
    // The type of the last argument matters: a float is the scale, while a whole number, as for
    // the side buttons, is the z order.
    title_ = createSprite(this, "Main_Tittle.png", kTitleStart, 0.0f);
    // The play button's intro starts at 0.5 s, together with the title's drop. SecondAction
    // follows at about 1 s, when the title has reached its place and full size, because its
    // bobbing is relative to that place.
    title_->runAction(Sequence::create({
        DelayTime::create(kTitleDelay),
        CallBack::create([this] { startPlayButtonIntro(); }),
        Spawn::create({EaseExponentialOut::create(MoveBy::create(kTitleDropSeconds, kTitleDrop)),
                       ScaleTo::create(kTitleDropSeconds, 1)}),
        CallBack::create([this] { SecondAction(); }),
    }));

    createTrolleys();
    createCharacters();

    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](const Touch& t) { return onTouchBegan(t); };
    addEventListener(touchListener_);
    // Has to come after the listener is created, since DisableTouch uses the pointer unchecked.
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, kInputDelay, "enableTouch");
    // The key listener doesn't exist before this runs, so an early back key does nothing here.
    scheduleOnce([this] { EnableKeyback(); }, kInputDelay, "enableKeyback");
    return true;
}

void MainScreen::createSideButtons() {
    privacyButton_ = createSprite(this, "Privacy policy.png", kPrivacyPosition, kPrivacyZ);
    privacyButton_->setScale(kPrivacyScale);

    struct SideButton {
        // Points at the member to fill, so one loop can create all four buttons.
        std::shared_ptr<Sprite>* slot;
        const char* file;
        float y;
        float slideDelay;
    };
    const SideButton buttons[] = {
        {&soundButton_, "Common_SoundOn.png", kSoundY, kSoundSlideDelay},
        {&shareButton_, "Common_Share.png", kShareY, kShareSlideDelay},
        {&rateButton_, "Common_RateUs.png", kRateY, kRateSlideDelay},
        {&moreButton_, "Common_More.png", kMoreY, kMoreSlideDelay},
    };
    // BtnX multiplies only the x scale. The press effects in onTouchBegan are given the same
    // {BtnX, 1}, and the two must agree or a tapped button would settle at another size.
    for (const auto& b : buttons) {
        *b.slot = createSprite(this, b.file, Vec2{kSideButtonStartX, b.y}, kSideButtonZ);
        (*b.slot)->setScaleX((*b.slot)->getScaleX() * BtnX);
        (*b.slot)->runAction(Sequence::create(
            {DelayTime::create(b.slideDelay),
             EaseElasticOut::create(MoveBy::create(kSlideSeconds, kSideButtonSlide),
                                    kElasticPeriod)}));
    }
}

// Call this after each change of `music`. The music keeps playing at volume 0, so switching sound
// on needs no restart.
void MainScreen::applySoundState() {
    soundButton_->setTexture(music ? "Common_SoundOn.png" : "Common_SoundOff.png");
    float volume = music ? 1.0f : 0.0f;
    audio().setEffectsVolume(volume);
    audio().setBackgroundMusicVolume(volume);
}

void MainScreen::createBackdrop() {
    background_ = createBackground(this, "Main_BG.jpg");

    sun_ = Skeleton::createWithFiles("Sun.json", "Sun.atlas", 1);
    sun_->setPosition(kSunPosition);
    sun_->setScale(kSunScale * BtnX, kSunScale);
    addChild(sun_);
    sun_->setAnimation(1, "Idle", false);
    // "Idle" above plays once, and from then on one more one-shot animation is queued every 2.6667
    // s, chosen by the lowest random bit. The callback belongs to an action run on the sun itself,
    // so it captures a plain pointer and doesn't add an owner.
    sun_->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(kSunQueueInterval), CallBack::create([sun = sun_.get()] {
             sun->addAnimation(1, (randomSource().next() & 1) ? "Idle_EB" : "Idle", false, 0);
         })})));

    createSprite(this, "Main_UpBlock.png", kUpBlockPosition);
    createSprite(this, "Main_BGBack.png", kBgBackPosition);
    createSprite(this, "Main_BgUp.png", kBgUpPosition);

    leftDoor_ = createSprite(this, "Main_Door.png", kLeftDoorPosition);
    leftDoor_->setTag(kLeftDoorTag);
    rightDoor_ = createSprite(this, "Main_Door.png", kRightDoorPosition);
    // Both doors use one picture, and the right one is its mirror image.
    rightDoor_->setFlippedX(true);
    rightDoor_->setTag(kRightDoorTag);
    runDoors(leftDoor_.get(), rightDoor_.get(), kDoorStayOpen);
}

// The spawn lasts as long as its longest part, the 2 s move, although the button is full size
// after 1 s. A 2 s wiggle follows, then the endless loop of 1 s pulse and 2 s wiggle.
void MainScreen::startPlayButtonIntro() {
    Sprite* play = playButton_.get();
    play->runAction(Sequence::create({
        Spawn::create({EaseBounceOut::create(ScaleTo::create(kIntroScaleSeconds, BtnX, 1)),
                       RotateBy::create(kIntroSpinSeconds, 360),
                       EaseElasticOut::create(MoveTo::create(kIntroMoveSeconds, kPlayPosition),
                                              kElasticPeriod)}),
        wiggle(),
        CallBack::create([play] {
            // Read here, after the intro, because the button starts at scale 0. Reading the scale
            // when the sequence is built would make it pulse around 0.
            float x = play->getScaleX(), y = play->getScaleY();
            play->runAction(RepeatForever::create(Sequence::create({pulse(x, y), wiggle()})));
        }),
    }));
}

void MainScreen::createTrolleys() {
    // Drawn once at set-up, in this order.
    float u1 = randomSource().uniform(), u2 = randomSource().uniform();
    // The draws are separate statements because the order in which function arguments are
    // evaluated is not fixed, and a repeatable random source would then give different waits.
    float u3 = randomSource().uniform(), u4 = randomSource().uniform();

    // The first trolley is mirrored and stands still. The other three roll back and forth by equal
    // steps, so they don't wander off.
    trolleys_[0] = createSprite(this, "Main_Trolly.png", kTrolleyA, -1.0f, 1.0f);
    trolleys_[1] = createSprite(this, "Main_Trolly.png", kTrolleyB);
    trolleys_[2] = createSprite(this, "Main_Trolly.png", kTrolleyC);
    trolleys_[3] = createSprite(this, "Main_Trolly.png", kTrolleyD);

    // The random part is drawn once, so each trolley keeps its own rhythm. With u1 = 0.5 this one
    // waits 1.5 s before every trip.
    trolleys_[1]->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(1 + u1), MoveBy::create(1, Vec2{10, 0}),
                          DelayTime::create(0.2f), MoveBy::create(1, Vec2{-10, 0})})));
    trolleys_[2]->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(1, Vec2{-5, 0}), DelayTime::create(0.2f),
                          MoveBy::create(1, Vec2{5, 0}), DelayTime::create(1 + u2)})));
    trolleys_[3]->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.5f + 0.5f * u3), MoveBy::create(1, Vec2{-10, 0}),
                          DelayTime::create(0.2f), MoveBy::create(1, Vec2{10, 0}),
                          DelayTime::create(0.5f + 0.5f * u4)})));
}

void MainScreen::createCharacters() {
    character_ = Skeleton::createWithFiles("Front_M_2.json", "Front_M_2.atlas", 1);
    character_->setPosition(kCharacterPosition);
    character_->setScale(kCharacterScale * BtnX, kCharacterScale);
    addChild(character_);
    character_->setAnimation(1, "Idle", false);
    // Masking with 3 gives 0 to 3, which fits the four entries of kCharacterIdles. Change the mask
    // if the list changes length.
    character_->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(kCharacterQueueInterval), CallBack::create([c = character_.get()] {
             c->addAnimation(1, kCharacterIdles[randomSource().next() & 3], false, 0);
         })})));

    car_ = Skeleton::createWithFiles("Car.json", "Car.atlas", 1);
    car_->setPosition(kCarStart);
    car_->setScale(kCarScale * BtnX, kCarScale);
    addChild(car_, kCarZ);
    car_->setAnimation(1, "Run", true);
}

// Each cycle moves 4 down and 4 up and restores the scale to 1, so the title keeps its place
// however long the screen stays open.
void MainScreen::SecondAction() {
    title_->runAction(RepeatForever::create(Sequence::create({
        Spawn::create({MoveBy::create(kTitleBobSeconds, Vec2{0, -4}),
                       ScaleTo::create(kTitleBobSeconds, 1, 0.99f)}),
        Spawn::create({MoveBy::create(kTitleBobSeconds, Vec2{0, 4}),
                       ScaleTo::create(kTitleBobSeconds, 1, 1)}),
    })));
    CarRunning1();
}

// Each pass redraws the car's look and its wait, which is why it calls itself at the end instead
// of using RepeatForever. With r = 7, 7 % 3 = 1, so Car_2 is shown and the other two are made
// transparent.
void MainScreen::CarRunning1() {
    uint32_t r = randomSource().next();
    for (int i = 0; i < 3; ++i)
        if (auto* slot = car_->findSlot(kCarSlots[i]))
            slot->setOpacity(i == int(r % 3) ? 1.0f : 0.0f);
    // Clears any earlier drive, so two sequences never pull the car at once.
    car_->stopAllActions();
    car_->setPosition(kCarLoopStart);
    car_->setScale(kCarLoopScale * BtnX, kCarLoopScale);
    // The wait is 3, 4 or 5 s. With the 4 s drive, a pass starts every 7 to 9 s.
    float wait = 3.0f + static_cast<float>(randomSource().next() % 3);
    car_->runAction(
        Sequence::create({MoveTo::create(kCarDriveSeconds, kCarLoopEnd), DelayTime::create(wait),
                          CallBack::create([this] { CarRunning1(); })}));
}

void MainScreen::EnableTouch() {
    touchListener_->setEnabled(true);
}
void MainScreen::DisableTouch() {
    touchListener_->setEnabled(false);
}

void MainScreen::EnableKeyback() {
    // Reuses the listener on later calls. A second one would show the exit prompt twice for one
    // key press.
    if (keyListener_) {
        keyListener_->setEnabled(true);
        return;
    }
    keyListener_ = KeyListener::create();
    keyListener_->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    addEventListener(keyListener_);
}

// Tests the buttons in a fixed order and the first hit wins, so overlapping buttons never both
// react. The boxes are compared in this layer's own space, which works because the buttons are its
// direct children. A miss also returns true, so the touch is claimed either way.
bool MainScreen::onTouchBegan(const Touch& touch) {
    Vec2 p = convertToNodeSpace(touch.getLocation());
    auto hit = [p](const std::shared_ptr<Sprite>& s) {
        return s->getBoundingBox().containsPoint(p);
    };
    if (hit(privacyButton_)) {
        runPressEffect(privacyButton_.get(), {kPrivacyScale, kPrivacyScale});
        audio().playEffect("OtherButton.mp3");
        Engine::current()->system().openUrl(kPrivacyPolicyUrl);
    } else if (hit(playButton_)) {
        tapPlay();
    } else if (hit(rateButton_)) {
        audio().playEffect("OtherButton.mp3");
        runPressEffect(rateButton_.get(), {BtnX, 1});
        AdHelper::OpenRate();
    } else if (hit(moreButton_)) {
        audio().playEffect("OtherButton.mp3");
        runPressEffect(moreButton_.get(), {BtnX, 1});
        Engine::current()->system().openUrl(kDeveloperPageUrl);
    } else if (hit(shareButton_)) {
        tapShare();
    } else if (hit(soundButton_)) {
        tapSound();
    }
    return true;
}

// Plays a short farewell and then changes scene. The doors need 0.1 + 0.4 = 0.5 s to open, exactly
// kPlaySceneDelay, so raising the door times alone would cut the opening short.
void MainScreen::tapPlay() {
    runDoors(leftDoor_.get(), rightDoor_.get(), kDoorStayOpenOnPlay);
    float x = playButton_->getScaleX(), y = playButton_->getScaleY();
    playButton_->runAction(RepeatForever::create(pulse(x, y)));
    // Stops a second tap from starting the farewell again during the delay.
    DisableTouch();
    // The queueing action has to go first, or it would go on adding idles. Clearing the tracks
    // then drops those already queued, so the happy loop starts at once.
    character_->stopAllActions();
    character_->clearTracks();
    character_->setAnimation(1, "Full_Happy", true);
    audio().playEffect("successparticle.mp3");
    auto stars = ParticleSystem::create("smallstarexpor.plist");
    stars->setPosition(playButton_->getPosition());
    // The burst removes itself when done, so no member keeps track of it.
    stars->setAutoRemoveOnFinish(true);
    addChild(stars);
    scheduleOnce([this] { ReplaceScene(); }, kPlaySceneDelay, "play");
}

// Draws this screen into a window-sized picture, saves it, and opens the share dialog a little
// later. LevelScreen::ShowSaleBoardPicture uses the same file name for the store's sale board.
void MainScreen::tapShare() {
    audio().playEffect("OtherButton.mp3");
    runPressEffect(shareButton_.get(), {BtnX, 1});
    auto& textures = Engine::current()->textures();
    textures.removeAllTextures();
    textures.removeUnusedTextures();

    Size win = Engine::current()->director().getWinSize();
    sharePicture_ =
        RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    sharePicture_->setPosition(win.width / 2, win.height / 2);
    Sprite* sideButtons[] = {soundButton_.get(), shareButton_.get(), rateButton_.get(),
                             moreButton_.get()};
    // Hidden just for the drawing and shown again within this same call, so the buttons are
    // missing from the picture but not from the screen. The privacy button isn't in the list and
    // is drawn.
    for (auto* b : sideButtons)
        b->setVisible(false);
    // Drawing goes to the picture only between begin and end.
    sharePicture_->begin();
    sharePicture_->render(this);
    sharePicture_->end();
    for (auto* b : sideButtons)
        b->setVisible(true);
    sharePicture_->saveToFile(kSharePictureName, true);
    // The delay gives the save time before the file is used. The picture is held in a member, so
    // it outlives this function.
    scheduleOnce([] { AdHelper::OpenShare(kSharePictureName); }, kShareDelay, "share");
}

// The click is requested before the flag flips, so it starts under the old volume.
void MainScreen::tapSound() {
    audio().playEffect("OtherButton.mp3");
    runPressEffect(soundButton_.get(), {BtnX, 1});
    music = !music;
    applySoundState();
}

// The member hides the global function of the same name. Without the leading colons the call would
// find the member, which takes no argument, and not compile.
void MainScreen::ReplaceScene() {
    ::ReplaceScene(LevelScreen::createScene());
}

// The prompt gets a static function, so its answer doesn't depend on this screen still existing.
void MainScreen::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    showExitPrompt(&MainScreen::onNativeAlertDismissed);
}

void MainScreen::onNativeAlertDismissed(int /*tag*/, NativeAlert::ButtonType button) {
    answerExitPrompt(button);
}

// A listener that hasn't been created yet counts as disabled, as the key listener does during the
// first two seconds.
Json MainScreen::stateForDump() const {
    Json state = Json::object();
    state["touchEnabled"] = touchListener_ && touchListener_->isEnabled();
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    return state;
}
