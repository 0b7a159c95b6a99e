#pragma once
// AdHelper: the game's front for the ads, sharing and rating.

#include <string>

class AdHelper {
  public:
    // Placement names, fixed at library load.
    static const std::string bannerPlacement;      // "home"
    static const std::string fullScreenPlacement;  // "gameover"
    static const std::string rewardPlacement;      // "rewarded"

    // Creates the game's ad listener and registers it with the plug-in.
    static void InitAdmob();
    static void showFullAd();
    // Shows the rewarded video, or the "Alert" message box when none is
    // available.
    static void showRewardAd();
    static void OpenShare(const std::string& fileName);
    static void OpenRate();
};
