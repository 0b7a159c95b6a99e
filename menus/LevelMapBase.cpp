/*
 * Builds a map page from its layout and turns a tap into either leaving the map or opening a game.
 * onTouchBegan() picks the target, and both tap handlers switch touches off before scheduling
 * their delayed step, so a second tap cannot start another. The chosen game travels through the
 * global SelectedLevel, which tapIcon() writes and OpenLevels() reads half a second later. Pages
 * differ in their layout and in two hooks that are called while init() builds the map.
 */
#include "menus/LevelMapBase.h"

#include <string>
#include <vector>

#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/ActivityRegistry.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr int kIconZ = 100;
constexpr int kBackButtonZ = 100;
constexpr float kBackButtonScale = 0.3f;
constexpr int kWalkerZ = 100;
constexpr int kStarsZ = 100;
// The background is stretched on the phone class, where the store scene
// (and the map with it) shrinks horizontally.
constexpr float kPhoneBackgroundScaleX = 1.26f;
// Tap bounce: squash wide, then tall, then back.
constexpr float kBounceWide = 1.1f, kBounceNarrow = 0.85f;

// --- timings -----------------------------------------------------------------
constexpr float kSwaySeconds = 0.5f;
constexpr float kGlowBlinkSeconds = 0.25f;
constexpr float kBounceFirstSeconds = 0.15f, kBounceSecondSeconds = 0.2f,
                kBounceThirdSeconds = 0.15f;
constexpr float kLeaveDelay = 0.3f;
// Equal to the length of the tap bounce, 0.15 + 0.2 + 0.15 seconds, so the game opens as the icon
// comes to rest. Change them together.
constexpr float kOpenGameDelay = 0.5f;
constexpr float kKeybackDelay = 2.0f;
constexpr float kIdleQueueInterval = 2.0f;

constexpr int kTapBounceTag = 0x7a9;
// 15 + 4 - 1 = 18, the upper bound OpenLevels() accepts.
constexpr int kLastGameCode = LevelMapBase::kFirstGameCode + LevelMapBase::kIconCount - 1;

RandomSource& randomSource() {
    return Engine::current()->random();
}
AudioService& audio() {
    return Engine::current()->audio();
}

// The second leg undoes the first, so the sprite does not drift: a step of (-20, 0) is followed by
// (20, 0), one full swing a second.
std::shared_ptr<Action> sway(Vec2 step) {
    return RepeatForever::create(
        Sequence::create({MoveBy::create(kSwaySeconds, step),
                          MoveBy::create(kSwaySeconds, Vec2{-step.x, -step.y})}));
}

// The squash from (sx, sy) and back to it. A bounce still running is cut
// off at the resting scale first, so the icon never keeps a squashed scale.
void runTapBounce(Node* icon, Vec2 restingScale) {
    Vec2 from{icon->getScaleX(), icon->getScaleY()};
    if (icon->getActionByTag(kTapBounceTag)) {
        icon->stopActionByTag(kTapBounceTag);
        icon->setScale(restingScale.x, restingScale.y);
        from = restingScale;
    }
    // The targets are absolute scales worked out from the resting one. From (1, 1) the icon goes
    // to (1.1, 0.85), then (0.85, 1.1), then back to (1, 1).
    auto bounce = Sequence::create({
        EaseBounceOut::create(
            ScaleTo::create(kBounceFirstSeconds, from.x * kBounceWide, from.y * kBounceNarrow)),
        EaseBounceIn::create(
            ScaleTo::create(kBounceSecondSeconds, from.x * kBounceNarrow, from.y * kBounceWide)),
        EaseBounceOut::create(ScaleTo::create(kBounceThirdSeconds, from.x, from.y)),
    });
    // The tag is how the next tap finds a bounce that is still running.
    bounce->setTag(kTapBounceTag);
    icon->runAction(bounce);
}

// The candidate names, shuffled a random number of times (at least twice):
// before each shuffle a fresh r is drawn, and the shuffling stops once the
// count of shuffles made exceeds (r mod 10) + 1.
std::vector<std::string> shuffledCharacters(std::span<const char* const> candidates) {
    std::vector<std::string> names(candidates.begin(), candidates.end());
    // The limit lies between 1 and 10, so the first two passes cannot stop and the twelfth must: 2
    // to 11 shuffles. If r ends in 0 on the third pass, the limit is 1 and the loop stops after
    // two shuffles.
    for (uint32_t made = 0;; ++made) {
        uint32_t r = randomSource().next();
        if (made > r % 10 + 1) break;
        randomSource().shuffle(names.begin(), names.end());
    }
    return names;
}
}  // namespace

void runLevelMapIdleCycle(Skeleton* character) {
    // Drops the looping "Run" that createWalkers() started, so the character stops running once it
    // has arrived.
    character->clearTracks();
    character->setAnimation(1, "Idle", false);
    character->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(kIdleQueueInterval), CallBack::create([character] {
                              bool special = randomSource().next() % 3 == 0;
                              character->addAnimation(1, special ? "Idle_EB" : "Idle", false, 0);
                          })})));
}

bool LevelMapBase::init() {
    if (!Layer::init()) return false;

    adPlugin().hide("home");
    adPlugin().show("top_banner");

    background_ = createBackground(this, layout_.background);
    for (int i = 0; i < kIconCount; ++i) {
        const LevelMapIcon& entry = layout_.icons[i];
        icons_[i] = createSprite(this, entry.file, entry.position, kIconZ);
        icons_[i]->setScale(entry.scale);
        icons_[i]->setOpacity(entry.opacity);
        // Called from init() and not from the constructor, where a page's override would not be
        // reached yet. Icons with a higher index do not exist at this point.
        decorateIcon(i, *icons_[i]);
    }
    createBackButton();
    createWalkers();
    if (isIphone) background_->setScaleX(kPhoneBackgroundScaleX);

    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    // Taps act when the finger goes down; moving and lifting do nothing.
    touchListener_->onTouchBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touchListener_->onTouchMoved = [](const Touch&) {};
    touchListener_->onTouchEnded = [](const Touch&) {};
    addEventListener(touchListener_);
    EnableTouch();
    scheduleOnce([this] { EnableKeyback(); }, kKeybackDelay, "enableKeyback");
    return true;
}

void LevelMapBase::createBackButton() {
    Vec2 position = layout_.backButtonPosition;
    // With edge -1 and an iWidth of 10, an x of 95 becomes 85; with edge 1 it becomes 105.
    position.x += static_cast<float>(layout_.backButtonEdge * iWidth);

    backButton_ = createSprite(this, "OpenPopup1.png", position, kBackButtonZ);
    backButton_->setScale(kBackButtonScale);
    backButton_->setFlippedX(layout_.backButtonMirrored);
    backButton_->runAction(sway(layout_.swayStep));

    // Same place and same sway as the button, so the blinking glow stays in line with it.
    backGlow_ = createSprite(this, "OpenPopup2.png", position, kBackButtonZ);
    backGlow_->setScale(kBackButtonScale);
    backGlow_->setFlippedX(layout_.backButtonMirrored);
    backGlow_->runAction(sway(layout_.swayStep));
    backGlow_->runAction(RepeatForever::create(Blink::create(kGlowBlinkSeconds, 1)));
    backGlow_->setScale(layout_.glowScale);

    Size glow = backGlow_->getContentSize();
    // The badge is the button's child, so it sways along and vanishes when tapIcon() scales the
    // button to 0. Its place is measured from the glow's size: a width of 200 and an offset of 40
    // give x 140.
    createSprite(backButton_.get(), "Shop_1.png",
                 Vec2{layout_.badgeOffsetX + glow.width / 2, glow.height / 2});
}

void LevelMapBase::createWalkers() {
    std::vector<std::string> names = shuffledCharacters(layout_.characters);
    onCharactersChosen(names);
    // Stops at the shorter list. With two names and one walker, the shuffle decides which of the
    // two characters appears.
    for (size_t i = 0; i < layout_.walkers.size() && i < names.size(); ++i) {
        const LevelMapWalker& walker = layout_.walkers[i];
        auto character = Skeleton::createWithFiles(names[i] + ".json", names[i] + ".atlas", 1);
        addChild(character, kWalkerZ);
        // The run loops from the start, also during the walker's delay, until the idle cycle takes
        // over.
        character->setAnimation(1, "Run", true);
        character->setScale(walker.scale.x, walker.scale.y);
        character->setPosition(walker.start);
        // The walk is relative to the start: from x 1396, a walk of -500 over 3 seconds ends at
        // 896.
        character->runAction(Sequence::create({
            DelayTime::create(walker.delay),
            MoveBy::create(walker.seconds, walker.walk),
            CallBack::create([c = character.get()] { runLevelMapIdleCycle(c); }),
        }));
    }
}

void LevelMapBase::EnableTouch() {
    touchListener_->setEnabled(true);
}
void LevelMapBase::DisableTouch() {
    touchListener_->setEnabled(false);
}

void LevelMapBase::TouchMethod(float delay) {
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, delay, "touchMethod");
}

void LevelMapBase::EnableKeyback() {
    if (keyListener_) {
        keyListener_->setEnabled(true);
        return;
    }
    keyListener_ = KeyListener::create();
    keyListener_->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
    addEventListener(keyListener_);
}

void LevelMapBase::DisableKeyback() {
    if (keyListener_) keyListener_->setEnabled(false);
}

Node* LevelMapBase::backButton() {
    return backButton_.get();
}

// Gives null for an index outside 0 to 3, and also before init() has created the icons.
Sprite* LevelMapBase::icon(int index) const {
    return index >= 0 && index < kIconCount ? icons_[index].get() : nullptr;
}

// The back key is the store scene's to act on (it gets the same release);
// the map only stops listening.
void LevelMapBase::onKeyReleased(KeyCode key) {
    if (key == KeyCode::Back) DisableKeyback();
}

bool LevelMapBase::onTouchBegan(const Touch& touch) {
    // An open game blocks the whole map, even when the listener has been switched on again.
    if (getChildByTag(kActivityTag)) return true;
    // The sprites are children of the map, so their boxes are in its coordinates and the touch has
    // to be converted first.
    Vec2 p = convertToNodeSpace(touch.getLocation());
    // Tested before the icons, so the back button wins where the two overlap.
    if (backButton_->getBoundingBox().containsPoint(p)) {
        tapBackButton();
        return true;
    }
    for (int i = 0; i < kIconCount; ++i) {
        if (icons_[i]->getBoundingBox().containsPoint(p)) {
            // A game that is not in the build yet would leave the map with
            // its touches off for good: its icon does nothing instead.
            if (ActivityRegistry::find(kFirstGameCode + i)) tapIcon(i);
            // The first icon hit ends the search even if its game is not registered, so an
            // overlapping icon with a higher index does not react in its place.
            break;
        }
    }
    return true;
}

void LevelMapBase::tapBackButton() {
    // Keeps further taps from scheduling a second removal or opening a game during the 0.3 seconds
    // before the map goes.
    DisableTouch();
    audio().playEffect("TapSound.mp3");
    // Run on the map itself: if something else removes the map first, the
    // removal never comes.
    runAction(Sequence::create(
        {DelayTime::create(kLeaveDelay), CallBack::create([this] { removeFromParent(); })}));
}

void LevelMapBase::tapIcon(int index) {
    Sprite* tapped = icons_[index].get();
    DisableTouch();
    // Taken from the layout and not from the sprite, whose current scale may be in the middle of a
    // bounce.
    float resting = layout_.icons[index].scale;
    runTapBounce(tapped, {resting, resting});
    // Scales the badge away with it, but not the separate glow. This class does not restore the
    // scale; code holding the pointer from backButton() can.
    backButton_->setScale(0);

    auto stars = ParticleSystem::create("smallstarexpor.plist");
    stars->setAutoRemoveOnFinish(true);
    stars->setPosition(tapped->getPosition());
    addChild(stars, kStarsZ);
    audio().playEffect("successparticle.mp3");

    // Icon 2 gives code 17. OpenLevels() reads this only after the delay, so a write from
    // elsewhere in between would change which game opens.
    SelectedLevel = kFirstGameCode + index;
    scheduleOnce([this] { OpenLevels(); }, kOpenGameDelay, "openLevels");
}

// Reads the global afresh and checks each stage: the code's range, the registry entry, its factory
// and the game it returns. Any of them missing means nothing opens.
void LevelMapBase::OpenLevels() {
    if (SelectedLevel < kFirstGameCode || SelectedLevel > kLastGameCode) return;
    const ActivityEntry* entry = ActivityRegistry::find(SelectedLevel);
    if (!entry || !entry->create) return;
    auto game = entry->create();
    if (!game) return;
    openActivity(this, game);
}

Json LevelMapBase::stateForDump() const {
    Json state = Json::object();
    state["touchEnabled"] = touchListener_ && touchListener_->isEnabled();
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    // The same test onTouchBegan() uses to ignore taps.
    state["gameOpen"] = getChildByTag(kActivityTag) != nullptr;
    return state;
}
