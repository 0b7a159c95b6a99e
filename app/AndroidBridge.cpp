/*
 * Holds the one bridge that the game's Android calls go through and implements the variant that
 * records them. A recorded call goes to the current engine's event log, and a shown alert also
 * joins open_ under a fresh id. Dismissing it takes the entry out and posts the id and button to
 * the main thread, where NativeAlert::alertDidDismiss receives them.
 */
#include "app/AndroidBridge.h"

#include <algorithm>
#include <utility>

#include "app/MainThread.h"
#include "app/NativeAlert.h"
#include "engine/Engine.h"
#include "engine/services/EventLog.h"

namespace {

void recordCall(const char* method, engine::Json::Array args) {
    engine::Engine* engine = engine::Engine::current();
    // Without an engine just the log entry is lost: showNativeAlert still opens its dialog and
    // returns an id.
    if (engine == nullptr) return;
    engine->events().record("android",
                            engine::Json::Object{{"method", method}, {"args", std::move(args)}});
}

// The answer reaches the game the way a phone reports it: handed to the main
// thread, so the callback runs at the start of the next frame.
void reportDismissal(const std::string& alertId, int buttonIndex) {
    // Captured by value, since the lambda runs after the caller's id string may be gone.
    runOnMainThread([alertId, buttonIndex] { NativeAlert::alertDidDismiss(alertId, buttonIndex); });
}

std::unique_ptr<AndroidBridge>& installedBridge() {
    static std::unique_ptr<AndroidBridge> bridge;
    return bridge;
}

}  // namespace

void RecordingAndroidBridge::saveImage(const std::string& fileName) {
    recordCall("SaveImageAndroidJNI", {fileName});
}

void RecordingAndroidBridge::openRatePage() {
    recordCall("openRatePage", {});
}

std::optional<std::string> RecordingAndroidBridge::showNativeAlert(const std::string& title,
                                                                   const std::string& message,
                                                                   const std::string& cancelButton,
                                                                   const std::string& returnButton,
                                                                   const std::string& otherButton) {
    recordCall("showNativeAlert", {title, message, cancelButton, returnButton, otherButton});
    // Ids count up per bridge, so a new bridge starts again at "1".
    std::string id = std::to_string(nextId_++);
    open_.push_back({id, title, message, cancelButton, returnButton, otherButton});
    return id;
}

bool RecordingAndroidBridge::dismissNewest(int buttonIndex) {
    if (open_.empty()) return false;
    // Taken out first, because pop_back destroys the entry that holds it.
    std::string id = std::move(open_.back().id);
    open_.pop_back();
    reportDismissal(id, buttonIndex);
    return true;
}

bool RecordingAndroidBridge::dismiss(const std::string& id, int buttonIndex) {
    auto found = std::find_if(open_.begin(), open_.end(),
                              [&id](const OpenDialog& dialog) { return dialog.id == id; });
    if (found == open_.end()) return false;
    open_.erase(found);
    reportDismissal(id, buttonIndex);
    return true;
}

AndroidBridge& androidBridge() {
    std::unique_ptr<AndroidBridge>& bridge = installedBridge();
    // Also covers setAndroidBridge(nullptr): the next call builds a new recording bridge.
    if (!bridge) bridge = std::make_unique<RecordingAndroidBridge>();
    return *bridge;
}

void setAndroidBridge(std::unique_ptr<AndroidBridge> bridge) {
    // Destroys the bridge in use, so references from androidBridge() do not survive this call.
    installedBridge() = std::move(bridge);
}

RecordingAndroidBridge* recordingAndroidBridge() {
    return dynamic_cast<RecordingAndroidBridge*>(&androidBridge());
}
