/*
 * Runs the game for a host: it builds the engine and the app, launches, and turns the host's calls
 * into director input and fixed 1/60 s frames. Input methods write their script line before they
 * act, and the wait for frames already stepped goes out ahead of it, so the script keeps the order
 * of the run. dump() gathers clock, globals, settings and node tree into one JSON object. The
 * alert registry, bridge, ad plugin and globals are shared by the whole process, so sessions must
 * follow one another, not overlap.
 */
#include "app/GameSession.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/AdNetwork.h"
#include "app/AndroidBridge.h"
#include "app/Globals.h"
#include "app/NativeAlert.h"
#include "engine/media/Skeleton.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/AudioService.h"
#include "engine/services/EventLog.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"

using namespace engine;

std::string defaultAssetRoot() {
#ifdef ZESTORA_ASSET_ROOT
    return ZESTORA_ASSET_ROOT;
#else
    // A relative path, so it depends on the working directory of the host.
    return "assets";
#endif
}

GameSession::GameSession(SessionOptions options) : options_(std::move(options)) {
    EngineOptions engineOptions;
    engineOptions.assetRoot = options_.assetRoot.empty() ? defaultAssetRoot() : options_.assetRoot;
    // An asset pack dropped in without its own manifest keeps the sizes of
    // the project's: every missing picture would otherwise lose its size.
    std::error_code ignored;
    std::string ownManifest = engineOptions.assetRoot + "/placeholders.txt";
    std::string projectManifest = defaultAssetRoot() + "/placeholders.txt";
    // With the error_code argument a path that cannot be examined counts as absent instead of
    // throwing. If neither manifest exists, manifestPath keeps its default.
    if (!std::filesystem::exists(ownManifest, ignored) &&
        std::filesystem::exists(projectManifest, ignored)) {
        engineOptions.manifestPath = projectManifest;
        std::fprintf(stderr, "zestora: %s has no placeholders.txt; using %s\n",
                     engineOptions.assetRoot.c_str(), projectManifest.c_str());
    }
    engineOptions.writableFolder = options_.writableFolder;
    engineOptions.seed = options_.seed;
    engineOptions.frameSize = options_.frameSize;
    engineOptions.showNames = options_.showNames;
    engine_ = std::make_unique<Engine>(engineOptions);
    engine_->events().setKeeping(options_.keepEvents);
    // The app keeps a reference to the engine, so the engine is made first and, in the destructor,
    // released last.
    app_ = std::make_unique<AppDelegate>(*engine_);
}

GameSession::~GameSession() {
    // Dialogs and ads of this run must not outlive it.
    NativeAlert::reset();
    // Replacing the bridge destroys its list of open dialogs. This happens while the engine still
    // exists.
    setAndroidBridge(std::make_unique<RecordingAndroidBridge>());
    setAdPlugin(std::make_unique<SimulatedAdNetwork>());
    app_.reset();
    engine_.reset();
}

bool GameSession::launch() {
    // Must come before the launch, which sets isIphone, iWidth and BtnX; a later reset would wipe
    // them. Saved settings are not touched, so the stored day carries over.
    resetGlobals();
    NativeAlert::reset();
    setAndroidBridge(std::make_unique<RecordingAndroidBridge>());
    setAdPlugin(std::make_unique<SimulatedAdNetwork>());
    return app_->applicationDidFinishLaunching();
}

bool GameSession::isRunning() const {
    return !engine_->director().hasEnded();
}
double GameSession::time() const {
    return engine_->director().getTime();
}
uint64_t GameSession::frame() const {
    return engine_->director().getFrame();
}

// --- the script of a session ----------------------------------------------

namespace {
// Nine significant digits read back to the same float.
std::string pointLine(const char* verb, Vec2 p) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.9g %.9g", verb, static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return text;
}
}  // namespace

// Counting starts at zero here, so frames stepped earlier are not in the new script. Call
// flushScript() before changing writers, or the old one misses its last wait.
void GameSession::recordScript(std::function<void(const std::string& line)> write) {
    script_ = std::move(write);
    framesSinceLine_ = 0;
}

void GameSession::flushScript() {
    // Two lines without a frame between them get no wait, so they replay within the same frame.
    if (!script_ || framesSinceLine_ == 0) return;
    // Seventeen digits: the runner's rounding gives back the same count.
    char text[64];
    // 90 frames are written as a wait of about 1.5 s, and wait() turns that back into 90 by
    // rounding 1.5 * 60.
    std::snprintf(text, sizeof text, "wait %.17g",
                  static_cast<double>(framesSinceLine_) * kFrameSeconds);
    // Cleared before the writer runs, so a writer that flushes again finds nothing left to write.
    framesSinceLine_ = 0;
    script_(text);
}

void GameSession::scriptLine(const std::string& line) {
    if (!script_) return;
    flushScript();
    script_(line);
}

// --- the clock and the input -------------------------------------------------

void GameSession::stepFrame() {
    // The frame is counted after the step and the observer comes last, so it sees the finished
    // frame.
    engine_->director().step(kFrameSeconds);
    if (script_) ++framesSinceLine_;
    if (frameObserver_) frameObserver_();
}

void GameSession::wait(double seconds) {
    // 0.05 s makes 3 frames and 0.01 s makes 1, but 0.008 s rounds to 0 and steps nothing, as does
    // a negative time.
    long frames = std::lround(seconds / kFrameSeconds);
    for (long i = 0; i < frames; ++i)
        stepFrame();
}

void GameSession::touchDown(Vec2 p) {
    scriptLine(pointLine("down", p));
    engine_->director().touchBegan(p);
}
void GameSession::touchMove(Vec2 p) {
    scriptLine(pointLine("move", p));
    engine_->director().touchMoved(p);
}
void GameSession::touchUp(Vec2 p) {
    scriptLine(pointLine("up", p));
    engine_->director().touchEnded(p);
}
void GameSession::touchCancel(Vec2 p) {
    // The runner has no cancelled touch.
    scriptLine("# " + pointLine("cancel", p));
    engine_->director().touchCancelled(p);
}

void GameSession::tap(Vec2 p) {
    touchDown(p);
    // The scene gets one update with the touch held. No frame follows the release, so its effects
    // over time begin with the host's next step.
    stepFrame();
    touchUp(p);
}

void GameSession::drag(Vec2 from, Vec2 to, double seconds) {
    // At least one frame, or a drag of 0 seconds would press and release without a move between.
    long frames = std::max(1L, std::lround(seconds / kFrameSeconds));
    touchDown(from);
    for (long i = 1; i <= frames; ++i) {
        stepFrame();
        // A 0.1 s drag from x 0 to x 60 takes 6 frames and moves to 10, 20 and so on up to 60. The
        // last fraction is 1, so the final move reaches the point of release.
        float f = static_cast<float>(i) / static_cast<float>(frames);
        touchMove(from + (to - from) * f);
    }
    touchUp(to);
}

void GameSession::back() {
    scriptLine("back");
    // Press and release fall in the same frame, with no step between them.
    engine_->director().keyPressed(KeyCode::Back);
    engine_->director().keyReleased(KeyCode::Back);
}

void GameSession::enterBackground() {
    scriptLine("background");
    app_->applicationDidEnterBackground();
}
void GameSession::enterForeground() {
    scriptLine("foreground");
    app_->applicationWillEnterForeground();
}

bool GameSession::answerAlert(int buttonIndex) {
    // Written even when no dialog turns out to be open and the answer is false.
    scriptLine("alert " + std::to_string(buttonIndex));
    auto* bridge = recordingAndroidBridge();
    // The bridge pointer is null when a host has installed a bridge of another kind; such dialogs
    // cannot be answered from here.
    if (!bridge || !bridge->dismissNewest(buttonIndex)) return false;
    // The dismissal travels the main-thread hand-off; this is the main thread.
    engine_->director().drainMainThreadQueue();
    return true;
}

void GameSession::setRewardedAdAvailable(bool available) {
    scriptLine(available ? "ad ready" : "ad missing");
    // With another ad plugin installed the script line is still written, but nothing else happens.
    // The ad methods below work the same way.
    if (auto* network = simulatedAdNetwork()) network->setRewardedAvailable(available);
}

void GameSession::deliverAdReward() {
    scriptLine("ad reward");
    if (auto* network = simulatedAdNetwork()) network->deliverReward();
}

void GameSession::setAdsOnline(bool online) {
    // The runner can only take the network away.
    scriptLine(online ? "# ad online" : "ad offline");
    if (auto* network = simulatedAdNetwork()) network->setOnline(online);
}

void GameSession::holdFullScreenAds() {
    scriptLine("ad hold");
    if (auto* network = simulatedAdNetwork()) network->setFullScreenSeconds(-1);
}

void GameSession::closeFullScreenAd() {
    scriptLine("ad close");
    if (auto* network = simulatedAdNetwork()) network->closeFullScreen();
}

// --- dump --------------------------------------------------------------------

namespace {
// Reads n entries without a check, so n must not exceed the array's length.
Json boolArray(const bool* values, int n) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i)
        a.push(values[i]);
    return a;
}

Json globalsJson() {
    Json g = Json::object();
    g["music"] = music;
    g["isIphone"] = isIphone;
    g["iWidth"] = iWidth;
    g["BtnX"] = BtnX;
    g["LevelTag"] = LevelTag;
    g["SelectedLevel"] = SelectedLevel;
    g["isBuyer"] = boolArray(isBuyer, 10);
    g["isDanger"] = boolArray(isDanger, 10);
    Json items = Json::array();
    for (int v : GlobelBuyItem)
        items.push(v);
    g["GlobelBuyItem"] = std::move(items);
    Json names = Json::array();
    for (auto& s : spName)
        names.push(s);
    g["spName"] = std::move(names);
    g["FruitChar"] = FruitChar;
    g["buyCake"] = buyCake;
    g["isCheck"] = isCheck;
    return g;
}

Json pair(float a, float b) {
    return Json(Json::Array{Json(a), Json(b)});
}
}  // namespace

// Describes the node and then, by recursion, its children, in the order sortedChildren() gives.
// The keys "font", "size", "skeleton", "animation" and "state" appear just on nodes that have
// them, while "texture" and "text" are null where they do not apply.
Json GameSession::describeNode(const Node& node) {
    Json n = Json::object();
    n["class"] = node.className();
    std::string texture;
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) texture = sprite->getTextureName();
    const std::shared_ptr<Texture>* shown = nullptr;
    if (auto* button = dynamic_cast<const Button*>(&node)) shown = &button->getShownTexture();
    if (auto* item = dynamic_cast<const MenuItemImage*>(&node)) shown = &item->getShownTexture();
    // Two tests: shown is null for nodes that are neither button nor image item, and the pointer
    // it leads to is empty when no texture is set. A texture found here replaces the sprite's
    // name.
    if (shown && *shown) texture = (*shown)->name();
    n["texture"] = texture.empty() ? Json() : Json(texture);
    auto* label = dynamic_cast<const Label*>(&node);
    n["text"] = label ? Json(label->getString()) : Json();
    if (label) {
        n["font"] = label->getFontFile();
        n["size"] = label->getFontSize();
    }
    if (auto* skeleton = dynamic_cast<const Skeleton*>(&node)) {
        n["skeleton"] = skeleton->getSkeletonName();
        n["animation"] = skeleton->getCurrentAnimationName(1);
    }
    n["name"] = node.getName();
    n["tag"] = node.getTag();
    n["z"] = node.getLocalZOrder();
    n["pos"] = pair(node.getPositionX(), node.getPositionY());
    Rect box = node.getWorldBoundingBox();
    n["box"] = Json(Json::Array{Json(box.origin.x), Json(box.origin.y), Json(box.size.width),
                                Json(box.size.height)});
    n["scale"] = pair(node.getScaleX(), node.getScaleY());
    n["rotation"] = node.getRotation();
    n["opacity"] = static_cast<int>(node.getOpacity());
    n["visible"] = node.isVisible();
    n["actions"] = node.getNumberOfRunningActions();
    Json state = node.stateForDump();
    if (!state.isNull()) n["state"] = std::move(state);
    Json children = Json::array();
    for (Node* child : node.sortedChildren())
        children.push(describeNode(*child));
    n["children"] = std::move(children);
    return n;
}

Json GameSession::dump() const {
    auto& director = engine_->director();
    Json d = Json::object();
    d["time"] = director.getTime();
    // A double holds whole numbers exactly up to 2^53, far beyond the frames of a session.
    d["frame"] = static_cast<double>(director.getFrame());
    d["running"] = !director.hasEnded();
    Scene* scene = director.getRunningScene();
    std::string sceneName;
    if (scene) {
        sceneName = scene->className();
        // A plain scene is named after the game layer it holds.
        if (sceneName == "Scene" && !scene->getChildren().empty())
            sceneName = scene->getChildren().front()->className();
    }
    // Without a running scene both "scene" and "tree" are null, and the rest is still filled in.
    d["scene"] = scene ? Json(sceneName) : Json();
    d["globals"] = globalsJson();
    auto& settings = engine_->settings();
    Json s = Json::object();
    s["FirstTime"] = settings.getBool(kKeyFirstTime);
    s["Day"] = settings.getInt(kKeyDay);
    s["UnlockLevel"] = settings.getInt(kKeyUnlockLevel);
    d["settings"] = std::move(s);
    Json volumes = Json::object();
    volumes["music"] = engine_->audio().getBackgroundMusicVolume();
    volumes["effects"] = engine_->audio().getEffectsVolume();
    d["volumes"] = std::move(volumes);
    d["tree"] = scene ? describeNode(*scene) : Json();
    Json events = Json::array();
    // Events are copied, not taken out, so dumping does not empty the log.
    for (auto& e : engine_->events().events())
        events.push(e);
    d["events"] = std::move(events);
    return d;
}

// Draws the current state without stepping the clock, so screenshots do not change a run.
Image GameSession::renderScreen() {
    Size frame = engine_->director().getFrameSize();
    Image image(static_cast<int>(frame.width), static_cast<int>(frame.height));
    engine_->director().render(image);
    return image;
}

bool GameSession::saveScreenshot(const std::string& path) {
    return savePng(renderScreen(), path);
}
