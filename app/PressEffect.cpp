/*
 * Scales a node down and back with action sequences whose targets are computed up front from the
 * resting scale the caller passes.
 */
#include "app/PressEffect.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

using namespace engine;

void runPressEffect(Node* node, Vec2 restingScale) {
    if (!node) return;
    // An earlier press still running would keep writing the scale alongside the new one, so it
    // goes before the reset.
    node->stopActionByTag(kPressEffectTag);
    node->setScale(restingScale.x, restingScale.y);
    auto press = Sequence::create({
        ScaleTo::create(kPressEffectStepSeconds, restingScale.x - kPressEffectShrink,
                        restingScale.y - kPressEffectShrink),
        ScaleTo::create(kPressEffectStepSeconds, restingScale.x, restingScale.y),
    });
    press->setTag(kPressEffectTag);
    node->runAction(press);
}

std::shared_ptr<Action> pulseForever(Vec2 restingScale, float shrink, float stepSeconds) {
    return RepeatForever::create(Sequence::create({
        ScaleTo::create(stepSeconds, restingScale.x - shrink, restingScale.y - shrink),
        ScaleTo::create(stepSeconds, restingScale.x, restingScale.y),
    }));
}
