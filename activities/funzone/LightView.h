#pragma once
// LightView: the light game of the fun zone, a reaction game opened from
// the first level map. Two columns of ten segments meet in the middle of
// the screen; in each one segment glows, and the two glowing segments step
// towards each other, meet and move apart again. GO while they meet wins
// the level (a gift and Next, to a faster level); GO at any other moment
// loses it (Replay, the same level). Reset goes back to level 1. Every game
// starts with a slow tutorial run that stops where the lights meet. The
// game has no end of its own: the hint overlay's previous button leaves it.
//
// Lit position p (1 to 10): segments p - 1 and p + 9 glow; they meet at
// p = 1. The step interval is kept in whole milliseconds, so that the
// faster levels reach the 10 ms floor exactly and stay there.
//
// Marks: the buttons are named "GoButton", "ResetButton", "NextButton" and
// "ReplayButton".
//
// Taps count only between presses: from a GO until its judgement shows a
// panel, and while the Reset button's press runs, neither GO nor Reset
// reacts, so the lights are judged where they froze and never run behind
// a panel.

#include <array>
#include <memory>

#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "framework/ActivityLayer.h"

class LightView : public ActivityLayer {
  public:
    static constexpr int kSegmentCount = 20;
    static constexpr int kColumnLength = 10;
    static constexpr int kFirstIntervalMs = 120;
    static constexpr int kIntervalStepMs = 5;
    static constexpr int kIntervalFloorMs = 10;

    LightView();
    static std::shared_ptr<LightView> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "LightView"; }
    engine::Json stateForDump() const override;

    // One normal step of the lights.
    void Change();
    // One step of the tutorial run.
    void TutorialChange();

    int litPosition() const { return lit_; }
    bool isCountingUp() const { return up_; }
    int level() const { return level_; }
    int stepIntervalMs() const { return intervalMs_; }
    float stepInterval() const { return static_cast<float>(intervalMs_) / 1000.0f; }
    bool isTutorialMode() const { return tutorialMode_; }
    bool isTutorialRun() const { return tutorialRun_; }
    // The lights step on their own (Change is scheduled).
    bool isStepping() const;
    bool winShown() const;
    bool loseShown() const;

    engine::Sprite* lightSegment(int index) const;
    engine::Sprite* goButton() const { return go_.get(); }
    engine::Sprite* resetButton() const { return reset_.get(); }
    engine::Sprite* nextButton() const { return next_.get(); }
    engine::Sprite* replayButton() const { return replay_.get(); }
    engine::Sprite* gift() const { return gift_.get(); }
    engine::Layer* winPanel() const { return winPanel_.get(); }
    engine::Layer* losePanel() const { return losePanel_.get(); }
    engine::Label* levelLabel() const { return levelLabel_.get(); }
    engine::Label* messageLabel() const { return message_.get(); }

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;

  private:
    void createLights();
    void createButtons();
    void createPanels();
    void createLabels();
    std::shared_ptr<engine::Label> createLabel(engine::Node* parent, const std::string& text,
                                               float size, engine::Vec2 position, int z);

    void resetSegments();
    void lightSegments();
    void scheduleChange();
    void stopChange();
    void showLevel();
    void drawGift();

    void tapReset();
    void tapGo();
    void tapNext();
    void tapReplay();
    void judge();
    // A panel counts as shown exactly when it stands at y 0.
    static bool shown(const engine::Node* panel);
    void showPanel(engine::Node* panel);
    void parkPanel(engine::Node* panel);

    std::array<std::shared_ptr<engine::Sprite>, kSegmentCount> segments_;
    int lit_ = 10;
    bool up_ = false;
    int intervalMs_ = kFirstIntervalMs;
    int level_ = 1;
    bool tutorialMode_ = false;
    bool tutorialRun_ = false;
    // A GO press waits for its judgement, or the Reset press runs.
    bool pressing_ = false;

    std::shared_ptr<engine::Sprite> background_, lamp_, go_, reset_;
    std::shared_ptr<engine::Layer> winPanel_, losePanel_;
    std::shared_ptr<engine::Sprite> gift_, next_, replay_;
    std::shared_ptr<engine::Label> levelLabel_, message_;
};
