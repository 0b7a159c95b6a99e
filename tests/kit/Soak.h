#pragma once
// The soak: one seeded run of the game played the way the day solver plays
// it, with random input thrown in between its steps (touches, drags, the
// back key, leaving and returning to the foreground, dialog answers, ad
// outcomes), so that every screen gets input nobody planned for. Whatever
// state the random input leaves, the driver carries on from the screen it
// finds: it answers what is open, leaves an activity it cannot solve and
// goes home when the day has no way on.
//
// The injected input comes from a random source of the soak's own, seeded
// by the seed, beside the game's (seeded by the same number), so a seed
// replays exactly. Everything sent to the game is written as a runner
// script as it happens: the script of a failing seed replays the run in
// zestora-run up to the fault.
//
// A fault is an exception, or a broken invariant: the day count going
// back, SelectedLevel naming no open activity for seconds on end, or the
// game staying on one screen with no way forward. A crash or a sanitizer
// report ends the process; the script on disk is complete up to it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"

namespace kit {

struct SoakOptions {
    uint64_t seed = 1;  // the game's seed and the soak's own
    // Input events to send (each touch start, move, end, key, switch,
    // answer and ad outcome counts one); the run stops at the first step
    // that ends past it, or when the app ends.
    int events = 2000;
    engine::Size size{1024, 768};    // device pixels: decides the screen class
    std::string dataFolder;          // the writable folder; must be set
    std::ostream* script = nullptr;  // the recorded script (flushed per line); may be null
    // Each step of the way forward: the clock, the events so far, the screen
    // and the day's pending work (d a task, b a customer); may be null.
    std::ostream* trace = nullptr;
};

struct SoakResult {
    std::string fault;  // empty: none
    int events = 0;
    int randomEvents = 0;
    uint64_t frames = 0;
    int days = 0;           // day changes seen
    int solverDetours = 0;  // solver steps that found the game off their path
    bool appEnded = false;
    // Screens and activities reached: scene names, "LevelScreen phase N",
    // the class of every open activity layer, "next day".
    std::set<std::string> reached;
};

class Soak {
  public:
    explicit Soak(SoakOptions options);
    ~Soak();
    Soak(const Soak&) = delete;
    Soak& operator=(const Soak&) = delete;

    // Launches the game and plays until the events are sent or a fault.
    SoakResult run();
    // The session of the run, alive after run() (for its dump).
    GameSession& session() { return *session_; }

    // What a soak of this build should reach: the title, the store in each
    // phase, the day change, the next day, both level maps and the class of
    // every registered activity.
    static std::vector<std::string> reachableScreens();
    // The screen class of a device size, as the report names it.
    static std::string screenClass(engine::Size size);

  private:
    class Driver;
    SoakOptions options_;
    std::unique_ptr<GameSession> session_;
};

}  // namespace kit
