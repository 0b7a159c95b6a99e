// The desktop player's drawing path beside SDL2's own software renderer, on
// one frame of the title screen at 1024x768, side by side in one run:
//
//   playerFrame/drawAndPresent    the player: the rasteriser draws the frame,
//                                 it goes up as one streaming texture and is
//                                 presented in the window
//   sdlSoftwareFrame/drawAndPresent  the same draw list drawn by
//                                 SDL_CreateSoftwareRenderer into the
//                                 window's surface (SDL_RenderCopyEx per
//                                 command), then the surface is presented
//   .../drawOnly                  the same two without presenting
//
// Goal: our path no slower than SDL2's. The draw list is the frame's own:
// this target is linked with --wrap for engine::draw, so every command the
// render queue draws is seen here once and copied for SDL. Without a
// display the windows live in SDL's offscreen driver.
//
// Built only into zestora-player-bench (where SDL2 is linked); elsewhere
// this file is empty.

#if defined(ZESTORA_SDL_BENCH)

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "app/GameSession.h"
#include "engine/render/Image.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Director.h"
#include "engine/sdl/SdlWindow.h"

namespace {

using namespace engine;

constexpr int kWidth = 1024, kHeight = 768;

// The commands of one frame, with copies of their images.
struct DrawList {
    struct Command {
        DrawCommand command;
        const Image* original = nullptr;
    };
    std::vector<Command> commands;
    std::map<const Image*, Image> images;
};

// Set while a frame's draw list is being taken.
DrawList* capturing = nullptr;

}  // namespace

extern "C" void __real__ZN6engine4drawERNS_5ImageERKNS_11DrawCommandE(Image& target,
                                                                      const DrawCommand& command);

// Stands in for engine::draw in this program (see the linker's --wrap).
extern "C" void __wrap__ZN6engine4drawERNS_5ImageERKNS_11DrawCommandE(Image& target,
                                                                      const DrawCommand& command) {
    if (capturing) {
        capturing->commands.push_back({command, command.image});
        if (command.image && !capturing->images.count(command.image))
            capturing->images.emplace(command.image, *command.image);
    }
    __real__ZN6engine4drawERNS_5ImageERKNS_11DrawCommandE(target, command);
}

namespace {

struct Title {
    std::string folder;
    std::unique_ptr<GameSession> session;
    Title() {
        char pattern[] = "/tmp/zestora-sdl-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        SessionOptions options;
        options.writableFolder = folder;
        options.frameSize = {kWidth, kHeight};
        session = std::make_unique<GameSession>(options);
        session->launch();
        // Past the intro: every loop of the screen is running.
        session->wait(6);
    }
    ~Title() {
        session.reset();
        std::error_code ignored;
        if (folder != "/tmp") std::filesystem::remove_all(folder, ignored);
    }
    DrawList drawList() {
        DrawList list;
        Image frame(kWidth, kHeight);
        capturing = &list;
        session->engine().director().render(frame);
        capturing = nullptr;
        return list;
    }
};

void useOffscreenWithoutDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

// The draw list as SDL's renderer takes it: textures with straight alpha
// (SDL's software renderer blends only straight colours), and each
// command's affine transform as a rotated, scaled, possibly mirrored rectangle.
class SdlDrawList {
  public:
    SdlDrawList(SDL_Renderer* renderer, const DrawList& list) : renderer_(renderer) {
        for (const auto& [original, image] : list.images) {
            SDL_Texture* texture =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                  image.width(), image.height());
            std::vector<uint32_t> straight(size_t(image.width()) * size_t(image.height()));
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    straight[size_t(y) * size_t(image.width()) + size_t(x)] =
                        packPixel(image.straightPixel(x, y));
            SDL_UpdateTexture(texture, nullptr, straight.data(), image.width() * 4);
            textures_[original] = {texture, image.width(), image.height()};
        }
        for (const DrawList::Command& c : list.commands)
            commands_.push_back(prepare(c));
    }
    ~SdlDrawList() {
        for (auto& [original, texture] : textures_)
            SDL_DestroyTexture(texture.handle);
    }

    void draw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (const Prepared& p : commands_) {
            if (p.clipped)
                SDL_RenderSetClipRect(renderer_, &p.clip);
            else
                SDL_RenderSetClipRect(renderer_, nullptr);
            if (!p.texture) {
                SDL_SetRenderDrawBlendMode(renderer_, p.blend);
                SDL_SetRenderDrawColor(renderer_, p.tint.r, p.tint.g, p.tint.b, p.tint.a);
                SDL_RenderFillRectF(renderer_, &p.destination);
                continue;
            }
            SDL_SetTextureBlendMode(p.texture, p.blend);
            SDL_SetTextureColorMod(p.texture, p.tint.r, p.tint.g, p.tint.b);
            SDL_SetTextureAlphaMod(p.texture, p.tint.a);
            SDL_RenderCopyExF(renderer_, p.texture, &p.source, &p.destination, p.angle, nullptr,
                              p.flip);
        }
    }
    size_t size() const { return commands_.size(); }

  private:
    struct Texture {
        SDL_Texture* handle = nullptr;
        int width = 0, height = 0;
    };
    struct Prepared {
        SDL_Texture* texture = nullptr;
        SDL_Rect source{};
        SDL_FRect destination{};
        double angle = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        Color4B tint;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        bool clipped = false;
        SDL_Rect clip{};
    };

    Prepared prepare(const DrawList::Command& c) {
        const DrawCommand& command = c.command;
        Prepared p;
        int width = command.source.width, height = command.source.height;
        if (c.original) {
            const Texture& texture = textures_.at(c.original);
            p.texture = texture.handle;
            if (width == 0) {
                width = texture.width;
                height = texture.height;
            }
        }
        p.source = {command.source.x, command.source.y, width, height};
        const Affine& t = command.transform;
        float scaleX = std::hypot(t.a, t.b);
        float scaleY = scaleX > 0 ? t.determinant() / scaleX : 0;
        if (scaleY < 0) {
            p.flip = SDL_FLIP_VERTICAL;
            scaleY = -scaleY;
        }
        p.angle = std::atan2(t.b, t.a) * 180 / M_PI;
        Vec2 centre = t.apply({width / 2.0f, height / 2.0f});
        float w = width * scaleX, h = height * scaleY;
        p.destination = {centre.x - w / 2, centre.y - h / 2, w, h};
        p.tint = command.tint;
        p.blend = command.blend == BlendFunc::additive() ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (command.clip.width > 0) {
            p.clipped = true;
            p.clip = {command.clip.x, command.clip.y, command.clip.width, command.clip.height};
        }
        return p;
    }

    SDL_Renderer* renderer_;
    std::map<const Image*, Texture> textures_;
    std::vector<Prepared> commands_;
};

void playerFrame(benchmark::State& state, bool present) {
    useOffscreenWithoutDisplay();
    Title title;
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::create("bench", kWidth, kHeight, false, error);
    if (present && !window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    Image frame(kWidth, kHeight);
    for (auto _ : state) {
        title.session->engine().director().render(frame);
        if (present) window->present(frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetLabel(present && window ? "renderer " + window->rendererName() : "rasteriser");
}

void sdlSoftwareFrame(benchmark::State& state, bool present) {
    useOffscreenWithoutDisplay();
    Title title;
    DrawList list = title.drawList();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    if (present) {
        window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                  kHeight, 0);
        surface = window ? SDL_GetWindowSurface(window) : nullptr;
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
    } else {
        SdlDrawList sdl(renderer, list);
        for (auto _ : state) {
            sdl.draw();
            SDL_RenderFlush(renderer);
            if (present) SDL_UpdateWindowSurface(window);
            benchmark::DoNotOptimize(surface->pixels);
        }
        state.SetLabel(std::to_string(sdl.size()) + " commands");
        SDL_DestroyRenderer(renderer);
    }
    if (window)
        SDL_DestroyWindow(window);
    else if (surface)
        SDL_FreeSurface(surface);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

BENCHMARK_CAPTURE(playerFrame, drawAndPresent, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sdlSoftwareFrame, drawAndPresent, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playerFrame, drawOnly, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sdlSoftwareFrame, drawOnly, false)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // ZESTORA_SDL_BENCH
