/*
 * Forwards each call to a DaySolver built on the caller's session.
 */
#include "autoplay/DayPlayer.h"

#include "kit/DaySolver.h"

namespace autoplay {

DayPlayer::DayPlayer(GameSession& session) : solver_(std::make_unique<kit::DaySolver>(session)) {}

// Defined here because unique_ptr needs the complete DaySolver type to delete it.
DayPlayer::~DayPlayer() = default;

std::string DayPlayer::enterStore() {
    return solver_->enterStore();
}

std::string DayPlayer::playStoreDay() {
    return solver_->playStoreDay();
}

std::string DayPlayer::screenName() const {
    return solver_->sceneName();
}

}  // namespace autoplay
