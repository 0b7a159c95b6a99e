/*
 * Each request is logged before its handler runs, so the record is made even when no handler is
 * set; the two file notices have no handler and end in the log.
 */
#include "engine/services/SystemServices.h"

#include "engine/services/EventLog.h"

namespace engine {

void SystemServices::messageBox(const std::string& message, const std::string& title) {
    log_.record("messageBox", {{"message", message}, {"title", title}});
    // Calling an empty std::function throws, so an unset presenter is skipped.
    if (presenter_) presenter_(message, title);
}

void SystemServices::openUrl(const std::string& address) {
    log_.record("url", {{"address", address}});
    if (urlOpener_) urlOpener_(address);
}

void SystemServices::fileSaved(const std::string& name, const std::string& path) {
    log_.record("file", {{"op", "saved"}, {"name", name}, {"path", path}});
}

void SystemServices::fileSaveFailed(const std::string& name, const std::string& path) {
    log_.record("file", {{"op", "failed"}, {"name", name}, {"path", path}});
}

}  // namespace engine
