#include "app/MainThread.h"

#include <utility>

#include "engine/Engine.h"
#include "engine/scene/Director.h"

void runOnMainThread(std::function<void()> work) {
    if (!work) return;
    // Without a running engine there is no frame to run it in: a dismissal
    // reported while the game shuts down is dropped.
    engine::Engine* engine = engine::Engine::current();
    if (engine == nullptr) return;
    engine->director().postToMainThread(std::move(work));
}
