#pragma once
// Runs a function at the start of every frame of a session, before the
// frame's step: what it draws then is the screen the previous frame left,
// the one a host would show. It rides on the director's main-thread queue,
// so it needs no hook in the game; the watcher stops when it goes away.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/GameSession.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/ActivityLayer.h"

namespace kit {

class FrameWatcher {
  public:
    FrameWatcher(GameSession& session, std::function<void()> onFrame)
        : state_(std::make_shared<State>(State{std::move(onFrame)})) {
        post(session.engine().director(), state_);
    }
    ~FrameWatcher() { state_->stopped = true; }
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    // The screen showing: the scene's class (or its first child's, for a
    // plain scene) and, while an activity is open on it, the activity's.
    static std::string screenName(GameSession& session) {
        engine::Scene* scene = session.engine().director().getRunningScene();
        if (!scene) return {};
        std::string name = scene->className();
        const auto& children = scene->getChildren();
        if (name == "Scene" && !children.empty()) name = children.front()->className();
        if (const engine::Node* activity = lastActivity(*scene))
            name += "/" + activity->className();
        return name;
    }

  private:
    struct State {
        std::function<void()> onFrame;
        bool stopped = false;
    };

    static void post(engine::Director& director, std::shared_ptr<State> state) {
        director.postToMainThread([&director, state] {
            if (state->stopped) return;
            state->onFrame();
            post(director, state);
        });
    }

    static const engine::Node* lastActivity(const engine::Node& node) {
        const engine::Node* found = dynamic_cast<const ActivityLayer*>(&node) ? &node : nullptr;
        for (const auto& child : node.getChildren()) {
            if (const engine::Node* inner = lastActivity(*child)) found = inner;
        }
        return found;
    }

    std::shared_ptr<State> state_;
};

}  // namespace kit
