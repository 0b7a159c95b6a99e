#pragma once
// The ad-network plug-in as the game sees it: placements by name, shown,
// hidden and loaded ("cached"), and a listener for what the network reports.
// SimulatedAdNetwork stands in for a real network on the desktop and in the
// headless hosts: it records every request in the event log and reports
// events the way a network would.

#include <memory>
#include <string>

class AdListener {
  public:
    virtual ~AdListener() = default;
    virtual void onAdReceived(const std::string& placement) = 0;
    virtual void onAdClosing(const std::string& placement) = 0;
    virtual void onRewarded(const std::string& placement, const std::string& currency,
                            double amount) = 0;
    // Events the game ignores.
    virtual void onAdFailed(const std::string& /*placement*/) {}
    virtual void onAdShown(const std::string& /*placement*/) {}
};

class AdPlugin {
  public:
    virtual ~AdPlugin() = default;
    virtual void init() = 0;
    virtual void setListener(AdListener* listener) = 0;  // not owned
    virtual void show(const std::string& placement) = 0;
    virtual void hide(const std::string& placement) = 0;
    virtual void cache(const std::string& placement) = 0;
    virtual bool isAvailable(const std::string& placement) const = 0;
};

// Banners: "home" and "top_banner"; full-screen: "gameover"; rewarded
// video: "rewarded". Events: {"kind":"ad","op":"show"|"hide"|"cache",
// "placement":P}; showing "gameover" records "showFull", "rewarded"
// records "showReward".
class SimulatedAdNetwork : public AdPlugin {
  public:
    void init() override;
    void setListener(AdListener* listener) override { listener_ = listener; }
    void show(const std::string& placement) override;
    void hide(const std::string& placement) override;
    void cache(const std::string& placement) override;
    bool isAvailable(const std::string& placement) const override;

    // Without network nothing is available and nothing is received.
    void setOnline(bool online) { online_ = online; }
    bool isOnline() const { return online_; }
    // Whether a rewarded video is ready (the runner's "ad ready|missing").
    void setRewardedAvailable(bool available) { rewardedAvailable_ = available; }
    // The network reports a rewarded video watched to the end.
    void deliverReward();
    // Closes the full-screen ad or video on screen, if any.
    void closeFullScreen();
    bool isFullScreenOpen() const { return !openFullScreen_.empty(); }
    const std::string& openFullScreenPlacement() const { return openFullScreen_; }
    bool isBannerShown(const std::string& placement) const;
    // Seconds a full-screen ad stays before the network closes it (0 closes
    // it on the next frame; < 0 leaves it to closeFullScreen()).
    // A change also applies to an ad shown in the frame before: its pending
    // close on the next frame is dropped.
    void setFullScreenSeconds(double seconds) {
        fullScreenSeconds_ = seconds;
        ++closeToken_;
    }

  private:
    AdListener* listener_ = nullptr;
    bool online_ = true;
    bool rewardedAvailable_ = true;
    bool homeShown_ = false;
    bool topShown_ = false;
    bool fullLoaded_ = true;
    std::string openFullScreen_;
    double fullScreenSeconds_ = 0;
    int closeToken_ = 0;
};

// The plug-in in use; a simulated network until a host installs another.
AdPlugin& adPlugin();
void setAdPlugin(std::unique_ptr<AdPlugin> plugin);
// The simulated network when that is the one in use, else null.
SimulatedAdNetwork* simulatedAdNetwork();
