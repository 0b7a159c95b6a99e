#pragma once
// What the manager tasks share: the manager character standing in a corner
// of the task with its idle loop, and the two star effects with which a
// task marks each correct step and its completion.
//
// Idle loop: "Idle" once on track 1, then every 2 seconds one of
// "Full_Happy", "Happy", "Idle", "Idle_EB" (random number mod 4) queued
// behind whatever track 1 plays.

#include <memory>

#include "engine/base/Types.h"

namespace engine {
class Node;
class ParticleSystem;
class Skeleton;
}  // namespace engine

class ActivityLayer;

namespace ManagerCharacter {

// Where the character of the replacement tasks stands.
inline constexpr engine::Vec2 kTabletPosition{95, -20};
inline constexpr engine::Vec2 kPhonePosition{-8, 2};
inline constexpr float kScale = 0.8f;

// The character at position and scale, added to parent at z-order 0, its
// idle loop running. Null when the skeleton cannot be made.
std::shared_ptr<engine::Skeleton> create(engine::Node* parent, engine::Vec2 position,
                                         float scale = kScale);

// Starts the idle loop on a character made elsewhere.
void runIdleLoop(engine::Skeleton* character);

}  // namespace ManagerCharacter

// The small stars shown on each correct step and the big sparkle on
// completion, both stopped until used.
class ManagerTaskEffects {
  public:
    // Both effects added to parent at z-order 100; the big sparkle sits at
    // the centre of the window.
    void create(engine::Node* parent);

    // "successparticle.mp3" and the small stars restarted at position.
    void success(engine::Vec2 position);
    // "finishparticle.mp3", the big sparkle restarted, isDanger[LevelTag]
    // cleared and the activity's next button shown.
    void finish(ActivityLayer* activity);

    engine::ParticleSystem* smallStars() const { return smallStars_.get(); }
    engine::ParticleSystem* bigSparkle() const { return bigSparkle_.get(); }

  private:
    std::shared_ptr<engine::ParticleSystem> smallStars_, bigSparkle_;
};
