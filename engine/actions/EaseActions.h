#pragma once
// Easing wrappers: run an action with its progress mapped through a curve
// of Easing.h. The wrapper lasts as long as its action and ends exactly on
// update(1) of it. Its reverse eases the reversed action with the opposite
// curve (in <-> out; elastic and bounce are exact mirror images).
//
// An endless action (a repeat forever) has no progress to map: the wrapper
// runs it as it is.

#include <memory>

#include "engine/actions/Easing.h"
#include "engine/actions/IntervalActions.h"

namespace engine {

class ActionEase : public IntervalAction {
  public:
    // A null action gives a wrapper that ends at once.
    explicit ActionEase(std::shared_ptr<Action> action);
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    void update(float t) override;
    void stop() override;
    // The eased progress for t in [0, 1].
    virtual float ease(float t) const = 0;
    const std::shared_ptr<Action>& getInnerAction() const { return inner_; }

  protected:
    std::shared_ptr<Action> clonedInner() const;
    std::shared_ptr<Action> reversedInner() const;

    std::shared_ptr<Action> inner_;
};

// A wrapper whose curve needs only t; its reverse uses Opposite.
template <float (*Curve)(float), float (*Opposite)(float)>
class CurveEase : public ActionEase {
  public:
    static std::shared_ptr<CurveEase> create(std::shared_ptr<Action> action) {
        return std::make_shared<CurveEase>(std::move(action));
    }
    using ActionEase::ActionEase;
    float ease(float t) const override { return Curve(t); }
    std::shared_ptr<Action> clone() const override { return create(clonedInner()); }
    std::shared_ptr<Action> reverse() const override {
        return CurveEase<Opposite, Curve>::create(reversedInner());
    }
};

// A wrapper whose curve takes a parameter (a period, a rate); its reverse
// uses Opposite with the same parameter.
template <float (*Curve)(float, float), float (*Opposite)(float, float), float DefaultParameter>
class ParameterEase : public ActionEase {
  public:
    static std::shared_ptr<ParameterEase> create(std::shared_ptr<Action> action,
                                                 float parameter = DefaultParameter) {
        return std::make_shared<ParameterEase>(std::move(action), parameter);
    }
    ParameterEase(std::shared_ptr<Action> action, float parameter)
        : ActionEase(std::move(action)), parameter_(parameter) {}
    float ease(float t) const override { return Curve(t, parameter_); }
    std::shared_ptr<Action> clone() const override { return create(clonedInner(), parameter_); }
    std::shared_ptr<Action> reverse() const override {
        return ParameterEase<Opposite, Curve, DefaultParameter>::create(reversedInner(),
                                                                        parameter_);
    }
    float getParameter() const { return parameter_; }

  private:
    float parameter_;
};

using EaseBounceIn = CurveEase<easing::bounceIn, easing::bounceOut>;
using EaseBounceOut = CurveEase<easing::bounceOut, easing::bounceIn>;
using EaseBounceInOut = CurveEase<easing::bounceInOut, easing::bounceInOut>;
using EaseExponentialIn = CurveEase<easing::exponentialIn, easing::exponentialOut>;
using EaseExponentialOut = CurveEase<easing::exponentialOut, easing::exponentialIn>;
using EaseSineIn = CurveEase<easing::sineIn, easing::sineOut>;
using EaseSineOut = CurveEase<easing::sineOut, easing::sineIn>;
using EaseSineInOut = CurveEase<easing::sineInOut, easing::sineInOut>;
using EaseQuadraticIn = CurveEase<easing::quadraticIn, easing::quadraticOut>;
using EaseQuadraticOut = CurveEase<easing::quadraticOut, easing::quadraticIn>;
using EaseQuadraticInOut = CurveEase<easing::quadraticInOut, easing::quadraticInOut>;

// create(action, period); the period is in units of the whole action.
using EaseElasticIn =
    ParameterEase<easing::elasticIn, easing::elasticOut, easing::kDefaultElasticPeriod>;
using EaseElasticOut =
    ParameterEase<easing::elasticOut, easing::elasticIn, easing::kDefaultElasticPeriod>;
// create(action, rate): progress t^rate and t^(1/rate); rate 1 is linear.
using EaseIn = ParameterEase<easing::powerIn, easing::powerOut, 1.0f>;
using EaseOut = ParameterEase<easing::powerOut, easing::powerIn, 1.0f>;

}  // namespace engine
