#pragma once
// SdlWindow: the desktop player's window. Drawing stays on the engine's
// rasteriser: each frame arrives as an Image at the device size, goes up as
// one streaming texture and is stretched over the whole window (no borders,
// aspect not kept), the way the design resolution is stretched over a
// device's screen. The window may be resized at any time. A device larger
// than the display's usable area opens scaled down to fit it, aspect kept;
// the frame itself stays at the device size.
//
// Two ways take the frame to the screen. With a GPU, a streaming texture on
// SDL's accelerated renderer. Without one, SDL's software renderer on the
// window's own surface: an accelerated renderer over a software rasteriser
// costs most of a start (loading and compiling the GL driver) to show a
// frame that is already drawn. Both copy a frame shown at its own size
// pixel for pixel and stretch it smoothly (bilinear) otherwise.

#include <memory>
#include <string>

#include "engine/base/Types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace engine {

class Image;

enum class PresentPath { Automatic, Surface, Texture };

// What the display tells about drawing with a GPU.
struct DisplayFacts {
    std::string videoDriver;       // SDL's: "x11", "wayland", ...
    bool directRendering = false;  // the X server offers DRI2, DRI3 or NV-GLX
    bool gpuDevice = false;        // a render node or an NVIDIA device exists
    bool softwareGl = false;       // GL is told to draw in software
};

// The path for a wanted one (Automatic: Texture with a GPU, else Surface)
// and why, in a few words.
PresentPath choosePresentPath(PresentPath wanted, const DisplayFacts& facts, std::string& reason);

// The largest size of wanted's aspect that fits inside usable (no larger
// than wanted; at least 1 x 1). An empty usable area leaves wanted as it is.
Size fitWindowSize(Size wanted, Size usable);

class SdlWindow {
  public:
    // Starts SDL's video and makes a resizable window for a frame of width x
    // height pixels, fitted into the display's usable area, or covering the
    // display when fullscreen, presenting through the path wanted (see
    // choosePresentPath); null with the reason when there is no display.
    static std::unique_ptr<SdlWindow> create(const std::string& title, int width, int height,
                                             bool fullscreen, std::string& error,
                                             PresentPath wanted = PresentPath::Automatic);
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
    PresentPath presentPath() const { return path_; }
    // One line for the log: the path, its renderer and why it was chosen.
    std::string presentDescription() const;
    SDL_Window* handle() const { return window_; }

  private:
    SdlWindow() = default;
    // A streaming texture of that size, kept while the size stays.
    bool makeTexture(int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    PresentPath path_ = PresentPath::Texture;
    std::string pathReason_;
};

}  // namespace engine
