#pragma once
// GameSession: one run of the game as a host drives it. It makes the
// engine, launches the app through AppDelegate (the same launch code on
// every host), steps the virtual clock at 60 frames per second, pushes
// input in design points and reports the state as the runner's dump.
// The headless runner, the test kit and the desktop player all use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "engine/Engine.h"
#include "engine/base/Json.h"
#include "engine/input/EventListener.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

struct SessionOptions {
    engine::Size frameSize{1024, 768};  // device pixels
    uint64_t seed = 1;
    std::string assetRoot;       // empty: the built-in asset root
    std::string writableFolder;  // must be set
    // Missing pictures as boxes labelled with their file names.
    bool showNames = false;
    // The record of events that dump() lists; a host that never dumps may
    // keep none (its observer still sees each event as it happens).
    bool keepEvents = true;
};

class GameSession {
  public:
    static constexpr double kFrameSeconds = 1.0 / 60;

    explicit GameSession(SessionOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Puts the game's globals back to their load-time values and launches.
    bool launch();

    engine::Engine& engine() { return *engine_; }
    AppDelegate& app() { return *app_; }
    bool isRunning() const;
    double time() const;
    uint64_t frame() const;

    // One frame of 1/60 s.
    void stepFrame();
    // Called after every frame (an empty function stops it); it may read the
    // scene and take screenshots, not step or push input.
    void onFrame(std::function<void()> observer) { frameObserver_ = std::move(observer); }
    // Advances the clock by seconds, in whole frames (rounded to nearest).
    void wait(double seconds);

    void touchDown(engine::Vec2 point);
    void touchMove(engine::Vec2 point);
    void touchUp(engine::Vec2 point);
    void touchCancel(engine::Vec2 point);
    // Touch start and end one frame apart.
    void tap(engine::Vec2 point);
    // Start, a move every frame along the line, end.
    void drag(engine::Vec2 from, engine::Vec2 to, double seconds);
    void back();
    void enterBackground();
    void enterForeground();
    // The Android side dismisses the newest open dialog; false if none.
    bool answerAlert(int buttonIndex);
    void setRewardedAdAvailable(bool available);
    void deliverAdReward();
    // Without network no ad is available and none is loaded.
    void setAdsOnline(bool online);
    // From now on a full-screen ad or video stays open until
    // closeFullScreenAd() (by default the network closes it on the next
    // frame). The desktop player shows them this way.
    void holdFullScreenAds();
    void closeFullScreenAd();

    // From now on every input is written as a line of the runner's script,
    // after a "wait" for the frames stepped since the line before, so the
    // runner replays the session exactly (an empty function stops it).
    void recordScript(std::function<void(const std::string& line)> write);
    // Writes the wait for the frames stepped since the last line.
    void flushScript();

    // The whole state as one JSON object (the runner's dump format).
    engine::Json dump() const;
    static engine::Json describeNode(const engine::Node& node);
    // The screen as the player sees it, at the device size.
    engine::Image renderScreen();
    bool saveScreenshot(const std::string& path);

  private:
    void scriptLine(const std::string& line);

    SessionOptions options_;
    std::function<void(const std::string&)> script_;
    std::function<void()> frameObserver_;
    uint64_t framesSinceLine_ = 0;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<AppDelegate> app_;
};

// The asset root compiled into the build.
std::string defaultAssetRoot();
