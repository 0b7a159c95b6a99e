// zestora: the desktop player. Plays the game in a window on SDL2 (window,
// input and audio only; every frame is drawn by the engine's rasteriser).
// The game steps at a fixed 1/60 s against the wall clock, the same step as
// the headless runner, so a recorded session replays exactly.
//
//   zestora [--size WxH] [--seed N] [--data DIR] [--assets DIR] [--offline]
//           [--record FILE] [--dump FILE] [--present auto|surface|texture]
//           [--exit-after-first-frame]
//
// Bad options or an unwritable --record file: a one-line message and exit
// status 2, before anything starts. No display: the same, once the game
// (started beside the opening window) has been let go. SIGUSR1 writes the
// dump (--dump), SIGUSR2 holds or releases the game clock (tests compare
// the held frame with the runner's screenshot of it).

#include <SDL2/SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "autoplay/DayPlayer.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/sdl/SdlAudioBackend.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/services/AudioService.h"
#include "engine/services/FileSystem.h"
#include "tools/player/DesktopPlayer.h"
#include "tools/player/PlayerOptions.h"

#ifndef ZESTORA_VERSION
#define ZESTORA_VERSION "0"
#endif

namespace {

// SDL may fork a helper (the session bus launcher) while it starts. The
// address sanitizer's allocator does not take its locks across a fork, so a
// child forked while the game's thread allocates can hang for good; under
// that sanitizer the game starts after the window instead of beside it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStartBesideTheWindow = false;
#else
constexpr bool kStartBesideTheWindow = true;
#endif

// Set by the signal handlers, read by the main loop.
volatile std::sig_atomic_t dumpRequested = 0;
volatile std::sig_atomic_t holdRequests = 0;

void onDumpSignal(int) {
    dumpRequested = 1;
}
void onHoldSignal(int) {
    holdRequests = holdRequests + 1;
}

void installSignal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zestora: %s\n", message.c_str());
    return 2;
}

bool writeDump(const std::string& path, GameSession& session) {
    std::string text = session.dump().dump() + "\n";
    return engine::FileSystem::writeFileAtomically(path,
                                                   std::vector<uint8_t>(text.begin(), text.end()));
}

uint64_t freshSeed() {
    std::random_device device;
    return (uint64_t(device()) << 32 | device()) % 1000000000;
}

std::string sizeText(engine::Size size) {
    return std::to_string(static_cast<int>(size.width)) + "x" +
           std::to_string(static_cast<int>(size.height));
}

// The window's state as the phone's lifecycle sees it.
struct WindowState {
    bool focused = false;
    bool hadFocus = false;
    bool minimized = false;
    bool needsPresent = true;
    bool closed = false;
    // Losing the focus counts only once the window had it: a window that a
    // bare X server never focuses still plays.
    bool inBackground() const { return minimized || (hadFocus && !focused); }
};

void handleEvent(const SDL_Event& event, DesktopPlayer& player, engine::SdlWindow& window,
                 WindowState& state) {
    auto point = [](int x, int y) { return engine::Vec2(float(x), float(y)); };
    switch (event.type) {
        case SDL_QUIT:
            state.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != window.windowId()) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    state.closed = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    state.focused = state.hadFocus = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    state.focused = false;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    state.minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    state.minimized = false;
                    state.needsPresent = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    state.needsPresent = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                player.pointerDown(point(event.button.x, event.button.y), window.size());
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK)
                player.pointerMove(point(event.motion.x, event.motion.y), window.size());
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                player.pointerUp(point(event.button.x, event.button.y), window.size());
            break;
        case SDL_KEYUP:
            if (event.key.repeat) break;
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_BACKSPACE:
                case SDLK_AC_BACK:
                    player.backKey();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

// Thrown from the frame observer when the person takes over; it unwinds the
// day solver between two frames, never inside one.
struct HandBack {};

// The game plays its days itself in the window at the given speed: the day
// solver steps the session, and after each frame this draws it, keeps the
// pace and watches the window. A click or a key hands control back.
void autoplayInWindow(const PlayerOptions& options, DesktopPlayer& player,
                      engine::SdlWindow& window, WindowState& state) {
    using Clock = std::chrono::steady_clock;
    GameSession& session = player.session();
    autoplay::DayPlayer solver(session);
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(GameSession::kFrameSeconds / options.autoplaySpeed));
    Clock::time_point due = Clock::now();
    bool handedBack = false;
    session.onFrame([&] {
        player.autoplayFrameStepped();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            bool person = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_KEYDOWN;
            if (event.type == SDL_QUIT) state.closed = true;
            if (event.type == SDL_WINDOWEVENT) handleEvent(event, player, window, state);
            if (person || state.closed) throw HandBack{};
        }
        if (dumpRequested) {
            dumpRequested = 0;
            if (!options.dumpPath.empty()) writeDump(options.dumpPath, session);
        }
        due += framePeriod;
        Clock::time_point now = Clock::now();
        // Behind by more than a few frames: skip drawing, then catch the pace.
        if (now > due + 4 * framePeriod) {
            if (now > due + std::chrono::milliseconds(250)) due = now;
            return;
        }
        if (!state.minimized) window.present(player.drawFrame());
        std::this_thread::sleep_until(due);
    });

    std::string fault;
    try {
        fault = solver.enterStore();
        for (int day = 1; day <= options.autoplayDays && fault.empty(); ++day) {
            fault = solver.playStoreDay();
            if (fault.empty()) std::printf("zestora: autoplay played day %d\n", day);
            std::fflush(stdout);
        }
    } catch (const HandBack&) {
        handedBack = true;
    }
    session.onFrame({});
    // A drag cut short leaves no finger on the glass.
    if (session.engine().director().isTouchActive()) session.touchCancel({0, 0});
    if (handedBack)
        std::printf("zestora: autoplay handed control back to you\n");
    else if (!fault.empty())
        std::printf("zestora: autoplay stopped (%s); over to you\n", fault.c_str());
    else
        std::printf("zestora: autoplay done; over to you\n");
    std::fflush(stdout);
}

int play(PlayerOptions options) {
    // Before the window shows: a test may signal as soon as it sees it.
    installSignal(SIGUSR1, onDumpSignal);
    installSignal(SIGUSR2, onHoldSignal);
    std::string error;
    if (!options.seedGiven) options.session.seed = freshSeed();

    std::ofstream record;
    if (!options.recordPath.empty()) {
        record.open(options.recordPath, std::ios::out | std::ios::trunc);
        if (!record)
            return fail("cannot write the recording to " + options.recordPath + ": " +
                        std::strerror(errno));
    }
    auto dropRecording = [&] {
        if (!record.is_open()) return;
        record.close();
        std::error_code ignored;
        std::filesystem::remove(options.recordPath, ignored);
    };

    std::string& folder = options.session.writableFolder;
    if (folder.empty()) folder = defaultDataFolder();
    std::error_code folderError;
    if (!folder.empty()) std::filesystem::create_directories(folder, folderError);
    if (folder.empty() || !std::filesystem::is_directory(folder, folderError)) {
        dropRecording();
        return fail(folder.empty() ? "no folder for the settings: set HOME or give --data DIR"
                                   : "cannot make the data folder " + folder);
    }
    if (!options.dumpPath.empty()) {
        auto parent = std::filesystem::path(options.dumpPath).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent, folderError)) {
            dropRecording();
            return fail("cannot write the dump to " + options.dumpPath + ": no folder " +
                        parent.string());
        }
    }
    // Only a dump reads the record of events back: without one, hours of
    // play do not pile it up.
    options.session.keepEvents = !options.dumpPath.empty();

    if (record.is_open()) {
        record << "# Recorded by zestora " << ZESTORA_VERSION << "; replay with\n#   "
               << replayCommand(options, options.recordPath) << "\n";
        record.flush();
    }

    // The game starts and draws its first frame on a second thread while
    // this one opens the window, which takes SDL about as long; nothing of
    // the game is touched here until the join (see kStartBesideTheWindow).
    std::unique_ptr<DesktopPlayer> started;
    const engine::Image* firstFrame = nullptr;
    std::exception_ptr startFault;
    auto startGame = [&] {
        try {
            DesktopPlayer::Options playerOptions{options.session, options.offline};
            started = std::make_unique<DesktopPlayer>(playerOptions,
                                                      record.is_open() ? &record : nullptr);
            started->setNoticeListener(
                [](const std::string& text) { std::printf("zestora: %s\n", text.c_str()); });
            started->launch();
            firstFrame = &started->drawFrame();
        } catch (...) {
            startFault = std::current_exception();
        }
    };
    std::thread starter;
    if (kStartBesideTheWindow) starter = std::thread(startGame);
    engine::Size size = options.session.frameSize;
    std::unique_ptr<engine::SdlWindow> window = engine::SdlWindow::create(
        "Zestora", static_cast<int>(size.width), static_cast<int>(size.height), options.fullscreen,
        error, options.present);
    if (starter.joinable())
        starter.join();
    else
        startGame();
    if (startFault) std::rethrow_exception(startFault);
    if (!window) {
        started.reset();
        dropRecording();
        return fail("no display to open a window on (" + error +
                    "); start one, e.g. xvfb-run -a zestora, or play headless with zestora-run");
    }
    DesktopPlayer& player = *started;

    // The music the title started reaches the device as it is attached.
    engine::SdlAudioBackend audio(player.session().engine().placeholders());
    if (audio.open(error))
        player.session().engine().audio().setBackend(&audio);
    else
        std::printf("zestora: no audio device (%s): playing without sound\n", error.c_str());

    std::printf("zestora: %s, seed %llu, settings in %s (%s)\n", sizeText(size).c_str(),
                static_cast<unsigned long long>(options.session.seed), folder.c_str(),
                window->rendererName().c_str());
    std::printf("zestora: %s\n", window->presentDescription().c_str());
    std::fflush(stdout);

    // The game names its view; the window takes that name.
    const std::string& title = player.session().engine().director().getViewTitle();
    if (!title.empty()) window->setTitle(title);

    using Clock = std::chrono::steady_clock;
    constexpr double kFrameSeconds = GameSession::kFrameSeconds;
    // After a stall the game slows down rather than racing to catch up.
    constexpr double kMostLagSeconds = 0.25;
    WindowState state;
    if (options.autoplayDays > 0) {
        autoplayInWindow(options, player, *window, state);
        firstFrame = nullptr;
    }
    double lag = 0;
    Clock::time_point previous = Clock::now();
    while (!state.closed && player.isRunning()) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handleEvent(event, player, *window, state);
        if (state.closed || !player.isRunning()) break;
        if (state.inBackground() != player.isInBackground()) {
            if (state.inBackground())
                player.enterBackground();
            else
                player.enterForeground();
        }
        // Each SIGUSR2 holds or releases the clock.
        bool held = holdRequests % 2 == 1;
        if (dumpRequested) {
            dumpRequested = 0;
            // The recording reaches the dumped frame.
            player.flushRecording();
            if (!options.dumpPath.empty() && !writeDump(options.dumpPath, player.session()))
                std::fprintf(stderr, "zestora: cannot write the dump to %s\n",
                             options.dumpPath.c_str());
        }

        Clock::time_point now = Clock::now();
        lag += std::chrono::duration<double>(now - previous).count();
        previous = now;
        if (held) lag = 0;
        lag = std::min(lag, kMostLagSeconds);
        bool stepped = false;
        while (lag >= kFrameSeconds && player.isRunning()) {
            player.stepFrame();
            lag -= kFrameSeconds;
            stepped = true;
        }
        if ((stepped || state.needsPresent) && !state.minimized) {
            // The frame drawn at the start shows as it is unless time moved on.
            window->present(firstFrame && !stepped ? *firstFrame : player.drawFrame());
            firstFrame = nullptr;
            state.needsPresent = false;
            if (options.exitAfterFirstFrame) {
                // Whoever times the start sees this line as the frame shows.
                std::printf("zestora: first frame presented\n");
                std::fflush(stdout);
                break;
            }
        }
        double untilNextFrame = kFrameSeconds - lag;
        if (untilNextFrame > 0.002) SDL_Delay(static_cast<Uint32>((untilNextFrame - 0.001) * 1000));
    }

    player.flushRecording();
    if (!options.dumpPath.empty() && !writeDump(options.dumpPath, player.session()))
        std::fprintf(stderr, "zestora: cannot write the dump to %s\n", options.dumpPath.c_str());
    if (record.is_open())
        std::printf("zestora: recording in %s; replay with %s\n", options.recordPath.c_str(),
                    replayCommand(options, options.recordPath).c_str());
    // The device goes before the game: nothing may reach it after this.
    player.session().engine().audio().setBackend(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<PlayerOptions> options =
        parsePlayerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) return fail(error + " (zestora --help lists the options)");
    if (options->action == PlayerOptions::Action::Help) {
        std::fputs(kPlayerUsage, stdout);
        return 0;
    }
    if (options->action == PlayerOptions::Action::Version) {
        std::printf("zestora %s\n", ZESTORA_VERSION);
        return 0;
    }
    int status = play(std::move(*options));
    SDL_Quit();
    return status;
}
