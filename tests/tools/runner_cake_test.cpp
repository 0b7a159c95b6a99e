// The rewarded video end to end in the headless runner: a store day played
// by the kit up to a locked cake option, written as the runner's script,
// replayed by the runner with "ad reward", and the option found unlocked in
// the runner's dump.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "activities/customer/cake_fixture.h"
#include "engine/base/Json.h"
#include "kit/TempFolder.h"

namespace {

using caketest::CakeFixture;
using kit::DaySolver;

constexpr engine::Size kSize{1024, 768};

// The runner's dump of the script's last "dump -" line.
engine::Json runnerDump(const std::string& args, const std::string& script,
                        const kit::TempFolder& dir, int& status) {
    std::string scriptPath = dir.file("script.txt");
    std::ofstream(scriptPath) << script;
    std::string command = std::string("'") + ZESTORA_RUNNER_PATH + "' " + args + " --data '" +
                          dir.file("data") + "' '" + scriptPath + "' > '" + dir.file("out.txt") +
                          "'";
    int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(dir.file("out.txt"));
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    auto parsed = engine::Json::parse(last);
    return parsed ? *parsed : engine::Json();
}

const engine::Json* findLayer(const engine::Json& node, const std::string& className) {
    if (node.get("class").asString() == className) return &node;
    for (const engine::Json& child : node.get("children").asArray())
        if (const engine::Json* found = findLayer(child, className)) return found;
    return nullptr;
}

bool lockedIn(const engine::Json& state, int category, int option) {
    return state.get("locked")
        .asArray()[static_cast<size_t>(category - 1)]
        .asArray()[static_cast<size_t>(option - 1)]
        .asBool();
}

class RunnerCakeTest : public CakeFixture {
  protected:
    // Plays the seed's day up to the cake's panels and a tap on locked
    // option 4 of category 2; false when the day draws no cake customer.
    bool playToALockedOption(uint64_t seed) {
        script_.clear();
        launch(kSize, seed);
        session().recordScript([this](const std::string& line) { script_ += line + "\n"; });
        DaySolver day(session());
        EXPECT_EQ(day.enterStore(), "");
        std::vector<int> tasks = day.storeSlots("managerTasks");
        for (int slot : tasks)
            if (!DaySolver::isBuiltManagerSlot(slot)) return false;
        EXPECT_EQ(day.cleanFloor(), "");
        for (int slot : tasks)
            EXPECT_EQ(day.doManagerTask(slot), "");
        EXPECT_EQ(day.openShop(), "");
        std::vector<int> customers = day.storeSlots("customers");
        if (std::find(customers.begin(), customers.end(), kSlot) == customers.end()) return false;
        // The cake customer's bubble, once he waits in the store.
        engine::Node* bubble = day.findByName("ThinkBubble" + std::to_string(kSlot));
        EXPECT_TRUE(day.waitUntil(
            [&] {
                return bubble->getScaleX() > 0 && day.storeState().get("touchEnabled").asBool();
            },
            40));
        day.tapNode(bubble);
        wait(0.6);
        if (!cake()) {
            ADD_FAILURE() << "the cake does not open";
            return false;
        }
        bakeTheCupcake();
        choose(2, 4);
        return !HasFailure();
    }

    std::string script_;
};

TEST_F(RunnerCakeTest, AScriptedRewardUnlocksTheLockedOptionInTheRunner) {
    uint64_t seed = 1;
    while (seed < 200 && !playToALockedOption(seed) && !HasFailure())
        ++seed;
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(cake(), nullptr) << "no day with a cake customer";
    EXPECT_EQ(countEvents("ad", "showReward"), 1u);
    // The rest of the script: the reward, a frame, the state.
    session().deliverAdReward();
    step();
    session().flushScript();
    script_ += "dump -\n";
    ASSERT_FALSE(locked(2, 4));
    engine::Json here = cake()->stateForDump();

    kit::TempFolder dir;
    int status = -1;
    engine::Json dump =
        runnerDump("--size 1024x768 --seed " + std::to_string(seed), script_, dir, status);
    ASSERT_EQ(status, 0);
    const engine::Json* layer = findLayer(dump.get("tree"), "CakeView");
    ASSERT_NE(layer, nullptr) << "the runner's day has no cake open";
    engine::Json state = layer->get("state");
    EXPECT_FALSE(lockedIn(state, 2, 4));
    EXPECT_TRUE(lockedIn(state, 1, 4));
    EXPECT_TRUE(lockedIn(state, 3, 4));
    EXPECT_EQ(state.dump(), here.dump());
    EXPECT_EQ(dump.get("globals").get("buyCake").asNumber(), 4);
    EXPECT_FALSE(dump.get("globals").get("isCheck").asBool());
}

}  // namespace
