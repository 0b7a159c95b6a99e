#pragma once
// SdlWindow: the desktop player's window. Drawing stays on the engine's
// rasteriser: each frame arrives as an Image at the device size, goes up as
// one streaming texture and is stretched over the whole window (no borders,
// aspect not kept), the way the design resolution is stretched over a
// device's screen. The window may be resized at any time. A device larger
// than the display's usable area opens scaled down to fit it, aspect kept;
// the frame itself stays at the device size.

#include <memory>
#include <string>

#include "engine/base/Types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace engine {

class Image;

// The largest size of wanted's aspect that fits inside usable (no larger
// than wanted; at least 1 x 1). An empty usable area leaves wanted as it is.
Size fitWindowSize(Size wanted, Size usable);

class SdlWindow {
  public:
    // Starts SDL's video and makes a resizable window for a frame of width x
    // height pixels, fitted into the display's usable area, or covering the
    // display when fullscreen; null with the reason when there is no display.
    static std::unique_ptr<SdlWindow> create(const std::string& title, int width, int height,
                                             bool fullscreen, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void setTitle(const std::string& title);
    // Shows the frame stretched over the window. An empty frame is skipped.
    void present(const Image& frame);
    // In the window's coordinates, which mouse events use.
    Size size() const;
    uint32_t windowId() const;
    // The name of the SDL renderer that presents ("opengl", "software", ...).
    std::string rendererName() const;
    SDL_Window* handle() const { return window_; }

  private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
};

}  // namespace engine
