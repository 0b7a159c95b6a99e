#include "engine/sdl/SdlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Image.h"

namespace engine {

Size fitWindowSize(Size wanted, Size usable) {
    if (usable.width <= 0 || usable.height <= 0 || wanted.width <= 0 || wanted.height <= 0)
        return wanted;
    float scale = std::min({1.0f, usable.width / wanted.width, usable.height / wanted.height});
    return {std::max(1.0f, std::floor(wanted.width * scale)),
            std::max(1.0f, std::floor(wanted.height * scale))};
}

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, int width, int height,
                                             bool fullscreen, std::string& error) {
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
    // The usable area leaves out panels and docks; the window's frame is
    // the window manager's and not counted.
    SDL_Rect usable{0, 0, 0, 0};
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        Size fitted = fitWindowSize({static_cast<float>(width), static_cast<float>(height)},
                                    {static_cast<float>(usable.w), static_cast<float>(usable.h)});
        if (fitted.width < width || fitted.height < height) {
            width = static_cast<int>(fitted.width);
            height = static_cast<int>(fitted.height);
            x = usable.x + (usable.w - width) / 2;
            y = usable.y + (usable.h - height) / 2;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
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
