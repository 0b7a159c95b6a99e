#pragma once
// Interval actions: changes of a node spread over a duration.
//
// Sections: time base (IntervalAction) - position (MoveTo, MoveBy, JumpTo,
// JumpBy) - scale (ScaleTo, ScaleBy) - rotation (RotateTo, RotateBy) -
// opacity (FadeTo, FadeIn, FadeOut) - visibility (Blink) - waiting
// (DelayTime) - percentage (ProgressTo, ProgressFromTo) - frames (Animate).
//
// Relative actions (MoveBy, JumpBy, ScaleBy, RotateBy) stack: each one
// carries whatever others changed since its own last update, so two of them
// running together on one node both take full effect.

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

class Sprite;
class Texture;

// --- time base -----------------------------------------------------------------

// Frame steps are floats, so their sum misses a whole duration by rounding
// (30 steps of 1/60 s may fall a hair short of 0.5 s). A duration counts as
// reached within this tolerance, scaled up for durations above one second.
inline constexpr double kActionTimeTolerance = 1e-6;
bool reachesDuration(double elapsed, double duration);
// A frame step that cannot be used (negative, not a number) counts as 0.
float usableTimeStep(float dt);

class IntervalAction : public Action {
  public:
    // A negative duration counts as 0.
    explicit IntervalAction(float duration);
    void startWithTarget(Node* target) override;
    // Elapsed time is summed in double; the last step calls update(1).
    float step(float dt) override;
    float getDuration() const override { return duration_; }
    double getElapsed() const { return elapsed_; }

  protected:
    float duration_;
    double elapsed_ = 0;
    // Counts starts, so a step can tell that an update restarted it.
    unsigned starts_ = 0;
};

// --- position ------------------------------------------------------------------

class MoveTo : public IntervalAction {
  public:
    static std::shared_ptr<MoveTo> create(float duration, Vec2 position);
    MoveTo(float duration, Vec2 position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    Vec2 start_;
    Vec2 end_;
};

// Base of the relative moves: the node goes to start + offsetAt(t), where
// start takes in every outside change of the position since the last update.
class RelativeMove : public IntervalAction {
  public:
    using IntervalAction::IntervalAction;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    // offsetAt(1) is the whole change.
    virtual Vec2 offsetAt(float t) const = 0;

  private:
    Vec2 start_;
    Vec2 previous_;
};

class MoveBy : public RelativeMove {
  public:
    static std::shared_ptr<MoveBy> create(float duration, Vec2 delta);
    MoveBy(float duration, Vec2 delta);
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;

  protected:
    Vec2 offsetAt(float t) const override;

  private:
    Vec2 delta_;
};

// Parabolic hops: height * 4 * f * (1 - f) above the straight line, with
// f the fraction of the current hop; ends at start + delta.
class JumpBy : public RelativeMove {
  public:
    static std::shared_ptr<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
    JumpBy(float duration, Vec2 delta, float height, int jumps);
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;

  protected:
    Vec2 offsetAt(float t) const override;

  private:
    Vec2 delta_;
    float height_;
    int jumps_;
};

// Hops to an absolute position and ends exactly on it.
class JumpTo : public IntervalAction {
  public:
    static std::shared_ptr<JumpTo> create(float duration, Vec2 position, float height, int jumps);
    JumpTo(float duration, Vec2 position, float height, int jumps);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    Vec2 start_;
    Vec2 end_;
    float height_;
    int jumps_;
};

// --- scale ---------------------------------------------------------------------

class ScaleTo : public IntervalAction {
  public:
    static std::shared_ptr<ScaleTo> create(float duration, float scale);
    static std::shared_ptr<ScaleTo> create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    float startX_ = 1;
    float startY_ = 1;
    float endX_;
    float endY_;
};

// Ends at the start scale times the factors. Outside changes carry over as
// factors too.
class ScaleBy : public IntervalAction {
  public:
    static std::shared_ptr<ScaleBy> create(float duration, float factor);
    static std::shared_ptr<ScaleBy> create(float duration, float factorX, float factorY);
    ScaleBy(float duration, float factorX, float factorY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    // A zero factor cannot be undone: its reverse leaves that axis alone.
    std::shared_ptr<Action> reverse() const override;

  private:
    float factorX_;
    float factorY_;
    float startX_ = 1;
    float startY_ = 1;
    float previousX_ = 1;
    float previousY_ = 1;
};

// --- rotation ------------------------------------------------------------------

// Turns straight to the angle, however many turns that takes.
class RotateTo : public IntervalAction {
  public:
    static std::shared_ptr<RotateTo> create(float duration, float degrees);
    RotateTo(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    float start_ = 0;
    float end_;
};

class RotateBy : public IntervalAction {
  public:
    static std::shared_ptr<RotateBy> create(float duration, float degrees);
    RotateBy(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;

  private:
    float degrees_;
    float start_ = 0;
    float previous_ = 0;
};

// --- opacity -------------------------------------------------------------------

class FadeTo : public IntervalAction {
  public:
    static std::shared_ptr<FadeTo> create(float duration, uint8_t opacity);
    FadeTo(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    uint8_t start_ = 255;
    uint8_t end_;
};

// To full opacity; its reverse is FadeOut.
class FadeIn : public FadeTo {
  public:
    static std::shared_ptr<FadeIn> create(float duration);
    explicit FadeIn(float duration);
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;
};

// To transparent; its reverse is FadeIn.
class FadeOut : public FadeTo {
  public:
    static std::shared_ptr<FadeOut> create(float duration);
    explicit FadeOut(float duration);
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;
};

// --- visibility ----------------------------------------------------------------

// Blinks `times` times, evenly: in the first half of each blink the node
// shows the opposite of its visibility at the start, in the second half that
// visibility again. On its end, or when stopped early, the start visibility
// returns.
class Blink : public IntervalAction {
  public:
    static std::shared_ptr<Blink> create(float duration, int times);
    Blink(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;

  private:
    int times_;
    bool originalVisible_ = true;
    bool restorePending_ = false;
};

// --- waiting -------------------------------------------------------------------

class DelayTime : public IntervalAction {
  public:
    static std::shared_ptr<DelayTime> create(float duration);
    using IntervalAction::IntervalAction;
    std::shared_ptr<Action> clone() const override;
};

// --- percentage ----------------------------------------------------------------

// What ProgressTo and ProgressFromTo act on (progress bars derive from it).
// Other targets are left alone.
class PercentageTarget {
  public:
    virtual ~PercentageTarget() = default;
    virtual void setPercentage(float) = 0;
    virtual float getPercentage() const = 0;
};

// From the target's percentage at the start to `percent`.
class ProgressTo : public IntervalAction {
  public:
    static std::shared_ptr<ProgressTo> create(float duration, float percent);
    ProgressTo(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    PercentageTarget* progress_ = nullptr;
    float from_ = 0;
    float to_;
};

class ProgressFromTo : public IntervalAction {
  public:
    static std::shared_ptr<ProgressFromTo> create(float duration, float fromPercent,
                                                  float toPercent);
    ProgressFromTo(float duration, float fromPercent, float toPercent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;

  private:
    PercentageTarget* progress_ = nullptr;
    float from_;
    float to_;
};

// --- frames --------------------------------------------------------------------

// Image files shown one after another, delayPerUnit seconds each, `loops`
// times over (fewer than 1 counts as 1).
struct Animation {
    std::vector<std::string> frames;
    float delayPerUnit = 0;
    int loops = 1;
    // Whether the sprite gets back its image from before the animation at
    // the end (or when stopped).
    bool restoreOriginalFrame = false;

    float getDuration() const;
};

// Shows frame i of a loop at time i * delayPerUnit after the loop's start;
// targets a Sprite (other nodes are left alone). Without restoring, the
// last frame stays.
class Animate : public IntervalAction {
  public:
    static std::shared_ptr<Animate> create(Animation animation);
    explicit Animate(Animation animation);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::shared_ptr<Action> clone() const override;
    // The frames in the opposite order.
    std::shared_ptr<Action> reverse() const override;
    const Animation& getAnimation() const { return animation_; }

  private:
    void showFrame(size_t index);
    void restoreOriginal();

    Animation animation_;
    Sprite* sprite_ = nullptr;
    std::shared_ptr<Texture> original_;
    size_t shown_ = 0;
    bool showing_ = false;
};

}  // namespace engine
