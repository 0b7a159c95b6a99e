#pragma once
// XServer: a private X server (Debian's Xvfb) for one test, on a display
// number that the server picks itself (so tests can run side by side), and
// the X client calls the window tests need: find a window by its title,
// press and release the mouse and keys through XTest (real input events, as
// a person's), and read a window's pixels.

#include <memory>
#include <optional>
#include <string>

#include "engine/render/Image.h"
#include "player/Process.h"

typedef struct _XDisplay Display;

class XServer {
  public:
    static bool isInstalled();
    // Null with the reason when Xvfb is missing or does not come up.
    static std::unique_ptr<XServer> start(std::string& error);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& displayName() const { return name_; }

    // A mapped top-level window with this title; 0 when none appeared in
    // time.
    unsigned long waitForWindow(const std::string& title, double timeoutSeconds);
    struct Geometry {
        int x = 0, y = 0;  // of the top-left corner, on the screen
        int width = 0, height = 0;
    };
    std::optional<Geometry> geometry(unsigned long window);
    void resize(unsigned long window, int width, int height);

    // A left click at a point of the window (window pixels), the button
    // held for holdSeconds.
    void click(unsigned long window, int x, int y, double holdSeconds = 0.1);
    // Press at from, moves along the line for seconds, release at to.
    void drag(unsigned long window, int fromX, int fromY, int toX, int toY, double seconds);
    // Press and release of a key, by its X name ("Escape").
    void tapKey(const std::string& keyName);
    // The window's pixels as the screen shows them (opaque).
    std::optional<engine::Image> capture(unsigned long window);

  private:
    XServer(ChildProcess server, std::string name, Display* display);

    ChildProcess server_;
    std::string name_;
    Display* display_ = nullptr;
};
