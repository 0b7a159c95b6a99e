#pragma once
// MainScreen: the title screen. An animated storefront with the big play
// button that leads into the store day, and five small buttons: sound,
// share, rate, more apps and the privacy policy. The back key asks whether
// to quit.

#include <memory>

#include "app/NativeAlert.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace engine {
class RenderTexture;
class Skeleton;
}  // namespace engine

class MainScreen : public engine::Layer {
  public:
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<MainScreen> create();
    bool init() override;
    std::string className() const override { return "MainScreen"; }
    engine::Json stateForDump() const override;

    void EnableTouch();
    void DisableTouch();
    void EnableKeyback();

    // Steps of the timed animations.
    void SecondAction();
    void CarRunning1();
    void ReplaceScene();
    // The exit prompt's answer; static, as it needs no screen (see
    // showExitPrompt).
    static void onNativeAlertDismissed(int tag, NativeAlert::ButtonType button);

  private:
    void createSideButtons();
    void applySoundState();
    void createBackdrop();
    void startPlayButtonIntro();
    void createTrolleys();
    void createCharacters();

    bool onTouchBegan(const engine::Touch& touch);
    void onKeyReleased(engine::KeyCode key);
    void tapPlay();
    void tapShare();
    void tapSound();

    std::shared_ptr<engine::Sprite> privacyButton_, soundButton_, shareButton_, rateButton_,
        moreButton_;
    std::shared_ptr<engine::Sprite> background_, leftDoor_, rightDoor_, playButton_, title_;
    std::shared_ptr<engine::Sprite> trolleys_[4];
    std::shared_ptr<engine::Skeleton> character_, car_, sun_;
    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
    std::shared_ptr<engine::RenderTexture> sharePicture_;
};
