#pragma once
// Instant actions: act once and end on their first step, using no time.
// They act in update() (called with 1), so a sequence driven by an eased
// progress can fire them too.

#include <functional>
#include <memory>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

class InstantAction : public Action {
  public:
    // Acts and ends; all of dt is left over.
    float step(float dt) override;
};

// Runs its function on its step. The function may stop the node's actions
// or remove the node: the node keeps the running action alive meanwhile.
class CallBack : public InstantAction {
  public:
    static std::shared_ptr<CallBack> create(std::function<void()> function);
    explicit CallBack(std::function<void()> function);
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    std::function<void()> function_;
};

class Place : public InstantAction {
  public:
    static std::shared_ptr<Place> create(Vec2 position);
    explicit Place(Vec2 position);
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;

  private:
    Vec2 position_;
};

class Show : public InstantAction {
  public:
    static std::shared_ptr<Show> create();
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;
};

class Hide : public InstantAction {
  public:
    static std::shared_ptr<Hide> create();
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;
};

class ToggleVisibility : public InstantAction {
  public:
    static std::shared_ptr<ToggleVisibility> create();
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
};

// Removes the target from its parent, with cleanup (its actions stop).
class RemoveSelf : public InstantAction {
  public:
    static std::shared_ptr<RemoveSelf> create();
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
};

}  // namespace engine
