#pragma once
// Action: a timed change of a node, advanced by the node's frame step.
//
// Time model (every action keeps it):
// - step(dt) is called once per frame while the node is in the running scene;
//   it returns the part of dt that the action did not use (0 while running,
//   the left-over once it has ended), so a sequence carries left-over time
//   into its next step in the same frame.
// - An interval action of duration d calls update(t) with t = elapsed / d
//   clamped to [0, 1] and ends exactly on update(1).
// - An instant action (call back, place, show, hide) acts and ends on its
//   first step, using no time.
// - An action is started once on a target by the node (startWithTarget) and
//   may be restarted by a repeat; clone() gives a fresh copy for reuse.

#include <memory>

namespace engine {

class Node;

class Action {
  public:
    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) {
        target_ = target;
        done_ = false;
    }
    // Advances by dt; returns the unused time (> 0 only when ending this step).
    virtual float step(float dt) = 0;
    // Progress 0..1 of an interval action; instant actions act on update(1).
    virtual void update(float /*t*/) {}
    // Called when the action is stopped before its end, or by the node on
    // cleanup; restores what must not stay changed (a blink's visibility).
    virtual void stop() { done_ = true; }
    virtual std::shared_ptr<Action> clone() const = 0;
    // The action that undoes this one, where that exists (relative actions);
    // otherwise a clone.
    virtual std::shared_ptr<Action> reverse() const { return clone(); }
    // Seconds from start to end; 0 for instant actions, < 0 for endless ones.
    virtual float getDuration() const { return 0; }

    bool isDone() const { return done_; }
    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = -1;
};

}  // namespace engine
