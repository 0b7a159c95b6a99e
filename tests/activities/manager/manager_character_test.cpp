// The manager character's idle loop on a bare engine, where nothing else
// draws from the random source.
#include "activities/manager/ManagerCharacter.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"
#include "kit/EngineFixture.h"

namespace {

class ManagerCharacterTest : public EngineFixture {};

TEST_F(ManagerCharacterTest, IdleThenEveryTwoSecondsOneOfFourDrawnByRandomModFour) {
    auto character = ManagerCharacter::create(scene_.get(), {95, -20});
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->getParent(), scene_.get());
    EXPECT_FLOAT_EQ(character->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(character->getScaleY(), 0.8f);
    step();
    EXPECT_EQ(character->getCurrentAnimationName(1), "Idle");

    // The same seed as the engine's: the loop's draws are its only ones.
    engine::RandomSource expected(engine_->options().seed);
    const char* names[] = {"Full_Happy", "Happy", "Idle", "Idle_EB"};
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        // Until the call back the track keeps what it played.
        std::string playing = character->getCurrentAnimationName(1);
        step(118);
        EXPECT_EQ(character->getCurrentAnimationName(1), playing);
        step(2);
        EXPECT_EQ(character->getCurrentAnimationName(1), names[expected.next() % 4]);
    }
}

}  // namespace
