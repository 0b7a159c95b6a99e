// Store days that draw the toy repair among their manager tasks, played end
// to end on both screen classes until the next day's store.
#include <algorithm>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/services/SettingsStore.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"

namespace {

using kit::DaySolver;

constexpr int kToySlot = 5;
constexpr int kDaysPerClass = 20;
constexpr uint64_t kSeedLimit = 3000;

class ToyDayTest : public kit::GameFixture {
  protected:
    // Plays the days of the seeds that draw the toy task and otherwise only
    // built activities; returns how many reached the next day's store.
    int playToyDays(engine::Size size) {
        int played = 0;
        for (uint64_t seed = 1; seed <= kSeedLimit && played < kDaysPerClass; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            launch(size, seed);
            if (HasFatalFailure()) return played;
            DaySolver day(session());
            EXPECT_EQ(day.enterStore(), "");
            if (HasFailure()) return played;
            std::vector<int> tasks = day.storeSlots("managerTasks");
            if (std::find(tasks.begin(), tasks.end(), kToySlot) == tasks.end()) continue;
            if (!std::all_of(tasks.begin(), tasks.end(), DaySolver::isBuiltManagerSlot)) continue;
            int dayBefore = engine().settings().getInt(kKeyDay);

            EXPECT_EQ(day.cleanFloor(), "");
            for (int slot : tasks)
                EXPECT_EQ(day.doManagerTask(slot), "") << "manager slot " << slot;
            EXPECT_FALSE(isDanger[kToySlot]);
            EXPECT_EQ(day.openShop(), "");
            if (HasFailure()) return played;
            std::vector<int> customers = day.storeSlots("customers");
            if (!std::all_of(customers.begin(), customers.end(), DaySolver::isBuiltCustomerSlot))
                continue;
            int served = 0;
            for (int slot : customers) {
                auto payment = served++ % 2 == 0 ? kit::Payment::Cash : kit::Payment::Card;
                EXPECT_EQ(day.serveCustomer(slot, payment), "") << "customer slot " << slot;
            }
            EXPECT_EQ(day.closeDay(), "");
            EXPECT_EQ(day.sceneName(), "LevelScreen");
            EXPECT_EQ(engine().settings().getInt(kKeyDay), dayBefore + 1);
            if (HasFailure()) return played;
            ++played;
        }
        return played;
    }
};

TEST_F(ToyDayTest, SeededToyDaysOnThePhoneClass) {
    EXPECT_EQ(playToyDays({1920, 1080}), kDaysPerClass);
}

TEST_F(ToyDayTest, SeededToyDaysOnTheTabletClass) {
    EXPECT_EQ(playToyDays({1024, 768}), kDaysPerClass);
}

}  // namespace
