#pragma once
// DayChangeScreen: the night between two store days. Raises the stored day
// by one, darkens and brightens the storefront, requests a full-screen ad,
// and starts the next store scene after 8 seconds.

#include <memory>

#include "app/NativeAlert.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Skeleton;
}

class DayChangeScreen : public engine::Layer {
  public:
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<DayChangeScreen> create();
    bool init() override;
    std::string className() const override { return "DayChangeScreen"; }
    engine::Json stateForDump() const override;

    void EnableTouch();
    void DisableTouch();
    void TouchMethod(float delay);
    void EnableKeyback();
    void DisableKeyback();
    // The exit prompt's answer; static, as it needs no screen (see
    // showExitPrompt).
    static void onNativeAlertDismissed(int tag, NativeAlert::ButtonType button);

  private:
    void raiseDay();
    void createObjects();
    void startTimeline();
    void onKeyReleased(engine::KeyCode key);

    std::shared_ptr<engine::Sprite> background_, darkening_;
    std::shared_ptr<engine::Skeleton> sun_;
    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
};
