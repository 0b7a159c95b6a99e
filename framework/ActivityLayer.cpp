#include "framework/ActivityLayer.h"

#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
constexpr float kPhoneScaleX = 0.8f;
constexpr float kKeybackDelay = 2.0f;
constexpr float kMapBackButtonScale = 0.3f;
constexpr float kMapTouchPause = 1.0f;
constexpr int kSlotCount = 10;

// The slot's flag, or null for a LevelTag outside the flag arrays.
bool* slotFlag(bool (&flags)[kSlotCount]) {
    if (LevelTag < 0 || LevelTag >= kSlotCount) return nullptr;
    return &flags[LevelTag];
}
}  // namespace

bool ActivityLayer::init() {
    if (!Layer::init()) return false;
    // Centred, so the phone-class shrink is about the middle of the window;
    // at scale 1 the layer's coordinates stay the window's.
    Size win = getContentSize();
    setAnchorPoint({0.5f, 0.5f});
    setPosition(win.width / 2, win.height / 2);

    // Fun-zone games get their code from the map before they are made.
    if (traits_.pop != PopKind::FunZone) SelectedLevel = traits_.code;

    hint_ = HintAnimation::create();
    if (!hint_) return false;
    addChild(hint_, traits_.overlayZ);

    if (randomSet_.count() > 0) randomSet_.random();
    if (!buildActivity()) return false;

    if (isIphone && traits_.shrinkOnPhone) setScaleX(kPhoneScaleX);

    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](const Touch& t) { return TouchBegan(t); };
    touchListener_->onTouchMoved = [this](const Touch& t) { TouchMoved(t); };
    touchListener_->onTouchEnded = [this](const Touch& t) { TouchEnded(t); };
    // A touch the system cancels ends like any other, so nothing stays held.
    touchListener_->onTouchCancelled = [this](const Touch& t) { TouchEnded(t); };
    addEventListener(touchListener_);
    EnableTouch();

    scheduleOnce([this] { EnableKeyback(); }, kKeybackDelay, "enableKeyback");
    return true;
}

Json ActivityLayer::stateForDump() const {
    Json state = Json::object();
    state["code"] = traits_.code;
    state["touchEnabled"] = touchListener_ && touchListener_->isEnabled();
    state["keybackEnabled"] = keyListener_ && keyListener_->isEnabled();
    return state;
}

// --- input switches ------------------------------------------------------------

void ActivityLayer::EnableTouch() {
    if (touchListener_) touchListener_->setEnabled(true);
}

void ActivityLayer::DisableTouch() {
    if (touchListener_) touchListener_->setEnabled(false);
}

void ActivityLayer::TouchMethod(float delay) {
    DisableTouch();
    scheduleOnce([this] { EnableTouch(); }, delay, "touchMethod");
}

void ActivityLayer::EnableKeyback() {
    if (keyListener_) removeEventListener(keyListener_.get());
    keyListener_ = KeyListener::create();
    keyListener_->onKeyReleased = [this](KeyCode key) { KeyReleased(key); };
    addEventListener(keyListener_);
    keyListener_->setEnabled(true);
}

void ActivityLayer::DisableKeyback() {
    if (keyListener_) keyListener_->setEnabled(false);
}

bool ActivityLayer::TouchBegan(const Touch& /*touch*/) {
    return true;
}
void ActivityLayer::TouchMoved(const Touch& /*touch*/) {}
void ActivityLayer::TouchEnded(const Touch& /*touch*/) {}

void ActivityLayer::KeyReleased(KeyCode key) {
    if (key == KeyCode::Back) DisableKeyback();
}

// --- closing -------------------------------------------------------------------

void ActivityLayer::releasePicturesOnClose() {
    // This layer's pictures go once it is destroyed, at the end of the frame.
    if (engine::Engine* engine = engine::Engine::current())
        engine->director().releaseUnusedTexturesSoon();
}

void ActivityLayer::PopView() {
    Node* parent = getParent();
    // Closed already (a second PopView from a late call back).
    if (!parent) return;

    switch (traits_.pop) {
        case PopKind::Customer:
        case PopKind::Manager: {
            bool manager = traits_.pop == PopKind::Manager;
            bool* pending = slotFlag(manager ? isDanger : isBuyer);
            if (auto* store = dynamic_cast<StoreScreenHost*>(parent)) {
                // A task left early keeps its slot pending.
                if (pending && !*pending) {
                    if (manager)
                        store->CheckManager();
                    else
                        store->Checkbuyer();
                }
                store->checkAd();
            }
            break;
        }
        case PopKind::FunZone:
            if (auto* map = dynamic_cast<LevelMapHost*>(parent)) {
                if (Node* back = map->backButton()) back->setScale(kMapBackButtonScale);
                map->TouchMethod(kMapTouchPause);
            }
            break;
    }
    SelectedLevel = 0;
    releasePicturesOnClose();
    removeFromParent();
}

void ActivityLayer::handOverTo(const std::shared_ptr<ActivityLayer>& next) {
    Node* parent = getParent();
    if (!parent || !next) return;
    openActivity(parent, next);
    releasePicturesOnClose();
    removeFromParent();
}

void openActivity(Node* screen, const std::shared_ptr<Node>& activity) {
    if (!screen || !activity) return;
    activity->setScaleX(1.0f);
    screen->addChild(activity, kActivityZ, kActivityTag);
}
