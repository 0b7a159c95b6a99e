// The customers: their walks in and out, choosing them by bubble or
// section, and the closing of the day.
#include <algorithm>
#include <cmath>
#include <set>

#include "StoreFixture.h"
#include "engine/media/Skeleton.h"

namespace {

using namespace storetest;

// Where each customer slot ends its walk in, facing which way, and the
// draw order it leaves behind.
struct Arrival {
    int slot;
    Vec2 position;
    float scaleX;
    int z;
    double walkSeconds;  // after its wait of 5 s per place in the line
};
constexpr Arrival kArrivals[] = {
    {0, {156, 38}, 0.35f, 2, 11},   {1, {146, 285}, -0.35f, 1, 8}, {2, {306, 220}, 0.35f, 4, 8},
    {3, {633, 100}, -0.35f, 3, 11}, {5, {757, 355}, 0.3f, 1, 7},   {6, {1000, 90}, -0.35f, 2, 10},
};
const Arrival& arrivalOf(int slot) {
    return *std::find_if(std::begin(kArrivals), std::end(kArrivals),
                         [slot](const Arrival& a) { return a.slot == slot; });
}

// The section of each customer slot.
constexpr int kCustomerSection[7] = {2, 1, 3, 4, 0, 8, 5};

class StoreCustomersTest : public StoreFixture {
  protected:
    // Plays until the open sign shows.
    void playUntilOpenSign(engine::Size size = kTablet, uint64_t seed = 1) {
        enterStore(size, seed);
        playUntilManagerTasks();
        doManagerTasks();
        ASSERT_TRUE(state().get("signShowing").asBool());
    }
    engine::Skeleton* customerSkeleton(int slot) {
        return dynamic_cast<engine::Skeleton*>(customer(slot));
    }
    Vec2 street() { return {243.0f - static_cast<float>(iWidth), 465}; }
};

TEST_F(StoreCustomersTest, CustomersWalkInFiveSecondsApartToTheirSections) {
    std::set<int> slotsSeen;
    for (uint64_t seed = 1; seed <= 20 && slotsSeen.size() < 6; ++seed) {
        SCOPED_TRACE(seed);
        playUntilOpenSign(kTablet, seed);
        tapNode(findByName("Sign"));
        std::vector<int> customers = slotsOf("customers");
        // In ascending slot order, 5 s apart.
        for (size_t n = 0; n < customers.size(); ++n) {
            engine::Node* c = customer(customers[n]);
            EXPECT_EQ(c->getPosition(), street());
            EXPECT_EQ(c->getLocalZOrder(), -1);
            EXPECT_EQ(customerSkeleton(customers[n])->getCurrentAnimationName(1), "Run");
        }
        double start = 0;
        for (size_t n = 0; n < customers.size(); ++n) {
            double walkFrom = 5.0 * static_cast<double>(n + 1);
            wait(walkFrom - 0.05 - start);
            EXPECT_EQ(customer(customers[n])->getPosition(), street()) << "slot " << customers[n];
            wait(0.1);
            EXPECT_NE(customer(customers[n])->getPosition(), street()) << "slot " << customers[n];
            start = walkFrom + 0.05;
        }
        // The longest walk and the bubble's grow-in.
        wait(11 + 1.2 + 0.1);
        for (int slot : customers) {
            SCOPED_TRACE(slot);
            slotsSeen.insert(slot);
            const Arrival& a = arrivalOf(slot);
            engine::Node* c = customer(slot);
            EXPECT_EQ(c->getPosition(), a.position);
            EXPECT_FLOAT_EQ(c->getScaleX(), a.scaleX);
            EXPECT_EQ(c->getLocalZOrder(), a.z);
            EXPECT_EQ(customerSkeleton(slot)->getCurrentAnimationName(1), "Idle");
            // The bubble pulses between 0.5 and 0.6.
            float bubble = thinkBubble(slot)->getScaleX();
            EXPECT_GE(bubble, 0.5f - 1e-4f);
            EXPECT_LE(bubble, 0.6f + 1e-4f);
            EXPECT_EQ(spName[slot], customerSkeleton(slot)->getSkeletonName());
        }
        // Sections the walks reorder, where only one customer touches them.
        auto has = [&](int slot) {
            return std::count(customers.begin(), customers.end(), slot) > 0;
        };
        if (has(2)) {
            EXPECT_EQ(section(3)->getLocalZOrder(), 4);
            EXPECT_EQ(section(7)->getLocalZOrder(), 2);
        }
        if (has(3)) {
            EXPECT_EQ(section(4)->getLocalZOrder(), 4);
        }
        if (has(6)) {
            EXPECT_EQ(section(5)->getLocalZOrder(), 3);
            EXPECT_EQ(section(6)->getLocalZOrder(), 3);
        }
        if (has(0) && !has(1)) {
            EXPECT_EQ(section(2)->getLocalZOrder(), 1);
        }
        if (has(1) && !has(0)) {
            EXPECT_EQ(section(2)->getLocalZOrder(), 2);
        }
        // The doors opened and closed for every customer.
        EXPECT_EQ(findByName("LeftDoor")->getPosition(), (Vec2{448.22f, 566.12f}));
        EXPECT_EQ(findByName("RightDoor")->getPosition(), (Vec2{580.1f, 567.45f}));
    }
    EXPECT_EQ(slotsSeen.size(), 6u);
}

TEST_F(StoreCustomersTest, ABubbleChoosesItsCustomerFromTheStartOfItsGrowIn) {
    playUntilOpenSign();
    tapNode(findByName("Sign"));
    std::vector<int> customers = slotsOf("customers");
    int first = customers[0], second = customers[1];
    // Not choosable while walking in: its bubble has scale 0.
    wait(5 + arrivalOf(first).walkSeconds - 0.1);
    EXPECT_EQ(thinkBubble(first)->getScaleX(), 0);
    tapStore(thinkBubble(first)->getPosition());
    EXPECT_NE(LevelTag, first);
    wait(0.3);
    float growing = thinkBubble(first)->getScaleX();
    EXPECT_GT(growing, 0.6f);
    EXPECT_LT(growing, 1.0f);
    tapNode(thinkBubble(first));
    EXPECT_EQ(LevelTag, first);
    wait(0.6);
    ASSERT_NE(openActivity(), nullptr);
    EXPECT_EQ(SelectedLevel, customerActivityCode(first));
    // The next customer walks on under the open activity.
    Vec2 before = customer(second)->getPosition();
    wait(1);
    EXPECT_NE(customer(second)->getPosition(), before);
    wait(15);
    EXPECT_EQ(customer(second)->getPosition(), arrivalOf(second).position);
    EXPECT_NE(thinkBubble(second)->getScaleX(), 0);
}

TEST_F(StoreCustomersTest, ASectionChoosesItsCustomerOnlyWhileTheBubbleShows) {
    playUntilOpenSign();
    tapNode(findByName("Sign"));
    int first = slotsOf("customers")[0];
    engine::Sprite* section = this->section(kCustomerSection[first]);
    ASSERT_EQ(section->getTag(), 200 + first);
    // Still walking: the section only squashes.
    wait(3);
    clearEvents();
    tapNode(section);
    EXPECT_NE(LevelTag, first);
    ASSERT_EQ(countEvents("sound", "play"), 1u);
    EXPECT_EQ(events("sound", "play")[0].get("file").asString(), "TapSound.mp3");
    wait(5 + arrivalOf(first).walkSeconds - 3 + 0.1);
    clearEvents();
    tapNode(section);
    EXPECT_EQ(LevelTag, first);
    EXPECT_EQ(events("sound", "play")[0].get("file").asString(), "successparticle.mp3");
    wait(0.6);
    EXPECT_EQ(SelectedLevel, customerActivityCode(first));
}

TEST_F(StoreCustomersTest, ServedCustomersWalkBackToTheStreet) {
    struct Way {
        int slot;
        double seconds;  // from the return to the street
    };
    std::set<int> slotsSeen;
    for (uint64_t seed = 1; seed <= 20 && slotsSeen.size() < 6; ++seed) {
        SCOPED_TRACE(seed);
        playUntilOpenSign(kTablet, seed);
        openShopAndWaitForCustomers();
        for (int slot : slotsOf("customers")) {
            SCOPED_TRACE(slot);
            slotsSeen.insert(slot);
            tapNode(thinkBubble(slot));
            wait(0.6);
            completeActivity();
            engine::Node* c = customer(slot);
            EXPECT_EQ(thinkBubble(slot)->getScaleX(), 0);
            bool fromCheckout = slot != 3 && slot != 5;
            if (fromCheckout) {
                // The picking customers leave from the checkout counter.
                EXPECT_EQ(c->getPosition(), (Vec2{430, 350}));
                EXPECT_FLOAT_EQ(c->getScaleX(), -0.3f);
            } else {
                EXPECT_EQ(c->getPosition(), arrivalOf(slot).position);
                EXPECT_FLOAT_EQ(c->getScaleX(), -arrivalOf(slot).scaleX);
            }
            wait(1);
            EXPECT_EQ(customerSkeleton(slot)->getCurrentAnimationName(1), "Run2");
            double seconds = slot == 3 ? 13 : slot == 5 ? 10 : 7;
            wait(seconds - 1.2);
            EXPECT_NE(c->getPosition(), street());
            wait(0.2);
            EXPECT_EQ(c->getPosition(), street());
            EXPECT_EQ(c->getLocalZOrder(), -1);
            EXPECT_FLOAT_EQ(c->getScaleX(), -0.25f);
            EXPECT_FLOAT_EQ(c->getScaleY(), 0.25f);
            // The doors opened on the way out and are shut again.
            EXPECT_EQ(findByName("LeftDoor")->getPosition(), (Vec2{448.22f, 566.12f}));
        }
    }
    EXPECT_EQ(slotsSeen.size(), 6u);
}

TEST_F(StoreCustomersTest, TheClosedSignComesFiveSecondsAfterTheLastCustomerOnly) {
    playUntilOpenSign();
    // Customers left waiting by a day that was left through the home button
    // are not this day's: opening the store clears them.
    std::fill(isBuyer, isBuyer + 10, true);
    openShopAndWaitForCustomers();
    std::vector<int> customers = slotsOf("customers");
    for (int slot : customers) {
        tapNode(thinkBubble(slot));
        wait(0.6);
        completeActivity();
        if (slot != customers.back()) {
            EXPECT_EQ(phase(), 4);
            wait(6);
            EXPECT_FALSE(state().get("signShowing").asBool());
        }
    }
    EXPECT_EQ(phase(), 5);
    // A late second report changes nothing: one walk out, one sign.
    size_t fullAds = countEvents("ad", "showFull");
    wait(1.5);
    LevelTag = customers.back();
    engine::Node* last = customer(LevelTag);
    Vec2 walking = last->getPosition();
    float facing = last->getScaleX();
    store()->Checkbuyer();
    step();
    EXPECT_LT(
        std::abs(last->getPositionX() - walking.x) + std::abs(last->getPositionY() - walking.y), 5);
    EXPECT_EQ(last->getScaleX() > 0, facing > 0);
    // (completeActivity waited 0.1 s after the first report)
    wait(3.45);
    EXPECT_TRUE(state().get("signShowing").asBool());
    EXPECT_EQ(state().get("signFace").asString(), "Open2.png");
    EXPECT_EQ(countEvents("ad", "showFull"), fullAds + 1);
    wait(5);
    EXPECT_EQ(countEvents("ad", "showFull"), fullAds + 1);
}

}  // namespace
