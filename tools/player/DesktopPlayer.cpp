/*
 * Routes pointer, key and window events to a game session or to the shell layered above it, and
 * can write what the game receives to a script. The shell is synced before a press or the back key
 * is routed, and a press then has one owner until its release. Input for the game goes through
 * perform, which runs it, records it and syncs again; the shell's requests take the same path
 * through carryOut. A frame first hands over the held move, then steps the session, then lets the
 * shell count.
 */
#include "tools/player/DesktopPlayer.h"

#include <algorithm>
#include <filesystem>

#include "app/AdNetwork.h"
#include "app/AndroidBridge.h"
#include "engine/Engine.h"
#include "engine/media/Placeholders.h"
#include "engine/render/FontRenderer.h"
#include "engine/scene/Director.h"
#include "engine/services/EventLog.h"
#include "engine/services/SystemServices.h"

using namespace engine;

std::string shellFontPath(const PlaceholderManifest& placeholders) {
    for (const std::string& path : placeholders.fallbackFonts()) {
        // The error_code overload does not throw, so a path that cannot be examined counts as
        // missing and the search goes on.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) return path;
    }
    return {};
}

// The declaration order of the members matters: session_ reads options_, and shell_ borrows the
// fonts and the design size from the engine inside session_. The hooks are set before launch, so
// events during launch already reach this player.
DesktopPlayer::DesktopPlayer(Options options, std::ostream* record)
    : options_(std::move(options)),
      session_(options_.session),
      shell_(session_.engine().fonts(), shellFontPath(session_.engine().placeholders()),
             session_.engine().director().getWinSize()) {
    if (record) recorder_ = std::make_unique<ScriptRecorder>(*record);
    Engine& engine = session_.engine();
    engine.system().setMessageBoxPresenter(
        [this](const std::string& message, const std::string& title) {
            // Dialogs shown before the message box stay below it.
            syncShell();
            shell_.showMessageBox(message, title);
        });
    engine.system().setUrlOpener(
        [this](const std::string& address) { notice("Open in a browser: " + address); });
    engine.events().setObserver([this](const Json& event) { observeEvent(event); });
}

DesktopPlayer::~DesktopPlayer() {
    // The session goes last and may still record while it goes: its hooks
    // into this player must be gone by then.
    Engine& engine = session_.engine();
    engine.system().setMessageBoxPresenter({});
    engine.system().setUrlOpener({});
    engine.events().setObserver({});
}

bool DesktopPlayer::launch() {
    bool launched = session_.launch();
    // The shell closes full-screen ads itself; a recording says so before
    // the first one opens.
    session_.holdFullScreenAds();
    if (options_.offline) {
        session_.setAdsOnline(false);
        if (recorder_) recorder_->command("ad offline");
    }
    syncShell();
    return launched;
}

void DesktopPlayer::observeEvent(const Json& event) {
    std::string kind = event.get("kind").asString();
    if (kind == "file" && event.get("op").asString() == "saved") {
        notice("Picture saved: " + event.get("path").asString());
    } else if (kind == "android") {
        std::string method = event.get("method").asString();
        if (method == "SaveImageAndroidJNI") {
            const Json::Array& args = event.get("args").asArray();
            notice("Share: " + (args.empty() ? std::string() : args[0].asString()));
        } else if (method == "openRatePage") {
            notice("The rating page would open here");
        }
    }
}

void DesktopPlayer::notice(const std::string& text) {
    shell_.showNotice(text);
    if (noticeListener_) noticeListener_(text);
}

bool DesktopPlayer::isFullScreenAdOpen() {
    SimulatedAdNetwork* network = simulatedAdNetwork();
    return network && network->isFullScreenOpen();
}

void DesktopPlayer::syncShell() {
    RecordingAndroidBridge* bridge = recordingAndroidBridge();
    if (bridge)
        shell_.sync(bridge->openDialogs(), simulatedAdNetwork());
    else
        shell_.sync({}, simulatedAdNetwork());
}

void DesktopPlayer::perform(const std::string& line, const std::function<void()>& input) {
    // Only a change from closed to open shows that this input opened the ad. "ad hold" then goes
    // ahead of the input's own line: a release that opens the first ad is recorded as "ad hold",
    // then "up", so replay holds ads before it repeats the release. holdRecorded_ limits this to
    // once per recording.
    bool adWasOpen = isFullScreenAdOpen();
    input();
    if (recorder_) {
        if (!adWasOpen && isFullScreenAdOpen() && !holdRecorded_) {
            recorder_->command("ad hold");
            holdRecorded_ = true;
        }
        recorder_->command(line);
    }
    syncShell();
}

// The axes scale separately and y flips. With a 512x384 window and a 1024x768 design, the point
// (128, 96) gives x = 128 * 1024 / 512 = 256 and y = (1 - 0.25) * 768 = 576. A window without area
// gives the origin, which avoids a division by zero.
Vec2 DesktopPlayer::windowToDesign(Vec2 p, Size window, Size design) {
    if (window.width <= 0 || window.height <= 0) return {0, 0};
    float x = std::clamp(p.x, 0.0f, window.width);
    float y = std::clamp(p.y, 0.0f, window.height);
    return {x * design.width / window.width, (1 - y / window.height) * design.height};
}

Vec2 DesktopPlayer::toDesign(Vec2 windowPoint, Size windowSize) {
    return windowToDesign(windowPoint, windowSize, session_.engine().director().getWinSize());
}

// --- input --------------------------------------------------------------------------

void DesktopPlayer::deliverPendingMove() {
    if (!movePending_) return;
    // Clearing the flag first sends each held move once. The release, the back key, background
    // changes and frames call this before their own work, so the move keeps its place ahead of
    // them.
    movePending_ = false;
    Vec2 point = pendingMove_;
    perform(ScriptRecorder::pointCommand("move", point), [&] { session_.touchMove(point); });
}

void DesktopPlayer::pointerDown(Vec2 windowPoint, Size windowSize) {
    if (touchOwner_ != TouchOwner::None || !isRunning()) return;
    Vec2 point = toDesign(windowPoint, windowSize);
    // capturesInput answers from the shell's own lists, so they are brought up to date before the
    // press gets an owner.
    syncShell();
    if (shell_.capturesInput()) {
        touchOwner_ = TouchOwner::Shell;
        shell_.pointerDown(point);
        return;
    }
    touchOwner_ = TouchOwner::Game;
    perform(ScriptRecorder::pointCommand("down", point), [&] { session_.touchDown(point); });
}

void DesktopPlayer::pointerMove(Vec2 windowPoint, Size windowSize) {
    if (touchOwner_ != TouchOwner::Game) return;
    pendingMove_ = toDesign(windowPoint, windowSize);
    movePending_ = true;
}

void DesktopPlayer::pointerUp(Vec2 windowPoint, Size windowSize) {
    Vec2 point = toDesign(windowPoint, windowSize);
    TouchOwner owner = touchOwner_;
    // Ownership ends whatever happens below; left set, it would make pointerDown refuse the next
    // press.
    touchOwner_ = TouchOwner::None;
    if (owner == TouchOwner::Game) {
        deliverPendingMove();
        if (isRunning())
            perform(ScriptRecorder::pointCommand("up", point), [&] { session_.touchUp(point); });
    } else if (owner == TouchOwner::Shell) {
        carryOut(shell_.pointerUp(point));
    }
}

void DesktopPlayer::backKey() {
    if (!isRunning()) return;
    deliverPendingMove();
    syncShell();
    if (shell_.capturesInput()) {
        carryOut(shell_.backKey());
        return;
    }
    perform("back", [&] { session_.back(); });
}

void DesktopPlayer::enterBackground() {
    if (inBackground_ || !isRunning()) return;
    inBackground_ = true;
    deliverPendingMove();
    perform("background", [&] { session_.enterBackground(); });
}

void DesktopPlayer::enterForeground() {
    if (!inBackground_ || !isRunning()) return;
    inBackground_ = false;
    deliverPendingMove();
    perform("foreground", [&] { session_.enterForeground(); });
}

void DesktopPlayer::carryOut(const DesktopShell::Request& request) {
    using Kind = DesktopShell::Request::Kind;
    switch (request.kind) {
        case Kind::None:
            break;
        case Kind::AnswerDialog: {
            RecordingAndroidBridge* bridge = recordingAndroidBridge();
            // The shell answers only its top panel, which is the newest open
            // dialog: exactly what the runner's "alert" dismisses.
            if (!bridge || bridge->openDialogs().empty() ||
                bridge->openDialogs().back().id != request.dialogId)
                break;
            perform("alert " + std::to_string(request.button),
                    [&] { session_.answerAlert(request.button); });
            break;
        }
        case Kind::CloseFullScreenAd:
            perform("ad close", [&] { session_.closeFullScreenAd(); });
            break;
        case Kind::FinishRewardedVideo:
            // The reward is delivered before the close is sent, and each step gets its own line,
            // so replay repeats both in this order.
            perform("ad reward", [&] { session_.deliverAdReward(); });
            perform("ad close", [&] { session_.closeFullScreenAd(); });
            break;
    }
    syncShell();
}

// --- frames -------------------------------------------------------------------------

void DesktopPlayer::stepFrame() {
    if (!isRunning()) return;
    deliverPendingMove();
    bool adWasOpen = isFullScreenAdOpen();
    session_.stepFrame();
    if (recorder_) {
        recorder_->frameStepped();
        // The runner must hold the ad before the frame that opened it.
        if (!adWasOpen && isFullScreenAdOpen() && !holdRecorded_) {
            recorder_->commandBeforeLastFrame("ad hold");
            holdRecorded_ = true;
        }
    }
    // Syncing first lets the shell know of an ad that this frame opened, so the opening frame
    // already counts as the first of kAdFrames.
    syncShell();
    carryOut(shell_.frameStepped());
}

// The session has already stepped this frame, so only the shell's half of stepFrame runs here;
// stepping again would advance the game twice.
void DesktopPlayer::autoplayFrameStepped() {
    syncShell();
    carryOut(shell_.frameStepped());
}

const Image& DesktopPlayer::drawFrame() {
    Director& director = session_.engine().director();
    Size size = director.getFrameSize();
    int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // The buffer is reused until the device size changes. The returned reference points to it, so
    // the next call overwrites the picture.
    if (frame_.width() != width || frame_.height() != height) frame_ = Image(width, height);
    director.render(frame_);
    shell_.draw(frame_, director.designToPixel(size));
    return frame_;
}

void DesktopPlayer::flushRecording() {
    // A held move is an input of its own, so it is delivered and recorded before the trailing wait
    // is written.
    deliverPendingMove();
    if (recorder_) recorder_->flushFrames();
}
