/*
 * Keeps a skeleton idling without gaps: one animation starts at once on track 1, and a repeating
 * action on the same node then appends a randomly chosen one after each delay.
 */
#include "activities/customer/CustomerCharacter.h"

#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"

using namespace engine;

void runCustomerIdleLoop(Skeleton* customer) {
    if (!customer) return;
    customer->clearTracks();
    customer->setAnimation(1, "Idle", false);
    customer->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(kCustomerIdleQueueSeconds),
        CallBack::create([customer] {
            bool blink = Engine::current()->random().next() % 3 == 0;
            customer->addAnimation(1, blink ? "Idle_EB" : "Idle", false);
        }),
    })));
}
