#pragma once
// The press effect that buttons run when tapped: scale to (x - 0.1, y - 0.1)
// in 0.15 s, then back to (x, y) in 0.15 s. (x, y) is the button's resting
// scale, not its current one, so a tap during a running press effect starts
// it again from the rest instead of shrinking the button for good.

#include <memory>

#include "engine/base/Types.h"

namespace engine {
class Action;
class Node;
}  // namespace engine

inline constexpr int kPressEffectTag = 0x5e55;
inline constexpr float kPressEffectStepSeconds = 0.15f;
inline constexpr float kPressEffectShrink = 0.1f;

void runPressEffect(engine::Node* node, engine::Vec2 restingScale);

// The pulse that asks to be tapped: scale to (x - shrink, y - shrink) in
// stepSeconds and back to (x, y), for ever. (x, y) is the resting scale, so
// the pulse never drifts whatever scale the node had when it started.
std::shared_ptr<engine::Action> pulseForever(engine::Vec2 restingScale, float shrink,
                                             float stepSeconds);
