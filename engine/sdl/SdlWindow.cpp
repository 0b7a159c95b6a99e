#include "engine/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include "engine/render/Image.h"

namespace engine {

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, int width, int height,
                                             std::string& error) {
    auto isSet = [](const char* name) {
        const char* value = SDL_getenv(name);
        return value && *value;
    };
    bool driverRequested = isSet("SDL_VIDEODRIVER");
    // Asking SDL's drivers without a display only makes them print.
    if (!driverRequested && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // SDL falls back on a window in memory when no display answers; that
    // counts as a display only when asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !driverRequested) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display server answers";
        return nullptr;
    }
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                         height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    // Smooth when the window is stretched; a frame shown at its own size is
    // copied pixel for pixel either way.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // No vsync: the player keeps its own pace on the game's fixed step.
    window->renderer_ = SDL_CreateRenderer(window->window_, -1, 0);
    if (!window->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    return window;
}

SdlWindow::~SdlWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::present(const Image& frame) {
    if (frame.empty()) return;
    if (!texture_ || textureWidth_ != frame.width() || textureHeight_ != frame.height()) {
        if (texture_) SDL_DestroyTexture(texture_);
        // The image's bytes are R, G, B, A in memory, which SDL calls RGBA32.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     frame.width(), frame.height());
        if (!texture_) return;
        // The director draws an opaque frame: it replaces what was there.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureWidth_ = frame.width();
        textureHeight_ = frame.height();
    }
    SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::setTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

Size SdlWindow::size() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

uint32_t SdlWindow::windowId() const {
    return SDL_GetWindowID(window_);
}

std::string SdlWindow::rendererName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

}  // namespace engine
