#include "engine/sdl/SdlWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/render/Image.h"

namespace engine {

Size fitWindowSize(Size wanted, Size usable) {
    if (usable.width <= 0 || usable.height <= 0 || wanted.width <= 0 || wanted.height <= 0)
        return wanted;
    float scale = std::min({1.0f, usable.width / wanted.width, usable.height / wanted.height});
    return {std::max(1.0f, std::floor(wanted.width * scale)),
            std::max(1.0f, std::floor(wanted.height * scale))};
}

PresentPath choosePresentPath(PresentPath wanted, const DisplayFacts& facts, std::string& reason) {
    if (wanted != PresentPath::Automatic) {
        reason = "as asked";
        return wanted;
    }
    if (facts.softwareGl) {
        reason = "GL is set to draw in software";
        return PresentPath::Surface;
    }
    if (facts.videoDriver == "x11" && !facts.directRendering) {
        reason = "the X server offers no direct rendering: GL would draw in software";
        return PresentPath::Surface;
    }
    if (facts.videoDriver == "wayland" && !facts.gpuDevice) {
        reason = "no GPU device: GL would draw in software";
        return PresentPath::Surface;
    }
    reason = facts.videoDriver == "x11" || facts.videoDriver == "wayland"
                 ? "a GPU draws for the display"
                 : "SDL's " + facts.videoDriver + " video driver";
    return PresentPath::Texture;
}

namespace {

bool envSet(const char* name) {
    const char* value = SDL_getenv(name);
    return value && *value;
}

bool softwareGlForced() {
    const char* always = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (always && *always && std::string(always) != "0" && SDL_strcasecmp(always, "false") != 0)
        return true;
    const char* gallium = SDL_getenv("GALLIUM_DRIVER");
    std::string driver = gallium ? gallium : "";
    return driver == "llvmpipe" || driver == "softpipe" || driver == "swr";
}

bool gpuDeviceExists() {
    std::error_code ignored;
    if (std::filesystem::exists("/dev/nvidiactl", ignored)) return true;
    for (std::filesystem::directory_iterator it("/dev/dri", ignored), end; !ignored && it != end;
         it.increment(ignored))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// Asks the window's X server, through the Xlib that SDL already loaded (so
// the player needs no X library of its own), whether it renders directly:
// without DRI2, DRI3 or NVIDIA's GLX, GL can only draw in software.
bool xServerRendersDirectly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(dlsym(RTLD_DEFAULT, "XQueryExtension"));
    if (!query) {
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (xlib) query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
        // Still loaded by SDL: this only drops our count.
        if (xlib) dlclose(xlib);
    }
    // Not knowing keeps the accelerated renderer, which works everywhere.
    if (!query) return true;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query(info.info.x11.display, extension, &opcode, &event, &error)) return true;
    }
    return false;
#else
    (void)window;
    return true;
#endif
}

int softwareRendererIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name &&
            std::string(info.name) == "software")
            return i;
    }
    return -1;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, int width, int height,
                                             bool fullscreen, std::string& error,
                                             PresentPath wanted) {
    const int frameWidth = width, frameHeight = height;
    bool driverRequested = envSet("SDL_VIDEODRIVER");
    // Asking SDL's drivers without a display only makes them print.
    if (!driverRequested && !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY")) {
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
    DisplayFacts facts;
    facts.videoDriver = driver;
    if (wanted == PresentPath::Automatic) {
        facts.softwareGl = softwareGlForced();
        facts.directRendering = driver == "x11" && xServerRendersDirectly(window->window_);
        facts.gpuDevice = driver == "wayland" && gpuDeviceExists();
    }
    window->path_ = choosePresentPath(wanted, facts, window->pathReason_);
    // No vsync: the player keeps its own pace on the game's fixed step.
    if (window->path_ == PresentPath::Surface) {
        // Else SDL would back the window's surface with an accelerated
        // renderer of its own.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        int index = softwareRendererIndex();
        if (index >= 0) window->renderer_ = SDL_CreateRenderer(window->window_, index, 0);
        if (!window->renderer_) {
            window->path_ = PresentPath::Texture;
            window->pathReason_ = std::string("the software renderer failed: ") + SDL_GetError();
        }
    }
    if (!window->renderer_) window->renderer_ = SDL_CreateRenderer(window->window_, -1, 0);
    if (!window->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    // The first presentation sets up the window's buffers (with the X
    // server, shared memory) and costs several frames' time: paid here, on
    // an empty window, while the caller may be drawing its first frame.
    window->makeTexture(frameWidth, frameHeight);
    SDL_SetRenderDrawColor(window->renderer_, 0, 0, 0, 255);
    SDL_RenderClear(window->renderer_);
    SDL_RenderPresent(window->renderer_);
    return window;
}

SdlWindow::~SdlWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::makeTexture(int width, int height) {
    if (texture_ && textureWidth_ == width && textureHeight_ == height) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    textureWidth_ = textureHeight_ = 0;
    // The image's bytes are R, G, B, A in memory, which SDL calls RGBA32.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) return false;
    // The director draws an opaque frame: it replaces what was there.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureWidth_ = width;
    textureHeight_ = height;
    return true;
}

void SdlWindow::present(const Image& frame) {
    if (frame.empty()) return;
    if (!makeTexture(frame.width(), frame.height())) return;
    SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
    // The copy covers the whole window; clearing first matters only to an
    // accelerated renderer's buffers (and costs nothing there).
    if (path_ == PresentPath::Texture) SDL_RenderClear(renderer_);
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

std::string SdlWindow::presentDescription() const {
    std::string how =
        path_ == PresentPath::Surface ? "the window's surface" : "a streaming texture";
    return "presenting through " + how + " (renderer " + rendererName() + "; " + pathReason_ + ")";
}

}  // namespace engine
