/*
 * Launches the app and passes pauses and resumes on to the director and the audio. The launch
 * fixes the screen class and the first-run settings before it builds MainScreen, so the first
 * scene is made with both in place.
 */
#include "app/AppDelegate.h"

#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/FileSystem.h"
#include "engine/services/SettingsStore.h"
#include "menus/MainScreen.h"

namespace {
constexpr float kDesignWidth = 1024;
constexpr float kDesignHeight = 768;
constexpr double kFrameInterval = 1.0 / 60;
}  // namespace

// The comparisons are exact: 1024x768 gives {false, 0, 1.0}, while 1920x1080 gives {true, 132,
// 0.8}.
ScreenClass screenClassFor(engine::Size frame) {
    bool tablet = (frame.width == 1536 && frame.height == 2048) ||
                  (frame.width == 2048 && frame.height == 1536) || frame.width == 1024 ||
                  frame.height == 1024;
    if (tablet) return {false, 0, 1.0f};
    return {true, 132, 0.8f};
}

bool AppDelegate::applicationDidFinishLaunching() {
    adPlugin().init();
    auto& director = engine_.director();
    if (director.getViewTitle().empty()) director.setViewTitle("Zestora");
    director.setDisplayStats(false);
    director.setAnimationInterval(kFrameInterval);

    ScreenClass screen = screenClassFor(director.getFrameSize());
    isIphone = screen.isIphone;
    iWidth = screen.iWidth;
    BtnX = screen.BtnX;

    auto& settings = engine_.settings();
    // The stored flag turns true once a first launch has been done. Later launches skip this block
    // and so keep the saved day.
    if (!settings.getBool(kKeyFirstTime)) {
        settings.setBool(kKeyFirstTime, true);
        settings.setInt(kKeyDay, 1);
        settings.flush();
    }

    director.setDesignResolutionSize(kDesignWidth, kDesignHeight);
    engine_.files().addSearchPath("Resources");
    director.runWithScene(MainScreen::createScene());
    AdHelper::InitAdmob();
    return true;
}

// Each pause here needs its resume in applicationWillEnterForeground, or that part would stay
// stopped after the return.
void AppDelegate::applicationDidEnterBackground() {
    engine_.director().pause();
    engine_.audio().pauseBackgroundMusic();
    engine_.audio().pauseAllEffects();
}

void AppDelegate::applicationWillEnterForeground() {
    engine_.director().resume();
    engine_.audio().resumeBackgroundMusic();
    engine_.audio().resumeAllEffects();
}
