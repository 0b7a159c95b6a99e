/*
 * Passes the game's requests for ads, sharing and rating on to the ad plug-in and the Android
 * bridge. One listener handles what comes back: it shows a received banner, reloads a full-screen
 * ad or video when it closes, and sets isCheck on a reward.
 */
#include "app/AdHelper.h"

#include <memory>

#include "app/AdNetwork.h"
#include "app/AndroidBridge.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/services/SystemServices.h"

// SimulatedAdNetwork compares against the same literal names, so a renamed placement has to be
// changed there as well.
const std::string AdHelper::bannerPlacement = "home";
const std::string AdHelper::fullScreenPlacement = "gameover";
const std::string AdHelper::rewardPlacement = "rewarded";

namespace {
class GameAdListener : public AdListener {
  public:
    void onAdReceived(const std::string& placement) override {
        if (placement == AdHelper::bannerPlacement) adPlugin().show(placement);
    }
    void onAdClosing(const std::string& placement) override {
        if (placement == AdHelper::fullScreenPlacement)
            adPlugin().cache(AdHelper::fullScreenPlacement);
        else if (placement == AdHelper::rewardPlacement)
            adPlugin().cache(AdHelper::rewardPlacement);
    }
    // The placement, currency and amount are ignored; any reward just raises the flag.
    void onRewarded(const std::string&, const std::string&, double) override { isCheck = true; }
};

GameAdListener& gameListener() {
    // The plug-in does not own its listener, so a static object keeps the pointer valid between
    // calls.
    static GameAdListener listener;
    return listener;
}
}  // namespace

// Registers with the plug-in in use at this moment. One installed later through setAdPlugin needs
// its own call.
void AdHelper::InitAdmob() {
    adPlugin().setListener(&gameListener());
}

void AdHelper::showFullAd() {
    adPlugin().show(fullScreenPlacement);
}

void AdHelper::showRewardAd() {
    if (adPlugin().isAvailable(rewardPlacement)) {
        adPlugin().show(rewardPlacement);
        return;
    }
    if (auto* engine = engine::Engine::current())
        engine->system().messageBox("Ad is not available please check your internet and try again.",
                                    "Alert");
}

void AdHelper::OpenShare(const std::string& fileName) {
    androidBridge().saveImage(fileName);
}

void AdHelper::OpenRate() {
    androidBridge().openRatePage();
}
