#pragma once
// DesktopPlayer: the desktop player without its window. It runs one
// GameSession, routes the pointer (the one touch) and the back key either to
// the game or to the desktop shell drawn above it, carries out what the
// shell asks (answer a dialog, close an ad, deliver a reward), draws each
// frame (the game, then the shell) and records every input that reached the
// game as a runner script that replays to the same state.
//
// The SDL front end only turns window events into these calls and keeps the
// pace; the tests drive it directly.
//
// - A touch belongs to whoever got its start: a press that began on the
//   game ends on the game even if a dialog opened meanwhile, and a press
//   that began on a panel or an ad never reaches the game.
// - Moves are kept until the next frame, the release or another input, so
//   the game gets at most one move per frame.
// - The simulated ad network holds full-screen ads open until the shell
//   closes them; the recording says "ad hold" before the first one opens
//   and "ad close" where each closes.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/GameSession.h"
#include "engine/render/Image.h"
#include "tools/player/DesktopShell.h"
#include "tools/player/ScriptRecorder.h"

class DesktopPlayer {
  public:
    struct Options {
        SessionOptions session;
        bool offline = false;
    };

    // record may be null (no recording); it must outlive the player.
    DesktopPlayer(Options options, std::ostream* record);
    ~DesktopPlayer();
    DesktopPlayer(const DesktopPlayer&) = delete;
    DesktopPlayer& operator=(const DesktopPlayer&) = delete;

    // Launches the game (call once, after installing an audio backend).
    bool launch();

    GameSession& session() { return session_; }
    const DesktopShell& shell() const { return shell_; }
    bool isRunning() const { return session_.isRunning(); }

    // Window coordinates: origin at the top-left corner of a window of
    // windowSize, over which the frame is stretched.
    void pointerDown(engine::Vec2 windowPoint, engine::Size windowSize);
    void pointerMove(engine::Vec2 windowPoint, engine::Size windowSize);
    void pointerUp(engine::Vec2 windowPoint, engine::Size windowSize);
    // Release of the Android back key.
    void backKey();
    // The window lost its focus or was minimised / came back. Repeats are
    // ignored.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return inBackground_; }

    // One frame of 1/60 s.
    void stepFrame();
    // What follows a frame that the game's autoplay stepped itself (through
    // the session): the shell's panels and ads keep their pace.
    void autoplayFrameStepped();
    // The game's frame with the shell drawn over it, at the device size.
    const engine::Image& drawFrame();

    // Writes the wait for the frames since the last input, so that the
    // recording reaches the current frame (at a dump, at the end).
    void flushRecording();

    // Notices also go here (the front end prints them); may be empty.
    void setNoticeListener(std::function<void(const std::string&)> listener) {
        noticeListener_ = std::move(listener);
    }

    // Window point to design point: x * W / w, (1 - y / h) * H, with the
    // point kept inside the window.
    static engine::Vec2 windowToDesign(engine::Vec2 windowPoint, engine::Size windowSize,
                                       engine::Size designSize);

  private:
    enum class TouchOwner { None, Game, Shell };

    engine::Vec2 toDesign(engine::Vec2 windowPoint, engine::Size windowSize);
    // Runs an input on the game and records its line; notes a full-screen
    // ad that it opened.
    void perform(const std::string& line, const std::function<void()>& input);
    void deliverPendingMove();
    void carryOut(const DesktopShell::Request& request);
    void syncShell();
    bool isFullScreenAdOpen();
    void notice(const std::string& text);
    void observeEvent(const engine::Json& event);

    Options options_;
    GameSession session_;
    DesktopShell shell_;
    std::unique_ptr<ScriptRecorder> recorder_;
    engine::Image frame_;
    TouchOwner touchOwner_ = TouchOwner::None;
    bool movePending_ = false;
    engine::Vec2 pendingMove_;
    bool inBackground_ = false;
    bool holdRecorded_ = false;
    std::function<void(const std::string&)> noticeListener_;
};

namespace engine {
class PlaceholderManifest;
}

// The first font file of the manifest's fallback chain that exists, for the
// shell's texts (empty: the font library's own fallback).
std::string shellFontPath(const engine::PlaceholderManifest& placeholders);
