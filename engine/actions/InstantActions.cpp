/*
 * Carries out one-shot changes to a node through a shared step(), which calls the subclass's
 * update() once and then marks the action done. Each update() ignores its progress argument and
 * does its whole work on every call, so a caller that bypasses step() must itself avoid repeats.
 * Node changes are skipped when there is no target.
 */
#include "engine/actions/InstantActions.h"

#include "engine/actions/IntervalActions.h"
#include "engine/scene/Node.h"

namespace engine {

float InstantAction::step(float dt) {
    if (done_) return dt;
    // The rest of step() still uses this object after update() returns, so whoever drives the
    // action must keep it alive even if the update removes the node.
    update(1);
    done_ = true;
    return usableTimeStep(dt);
}

std::shared_ptr<CallBack> CallBack::create(std::function<void()> function) {
    return std::make_shared<CallBack>(std::move(function));
}

CallBack::CallBack(std::function<void()> function) : function_(std::move(function)) {}

void CallBack::update(float) {
    // Calling an empty std::function would throw, so an action without a function just ends.
    if (function_) function_();
}

std::shared_ptr<Action> CallBack::clone() const {
    // The clone gets a copy of the function: values it captured are copied, while captured
    // pointers still lead to the same objects.
    return create(function_);
}

std::shared_ptr<Place> Place::create(Vec2 position) {
    return std::make_shared<Place>(position);
}

Place::Place(Vec2 position) : position_(position) {}

void Place::update(float) {
    if (target_) target_->setPosition(position_);
}

std::shared_ptr<Action> Place::clone() const {
    return create(position_);
}

std::shared_ptr<Show> Show::create() {
    return std::make_shared<Show>();
}

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

std::shared_ptr<Action> Show::clone() const {
    return create();
}

std::shared_ptr<Action> Show::reverse() const {
    // The reverse is a fixed opposite, not an undo: a node that was already visible before Show
    // ends up hidden.
    return Hide::create();
}

std::shared_ptr<Hide> Hide::create() {
    return std::make_shared<Hide>();
}

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

std::shared_ptr<Action> Hide::clone() const {
    return create();
}

std::shared_ptr<Action> Hide::reverse() const {
    return Show::create();
}

std::shared_ptr<ToggleVisibility> ToggleVisibility::create() {
    return std::make_shared<ToggleVisibility>();
}

void ToggleVisibility::update(float) {
    // Visibility is read when the action runs, not when it is created, so two toggles in a row
    // cancel out.
    if (target_) target_->setVisible(!target_->isVisible());
}

std::shared_ptr<Action> ToggleVisibility::clone() const {
    return create();
}

std::shared_ptr<RemoveSelf> RemoveSelf::create() {
    return std::make_shared<RemoveSelf>();
}

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParent(true);
}

std::shared_ptr<Action> RemoveSelf::clone() const {
    return create();
}

}  // namespace engine
