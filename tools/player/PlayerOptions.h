#pragma once
// The desktop player's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/sdl/SdlWindow.h"

struct PlayerOptions {
    enum class Action { Play, Help, Version };
    Action action = Action::Play;
    // writableFolder is empty when --data was not given.
    SessionOptions session;
    bool seedGiven = false;
    bool offline = false;
    bool fullscreen = false;
    std::string recordPath;  // empty: no recording
    std::string dumpPath;    // empty: no dump
    engine::PresentPath present = engine::PresentPath::Automatic;
    // Ends the player once the first frame is on the screen (for timing the
    // start).
    bool exitAfterFirstFrame = false;
    // 0: the person plays; else the game plays that many days itself first.
    int autoplayDays = 0;
    double autoplaySpeed = 1;  // game seconds per real second
};

extern const char* const kPlayerUsage;

// The arguments after the program name. nullopt with a one-line reason for
// anything malformed: an unknown option, a missing or bad value, a second
// value where one is allowed, an asset folder that does not exist.
std::optional<PlayerOptions> parsePlayerOptions(const std::vector<std::string>& arguments,
                                                std::string& error);

// Where the player keeps its settings when --data is not given:
// $XDG_DATA_HOME/zestora, else ~/.local/share/zestora; empty when neither
// variable is set.
std::string defaultDataFolder();

// The runner's command line that replays a recording of these options.
std::string replayCommand(const PlayerOptions& options, const std::string& scriptPath);
