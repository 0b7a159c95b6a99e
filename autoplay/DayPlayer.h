#pragma once
// DayPlayer: the hosts' way into autoplay. It plays the game the way a
// child would, through the test kit's day solver (taps and drags at the
// boxes it reads from the running scene), so what the runner and the player
// show is exactly what the end-to-end tests play.

#include <memory>
#include <string>

class GameSession;

namespace kit {
class DaySolver;
}

namespace autoplay {

class DayPlayer {
  public:
    explicit DayPlayer(GameSession& session);
    ~DayPlayer();
    DayPlayer(const DayPlayer&) = delete;
    DayPlayer& operator=(const DayPlayer&) = delete;

    // Each returns an empty text or what went wrong.
    // From the title screen (just launched) into the store.
    std::string enterStore();
    // A day from the store just set up to the next day's store.
    std::string playStoreDay();

    // The running screen's class name.
    std::string screenName() const;

  private:
    std::unique_ptr<kit::DaySolver> solver_;
};

}  // namespace autoplay
