/*
 * Drives one inner action by eased progress: update maps t through the curve and passes the result
 * on, while an endless inner action is stepped directly.
 */
#include "engine/actions/EaseActions.h"

namespace engine {

ActionEase::ActionEase(std::shared_ptr<Action> action)
    : IntervalAction(action ? action->getDuration() : 0), inner_(std::move(action)) {}

void ActionEase::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

float ActionEase::step(float dt) {
    if (!inner_ || inner_->getDuration() >= 0) return IntervalAction::step(dt);
    if (done_) return dt;
    const unsigned run = starts_;
    float left = inner_->step(dt);
    // The inner action may have stopped or restarted this wrapper; done_ then belongs to the newer
    // state and must not be overwritten.
    if (done_ || run != starts_) return 0;
    done_ = inner_->isDone();
    return left;
}

void ActionEase::update(float t) {
    // Bypasses the curve at the end, so rounding in ease() cannot leave the inner action short of
    // 1.
    if (inner_) inner_->update(t >= 1 ? 1 : ease(t));
}

void ActionEase::stop() {
    if (inner_ && !done_) inner_->stop();
    IntervalAction::stop();
}

std::shared_ptr<Action> ActionEase::clonedInner() const {
    return inner_ ? inner_->clone() : nullptr;
}

std::shared_ptr<Action> ActionEase::reversedInner() const {
    return inner_ ? inner_->reverse() : nullptr;
}

}  // namespace engine
