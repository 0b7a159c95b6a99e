/*
 * Runs groups of child actions in two ways: by time through step, or by progress through update.
 * Both record in phases_ how far each child has come, so a child is started before it is driven.
 * startWithTarget has to come first, because it sets the target that children are started on and
 * resets the phases. A child may stop or restart its own composite, so step and update save
 * starts_ on entry and, where interrupted() reports a change after a child call, return without
 * touching the new state.
 */
#include "engine/actions/CompositeActions.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/IntervalActions.h"

namespace engine {

namespace {
std::vector<std::shared_ptr<Action>> withoutNulls(std::vector<std::shared_ptr<Action>> actions) {
    // Done before phases_ and durations_ are sized from the list, so their indexes match and later
    // loops can use each entry without a null check.
    std::erase(actions, nullptr);
    return actions;
}

std::vector<std::shared_ptr<Action>> single(std::shared_ptr<Action> action) {
    std::vector<std::shared_ptr<Action>> actions;
    // A null action gives an empty list, which Repeat and RepeatForever test for, rather than a
    // list holding null.
    if (action) actions.push_back(std::move(action));
    return actions;
}
}  // namespace

// --- children ------------------------------------------------------------------

CompositeAction::CompositeAction(std::vector<std::shared_ptr<Action>> actions)
    : actions_(withoutNulls(std::move(actions))), phases_(actions_.size()) {
    // Durations are read once here; the totals and the update arithmetic rely on these copies, not
    // on asking the child again.
    durations_.reserve(actions_.size());
    for (auto& action : actions_)
        durations_.push_back(action->getDuration());
}

void CompositeAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // A restart clears done_, so only this count tells a step or update still on the call stack
    // that its run is over.
    ++starts_;
    phases_.assign(actions_.size(), Phase::NotStarted);
}

void CompositeAction::startChild(size_t index) {
    actions_[index]->startWithTarget(target_);
    phases_[index] = Phase::AtStart;
}

void CompositeAction::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        Phase phase = phases_[i];
        // Marked before the child is stopped, so a nested stop() coming from that child does not
        // stop it a second time.
        phases_[i] = Phase::Ended;
        if ((phase == Phase::AtStart || phase == Phase::Running) && !actions_[i]->isDone())
            actions_[i]->stop();
    }
    Action::stop();
}

std::vector<std::shared_ptr<Action>> CompositeAction::clonedActions() const {
    std::vector<std::shared_ptr<Action>> copies;
    copies.reserve(actions_.size());
    for (auto& action : actions_)
        copies.push_back(action->clone());
    return copies;
}

// --- sequence ------------------------------------------------------------------

std::shared_ptr<Sequence> Sequence::create(std::vector<std::shared_ptr<Action>> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}

Sequence::Sequence(std::vector<std::shared_ptr<Action>> actions)
    : CompositeAction(std::move(actions)) {
    // An endless child adds no time to the sum but makes the whole endless. Durations 1, 0 and 2
    // give begins_ 0, 1, 1 and a total of 3.
    double total = 0;
    bool endless = false;
    for (double d : durations_) {
        begins_.push_back(total);
        if (d < 0) endless = true;
        total += std::max(0.0, d);
    }
    total_ = total;
    duration_ = endless ? -1 : static_cast<float>(total);
}

void Sequence::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    // Only selects the first child. Each child is started when its turn comes, after the ones
    // before it have made their changes.
    moveTo(0);
}

float Sequence::step(float dt) {
    if (done_) return dt;
    const unsigned run = starts_;
    float remaining = usableTimeStep(dt);
    // With 0.7 s to use and children of 0.5 s and 1 s, the first returns 0.2 and the second is
    // stepped by 0.2 in the same call. An empty sequence skips the loop and hands back all its
    // time.
    while (currentAction_) {
        if (phases_[current_] == Phase::NotStarted) startChild(current_);
        phases_[current_] = Phase::Running;
        Action& child = *currentAction_;
        remaining = child.step(remaining);
        // Checked before the phase is written: after a restart from inside the child, marking it
        // Ended would spoil the new run.
        if (interrupted(run) || !child.isDone()) return 0;
        phases_[current_] = Phase::Ended;
        moveTo(current_ + 1);
    }
    done_ = true;
    return remaining;
}

void Sequence::update(float t) {
    if (actions_.empty() || duration_ < 0) return;
    const unsigned run = starts_;
    // The double sum, so that t == 1 lands exactly on the end of the last child.
    const double time = static_cast<double>(t) * total_;
    const size_t last = actions_.size() - 1;
    // Finds the child that contains this time; a time exactly on a boundary belongs to the later
    // child. With durations 1, 0 and 2, t = 0.5 gives time 1.5, which is past the first two, so
    // the third holds it. A child of zero duration can hold only as the last one, or as the first
    // when t is below 0.
    size_t holder = last;
    for (size_t i = 0; i < last; ++i) {
        if (time < begins_[i] + durations_[i]) {
            holder = i;
            break;
        }
    }
    // The children before the holder end on their final value, in order.
    for (size_t i = 0; i < holder; ++i) {
        if (phases_[i] == Phase::Ended) continue;
        // A large jump in t can pass children that never ran; they are still started and ended one
        // by one, so each begins from what the previous one left.
        if (phases_[i] == Phase::NotStarted) startChild(i);
        phases_[i] = Phase::Ended;
        actions_[i]->update(1);
        if (interrupted(run)) return;
    }
    // The ones after it go back to their start, last first. Instant actions
    // cannot be undone and stay ended.
    for (size_t i = last; i > holder; --i) {
        Phase phase = phases_[i];
        if (durations_[i] <= 0 || phase == Phase::NotStarted || phase == Phase::AtStart) continue;
        // AtStart rather than NotStarted: the child remains started, so moving forward again does
        // not call startWithTarget on it once more.
        phases_[i] = Phase::AtStart;
        actions_[i]->update(0);
    }
    if (phases_[holder] == Phase::NotStarted) startChild(holder);
    // A child without duration acts once and is then left alone; leaving here also keeps the
    // division below from dividing by zero.
    if (durations_[holder] <= 0) {
        if (phases_[holder] == Phase::Ended) return;
        phases_[holder] = Phase::Ended;
        actions_[holder]->update(1);
        return;
    }
    // For the example above, (1.5 - 1) / 2 gives the third child a progress of 0.25. At t = 1.1
    // the time is 3.3 and its progress 1.15.
    double local = (time - begins_[holder]) / durations_[holder];
    // Only the first and the last child follow an overshooting curve.
    if (holder > 0) local = std::max(local, 0.0);
    if (holder < last) local = std::min(local, 1.0);
    phases_[holder] = local >= 1 ? Phase::Ended : Phase::Running;
    actions_[holder]->update(static_cast<float>(local));
}

std::shared_ptr<Action> Sequence::clone() const {
    return create(clonedActions());
}

std::shared_ptr<Action> Sequence::reverse() const {
    std::vector<std::shared_ptr<Action>> reversed;
    reversed.reserve(actions_.size());
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it)
        reversed.push_back((*it)->reverse());
    return create(std::move(reversed));
}

// --- spawn ---------------------------------------------------------------------

std::shared_ptr<Spawn> Spawn::create(std::vector<std::shared_ptr<Action>> actions) {
    return std::make_shared<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<std::shared_ptr<Action>> actions) : CompositeAction(std::move(actions)) {
    double longest = 0;
    bool endless = false;
    for (double d : durations_) {
        if (d < 0) endless = true;
        longest = std::max(longest, d);
    }
    // The longest duration comes from a float, so this cast loses nothing and the longest child
    // gets exactly 1 at t == 1 in update.
    duration_ = endless ? -1 : static_cast<float>(longest);
}

void Spawn::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    for (size_t i = 0; i < actions_.size(); ++i)
        startChild(i);
}

// Each child still running gets the full dt, not what another left over. If two children end in
// this step and return 0.7 and 0.4, the spawn returns 0.4. Without children it ends at once and
// returns all of dt.
float Spawn::step(float dt) {
    if (done_) return dt;
    const unsigned run = starts_;
    dt = usableTimeStep(dt);
    // The left-over of the spawn is that of the child that ends last.
    float leftover = dt;
    bool running = false;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (phases_[i] == Phase::Ended) continue;
        phases_[i] = Phase::Running;
        float left = actions_[i]->step(dt);
        if (interrupted(run)) return 0;
        if (actions_[i]->isDone()) {
            phases_[i] = Phase::Ended;
            leftover = std::min(leftover, left);
        } else {
            running = true;
        }
    }
    if (running) return 0;
    done_ = true;
    return leftover;
}

void Spawn::update(float t) {
    if (duration_ < 0) return;
    const unsigned run = starts_;
    const double time = static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size(); ++i) {
        const double d = durations_[i];
        // Children of zero duration keep this 1, so they act on the first update. For durations 1
        // and 4, t = 0.5 gives time 2: the shorter child is held at 1 and the longer gets 0.5.
        double local = 1;
        // The longest ones follow an overshooting curve; shorter ones hold
        // their end value.
        if (d > 0) local = d < duration_ ? std::min(time / d, 1.0) : time / d;
        if (local >= 1 && phases_[i] == Phase::Ended) continue;
        phases_[i] = local >= 1 ? Phase::Ended : Phase::Running;
        actions_[i]->update(static_cast<float>(local));
        if (interrupted(run)) return;
    }
}

std::shared_ptr<Action> Spawn::clone() const {
    return create(clonedActions());
}

std::shared_ptr<Action> Spawn::reverse() const {
    std::vector<std::shared_ptr<Action>> reversed;
    reversed.reserve(actions_.size());
    for (size_t i = 0; i < actions_.size(); ++i) {
        auto back = actions_[i]->reverse();
        const double d = durations_[i];
        // Children that started together must end together when run backwards. With durations 1
        // and 3, the reverse of the shorter waits 2 s first. Endless children get no delay.
        if (duration_ > 0 && d >= 0 && d < duration_)
            back = Sequence::create(DelayTime::create(static_cast<float>(duration_ - d)), back);
        reversed.push_back(std::move(back));
    }
    return create(std::move(reversed));
}

// --- repeat --------------------------------------------------------------------

std::shared_ptr<Repeat> Repeat::create(std::shared_ptr<Action> action, int times) {
    return std::make_shared<Repeat>(std::move(action), times);
}

Repeat::Repeat(std::shared_ptr<Action> action, int times)
    : CompositeAction(single(std::move(action))), times_(std::max(0, times)) {
    if (actions_.empty() || times_ == 0) return;
    const double d = durations_[0];
    duration_ = d < 0 ? -1 : static_cast<float>(d * times_);
}

void Repeat::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    completed_ = 0;
    // Started here, not in step: both step and update expect the current round to be started
    // already.
    if (!actions_.empty()) startChild(0);
}

float Repeat::step(float dt) {
    if (done_) return dt;
    float remaining = usableTimeStep(dt);
    if (actions_.empty() || times_ == 0) {
        done_ = true;
        return remaining;
    }
    const unsigned run = starts_;
    Action& inner = *actions_[0];
    // An action of 0.4 s repeated 3 times and given 1 s ends two rounds, leaving 0.6 and then 0.2,
    // and spends the rest in the third. Rounds that use no time all run in one step; the count
    // ends the loop.
    while (true) {
        phases_[0] = Phase::Running;
        remaining = inner.step(remaining);
        if (interrupted(run) || !inner.isDone()) return 0;
        if (++completed_ >= times_) {
            phases_[0] = Phase::Ended;
            done_ = true;
            return remaining;
        }
        // Reached only when another round follows, so the action is not started again after its
        // last one.
        startChild(0);
    }
}

void Repeat::update(float t) {
    if (actions_.empty() || times_ == 0 || duration_ < 0) return;
    const unsigned run = starts_;
    Action& inner = *actions_[0];
    const double rounds = static_cast<double>(t) * times_;
    // With 4 times, t = 0.625 gives rounds = 2.5: round 2 at progress 0.5. From t = 1 on the last
    // round is kept, so its progress reaches 1 and may overshoot.
    int round = times_ - 1;
    if (t < 1) round = static_cast<int>(std::clamp(std::floor(rounds), 0.0, double(times_ - 1)));
    double local = rounds - round;
    // With two rounds completed, a t that falls back into round 1 is held at the start of round 2.
    if (round < completed_) {
        round = completed_;
        local = 0;
    }
    while (completed_ < round) {
        // An action of zero duration has already acted in its round and is marked Ended; without
        // this test, moving to the next round would make it act twice.
        if (phases_[0] != Phase::Ended) {
            phases_[0] = Phase::Ended;
            inner.update(1);
            if (interrupted(run)) return;
        }
        ++completed_;
        startChild(0);
    }
    if (durations_[0] <= 0) {
        if (phases_[0] == Phase::Ended) return;
        local = 1;
    }
    phases_[0] = local >= 1 ? Phase::Ended : Phase::Running;
    inner.update(static_cast<float>(local));
}

std::shared_ptr<Action> Repeat::clone() const {
    return create(actions_.empty() ? nullptr : actions_[0]->clone(), times_);
}

std::shared_ptr<Action> Repeat::reverse() const {
    return create(actions_.empty() ? nullptr : actions_[0]->reverse(), times_);
}

// --- repeat forever ------------------------------------------------------------

std::shared_ptr<RepeatForever> RepeatForever::create(std::shared_ptr<Action> action) {
    return std::make_shared<RepeatForever>(std::move(action));
}

RepeatForever::RepeatForever(std::shared_ptr<Action> action)
    : CompositeAction(single(std::move(action))) {
    // Also set when there is no action to repeat, although step then ends at once.
    duration_ = -1;
    if (!actions_.empty()) inner_ = actions_[0].get();
}

void RepeatForever::startWithTarget(Node* target) {
    CompositeAction::startWithTarget(target);
    if (!actions_.empty()) startChild(0);
}

float RepeatForever::step(float dt) {
    if (done_) return dt;
    float remaining = usableTimeStep(dt);
    // Nothing to repeat: end rather than run without end doing nothing.
    if (!inner_) {
        done_ = true;
        return remaining;
    }
    const unsigned run = starts_;
    Action& inner = *inner_;
    while (true) {
        const float before = remaining;
        phases_[0] = Phase::Running;
        remaining = inner.step(remaining);
        if (interrupted(run) || !inner.isDone()) return 0;
        // Restarted before the check below, so that when the step stops there the next one finds a
        // fresh round. With 0.25 s rounds and 0.6 s to use, two rounds end and the third gets 0.1.
        startChild(0);
        // A round that used no time would loop without end in this step.
        if (remaining >= before) return 0;
    }
}

std::shared_ptr<Action> RepeatForever::clone() const {
    return create(actions_.empty() ? nullptr : actions_[0]->clone());
}

std::shared_ptr<Action> RepeatForever::reverse() const {
    return create(actions_.empty() ? nullptr : actions_[0]->reverse());
}

}  // namespace engine
