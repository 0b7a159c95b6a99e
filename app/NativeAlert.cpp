#include "app/NativeAlert.h"

#include <map>
#include <optional>
#include <utility>

#include "app/AndroidBridge.h"
#include "engine/Engine.h"
#include "engine/services/EventLog.h"

namespace {

struct PendingAlert {
    int tag = 0;
    NativeAlert::Callback callback;
    const void* owner = nullptr;
};

// Alert id -> what to call when the dialog goes. Only the main thread
// touches it: dismissals from the Android side are handed over first.
std::map<std::string, PendingAlert>& registry() {
    static std::map<std::string, PendingAlert> pending;
    return pending;
}

void recordAlertEvent(engine::Json::Object fields) {
    engine::Engine* engine = engine::Engine::current();
    if (engine == nullptr) return;
    engine->events().record("alert", std::move(fields));
}

}  // namespace

void NativeAlert::showWithCallback(const std::string& title, const std::string& message,
                                   const std::string& cancelButtonTitle,
                                   const std::string& returnButtonTitle,
                                   const std::string& otherButtonTitle, int tag, Callback callback,
                                   const void* owner) {
    std::optional<std::string> id = androidBridge().showNativeAlert(
        title, message, cancelButtonTitle, returnButtonTitle, otherButtonTitle);
    if (!id) return;
    recordAlertEvent(
        {{"op", "show"},
         {"id", *id},
         {"title", title},
         {"message", message},
         {"buttons", engine::Json::Array{cancelButtonTitle, returnButtonTitle, otherButtonTitle}},
         {"tag", tag}});
    if (!callback) return;
    registry()[*id] = PendingAlert{tag, std::move(callback), owner};
}

void NativeAlert::alertDidDismiss(const std::string& alertId, int buttonIndex) {
    recordAlertEvent({{"op", "dismiss"}, {"id", alertId}, {"button", buttonIndex}});
    auto& pending = registry();
    auto found = pending.find(alertId);
    if (found == pending.end()) return;
    // The entry goes before the callback runs: the callback may show another
    // dialog (even under the same id) or cancel entries, and a second report
    // of this dismissal must find nothing.
    PendingAlert entry = std::move(found->second);
    pending.erase(found);
    entry.callback(entry.tag, buttonTypeFor(buttonIndex));
}

void NativeAlert::cancelPendingFor(const void* owner) {
    if (owner == nullptr) return;
    std::erase_if(registry(), [owner](const auto& item) { return item.second.owner == owner; });
}

bool NativeAlert::hasPendingFor(const void* owner) {
    if (owner == nullptr) return false;
    for (const auto& item : registry())
        if (item.second.owner == owner) return true;
    return false;
}

size_t NativeAlert::pendingCount() {
    return registry().size();
}

NativeAlert::ButtonType NativeAlert::buttonTypeFor(int buttonIndex) {
    switch (buttonIndex) {
        case -1:
            return ButtonType::RETURN;
        case -2:
            return ButtonType::CANCEL;
        default:
            return ButtonType::OTHER;
    }
}

void NativeAlert::reset() {
    registry().clear();
}
