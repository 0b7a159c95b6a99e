/*
 * Holds the ad plug-in in use and simulates a network with a few flags. A full-screen show marks
 * its placement as open, tells the listener and may queue its own close; closeFullScreen then
 * clears the mark and reports the closing, which is when a listener can cache the next ad.
 */
#include "app/AdNetwork.h"

#include "app/MainThread.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/EventLog.h"

namespace {
// Created on first use, so callers need no set-up before asking for the plug-in.
std::unique_ptr<AdPlugin>& pluginSlot() {
    static std::unique_ptr<AdPlugin> plugin = std::make_unique<SimulatedAdNetwork>();
    return plugin;
}

// Without a current engine the event is dropped, but the caller's state still changes.
void recordAd(const std::string& op, const std::string& placement) {
    if (auto* engine = engine::Engine::current())
        engine->events().record("ad", {{"op", op}, {"placement", placement}});
}
}  // namespace

// The reference is good only until setAdPlugin installs another plug-in, so fetch it anew for each
// use.
AdPlugin& adPlugin() {
    return *pluginSlot();
}
void setAdPlugin(std::unique_ptr<AdPlugin> plugin) {
    if (plugin) pluginSlot() = std::move(plugin);
}
SimulatedAdNetwork* simulatedAdNetwork() {
    return dynamic_cast<SimulatedAdNetwork*>(pluginSlot().get());
}

void SimulatedAdNetwork::init() {
    homeShown_ = topShown_ = false;
    openFullScreen_.clear();
    fullLoaded_ = true;
}

void SimulatedAdNetwork::show(const std::string& placement) {
    if (placement == "gameover" || placement == "rewarded") {
        // A refused show returns before recordAd and leaves no event. Only one full-screen ad or
        // video can be open at a time.
        if (!isAvailable(placement) || !openFullScreen_.empty()) return;
        recordAd(placement == "gameover" ? "showFull" : "showReward", placement);
        // A shown ad is used up until cache loads the next one; a rewarded video keeps its
        // availability.
        if (placement == "gameover") fullLoaded_ = false;
        openFullScreen_ = placement;
        if (listener_) listener_->onAdShown(placement);
        if (fullScreenSeconds_ >= 0) {
            // Ties the queued close to this showing. If it took token 1 and setFullScreenSeconds
            // then raises the counter to 2, the queued call finds 1 != 2 and closes nothing.
            int token = ++closeToken_;
            // The network closes the ad on its own; a timed close is left
            // to the host that shows it.
            if (fullScreenSeconds_ == 0)
                runOnMainThread([this, token] {
                    if (token == closeToken_) closeFullScreen();
                });
        }
        return;
    }
    recordAd("show", placement);
    if (placement == "home") homeShown_ = true;
    if (placement == "top_banner") topShown_ = true;
}

void SimulatedAdNetwork::hide(const std::string& placement) {
    recordAd("hide", placement);
    if (placement == "home") homeShown_ = false;
    if (placement == "top_banner") topShown_ = false;
}

// The request is recorded even when offline, but nothing is loaded then.
void SimulatedAdNetwork::cache(const std::string& placement) {
    recordAd("cache", placement);
    if (!online_) return;
    if (placement == "gameover") fullLoaded_ = true;
}

bool SimulatedAdNetwork::isAvailable(const std::string& placement) const {
    if (!online_) return false;
    if (placement == "rewarded") return rewardedAvailable_;
    if (placement == "gameover") return fullLoaded_;
    // Banners and unknown names count as available while online.
    return true;
}

void SimulatedAdNetwork::deliverReward() {
    if (listener_) listener_->onRewarded("rewarded", "coins", 1);
}

void SimulatedAdNetwork::closeFullScreen() {
    if (openFullScreen_.empty()) return;
    std::string placement = openFullScreen_;
    // Cleared before the listener is told, so a listener that shows another ad from onAdClosing is
    // not refused because this one still counts as open.
    openFullScreen_.clear();
    if (listener_) listener_->onAdClosing(placement);
}

bool SimulatedAdNetwork::isBannerShown(const std::string& placement) const {
    if (placement == "home") return homeShown_;
    if (placement == "top_banner") return topShown_;
    return false;
}
