#pragma once
// ScriptRecorder: writes what the player did as a script for the headless
// runner, one line per input as it happens, each preceded by a "wait" for
// the whole frames that passed since the line before. Numbers are written
// with the fewest digits that the runner reads back to the same value (a
// design point to the same float, a wait to the same count of frames), so
// the replay is exact.

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/base/Types.h"

class ScriptRecorder {
  public:
    // Not owned; every line is flushed at once, so the file is complete up
    // to the last input even if the player is killed.
    explicit ScriptRecorder(std::ostream& out) : out_(out) {}

    void comment(const std::string& text);
    // One frame of the game passed.
    void frameStepped() { ++pendingFrames_; }
    // Writes the wait for the pending frames, then the line.
    void command(const std::string& line);
    // Writes the line as if it had come before the last frame (for a state
    // that the last frame's work needed and that is only seen after it).
    void commandBeforeLastFrame(const std::string& line);
    // Writes the wait for the frames since the last line.
    void flushFrames();

    // "down 512 384.5" and the like.
    static std::string pointCommand(const std::string& verb, engine::Vec2 designPoint);
    // "wait 0.25" for 15 frames.
    static std::string waitCommand(uint64_t frames);
    // The shortest text that strtod and a cast to float turn back into value.
    static std::string formatFloat(float value);

    uint64_t pendingFrames() const { return pendingFrames_; }

  private:
    void write(const std::string& line);

    std::ostream& out_;
    uint64_t pendingFrames_ = 0;
};
