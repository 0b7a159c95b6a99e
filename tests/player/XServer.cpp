/*
 * Runs a private Xvfb server and acts on it as an X client: it finds windows by title, fakes mouse
 * and key input through XTest, and reads window pixels back. The server picks its own display
 * number and reports it through a pipe, after which the connection is opened. Callers get a window
 * from waitForWindow and pass it to the other methods, which take coordinates relative to that
 * window. Each faked event is followed by XSync, so the server has handled it before the next
 * pause or event.
 */
#include "player/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Takes one folder between colons at a time. For "/usr/bin:/bin", 13 characters long, start is
    // 0, then 9, then 14, which ends the loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Reads the display number that Xvfb writes to the descriptor.
std::string readDisplayNumber(int descriptor, double timeoutSeconds) {
    std::string text;
    double start = monotonicSeconds();
    while (secondsSince(start) < timeoutSeconds) {
        pollfd wanted{descriptor, POLLIN, 0};
        // Waiting at most 100 ms at a time brings the loop back to its deadline even when nothing
        // arrives.
        if (poll(&wanted, 1, 100) <= 0) continue;
        char buffer[32];
        ssize_t got = read(descriptor, buffer, sizeof buffer);
        // A read of 0 means that every write end is closed, as when the server has died, so more
        // waiting is pointless.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        // The number may arrive in pieces; the newline marks it as complete.
        if (text.find('\n') != std::string::npos) break;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Searches depth first, testing each child before its own children; the parent passed in is not
// tested. The result is 0 when nothing matches, which is never a valid window.
unsigned long findWindow(Display* display, Window parent, const std::string& title) {
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            XWindowAttributes attributes;
            // The title must match exactly and the window must be viewable, that is, mapped along
            // with all its ancestors. Otherwise the search still goes on among its children.
            if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found) found = findWindow(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// Xlib's default handler ends the process on an error. With this one the failing call just reports
// failure to its caller.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

bool XServer::isInstalled() {
    return onPath("Xvfb");
}

std::unique_ptr<XServer> XServer::start(std::string& error) {
    if (!isInstalled()) {
        error = "Xvfb is not installed (Debian: xvfb; scripts/setup installs it)";
        return nullptr;
    }
    int pipeEnds[2];
    // Both ends are closed on exec, so the child does not inherit the read end; keepDescriptor
    // lifts this for the write end alone.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        return nullptr;
    }
    ChildProcess::Setup setup;
    // With -displayfd the server chooses a free display itself, so several can run side by side.
    // -noreset keeps it from resetting when its last client leaves.
    setup.arguments = {"Xvfb",      "-displayfd", std::to_string(pipeEnds[1]),
                       "-screen",   "0",          "1600x1200x24",
                       "-nolisten", "tcp",        "-noreset"};
    setup.keepDescriptor = pipeEnds[1];
    std::optional<ChildProcess> server = ChildProcess::start(setup, error);
    // Our copy of the write end must go, or the read would never see the end of the pipe if Xvfb
    // died and would wait out the full 30 s.
    close(pipeEnds[1]);
    if (!server) {
        close(pipeEnds[0]);
        return nullptr;
    }
    std::string number = readDisplayNumber(pipeEnds[0], 30);
    close(pipeEnds[0]);
    // On this and the later failures the local server object is destroyed on return, which stops
    // Xvfb.
    if (number.empty()) {
        error = "Xvfb did not report a display";
        return nullptr;
    }
    std::string name = ":" + number;
    Display* display = nullptr;
    waitUntil(10, [&] { return (display = XOpenDisplay(name.c_str())) != nullptr; });
    if (!display) {
        error = "cannot connect to Xvfb on " + name;
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Clicks, drags and keys all depend on this extension, so its absence is reported here at the
    // start.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        error = "Xvfb has no XTest extension";
        return nullptr;
    }
    // A window that goes away while it is looked at is not an error here.
    XSetErrorHandler(ignoreErrors);
    return std::unique_ptr<XServer>(new XServer(std::move(*server), name, display));
}

XServer::XServer(ChildProcess server, std::string name, Display* display)
    : server_(std::move(server)), name_(std::move(name)), display_(display) {}

XServer::~XServer() {
    // The connection is closed while the server still runs, because Xlib ends the whole process
    // when it finds its connection broken.
    if (display_) XCloseDisplay(display_);
    server_.stop();
}

unsigned long XServer::waitForWindow(const std::string& title, double timeoutSeconds) {
    unsigned long window = 0;
    waitUntil(timeoutSeconds, [&] {
        // The tree is searched afresh on each try, since the window may be created, named or
        // mapped at any time. After a timeout the result is 0.
        window = findWindow(display_, DefaultRootWindow(display_), title);
        return window != 0;
    });
    return window;
}

std::optional<XServer::Geometry> XServer::geometry(unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    Window child = 0;
    Geometry g;
    // The position in the attributes is relative to the parent window. Translating the window's
    // own corner gives its place on the screen instead.
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y,
                               &child))
        return std::nullopt;
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

void XServer::resize(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // XSync waits for the server, not for the program that owns the window, which may react to the
    // new size later.
    XSync(display_, False);
}

void XServer::click(unsigned long window, int x, int y, double holdSeconds) {
    std::optional<Geometry> g = geometry(window);
    if (!g) return;
    // XTest moves the pointer in screen coordinates, so the window's corner is added: for a window
    // at (100, 50) the point (20, 30) becomes (120, 80).
    XTestFakeMotionEvent(display_, DefaultScreen(display_), g->x + x, g->y + y, CurrentTime);
    XSync(display_, False);
    sleepSeconds(0.05);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    sleepSeconds(holdSeconds);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void XServer::drag(unsigned long window, int fromX, int fromY, int toX, int toY, double seconds) {
    // The corner is read once, so the window must not move during the drag.
    std::optional<Geometry> g = geometry(window);
    if (!g) return;
    int screen = DefaultScreen(display_);
    XTestFakeMotionEvent(display_, screen, g->x + fromX, g->y + fromY, CurrentTime);
    XSync(display_, False);
    sleepSeconds(0.05);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) {
        sleepSeconds(seconds / kSteps);
        // Multiplying before dividing keeps the integer steps even: from 0 to 30 the first step is
        // 30 * 1 / 20 = 1 and the last exactly 30. With i / kSteps first, it would stay at the
        // start until the last step.
        int x = fromX + (toX - fromX) * i / kSteps, y = fromY + (toY - fromY) * i / kSteps;
        XTestFakeMotionEvent(display_, screen, g->x + x, g->y + y, CurrentTime);
        XSync(display_, False);
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void XServer::tapKey(const std::string& keyName) {
    KeySym symbol = XStringToKeysym(keyName.c_str());
    KeyCode code = XKeysymToKeycode(display_, symbol);
    // A name that X does not know, or a key missing from the keyboard map, is passed over
    // silently.
    if (code == 0) return;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    sleepSeconds(0.05);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

std::optional<engine::Image> XServer::capture(unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    // Each mask's lowest bit and width give the channel's place in a pixel.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // Without this a zero mask would keep the loop below running forever.
        if (mask == 0) return uint8_t(0);
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        unsigned long top = mask >> shift;
        // Stretches the channel to 0..255 whatever its width. For the mask 0xf800 the shift is 11
        // and top is 31, so 31 gives 255 and 16 gives 131.
        return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
    };
    engine::Image pixels(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            pixels.setPixel(x, y,
                            {channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                             channel(pixel, image->blue_mask), 255});
        }
    }
    // This frees the pixel data along with the structure, so everything must be copied before it.
    XDestroyImage(image);
    return pixels;
}
