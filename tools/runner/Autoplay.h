#pragma once
// zestora-run --autoplay: whole days played headless by the day solver, with
// a screenshot at each new screen or activity and an index page of them.

#include <string>

class GameSession;

namespace runner {

struct AutoplayOptions {
    int days = 1;
    std::string shotsFolder;  // empty: no screenshots
};

// Plays from the title screen; prints one line per day. Returns the exit
// status: 0 when every day reached the next morning, 1 with the fault.
int runAutoplay(GameSession& session, const AutoplayOptions& options);

}  // namespace runner
