// The manager's tasks (phase 3), the ways out of the store and back into
// it: the home button and the back key (to the title screen), the two
// fun-zone bubbles (to the level maps), and checkAd, the return step of
// every activity closed into the store.

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "app/PressEffect.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "framework/ActivityRegistry.h"
#include "menus/LevelScreen2.h"
#include "menus/LevelScreen3.h"
#include "menus/MainScreen.h"
#include "store/LevelScreen.h"
#include "store/LevelScreenLayout.h"

using namespace engine;
using namespace store;

namespace {
// --- layout ------------------------------------------------------------------
// Mark k belongs to manager slot k; mark 7 is a spare that is never drawn.
constexpr Vec2 kMarkPositions[LevelScreen::kMarks] = {
    {969.77f, 595.88f}, {190.36f, 301.01f}, {532, 419.98f},     {74.3f, 507.77f},
    {693.72f, 544.54f}, {828.44f, 397.06f}, {861.12f, 228.33f}, {861.12f, 228.33f},
};
constexpr int kMarkZ = 10;
constexpr float kMarkDip = -20;

constexpr Vec2 kHomeStart{-260, 636};
constexpr Vec2 kHomeSlide{300, 0};
constexpr Vec2 kFunZoneBubblePosition{930, 601};
constexpr Vec2 kShopBubblePosition{101, 50};
constexpr float kBubbleScale = 0.3f;
constexpr float kShopBadgeOffsetX = 25;
constexpr Vec2 kSway{20, 0};

// The trolley task keeps its own uniform scale on the tablet class.
constexpr int kTrolleySlot = 4;

// --- timings -----------------------------------------------------------------
constexpr float kMarkDipSeconds = 1;
constexpr float kHomeSlideDelay = 0.3f, kHomeSlideSeconds = 0.5f;
constexpr float kSwaySeconds = 0.5f;
constexpr float kHighlightBlinkSeconds = 0.25f;
constexpr float kLeaveDelay = 0.3f;
constexpr float kMapOpenDelay = 0.3f;
constexpr float kOpenSignDelay = 1;

AudioService& audio() {
    return Engine::current()->audio();
}

std::shared_ptr<Action> sway(Vec2 first) {
    return RepeatForever::create(Sequence::create(
        {MoveBy::create(kSwaySeconds, first), MoveBy::create(kSwaySeconds, first * -1)}));
}
}  // namespace

// --- task marks ------------------------------------------------------------------

void LevelScreen::createTaskMarks() {
    for (int k = 0; k < kMarks; ++k) {
        auto mark = createSprite(this, "Level_Denger.png", kMarkPositions[k], kMarkZ);
        mark->setTag(k);
        mark->setName("TaskMark" + std::to_string(k));
        mark->setOpacity(0);
        mark->runAction(
            RepeatForever::create(JumpBy::create(kMarkDipSeconds, Vec2{0, 0}, kMarkDip, 1)));
        // isDanger is only ever set for slots 0 to 6: the spare stays hidden.
        mark->setScale(k < kSlots && isDanger[k] ? 1.0f : 0.0f);
        marks_[k] = mark;
    }
}

void LevelScreen::ShowManagerActivities() {
    for (int k = 0; k < kSlots; ++k)
        if (isDanger[k]) marks_[k]->setOpacity(255);
}

bool LevelScreen::touchTaskMarks(Vec2 point) {
    // Marks of slots not drawn and of done tasks have scale 0 and are never
    // hit; pending marks are hit even before they become visible.
    for (int k = 0; k < kMarks; ++k) {
        if (!hits(marks_[k].get(), point)) continue;
        if (k >= kSlots || !isDanger[k]) return false;
        chooseManagerTask(k, marks_[k]->getPosition());
        return true;
    }
    return false;
}

void LevelScreen::chooseManagerTask(int slot, Vec2 starPosition) {
    DisableTouch();
    LevelTag = slot;
    runPressEffect(marks_[slot].get(), {1, 1});
    squashSection(sectionWithTag(kManagerTagBase + slot));
    burstStarsAt(starPosition);
    scheduleOnce([this] { OpenManagerActivities(); }, kOpenActivityDelay, "openActivity");
}

void LevelScreen::OpenManagerActivities() {
    if (LevelTag < 0 || LevelTag >= kSlots) return;
    openRegisteredActivity(managerActivityCode(LevelTag), LevelTag != kTrolleySlot || isIphone);
}

void LevelScreen::openRegisteredActivity(int code, bool resetScaleX) {
    // Another layer over the store (a level map) wins; nothing opens twice.
    std::shared_ptr<ActivityLayer> layer;
    if (!activityOpen()) {
        const ActivityEntry* entry = ActivityRegistry::find(code);
        if (entry && entry->create) layer = entry->create();
    }
    if (!layer) {
        // Nothing opened: the store stays usable.
        EnableTouch();
        return;
    }
    if (resetScaleX)
        openActivity(this, layer);
    else
        addChild(layer, kActivityZ, kActivityTag);
}

void LevelScreen::CheckManager() {
    if (LevelTag >= 0 && LevelTag < kMarks) {
        Sprite* mark = marks_[LevelTag].get();
        mark->stopAllActions();
        mark->setScale(0);
        mark->setTag(kDoneMarkTag);
    }
    for (int k = 0; k < kSlots; ++k)
        if (isDanger[k]) return;
    // The open sign comes once, when the last task of the day is done.
    if (phase_ != kPhaseManager) return;
    phase_ = kPhaseCustomers;
    scheduleOnce(
        [this] {
            showSign("Open1.png");
            AdHelper::showFullAd();
        },
        kOpenSignDelay, "openSign");
}

void LevelScreen::checkAd() {
    EnableTouch();
    adPlugin().hide("home");
    adPlugin().show("top_banner");
}

// --- navigation ----------------------------------------------------------------------

void LevelScreen::createNavigation() {
    float edge = static_cast<float>(iWidth);
    homeButton_ = createSprite(this, "Common_Home.png", kHomeStart - Vec2{edge, 0}, kNavigationZ);
    homeButton_->setName("HomeButton");
    homeButton_->runAction(
        Sequence::create({DelayTime::create(kHomeSlideDelay),
                          EaseElasticOut::create(MoveBy::create(kHomeSlideSeconds, kHomeSlide))}));

    // The fun-zone bubble with its badge at the centre, and its highlight.
    Vec2 funZoneAt = kFunZoneBubblePosition + Vec2{edge, 0};
    funZoneBubble_ = createSprite(this, "OpenPopup1.png", funZoneAt, kNavigationZ);
    funZoneBubble_->setScale(kBubbleScale);
    funZoneBubble_->setName("FunZoneBubble");
    Size size = funZoneBubble_->getContentSize();
    createSprite(funZoneBubble_.get(), "Funzone.png", Vec2{size.width / 2, size.height / 2});
    funZoneHighlight_ = createSprite(this, "OpenPopup2.png", funZoneAt, kNavigationZ);
    funZoneHighlight_->setScale(kBubbleScale);

    // The shop bubble, mirrored, with its badge off centre.
    Vec2 shopAt = kShopBubblePosition - Vec2{edge, 0};
    shopBubble_ = createSprite(this, "OpenPopup1.png", shopAt, kNavigationZ);
    shopBubble_->setScale(kBubbleScale);
    shopBubble_->setFlippedX(true);
    shopBubble_->setName("ShopBubble");
    size = shopBubble_->getContentSize();
    createSprite(shopBubble_.get(), "Shop2.png",
                 Vec2{kShopBadgeOffsetX + size.width / 2, size.height / 2});
    shopHighlight_ = createSprite(this, "OpenPopup2.png", shopAt, kNavigationZ);
    shopHighlight_->setScale(kBubbleScale);
    shopHighlight_->setFlippedX(true);

    funZoneBubble_->runAction(sway(kSway));
    funZoneHighlight_->runAction(sway(kSway));
    shopBubble_->runAction(sway(kSway * -1));
    shopHighlight_->runAction(sway(kSway * -1));
    for (Sprite* highlight : {funZoneHighlight_.get(), shopHighlight_.get()})
        highlight->runAction(RepeatForever::create(Blink::create(kHighlightBlinkSeconds, 1)));
}

bool LevelScreen::touchNavigation(Vec2 point) {
    if (hits(homeButton_.get(), point)) {
        DisableTouch();
        DisableKeyback();
        audio().playEffect(kTapSound);
        runPressEffect(homeButton_.get(), {1, 1});
        scheduleOnce([this] { goToTitle(); }, kLeaveDelay, "home");
        return true;
    }
    if (hits(funZoneBubble_.get(), point)) {
        openMap([] { return std::shared_ptr<Node>(LevelScreen2::create()); });
        return true;
    }
    if (hits(shopBubble_.get(), point)) {
        openMap([] { return std::shared_ptr<Node>(LevelScreen3::create()); });
        return true;
    }
    return false;
}

void LevelScreen::openMap(std::function<std::shared_ptr<Node>()> makeMap) {
    // Touches stay off until the map lies over the store, so a second tap
    // (a bubble, a mark, a customer) cannot open a second layer.
    DisableTouch();
    audio().playEffect(kTapSound);
    scheduleOnce(
        [this, makeMap = std::move(makeMap)] {
            if (!activityOpen()) {
                if (auto map = makeMap()) openActivity(this, map);
            }
            // The map's tag-555 child keeps the store's touches ignored until
            // the map removes itself.
            EnableTouch();
        },
        kMapOpenDelay, "openMap");
}

void LevelScreen::goToTitle() {
    Engine::current()->director().replaceScene(MainScreen::createScene(), 0);
}

void LevelScreen::onKeyReleased(KeyCode key) {
    // While an activity is open the key belongs to its hint overlay.
    if (key != KeyCode::Back || SelectedLevel != 0) return;
    DisableKeyback();
    DisableTouch();
    goToTitle();
}
