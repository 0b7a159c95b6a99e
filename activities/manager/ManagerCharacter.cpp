/*
 * Gives the manager tasks an idling character and their star effects. create makes the character
 * and starts the loop of runIdleLoop on it; ManagerTaskEffects is set up by its own create, after
 * which success marks a correct step and finish the end of the task. A character or effect that
 * could not be made is left out, and the rest still works.
 */
#include "activities/manager/ManagerCharacter.h"

#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/RandomSource.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"

using namespace engine;

namespace {
// --- character -----------------------------------------------------------------
constexpr const char* kSkeletonFile = "Front_M_2.json";
constexpr const char* kAtlasFile = "Front_M_2.atlas";
constexpr int kTrack = 1;
constexpr const char* kFirstAnimation = "Idle";
const char* const kIdleAnimations[4] = {"Full_Happy", "Happy", "Idle", "Idle_EB"};
constexpr float kIdleInterval = 2.0f;

// --- effects -------------------------------------------------------------------
constexpr const char* kSmallStarsFile = "smallstarexpor.plist";
constexpr const char* kBigSparkleFile = "StarBigSparkle.plist";
constexpr const char* kSuccessSound = "successparticle.mp3";
constexpr const char* kFinishSound = "finishparticle.mp3";
constexpr int kEffectZ = 100;
constexpr int kSlotCount = 10;

AudioService& audio() {
    return Engine::current()->audio();
}
}  // namespace

namespace ManagerCharacter {

// Without a parent the character is still made and returned, and the caller has to add it.
std::shared_ptr<Skeleton> create(Node* parent, Vec2 position, float scale) {
    auto character = Skeleton::createWithFiles(kSkeletonFile, kAtlasFile, 1);
    if (!character) return nullptr;
    character->setPosition(position);
    character->setScale(scale);
    if (parent) parent->addChild(character);
    character->setAnimation(kTrack, kFirstAnimation, false);
    runIdleLoop(character.get());
    return character;
}

void runIdleLoop(Skeleton* character) {
    if (!character) return;
    // The action lives on the character, so the raw pointer never outlives it.
    character->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(kIdleInterval),
        CallBack::create([character] {
            // The 4 must match the length of kIdleAnimations.
            uint32_t pick = Engine::current()->random().next() % 4;
            // addAnimation queues the pick on the track, where setAnimation would cut off the
            // animation now playing.
            character->addAnimation(kTrack, kIdleAnimations[pick], false, 0);
        }),
    })));
}

}  // namespace ManagerCharacter

void ManagerTaskEffects::create(Node* parent) {
    smallStars_ = ParticleSystem::create(kSmallStarsFile);
    if (smallStars_) {
        // Stopped before it is added, so no stars show until resetSystem.
        smallStars_->stopSystem();
        parent->addChild(smallStars_, kEffectZ);
    }
    bigSparkle_ = ParticleSystem::create(kBigSparkleFile);
    if (bigSparkle_) {
        Size win = Engine::current()->director().getWinSize();
        bigSparkle_->setPosition(win.width / 2, win.height / 2);
        bigSparkle_->stopSystem();
        parent->addChild(bigSparkle_, kEffectZ);
    }
}

void ManagerTaskEffects::success(Vec2 position) {
    // Played before the null test, so a step is still heard when the stars could not be loaded.
    // The position is in the coordinates of the parent given to create.
    audio().playEffect(kSuccessSound);
    if (!smallStars_) return;
    smallStars_->setPosition(position);
    smallStars_->resetSystem();
}

void ManagerTaskEffects::finish(ActivityLayer* activity) {
    audio().playEffect(kFinishSound);
    if (bigSparkle_) bigSparkle_->resetSystem();
    // LevelTag outside the flag arrays (a task opened by hand) clears nothing.
    if (LevelTag >= 0 && LevelTag < kSlotCount) isDanger[LevelTag] = false;
    // A null activity or hint is accepted; the task then gets no next button here.
    if (activity && activity->hint()) activity->hint()->ShowNextButton();
}
