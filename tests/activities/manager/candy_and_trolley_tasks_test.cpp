// The candy and trolley tasks in the real store: left early through the
// leave confirmation, the task stays pending with its mark, and the same
// day plays it again from the mark to the end.
#include <algorithm>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/DaySolver.h"
#include "kit/GameFixture.h"

namespace {

using kit::DaySolver;

struct Task {
    const char* className;
    int slot;
};
constexpr Task kTasks[] = {{"TrollyView", 4}, {"CandyMixture", 6}};
constexpr engine::Size kTablet{1024, 768}, kPhone{1920, 1080};

class CandyAndTrolleyTasksTest : public kit::GameFixture {
  protected:
    // A day whose manager tasks include the slot, cleaned up to its marks.
    // Every launch makes a new session: solvers are made after it.
    bool enterDayWith(int slot, engine::Size size) {
        for (uint64_t seed = 1; seed < 200; ++seed) {
            launch(size, seed);
            DaySolver day(session());
            if (day.enterStore() != "") return false;
            auto tasks = day.storeSlots("managerTasks");
            if (std::count(tasks.begin(), tasks.end(), slot) == 0) continue;
            return day.cleanFloor() == "";
        }
        return false;
    }
};

TEST_F(CandyAndTrolleyTasksTest, LeftEarlyTheTaskStaysPendingAndPlaysAgain) {
    for (const Task& task : kTasks) {
        for (engine::Size size : {kTablet, kPhone}) {
            for (bool byBackKey : {false, true}) {
                SCOPED_TRACE(std::string(task.className) +
                             (size.width == kPhone.width ? " phone" : " tablet") +
                             (byBackKey ? " back key" : " previous button"));
                ASSERT_TRUE(enterDayWith(task.slot, size));
                DaySolver day(session());
                engine::Node* mark = day.findByName("TaskMark" + std::to_string(task.slot));
                ASSERT_NE(mark, nullptr);
                day.tapNode(mark);
                wait(0.6);
                auto* layer = dynamic_cast<ActivityLayer*>(day.findByClass(task.className));
                ASSERT_NE(layer, nullptr);
                // Keys are on after 2 s; then the child leaves.
                wait(2.1);
                if (byBackKey)
                    back();
                else
                    tapNode(layer->hint()->previousButton());
                ASSERT_EQ(countEvents("alert", "show"), 1u);
                ASSERT_TRUE(session().answerAlert(-1));
                step();
                EXPECT_EQ(day.findByClass(task.className), nullptr);
                EXPECT_TRUE(isDanger[task.slot]);
                EXPECT_EQ(SelectedLevel, 0);
                EXPECT_NE(mark->getTag(), 999);
                EXPECT_TRUE(day.storeState().get("touchEnabled").asBool());

                // Opened again from its mark, a fresh task plays to its end.
                EXPECT_EQ(day.doManagerTask(task.slot), "");
                EXPECT_FALSE(isDanger[task.slot]);
                EXPECT_EQ(mark->getTag(), 999);
            }
        }
    }
}

}  // namespace
