#include "tools/player/ScriptRecorder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/GameSession.h"

void ScriptRecorder::write(const std::string& line) {
    out_ << line << '\n';
    out_.flush();
}

void ScriptRecorder::comment(const std::string& text) {
    write("# " + text);
}

void ScriptRecorder::flushFrames() {
    if (pendingFrames_ == 0) return;
    write(waitCommand(pendingFrames_));
    pendingFrames_ = 0;
}

void ScriptRecorder::command(const std::string& line) {
    flushFrames();
    write(line);
}

void ScriptRecorder::commandBeforeLastFrame(const std::string& line) {
    if (pendingFrames_ == 0) {
        write(line);
        return;
    }
    uint64_t last = pendingFrames_;
    pendingFrames_ = last - 1;
    command(line);
    pendingFrames_ = 1;
}

std::string ScriptRecorder::formatFloat(float value) {
    char text[48];
    // The shortest text that reads back as this float; the runner reads a
    // double and narrows it, which for such a text comes out the same but
    // is checked all the same.
    auto [end, error] = std::to_chars(text, text + sizeof text - 1, value);
    *end = 0;
    if (error == std::errc() && static_cast<float>(std::strtod(text, nullptr)) == value)
        return text;
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string ScriptRecorder::pointCommand(const std::string& verb, engine::Vec2 designPoint) {
    return verb + " " + formatFloat(designPoint.x) + " " + formatFloat(designPoint.y);
}

std::string ScriptRecorder::waitCommand(uint64_t frames) {
    double seconds = static_cast<double>(frames) * GameSession::kFrameSeconds;
    char text[48];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, seconds);
        // The runner waits lround(seconds / frame) frames.
        if (std::lround(std::strtod(text, nullptr) / GameSession::kFrameSeconds) ==
            static_cast<long>(frames))
            break;
    }
    return std::string("wait ") + text;
}
