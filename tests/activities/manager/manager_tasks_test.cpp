// What the manager tasks share: played to the end they clear their slot and
// close into the store through the next button; kept playing they change
// nothing; touches that start on nothing change nothing. Each row is one
// task, on both screen classes. Left early they keep the slot pending, as
// every store activity does (activity_layer_test.cpp).
#include "activities/manager/ManagerTaskFixture.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "store/LevelScreen.h"

namespace {

using namespace managertest;

// One row of the table below. The slot indexes isDanger and is written to LevelTag before opening;
// the code is what SelectedLevel holds while the task is open. The factory gives each run a fresh
// layer, and the solver is a member pointer, so it is called through the running test's fixture.
struct Task {
    const char* name;
    int code;
    int slot;
    std::function<std::shared_ptr<ActivityLayer>()> make;
    void (ManagerTaskFixture::*solve)(const engine::Node*);
    // Expected position of the next button before iWidth is added to its x; y is the same on both
    // screen classes.
    Vec2 tabletNextButton;
};

// Every test below loops over these rows. A solver must play its task right up to the finish, as
// the slot and the next button are checked straight after it returns.
const Task kTasks[] = {
    {"ItemReplacement",
     kItemReplacement,
     kItemSlot,
     [] { return ItemReplacement::create(); },
     &ManagerTaskFixture::solveItemReplacement,
     {984, 730}},
    {"VegetableReplacement",
     kVegetableReplacement,
     kVegetableSlot,
     [] { return VegetableReplacement::create(); },
     &ManagerTaskFixture::solveVegetableReplacement,
     {984, 730}},
    {"FireSafty",
     kFireSafty,
     kFireSlot,
     [] { return FireSafty::create(); },
     &ManagerTaskFixture::solveFireSafty,
     {818, 730}},
    {"ToyView",
     kToyView,
     kToySlot,
     [] { return ToyView::create(); },
     &ManagerTaskFixture::solveToyView,
     {984, 730}},
};

class ManagerTasksTest : public ManagerTaskFixture {
  protected:
    // Launches anew over a stub store and opens the task there. The local shared pointer ends with
    // this call, so the returned raw pointer relies on the store holding the layer: do not use it
    // once the task has closed.
    ActivityLayer* open(const Task& task, engine::Size size, uint64_t seed = 1) {
        auto* store = launchWithHost<kit::StubStore>(size, seed).get();
        stubStore_ = store;
        LevelTag = task.slot;
        // Set on each opening, because a run that was played to the end leaves the flag false and
        // the next one could not show that it clears it.
        isDanger[task.slot] = true;
        auto layer = task.make();
        openActivity(store, layer);
        return layer.get();
    }
    kit::StubStore* stubStore_ = nullptr;
};

TEST_F(ManagerTasksTest, PlayedToTheEndClearsTheSlotAndClosesThroughTheNextButton) {
    for (const Task& task : kTasks) {
        for (engine::Size size : {kTablet, kPhone}) {
            for (uint64_t seed : {1u, 7u}) {
                SCOPED_TRACE(std::string(task.name) +
                             (size.width == kPhone.width ? " phone" : " tablet") + " seed " +
                             std::to_string(seed));
                ActivityLayer* layer = open(task, size, seed);
                EXPECT_EQ(SelectedLevel, task.code);
                EXPECT_FLOAT_EQ(layer->getScaleX(), 1.0f);
                (this->*task.solve)(layer);

                EXPECT_FALSE(isDanger[task.slot]);
                size_t finishes = 0;
                for (const auto& e : events("sound", "play"))
                    if (e.get("file").asString() == "finishparticle.mp3") ++finishes;
                // Exactly one: a finish that ran twice would play the sound twice.
                EXPECT_EQ(finishes, 1u);

                Sprite* next = layer->hint()->nextButton();
                EXPECT_TRUE(next->isVisible());
                EXPECT_EQ(next->getNumberOfRunningActions(), 1);
                float edge = static_cast<float>(iWidth);
                // Only x moves with iWidth: were it 50, the button listed at {818, 730} would be
                // expected at {868, 730}.
                EXPECT_EQ(next->getPosition(), (task.tabletNextButton + Vec2{edge, 0}));
                EXPECT_FLOAT_EQ(layer->hint()->previousButton()->getScaleX(), 0.0f);
                // Nothing left to pick: the closing tap is the only thing that acts.
                EXPECT_TRUE(stubStore_->calls.empty());

                wait(0.6);
                tapNode(next);
                // Comparing the whole list fixes the order as well as the number of calls, so a
                // close that ran twice would fail here.
                EXPECT_EQ(stubStore_->calls, (std::vector<std::string>{"CheckManager", "checkAd"}));
                EXPECT_EQ(SelectedLevel, 0);
                EXPECT_EQ(stubStore_->getChildByTag(kActivityTag), nullptr);
            }
        }
    }
}

TEST_F(ManagerTasksTest, KeepPlayingChangesNothing) {
    for (const Task& task : kTasks) {
        SCOPED_TRACE(task.name);
        ActivityLayer* layer = open(task, kTablet);
        auto before = look(layer);
        tapNode(layer->hint()->previousButton());
        // -2 answers keep playing, -1 leaves. This must be an assertion: if no question had been
        // asked, the comparison below would pass without testing anything.
        ASSERT_TRUE(session().answerAlert(-2));
        step();
        EXPECT_EQ(look(layer), before);
        EXPECT_EQ(stubStore_->getChildByTag(kActivityTag), layer);
        EXPECT_TRUE(stubStore_->calls.empty());
    }
}

TEST_F(ManagerTasksTest, TouchesThatStartOnNothingChangeNothing) {
    // Empty wall or floor in every task, away from the overlay's buttons.
    const Vec2 nothing{700, 745};
    // Lifting points spread over the screen. What a touch picks up is decided where it begins, so
    // passing over an item or lifting on one must not act.
    const Vec2 ends[] = {{512, 384}, {300, 600}, {862, 140}, {944, 644}, {200, 400}};
    for (const Task& task : kTasks) {
        SCOPED_TRACE(task.name);
        ActivityLayer* layer = open(task, kTablet);
        auto before = look(layer);
        for (Vec2 end : ends)
            dragBetween(nothing, end);
        EXPECT_EQ(look(layer), before);
        // A drag that picked something up and put it back would leave the same look, so silence is
        // checked too.
        EXPECT_EQ(countEvents("sound", "play"), 0u);
        EXPECT_TRUE(isDanger[task.slot]);
    }
}

TEST_F(ManagerTasksTest, ClosesIntoTheRealStore) {
    for (const Task& task : kTasks) {
        for (engine::Size size : {kTablet, kPhone}) {
            for (bool finish : {true, false}) {
                SCOPED_TRACE(std::string(task.name) +
                             (size.width == kPhone.width ? " phone" : " tablet") +
                             (finish ? " finished" : " left early"));
                auto* store = dynamic_cast<LevelScreen*>(enterStore(size));
                ASSERT_NE(store, nullptr);
                // The slot is set by hand instead of tapping its mark, so the test does not depend
                // on which tasks the day drew.
                LevelTag = task.slot;
                isDanger[task.slot] = true;
                auto layer = task.make();
                openActivity(store, layer);
                if (finish) {
                    (this->*task.solve)(layer.get());
                    EXPECT_FALSE(isDanger[task.slot]);
                    wait(0.6);
                    // Without this, a banner shown before the close could satisfy the check at the
                    // end.
                    clearEvents();
                    tapNode(layer->hint()->nextButton());
                } else {
                    tapNode(layer->hint()->previousButton());
                    // Cleared after the tap but before the answer, since the tap only raises the
                    // question and the answer does the closing.
                    clearEvents();
                    ASSERT_TRUE(session().answerAlert(-1));
                }
                step();
                EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
                EXPECT_EQ(SelectedLevel, 0);
                EXPECT_EQ(isDanger[task.slot], !finish);
                // CheckManager marks the slot's task as done; checkAd brings
                // the store's touches and its banner back.
                auto* mark = findByName("TaskMark" + std::to_string(task.slot));
                ASSERT_NE(mark, nullptr);
                // Covers both ways out: a finished task needs the tag 999, one left early needs
                // any other.
                EXPECT_EQ(mark->getTag() == 999, finish);
                EXPECT_TRUE(store->stateForDump().get("touchEnabled").asBool());
                bool bannerShown = false;
                for (const auto& e : events("ad", "show"))
                    if (e.get("placement").asString() == "top_banner") bannerShown = true;
                EXPECT_TRUE(bannerShown);
            }
        }
    }
}

TEST_F(ManagerTasksTest, OnPhonesTheOverlayButtonsLandNearTheScreenEdges) {
    for (const Task& task : kTasks) {
        SCOPED_TRACE(task.name);
        auto* store = dynamic_cast<LevelScreen*>(enterStore(kPhone));
        ASSERT_NE(store, nullptr);
        LevelTag = task.slot;
        auto layer = task.make();
        // Before the opener's scale the task shrinks itself.
        EXPECT_FLOAT_EQ(layer->getScaleX(), 0.8f);
        openActivity(store, layer);
        // The opener replaces the task's own 0.8. The store already shrinks its children on
        // phones, so keeping both would give 0.8 * 0.8 = 0.64 of the width.
        EXPECT_FLOAT_EQ(layer->getScaleX(), 1.0f);
        // One x holds for all the tasks, so a row needs no phone position of its own.
        EXPECT_NEAR(centre(layer->hint()->previousButton()).x, 28.8f, 0.01);
    }
}

}  // namespace
