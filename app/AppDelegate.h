#pragma once
// The application object: the launch sequence, going to the background and
// coming back. Every host (player, runner, tests, the phone library) starts
// the game through it.

#include "engine/base/Types.h"

namespace engine {
class Engine;
}

// The drawing context the game asks for before the view is made.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampling = 0;
};

struct ScreenClass {
    bool isIphone;
    int iWidth;
    float BtnX;
};
// Tablet class for 1536x2048, 2048x1536, or a width or height of exactly
// 1024 pixels; phone class otherwise.
ScreenClass screenClassFor(engine::Size framePixels);

class AppDelegate {
  public:
    explicit AppDelegate(engine::Engine& engine) : engine_(engine) {}
    static ContextAttributes initGLContextAttrs() { return {}; }
    // The launch sequence; reports success.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

  private:
    engine::Engine& engine_;
};
