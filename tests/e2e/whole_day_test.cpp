// Whole store days played end to end on both screen classes: from the
// title's play button through cleaning, the manager tasks, every customer
// and the checkout, the closed sign and the night to the next day's store.
// Each bill is checked against the prices of its goods (by the kit's
// checkout solver), and the next day against the settings file on disk.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/services/SettingsStore.h"
#include "framework/ActivityRegistry.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"

namespace {

using kit::DaySolver;
using kit::Payment;

constexpr int kDaysPerClass = 20;
// Seeds tried per screen class before giving up on finding enough days.
constexpr uint64_t kSeedLimit = 3000;

class WholeDayTest : public kit::GameFixture {
  protected:
    // The "Day" in the settings file on disk, read without touching the
    // file; -1 when the file holds no store or no day.
    int dayOnDisk() {
        std::ifstream file(engine().settings().filePath(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        auto values = engine::SettingsStore::parse(text.str());
        if (!values) return -1;
        auto day = values->find(kKeyDay);
        if (day == values->end() || !std::holds_alternative<int>(day->second)) return -1;
        return std::get<int>(day->second);
    }

    // Plays the day of each seed whose draw holds only built activities;
    // returns how many days were played. Prints how many seeds were passed
    // over for a draw with an activity not built yet, and fails when every
    // seed tried was.
    int playDays(engine::Size size) {
        int played = 0;
        int customersServed = 0;
        uint64_t tried = 0, passedOver = 0;
        auto report = [&] {
            std::printf("[ seeds    ] %dx%d: %d days played, %llu of %llu seeds passed over\n",
                        static_cast<int>(size.width), static_cast<int>(size.height), played,
                        static_cast<unsigned long long>(passedOver),
                        static_cast<unsigned long long>(tried));
            EXPECT_LT(passedOver, tried) << "every seed was passed over";
        };
        for (uint64_t seed = 1; seed <= kSeedLimit && played < kDaysPerClass; ++seed) {
            ++tried;
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            launch(size, seed);
            if (HasFatalFailure()) break;
            DaySolver day(session());
            EXPECT_EQ(day.enterStore(), "");
            if (HasFailure()) break;
            std::vector<int> tasks = day.storeSlots("managerTasks");
            if (!std::all_of(tasks.begin(), tasks.end(), DaySolver::isBuiltManagerSlot)) {
                ++passedOver;
                continue;
            }
            int dayBefore = engine().settings().getInt(kKeyDay);

            EXPECT_EQ(day.cleanFloor(), "");
            for (int slot : tasks) {
                EXPECT_TRUE(isDanger[slot]) << "manager slot " << slot;
                EXPECT_EQ(day.doManagerTask(slot), "") << "manager slot " << slot;
                EXPECT_FALSE(isDanger[slot]) << "manager slot " << slot;
                EXPECT_EQ(SelectedLevel, 0) << "after manager slot " << slot;
            }
            if (HasFailure()) break;

            EXPECT_EQ(day.openShop(), "");
            std::vector<int> customers = day.storeSlots("customers");
            if (!std::all_of(customers.begin(), customers.end(), DaySolver::isBuiltCustomerSlot)) {
                ++passedOver;
                continue;
            }
            for (int slot : customers) {
                EXPECT_TRUE(isBuyer[slot]) << "customer slot " << slot;
                Payment payment = customersServed++ % 2 == 0 ? Payment::Cash : Payment::Card;
                EXPECT_EQ(day.serveCustomer(slot, payment), "") << "customer slot " << slot;
                servedSlots_.insert(slot);
                EXPECT_FALSE(isBuyer[slot]) << "customer slot " << slot;
                EXPECT_EQ(SelectedLevel, 0) << "after customer slot " << slot;
                if (HasFailure()) break;
            }
            if (HasFailure()) break;
            EXPECT_EQ(day.storeSlots("waiting"), std::vector<int>{});

            EXPECT_EQ(day.closeDay(), "");
            EXPECT_EQ(day.sceneName(), "LevelScreen");
            EXPECT_EQ(engine().settings().getInt(kKeyDay), dayBefore + 1);
            // The night saved it: the file on disk holds the new day.
            EXPECT_EQ(dayOnDisk(), dayBefore + 1);
            if (HasFailure()) break;
            ++played;
            drawnManagerSlots_.insert(tasks.begin(), tasks.end());
        }
        report();
        return played;
    }

    // Every built manager task is among the days played.
    void expectEveryBuiltManagerSlotDrawn() const {
        for (int slot = 0; slot < 7; ++slot) {
            if (!DaySolver::isBuiltManagerSlot(slot)) continue;
            EXPECT_EQ(drawnManagerSlots_.count(slot), 1u) << "manager slot " << slot;
        }
    }
    std::set<int> drawnManagerSlots_;
    // Every built customer activity is drawn on some day (slot 4, the
    // checkout, is never drawn: it follows the others).
    void expectEveryBuiltCustomerServed() {
        for (int slot = 0; slot <= 6; ++slot) {
            if (slot == 4 || !DaySolver::isBuiltCustomerSlot(slot)) continue;
            EXPECT_EQ(servedSlots_.count(slot), 1u) << "customer slot " << slot;
        }
    }

    std::set<int> servedSlots_;
};

TEST_F(WholeDayTest, SeededDaysOnThePhoneClass) {
    EXPECT_EQ(playDays({1920, 1080}), kDaysPerClass);
    expectEveryBuiltManagerSlotDrawn();
    expectEveryBuiltCustomerServed();
}

TEST_F(WholeDayTest, SeededDaysOnTheTabletClass) {
    EXPECT_EQ(playDays({1024, 768}), kDaysPerClass);
    expectEveryBuiltManagerSlotDrawn();
    expectEveryBuiltCustomerServed();
}

}  // namespace
