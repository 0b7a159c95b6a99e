// A whole store day as a player plays it, from the title's play button to
// the next day's store, on both screen classes and with both kinds of dirt.
#include <algorithm>
#include <set>

#include "StoreFixture.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Label.h"

namespace {

using namespace storetest;

class StoreDayTest : public StoreFixture {
  protected:
    std::string dayNumber() {
        auto* label = dynamic_cast<engine::Label*>(findByName("DayNumber"));
        return label ? label->getString() : "";
    }
    bool isPickingSlot(int slot) { return slot == 0 || slot == 1 || slot == 2 || slot == 6; }
};

TEST_F(StoreDayTest, AWholeDayLeadsToTheNextDayWithTheDayRaised) {
    struct Case {
        engine::Size size;
        int cleaning;
    };
    for (Case c : {Case{kTablet, 1}, Case{kTablet, 2}, Case{kPhone, 1}, Case{kPhone, 2}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size.width << " phase " << c.cleaning);
        uint64_t seed = seedFor(c.cleaning, c.size);
        enterStore(c.size, seed);
        ASSERT_EQ(phase(), c.cleaning);
        // Each case plays on in the same data folder.
        int day = engine().settings().getInt("Day");
        EXPECT_NE(findByText("Day"), nullptr);
        EXPECT_EQ(dayNumber(), std::to_string(day));

        // Opening: the clock, then every piece of dirt.
        playUntilManagerTasks();
        ASSERT_EQ(phase(), 3);
        std::vector<int> tasks = slotsOf("managerTasks");
        ASSERT_EQ(tasks.size(), 2u);
        for (int slot : tasks)
            EXPECT_EQ(taskMark(slot)->getOpacity(), 255);

        // Two manager tasks, each opened from its mark and completed.
        for (size_t i = 0; i < tasks.size(); ++i) {
            int slot = tasks[i];
            tapMark(slot);
            wait(0.6);
            ASSERT_NE(openActivity(), nullptr);
            EXPECT_EQ(SelectedLevel, managerActivityCode(slot));
            EXPECT_EQ(LevelTag, slot);
            completeActivity();
            EXPECT_EQ(openActivity(), nullptr);
            EXPECT_EQ(SelectedLevel, 0);
            EXPECT_FALSE(isDanger[slot]);
            EXPECT_EQ(taskMark(slot)->getScaleX(), 0);
            EXPECT_EQ(taskMark(slot)->getTag(), 999);
            EXPECT_EQ(phase(), i + 1 < tasks.size() ? 3 : 4);
        }
        EXPECT_FALSE(state().get("signShowing").asBool());
        wait(1.1);
        EXPECT_TRUE(state().get("signShowing").asBool());
        EXPECT_EQ(state().get("signFace").asString(), "Open1.png");

        // The customers: two to four, never the checkout.
        openShopAndWaitForCustomers();
        std::vector<int> customers = slotsOf("customers");
        ASSERT_GE(customers.size(), 2u);
        ASSERT_LE(customers.size(), 4u);
        EXPECT_EQ(std::count(customers.begin(), customers.end(), 4), 0);
        EXPECT_EQ(slotsOf("waiting"), customers);

        // The first leaves its activity early: it keeps waiting.
        int first = customers[0];
        tapNode(thinkBubble(first));
        wait(0.6);
        EXPECT_EQ(SelectedLevel, customerActivityCode(first));
        leaveActivityEarly();
        EXPECT_EQ(openActivity(), nullptr);
        EXPECT_TRUE(isBuyer[first]);
        EXPECT_NE(thinkBubble(first)->getScaleX(), 0);
        EXPECT_TRUE(state().get("touchEnabled").asBool());

        // Chosen again and served; a picking customer goes through the
        // checkout, which the picking activity opens in its place.
        for (int slot : customers) {
            tapNode(thinkBubble(slot));
            wait(0.6);
            ASSERT_NE(openActivity(), nullptr);
            EXPECT_EQ(LevelTag, slot);
            if (isPickingSlot(slot)) {
                isBuyer[LevelTag] = false;
                openActivity()->handOverTo(ActivityRegistry::find(kBillPayView)->create());
                step();
                ASSERT_NE(openActivity(), nullptr);
                EXPECT_EQ(SelectedLevel, kBillPayView);
            }
            completeActivity();
            EXPECT_FALSE(isBuyer[slot]);
            EXPECT_EQ(thinkBubble(slot)->getScaleX(), 0);
        }
        EXPECT_EQ(phase(), 5);

        // The closed sign, then the night and the next day.
        // (completeActivity waited 0.1 s after the return)
        wait(4.7);
        EXPECT_FALSE(state().get("signShowing").asBool());
        wait(0.3);
        EXPECT_TRUE(state().get("signShowing").asBool());
        EXPECT_EQ(state().get("signFace").asString(), "Open2.png");
        tapNode(findByName("Sign"));
        wait(0.9);
        EXPECT_EQ(sceneName(), "LevelScreen");
        wait(0.2);
        EXPECT_EQ(sceneName(), "DayChangeScreen");
        wait(8.2);
        ASSERT_EQ(sceneName(), "LevelScreen");
        EXPECT_EQ(engine().settings().getInt("Day"), day + 1);
        EXPECT_EQ(dayNumber(), std::to_string(day + 1));
    }
}

TEST_F(StoreDayTest, EachDayDrawsItsCleaningAndTwoDifferentManagerTasks) {
    enterStore();
    int days = 200, wetDays = 0;
    std::set<int> slotsSeen;
    for (int day = 0; day < days; ++day) {
        engine().director().replaceScene(LevelScreen::createScene(), 0);
        step();
        ASSERT_NE(store(), nullptr);
        if (phase() == 2) ++wetDays;
        std::vector<int> tasks = slotsOf("managerTasks");
        ASSERT_EQ(tasks.size(), 2u);
        EXPECT_NE(tasks[0], tasks[1]);
        for (int slot : tasks) {
            EXPECT_GE(slot, 0);
            EXPECT_LE(slot, 6);
            slotsSeen.insert(slot);
            EXPECT_EQ(taskMark(slot)->getScaleX(), 1);
        }
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(isDanger[k], std::count(tasks.begin(), tasks.end(), k) == 1);
        // Marks of slots not drawn, and the spare, stay hidden.
        for (int k = 0; k < 8; ++k)
            if (!isDanger[k]) {
                EXPECT_EQ(taskMark(k)->getScaleX(), 0);
            }
    }
    EXPECT_GT(wetDays, days / 3);
    EXPECT_LT(wetDays, days * 2 / 3);
    // Every slot comes up, the trolleys (4) among them.
    EXPECT_EQ(slotsSeen.size(), 7u);
}

TEST_F(StoreDayTest, CustomersAreTwoToFourDifferentSlotsAndNeverTheCheckout) {
    std::set<size_t> countsSeen;
    std::set<int> slotsSeen;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        enterStore(kTablet, seed);
        playUntilManagerTasks();
        doManagerTasks();
        tapNode(findByName("Sign"));
        ASSERT_EQ(phase(), 4);
        std::vector<int> customers = slotsOf("customers");
        countsSeen.insert(customers.size());
        EXPECT_GE(customers.size(), 2u);
        EXPECT_LE(customers.size(), 4u);
        EXPECT_EQ(std::set<int>(customers.begin(), customers.end()).size(), customers.size());
        for (int slot : customers) {
            EXPECT_NE(slot, 4);
            slotsSeen.insert(slot);
            // The n-th customer has the n-th of the day's shuffled names.
            EXPECT_FALSE(spName[slot].empty());
        }
        EXPECT_EQ(slotsOf("waiting"), customers);
        // Each section now leads to its customer activity.
        EXPECT_EQ(section(0)->getTag(), 204);
        EXPECT_EQ(section(1)->getTag(), 201);
        EXPECT_EQ(section(1)->getName(), "ItemPick");
        EXPECT_EQ(section(9)->getTag(), 0);
    }
    EXPECT_EQ(countsSeen, (std::set<size_t>{2, 3, 4}));
    EXPECT_EQ(slotsSeen, (std::set<int>{0, 1, 2, 3, 5, 6}));
}

}  // namespace
