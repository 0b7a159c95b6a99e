#pragma once
// HintAnimation: the transparent overlay every activity layer carries. It
// gives the activity a pointing hand and an arrow that show what to do
// next, a star-burst particle with a sound for each success, the next
// button shown when the task is done, and the two ways of leaving early
// (the previous button and the back key, both behind a confirmation).
// Leaving asks the parent activity to close through its PopView, selected
// by the activity code in SelectedLevel. The overlay also drives the ads
// while an activity is open.
//
// The overlay sits at the origin of its activity, so its coordinates are
// the activity's. SelectedLevel must hold the activity's code before
// create(), since the button positions and the ads depend on it.

#include <memory>
#include <vector>

#include "app/NativeAlert.h"
#include "engine/base/Types.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

class HintAnimation : public engine::Layer {
  public:
    // Where the arrow moves in one stroke; any value above 7 stands still.
    enum Offset_Type {
        ARROW_UP = 0,
        ARROW_DOWN = 1,
        ARROW_RIGHT = 2,
        ARROW_LEFT = 3,
        ARROW_UP_RIGHT = 4,
        ARROW_DOWN_RIGHT = 5,
        ARROW_UP_LEFT = 6,
        ARROW_DOWN_LEFT = 7,
    };
    // The tag of the one particle that ResetParticle keeps.
    static constexpr int kParticleTag = 100;
    // The tag of the leave confirmation dialog.
    static constexpr int kLeaveAlertTag = 100;

    static std::shared_ptr<HintAnimation> create();
    bool init() override;
    ~HintAnimation() override;
    std::string className() const override { return "HintAnimation"; }
    engine::Json stateForDump() const override;
    // A dialog still open when the overlay goes is forgotten, so a late
    // dismissal never reaches it.
    void onExit() override;

    // The step of one arrow stroke for a direction ((0, 0) above 7).
    static engine::Vec2 arrowStep(int direction);

    // Hand blinking at position; t has no effect.
    void BlinkHint(engine::Vec2 position, float t);
    // Hand sliding from -> to in duration, again and again, after delay.
    void OneWayHint(engine::Vec2 from, engine::Vec2 to, float rotation, float duration,
                    float delay);
    // Stops the hand (and a pending delayed hint) and parks it off screen.
    void HideHint();
    // Arrow turned to angle, stroking from position by the direction's step.
    void ArrowHint(engine::Vec2 position, float angle, int direction, float delay);
    // Stops the arrow (and a pending delayed hint); extra arrows stay.
    void HideArrowHint();
    // One more arrow that stays until the overlay goes; t has no effect.
    void arrowShow(engine::Vec2 position, float angle, int direction, float t);
    // After delay: the previous particle goes, a new burst with its sound.
    void ResetParticle(bool big, engine::Vec2 position, float delay);
    // Previous button away, next button pulsing and tappable.
    void ShowNextButton();
    // Asks the parent activity to close through its PopView.
    void PopCurrentView();
    void EnableKeyback();

    void onNativeAlertDismissed(int tag, NativeAlert::ButtonType button);

    engine::Sprite* previousButton() const { return previousButton_.get(); }
    engine::Sprite* nextButton() const { return nextButton_.get(); }
    engine::Sprite* hand() const { return hand_.get(); }
    engine::Sprite* arrow() const { return arrow_.get(); }
    // The arrows made by arrowShow, in order; children of the overlay.
    const std::vector<engine::Sprite*>& extraArrows() const { return extraArrows_; }
    engine::TouchListener* touchListener() const { return touchListener_.get(); }
    engine::KeyListener* keyListener() const { return keyListener_.get(); }

  private:
    void createButtons();
    void createHints();
    void createTouchListener();
    bool TouchBegan(const engine::Touch& touch);
    void TouchMoved(const engine::Touch& touch);
    void TouchEnded(const engine::Touch& touch);
    void KeyReleased(engine::KeyCode key);
    // The native dialog asking whether to leave; one at a time.
    void showLeaveConfirmation();

    std::shared_ptr<engine::Sprite> previousButton_, nextButton_;
    std::shared_ptr<engine::Sprite> hand_, arrow_;
    // Scale-0 carriers of the start delays (hints and particle).
    std::shared_ptr<engine::Sprite> hintTimer_, particleTimer_;
    std::vector<engine::Sprite*> extraArrows_;
    // The next button's resting scale, set by ShowNextButton.
    engine::Vec2 nextRestingScale_{1, 1};
    engine::Vec2 lastTouch_;
    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
};
