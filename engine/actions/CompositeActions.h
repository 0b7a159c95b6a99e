#pragma once
// Composite actions: actions made of other actions.
//
// - Sequence runs its actions one after another and carries the time one
//   leaves over into the next in the same step, so an instant action runs on
//   the step on which the ones before it end.
// - Spawn runs its actions together; it lasts as long as the longest.
// - Repeat runs its action a number of times, RepeatForever without end;
//   both carry left-over time into the next round.
//
// A child action may stop or restart its composite from inside (a call back
// that stops its node's actions); the composite then returns from its step
// at once and touches nothing more.
//
// Stepping is the normal way to run them. update(t) also works on the finite
// ones, so an easing wrapper can drive them by progress: it moves to the
// point t of the whole, ending the children before it and putting the ones
// after it back to their start.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

// The children and their progress, shared by the composites.
class CompositeAction : public Action {
  public:
    void startWithTarget(Node* target) override;
    // Stops the children that have started and not ended, then this one.
    void stop() override;
    float getDuration() const override { return duration_; }
    const std::vector<std::shared_ptr<Action>>& getActions() const { return actions_; }

  protected:
    enum class Phase : uint8_t { NotStarted, AtStart, Running, Ended };
    // The children's phases. A few children (the common case) keep theirs
    // inside the action, so that a step reads no further memory for them.
    class Phases {
      public:
        explicit Phases(size_t count) { assign(count, Phase::NotStarted); }
        void assign(size_t count, Phase phase) {
            if (count > kInline) {
                spilled_ = std::make_unique<Phase[]>(count);
                std::fill_n(spilled_.get(), count, phase);
            } else {
                spilled_.reset();
                inline_.fill(phase);
            }
        }
        Phase& operator[](size_t i) { return spilled_ ? spilled_[i] : inline_[i]; }
        Phase operator[](size_t i) const { return spilled_ ? spilled_[i] : inline_[i]; }

      private:
        static constexpr size_t kInline = 8;
        std::array<Phase, kInline> inline_{};
        std::unique_ptr<Phase[]> spilled_;
    };

    // Null actions are dropped.
    explicit CompositeAction(std::vector<std::shared_ptr<Action>> actions);
    void startChild(size_t index);
    // True when a child's step or update stopped or restarted this action.
    bool interrupted(unsigned run) const { return done_ || run != starts_; }
    std::vector<std::shared_ptr<Action>> clonedActions() const;

    // What a step reads comes first, next to the action's own state, so
    // that a step of a big tree (not in the caches) reads few lines.
    std::vector<std::shared_ptr<Action>> actions_;
    unsigned starts_ = 0;
    // Seconds; < 0 when a child is endless.
    float duration_ = 0;
    Phases phases_;
    std::vector<double> durations_;
};

class Sequence : public CompositeAction {
  public:
    static std::shared_ptr<Sequence> create(std::vector<std::shared_ptr<Action>> actions);
    template <std::derived_from<Action>... Actions>
    static std::shared_ptr<Sequence> create(const std::shared_ptr<Actions>&... actions) {
        return create(std::vector<std::shared_ptr<Action>>{actions...});
    }
    explicit Sequence(std::vector<std::shared_ptr<Action>> actions);

    void startWithTarget(Node* target) override;
    float step(float dt) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    // The reverses in the opposite order.
    std::shared_ptr<Action> reverse() const override;

  private:
    void moveTo(size_t index) {
        current_ = index;
        currentAction_ = index < actions_.size() ? actions_[index].get() : nullptr;
    }

    // The child that runs, and (held in actions_) the action itself.
    size_t current_ = 0;
    Action* currentAction_ = nullptr;
    // Start time of each child, and the end of the last.
    std::vector<double> begins_;
    double total_ = 0;
};

class Spawn : public CompositeAction {
  public:
    static std::shared_ptr<Spawn> create(std::vector<std::shared_ptr<Action>> actions);
    template <std::derived_from<Action>... Actions>
    static std::shared_ptr<Spawn> create(const std::shared_ptr<Actions>&... actions) {
        return create(std::vector<std::shared_ptr<Action>>{actions...});
    }
    explicit Spawn(std::vector<std::shared_ptr<Action>> actions);

    // Starts every child at once.
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    // The reverses, each shorter one delayed so that all end together.
    std::shared_ptr<Action> reverse() const override;
};

// Lasts times * the action's duration; fewer than 1 time ends at once.
class Repeat : public CompositeAction {
  public:
    static std::shared_ptr<Repeat> create(std::shared_ptr<Action> action, int times);
    Repeat(std::shared_ptr<Action> action, int times);

    void startWithTarget(Node* target) override;
    float step(float dt) override;
    // Rounds that have ended stay ended: a progress that goes back across a
    // round boundary holds at the start of the current round.
    void update(float t) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;
    int getTimes() const { return times_; }

  private:
    int times_;
    int completed_ = 0;
};

// Never ends by itself. A round that uses no time (an action of zero
// duration) ends the step, so the next round runs on the next step.
class RepeatForever : public CompositeAction {
  public:
    static std::shared_ptr<RepeatForever> create(std::shared_ptr<Action> action);
    explicit RepeatForever(std::shared_ptr<Action> action);

    void startWithTarget(Node* target) override;
    float step(float dt) override;
    std::shared_ptr<Action> clone() const override;
    std::shared_ptr<Action> reverse() const override;

  private:
    // The repeated action (held in actions_); null when there is none.
    Action* inner_ = nullptr;
};

}  // namespace engine
