/*
 * Turns elapsed time into progress and applies it to a node's position, scale, rotation, opacity,
 * visibility, percentage or texture. startWithTarget() records the values an action starts from,
 * step() adds up time and calls update() with progress, and update() writes the interpolated
 * value. Absolute actions overwrite what others did to the same property, while relative ones
 * first fold outside changes into their start value. Clones take only the settings, never the
 * progress of a run, so they must be started themselves.
 */
#include "engine/actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// Straight from a to b; exactly b at t == 1, and beyond b for t > 1 (an
// overshooting curve).
float lerp(float a, float b, float t) {
    // The formula alone can miss b by rounding: from a = 1e8 to b = 1, the float difference is
    // -1e8 and the sum would be 0.
    return t == 1 ? b : a + (b - a) * t;
}

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

// Height of the hops above the straight line at progress t; 0 at the start
// and end of every hop.
float hopHeight(float height, int jumps, float t) {
    if (jumps <= 0) return 0;
    // With 2 jumps, t = 0.25 is the middle of the first hop (fraction 0.5, full height) and t =
    // 0.5 is the landing between the hops (fraction 0).
    float hops = t * static_cast<float>(jumps);
    float fraction = hops - std::floor(hops);
    return height * 4 * fraction * (1 - fraction);
}

// The start scale after an outside change from `previous` (what this action
// set last) to `current`. From 0 no factor is known: start over from current.
float carryScale(float start, float previous, float current) {
    // This test comes before the one for 0, so a node still at the 0 this action set keeps its
    // real start scale.
    if (current == previous) return start;
    if (previous == 0) return current;
    return start * (current / previous);
}
}  // namespace

// --- time base -----------------------------------------------------------------

bool reachesDuration(double elapsed, double duration) {
    // A duration of 0.5 counts as reached from 0.499999, and one of 100 from 99.9999.
    return elapsed >= duration - kActionTimeTolerance * std::max(1.0, duration);
}

float usableTimeStep(float dt) {
    // NaN fails the comparison too, so one bad frame time cannot spoil the elapsed sum.
    return dt > 0 ? dt : 0;
}

IntervalAction::IntervalAction(float duration) : duration_(duration > 0 ? duration : 0) {}

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    // Lets a step() that is still running notice that its own update() started the action again.
    ++starts_;
}

float IntervalAction::step(float dt) {
    if (done_) return dt;
    elapsed_ += usableTimeStep(dt);
    // Taken before update(), which can run foreign code that restarts this action.
    const unsigned run = starts_;
    if (duration_ == 0 || reachesDuration(elapsed_, duration_)) {
        // Passes exactly 1 rather than the computed quotient, because the updates test for t == 1
        // or t >= 1 to land on their end value.
        update(1);
        // A call back inside (an eased sequence) may have stopped or restarted us.
        if (done_ || run != starts_) return 0;
        done_ = true;
        // Hands back the time beyond the end: a duration of 0.5 reached at 0.53 leaves 0.03. The
        // elapsed time may also be a hair short within the tolerance, hence the lower bound of 0.
        return static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
    // The quotient stays below 1 even as a float: the tolerance has already caught the last
    // millionth of the duration, and floats just below 1 are much finer than that.
    update(static_cast<float>(elapsed_ / duration_));
    return 0;
}

// --- position ------------------------------------------------------------------

std::shared_ptr<MoveTo> MoveTo::create(float duration, Vec2 position) {
    return std::make_shared<MoveTo>(duration, position);
}

MoveTo::MoveTo(float duration, Vec2 position) : IntervalAction(duration), end_(position) {}

void MoveTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at the start of the run, not at creation, so an action made early still moves from
    // where the node is by then.
    if (target_) start_ = target_->getPosition();
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(lerp(start_, end_, t));
}

std::shared_ptr<Action> MoveTo::clone() const {
    return create(duration_, end_);
}

void RelativeMove::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Both begin equal so that the first update sees no outside change.
    if (target_) start_ = previous_ = target_->getPosition();
}

void RelativeMove::update(float t) {
    if (!target_) return;
    // Whatever the node moved since our last write becomes part of the start. With an offset of 10
    // from 0, the half-way update sets 5; if another action then moves the node to 8, start
    // becomes 3 and the end is 13.
    start_ += target_->getPosition() - previous_;
    previous_ = start_ + offsetAt(t);
    // previous_ must match what getPosition() returns next time; if the node altered the value on
    // setting, the difference would count as an outside move.
    target_->setPosition(previous_);
}

std::shared_ptr<MoveBy> MoveBy::create(float duration, Vec2 delta) {
    return std::make_shared<MoveBy>(duration, delta);
}

MoveBy::MoveBy(float duration, Vec2 delta) : RelativeMove(duration), delta_(delta) {}

Vec2 MoveBy::offsetAt(float t) const {
    return t == 1 ? delta_ : delta_ * t;
}

std::shared_ptr<Action> MoveBy::clone() const {
    return create(duration_, delta_);
}

std::shared_ptr<Action> MoveBy::reverse() const {
    // Goes back by the same amount from wherever the node is when the reverse starts, not to a
    // remembered position.
    return create(duration_, delta_ * -1);
}

std::shared_ptr<JumpBy> JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    return std::make_shared<JumpBy>(duration, delta, height, jumps);
}

JumpBy::JumpBy(float duration, Vec2 delta, float height, int jumps)
    : RelativeMove(duration), delta_(delta), height_(height), jumps_(jumps) {}

Vec2 JumpBy::offsetAt(float t) const {
    if (t == 1) return delta_;
    return {delta_.x * t, delta_.y * t + hopHeight(height_, jumps_, t)};
}

std::shared_ptr<Action> JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

std::shared_ptr<Action> JumpBy::reverse() const {
    // Only the way is negated. The height keeps its sign, so the hops still rise on the way back.
    return create(duration_, delta_ * -1, height_, jumps_);
}

std::shared_ptr<JumpTo> JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    return std::make_shared<JumpTo>(duration, position, height, jumps);
}

JumpTo::JumpTo(float duration, Vec2 position, float height, int jumps)
    : IntervalAction(duration), end_(position), height_(height), jumps_(jumps) {}

void JumpTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target_) start_ = target_->getPosition();
}

void JumpTo::update(float t) {
    if (!target_) return;
    Vec2 p = lerp(start_, end_, t);
    // The hop is added to y only, on top of the straight line between the two positions.
    if (t != 1) p.y += hopHeight(height_, jumps_, t);
    target_->setPosition(p);
}

std::shared_ptr<Action> JumpTo::clone() const {
    return create(duration_, end_, height_, jumps_);
}

// --- scale ---------------------------------------------------------------------

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return std::make_shared<ScaleTo>(duration, scaleX, scaleY);
}

ScaleTo::ScaleTo(float duration, float scaleX, float scaleY)
    : IntervalAction(duration), endX_(scaleX), endY_(scaleY) {}

void ScaleTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    startX_ = target_->getScaleX();
    startY_ = target_->getScaleY();
}

void ScaleTo::update(float t) {
    // Each axis runs from its own start value, so a node that starts with uneven scales can still
    // end with even ones.
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

std::shared_ptr<Action> ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float factor) {
    return create(duration, factor, factor);
}

std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float factorX, float factorY) {
    return std::make_shared<ScaleBy>(duration, factorX, factorY);
}

ScaleBy::ScaleBy(float duration, float factorX, float factorY)
    : IntervalAction(duration), factorX_(factorX), factorY_(factorY) {}

void ScaleBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    startX_ = previousX_ = target_->getScaleX();
    startY_ = previousY_ = target_->getScaleY();
}

void ScaleBy::update(float t) {
    if (!target_) return;
    // The current scale must be read before setScale() below. With a factor of 2 from scale 1, the
    // half-way update sets 1.5; if another action doubles that to 3, start becomes 2 and the end
    // is 4.
    startX_ = carryScale(startX_, previousX_, target_->getScaleX());
    startY_ = carryScale(startY_, previousY_, target_->getScaleY());
    previousX_ = startX_ * lerp(1, factorX_, t);
    previousY_ = startY_ * lerp(1, factorY_, t);
    target_->setScale(previousX_, previousY_);
}

std::shared_ptr<Action> ScaleBy::clone() const {
    return create(duration_, factorX_, factorY_);
}

std::shared_ptr<Action> ScaleBy::reverse() const {
    // A factor of 4 becomes 0.25, so running both in turn returns to the start scale up to
    // rounding.
    auto inverse = [](float f) { return f == 0 ? 1.0f : 1 / f; };
    return create(duration_, inverse(factorX_), inverse(factorY_));
}

// --- rotation ------------------------------------------------------------------

std::shared_ptr<RotateTo> RotateTo::create(float duration, float degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}

RotateTo::RotateTo(float duration, float degrees) : IntervalAction(duration), end_(degrees) {}

void RotateTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target_) start_ = target_->getRotation();
}

void RotateTo::update(float t) {
    // The angles are interpolated as plain numbers, without looking for the shorter way: from 350
    // to 10 the node turns back by 340 degrees.
    if (target_) target_->setRotation(lerp(start_, end_, t));
}

std::shared_ptr<Action> RotateTo::clone() const {
    return create(duration_, end_);
}

std::shared_ptr<RotateBy> RotateBy::create(float duration, float degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
}

RotateBy::RotateBy(float duration, float degrees) : IntervalAction(duration), degrees_(degrees) {}

void RotateBy::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target_) start_ = previous_ = target_->getRotation();
}

void RotateBy::update(float t) {
    if (!target_) return;
    // Works like RelativeMove::update(), and relies on getRotation() returning the angle last set
    // here: an angle wrapped into one turn would count as an outside rotation.
    start_ += target_->getRotation() - previous_;
    previous_ = start_ + (t == 1 ? degrees_ : degrees_ * t);
    target_->setRotation(previous_);
}

std::shared_ptr<Action> RotateBy::clone() const {
    return create(duration_, degrees_);
}

std::shared_ptr<Action> RotateBy::reverse() const {
    return create(duration_, -degrees_);
}

// --- opacity -------------------------------------------------------------------

std::shared_ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}

FadeTo::FadeTo(float duration, uint8_t opacity) : IntervalAction(duration), end_(opacity) {}

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (target_) start_ = target_->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    float value = std::round(lerp(start_, end_, t));
    // An overshooting curve can leave the byte range: from 0 to 200 at t = 1.3 the value is 260.
    // Converting that without the clamp would be undefined.
    target_->setOpacity(static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)));
}

std::shared_ptr<Action> FadeTo::clone() const {
    return create(duration_, end_);
}

std::shared_ptr<FadeIn> FadeIn::create(float duration) {
    return std::make_shared<FadeIn>(duration);
}

// The start is the node's current opacity, not 0, so a node that is already opaque does not
// change.
FadeIn::FadeIn(float duration) : FadeTo(duration, 255) {}

std::shared_ptr<Action> FadeIn::clone() const {
    // Overridden because FadeTo::clone() would return a plain FadeTo, which lacks the reverse
    // defined here.
    return create(duration_);
}

std::shared_ptr<Action> FadeIn::reverse() const {
    return FadeOut::create(duration_);
}

std::shared_ptr<FadeOut> FadeOut::create(float duration) {
    return std::make_shared<FadeOut>(duration);
}

FadeOut::FadeOut(float duration) : FadeTo(duration, 0) {}

std::shared_ptr<Action> FadeOut::clone() const {
    return create(duration_);
}

std::shared_ptr<Action> FadeOut::reverse() const {
    return FadeIn::create(duration_);
}

// --- visibility ----------------------------------------------------------------

std::shared_ptr<Blink> Blink::create(float duration, int times) {
    return std::make_shared<Blink>(duration, times);
}

Blink::Blink(float duration, int times) : IntervalAction(duration), times_(times) {}

void Blink::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (!target_) return;
    // Remembered for the whole run: later updates write this value or its opposite, whatever
    // others set in between.
    originalVisible_ = target_->isVisible();
    restorePending_ = true;
}

void Blink::update(float t) {
    if (!target_) return;
    // A count of 0 or less also ends here, before the division by times_ below.
    if (t >= 1 || times_ <= 0) {
        target_->setVisible(originalVisible_);
        restorePending_ = false;
        return;
    }
    float slice = 1.0f / static_cast<float>(times_);
    // With 2 blinks a slice is 0.5: t = 0.1 shows the opposite, t = 0.3 the original, and t = 0.6
    // lies 0.1 into the second slice and shows the opposite again.
    float within = t - std::floor(t / slice) * slice;
    target_->setVisible(within < slice / 2 ? !originalVisible_ : originalVisible_);
    // Set again because an overshooting curve can pass 1, which clears the flag, and then come
    // back below it.
    restorePending_ = true;
}

void Blink::stop() {
    // Done before the base stop() because it needs target_. After a normal end nothing is pending,
    // so a visibility set since then is kept.
    if (target_ && restorePending_) target_->setVisible(originalVisible_);
    restorePending_ = false;
    IntervalAction::stop();
}

std::shared_ptr<Action> Blink::clone() const {
    return create(duration_, times_);
}

// --- waiting -------------------------------------------------------------------

std::shared_ptr<DelayTime> DelayTime::create(float duration) {
    // The class has no update() of its own; the inherited step() merely lets the time pass and
    // hands back what is left over.
    return std::make_shared<DelayTime>(duration);
}

std::shared_ptr<Action> DelayTime::clone() const {
    return create(duration_);
}

// --- percentage ----------------------------------------------------------------

std::shared_ptr<ProgressTo> ProgressTo::create(float duration, float percent) {
    return std::make_shared<ProgressTo>(duration, percent);
}

ProgressTo::ProgressTo(float duration, float percent) : IntervalAction(duration), to_(percent) {}

void ProgressTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // The cast gives null for a null target or one without a percentage, and update() then does
    // nothing. It is repeated on each start, so no pointer from an earlier target remains.
    progress_ = dynamic_cast<PercentageTarget*>(target_);
    if (progress_) from_ = progress_->getPercentage();
}

void ProgressTo::update(float t) {
    if (progress_) progress_->setPercentage(lerp(from_, to_, t));
}

std::shared_ptr<Action> ProgressTo::clone() const {
    return create(duration_, to_);
}

std::shared_ptr<ProgressFromTo> ProgressFromTo::create(float duration, float fromPercent,
                                                       float toPercent) {
    return std::make_shared<ProgressFromTo>(duration, fromPercent, toPercent);
}

ProgressFromTo::ProgressFromTo(float duration, float fromPercent, float toPercent)
    : IntervalAction(duration), from_(fromPercent), to_(toPercent) {}

void ProgressFromTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // The current percentage is not read: the first update jumps to the interpolated value between
    // the two given ends.
    progress_ = dynamic_cast<PercentageTarget*>(target_);
}

void ProgressFromTo::update(float t) {
    if (progress_) progress_->setPercentage(lerp(from_, to_, t));
}

std::shared_ptr<Action> ProgressFromTo::clone() const {
    return create(duration_, from_, to_);
}

std::shared_ptr<Action> ProgressFromTo::reverse() const {
    // Possible because both ends are known in advance; ProgressTo learns its start only when it
    // runs.
    return create(duration_, to_, from_);
}

// --- frames --------------------------------------------------------------------

namespace {
// Frame boundaries are found from the float progress t; this much of a
// frame counts as reached so that a step landing on a boundary shows it.
constexpr double kFrameTolerance = 1e-4;

int loopCount(const Animation& animation) {
    return std::max(1, animation.loops);
}
}  // namespace

float Animation::getDuration() const {
    // 4 frames of 0.1 s in 2 loops last 0.8 s. Without frames the duration is 0, so the action
    // ends on its first step.
    return static_cast<float>(frames.size()) * delayPerUnit * static_cast<float>(loopCount(*this));
}

std::shared_ptr<Animate> Animate::create(Animation animation) {
    return std::make_shared<Animate>(std::move(animation));
}

// The base class is initialised before the members, so the duration is computed while the
// parameter still holds its frames; only then is it moved.
Animate::Animate(Animation animation)
    : IntervalAction(animation.getDuration()), animation_(std::move(animation)) {}

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target_);
    // Holding the shared pointer keeps the old texture alive while the frames replace it.
    original_ = sprite_ ? sprite_->getTexture() : nullptr;
    // Makes the first frame of a new run get set even if its index equals the last one shown.
    showing_ = false;
}

void Animate::showFrame(size_t index) {
    // Sets the texture only when the index changes, not on every step. Callers must have checked
    // that sprite_ is not null and that the index is in range.
    if (showing_ && shown_ == index) return;
    sprite_->setTexture(animation_.frames[index]);
    shown_ = index;
    showing_ = true;
}

void Animate::restoreOriginal() {
    // A sprite that had no texture at the start keeps the frame it shows.
    if (sprite_ && original_) sprite_->setTexture(original_);
    showing_ = false;
}

void Animate::update(float t) {
    const auto& frames = animation_.frames;
    if (!sprite_ || frames.empty()) return;
    if (t >= 1) {
        if (animation_.restoreOriginalFrame)
            restoreOriginal();
        else
            showFrame(frames.size() - 1);
        return;
    }
    const double units = static_cast<double>(frames.size()) * loopCount(animation_);
    // With 4 frames in 2 loops there are 8 units: t = 0.625 gives unit 5, which is frame 1 of the
    // second loop.
    double unit = std::floor(static_cast<double>(t) * units + kFrameTolerance);
    // A curve swinging below 0 stays on the first frame. At the other end, the tolerance could
    // lift the unit to the full count, which the modulo would wrap to frame 0 just before the end.
    unit = std::clamp(unit, 0.0, units - 1);
    showFrame(static_cast<size_t>(unit) % frames.size());
}

void Animate::stop() {
    // Once the action is done, update() has already restored the texture, and doing it again could
    // overwrite one set since. The check must come before the base stop().
    if (!done_ && animation_.restoreOriginalFrame) restoreOriginal();
    IntervalAction::stop();
}

std::shared_ptr<Action> Animate::clone() const {
    return create(animation_);
}

std::shared_ptr<Action> Animate::reverse() const {
    // Works on a copy, so this action keeps its own order; delay, loops and the restore setting
    // carry over unchanged.
    Animation reversed = animation_;
    std::reverse(reversed.frames.begin(), reversed.frames.end());
    return create(std::move(reversed));
}

}  // namespace engine
