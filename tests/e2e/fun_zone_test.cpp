// The fun zone played end to end on both screen classes: from a store day
// whose floor is clean, every game the maps hold (those in the build) is
// opened from its store bubble and icon, played with the kit's solver, left
// to its map and the map left to the store, which goes on with its day.
#include <string>
#include <vector>

#include "app/Globals.h"
#include "framework/ActivityRegistry.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"

namespace {

using kit::DaySolver;

class FunZoneTest : public kit::GameFixture {};

TEST_F(FunZoneTest, EveryBuiltGameIsPlayedFromItsMapAndLeftBackToTheStore) {
    for (engine::Size size : {engine::Size{1024, 768}, engine::Size{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << "device " << size.width << "x" << size.height);
        launch(size, 3);
        DaySolver day(session());
        ASSERT_EQ(day.enterStore(), "");
        ASSERT_EQ(day.cleanFloor(), "");
        engine::Json before = day.storeState();
        std::vector<int> tasks = day.storeSlots("managerTasks");

        int played = 0;
        for (int code = kFoodCourt; code <= kFruitView; ++code) {
            if (!ActivityRegistry::find(code)) continue;
            SCOPED_TRACE("game " + std::to_string(code));
            EXPECT_EQ(day.playFunZoneGame(code), "");
            EXPECT_EQ(SelectedLevel, 0);
            EXPECT_EQ(day.sceneName(), "LevelScreen");
            // The store lies as it was left.
            engine::Json now = day.storeState();
            EXPECT_EQ(now.get("phase").asNumber(), before.get("phase").asNumber());
            EXPECT_EQ(day.storeSlots("managerTasks"), tasks);
            for (int slot : tasks)
                EXPECT_TRUE(isDanger[slot]) << "manager slot " << slot;
            if (HasFailure()) return;
            ++played;
        }
        EXPECT_GE(played, 2);

        // And the day goes on where it stopped.
        for (int slot : tasks) {
            if (DaySolver::isBuiltManagerSlot(slot)) {
                EXPECT_EQ(day.doManagerTask(slot), "") << "manager slot " << slot;
            }
        }
    }
}

}  // namespace
