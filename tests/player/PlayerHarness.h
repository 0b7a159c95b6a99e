#pragma once
// What the player's tests share: a headless DesktopPlayer in a window of a
// chosen size, replaying a recording in the runner, and comparing dumps.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/base/Json.h"
#include "player/Process.h"
#include "tools/player/DesktopPlayer.h"

// The title screen takes input 2 s after it starts; a little more is safe.
inline constexpr int kTitleReadyFrames = 150;

// Design points of the title screen's buttons.
inline constexpr engine::Vec2 kSoundButton{50, 720};
inline constexpr engine::Vec2 kShareButton{50, 630};
inline constexpr engine::Vec2 kRateButton{50, 540};
inline constexpr engine::Vec2 kMoreButton{50, 450};
inline constexpr engine::Vec2 kPrivacyButton{942, 739};
inline constexpr engine::Vec2 kPlayButton{516, 410};

class HeadlessPlayer {
  public:
    struct Setup {
        engine::Size device{1024, 768};
        engine::Size window{800, 600};
        uint64_t seed = 7;
        bool offline = false;
        bool record = true;
    };
    explicit HeadlessPlayer(Setup setup);

    DesktopPlayer& player() { return *player_; }
    GameSession& session() { return player_->session(); }
    const DesktopShell& shell() const { return player_->shell(); }
    const Setup& setup() const { return setup_; }
    const std::string& dataFolder() const { return folder_.path(); }
    std::string recording() const { return record_.str(); }

    void frames(int count);
    engine::Vec2 windowPoint(engine::Vec2 design) const;
    // Press, hold for some frames, release at a design point.
    void click(engine::Vec2 design, int heldFrames = 1);
    void drag(engine::Vec2 from, engine::Vec2 to, int movingFrames);
    // The centre of the top panel's button with this text.
    std::optional<engine::Vec2> panelButton(const std::string& text) const;
    bool clickPanelButton(const std::string& text);

  private:
    Setup setup_;
    TemporaryFolder folder_;
    std::ostringstream record_;
    std::unique_ptr<DesktopPlayer> player_;
};

// Runs the runner on the script with the seed and size and a fresh data
// folder; the dump it writes at the end (with its folder as "<data>"), or
// nullopt with the reason in error.
std::optional<engine::Json> replayInRunner(const std::string& script, uint64_t seed,
                                           engine::Size device, std::string& error,
                                           const std::string& afterScript = "");

// The dump with the data folder's path replaced by "<data>", since two runs
// save their pictures in folders of their own.
engine::Json withoutFolder(const engine::Json& dump, const std::string& folder);

// Where two dumps first differ ("" when equal), for a readable failure.
std::string firstDifference(const engine::Json& expected, const engine::Json& actual,
                            const std::string& where = "");

// The lines of a recording that are not comments.
std::vector<std::string> commandLines(const std::string& recording);
