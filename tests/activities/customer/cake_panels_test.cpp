// The cake's decorating panels and its end: locked options and the
// rewarded video, what each category does to the cupcake, the Done button
// shown once, the hand-over, and leaving early.
#include <functional>
#include <set>
#include <utility>

#include "cake_fixture.h"
#include "engine/ui/Button.h"

namespace caketest {
namespace {

// Plays the cupcake from the decorating stage on. The helpers here check the locks through both
// the cake's table and the badges on the panel, leave the cake early, and hand in a rewarded
// video's result; the moves themselves come from CakeFixture.
class CakePanelsTest : public CakeFixture {
  protected:
    using Freed = std::set<std::pair<int, int>>;

    // The lock table is the set-up's (even options locked) less `freed`,
    // and each category's badges show exactly its locked options.
    void expectLocks(const Freed& freed) {
        // Remembered because the badge check below has to tap through the categories, which
        // changes the current one.
        int current = stateInt("category");
        // Odd options are open from the start and even ones locked, so with {2, 4} freed, option 4
        // of category 2 must be open while option 4 of categories 1 and 3 stays locked.
        for (int c = 1; c <= 3; ++c)
            for (int n = 1; n <= 10; ++n)
                EXPECT_EQ(locked(c, n), n % 2 == 0 && !freed.count({c, n}))
                    << "category " << c << ", option " << n;
        // Badges are shown for one category at a time, so each must be selected before it can be
        // read. Ending on the remembered category leaves the panel as the caller had it, at the
        // price of checking that category twice.
        for (int c : {1, 2, 3, current}) {
            tapCategory(c);
            for (int n = 1; n <= 10; ++n)
                EXPECT_EQ(badgeShown(n), locked(c, n)) << "category " << c << ", option " << n;
        }
    }
    // Leaves through the hint overlay's previous button and its prompt.
    void leaveEarly() {
        // The tap only raises the prompt; the cake closes once the prompt is answered. A failed
        // ASSERT ends just this helper, so the calling test still runs on.
        tapNode(cake()->hint()->previousButton());
        ASSERT_TRUE(session().answerAlert(-1));
        step();
    }
    // The extra frame lets the cake act on the reward before the caller looks at the locks.
    void reward() {
        session().deliverAdReward();
        step();
    }
};

// Each case opens a cake on a new store, plays its moves and then compares the whole lock table,
// so an option freed by mistake in another category is caught as well as a missing one.
TEST_F(CakePanelsTest, ARewardUnlocksTheAskedNumberInTheCategoryCurrentWhenItArrives) {
    struct Case {
        const char* name;
        std::function<void()> before;  // before the cake opens
        std::function<void()> play;    // while decorating
        Freed freed;
    };
    const Case cases[] = {
        {"option 4 of category 2",
         [] {},
         [&] {
             // Choosing a locked option stores its number in buyCake and asks for a video. The
             // category is not part of the request, which is why the next case frees a different
             // option.
             choose(2, 4);
             EXPECT_EQ(buyCake, 4);
             EXPECT_EQ(countEvents("ad", "showReward"), 1u);
             // Asked for, not applied.
             EXPECT_EQ(texture("Cupcake"), "CV_CupCake2.png");
             reward();
             EXPECT_FALSE(badgeShown(4));
             EXPECT_FALSE(isCheck);
         },
         {{2, 4}}},
        {"category switched before the reward",
         [] {},
         [&] {
             choose(2, 4);
             // The number 4 stays asked for while the category changes from 2 to 3, so the reward
             // frees {3, 4} and leaves {2, 4} locked.
             tapCategory(3);
             reward();
         },
         {{3, 4}}},
        {"no video to show",
         [] {},
         [&] {
             // Without a video the choice ends in a message box and no reward is requested, so the
             // option must stay locked.
             session().setRewardedAdAvailable(false);
             choose(2, 4);
             ASSERT_EQ(countEvents("messageBox"), 1u);
             EXPECT_EQ(events("messageBox")[0].get("title").asString(), "Alert");
             EXPECT_EQ(countEvents("ad", "showReward"), 0u);
             step(2);
         },
         {}},
        {"a reward nobody asked for", [] {}, [&] { reward(); }, {}},
        {"a number outside the options",
         [] {},
         [&] {
             // 0 and 11 lie just outside the valid range of 1 to 10 and -4 lies well below it; a
             // reward for one of these must leave the table as it was set up.
             for (int number : {0, 11, -4}) {
                 buyCake = number;
                 reward();
             }
         },
         {}},
        {"a reward left from before the cake opened",
         [] {
             // No reward is delivered in this case: the leftover globals alone must not free
             // option 4 when the cake opens.
             buyCake = 4;
             isCheck = true;
         },
         [] {},
         {}},
        {"a reward that comes after the last cake has gone",
         [&] {
             // This case plays a whole cake before the common one opens: it asks for option 4,
             // leaves, and only then gets the reward. The second cake must start with the locks of
             // the set-up.
             openCake();
             bakeTheCupcake();
             choose(2, 4);
             leaveEarly();
             reward();
             // No cake: nothing of the store changes.
             EXPECT_EQ(SelectedLevel, 0);
             EXPECT_TRUE(isBuyer[kSlot]);
         },
         [] {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be running before the case's own preparation, since one case already
        // opens a cake there.
        launchStore();
        c.before();
        openCake();
        bakeTheCupcake();
        c.play();
        expectLocks(c.freed);
        // A freed option now applies.
        for (const auto& [category, option] : c.freed) {
            // The count stays at the single video asked for during play. A second request would
            // mean the option is still treated as locked.
            choose(category, option);
            EXPECT_EQ(countEvents("ad", "showReward"), 1u);
        }
        // The framework calls SetUp and TearDown once per test, so the loop runs them itself to
        // separate the cases. Tearing down first and setting up last keeps the calls paired with
        // the outer ones.
        TearDown();
        SetUp();
    }
}

TEST_F(CakePanelsTest, EachCategoryChangesItsPartOfTheCupcake) {
    openCake();
    bakeTheCupcake();
    // Drops the sounds of the oven play, so the success sounds counted at the end belong to the
    // choices alone.
    clearEvents();
    // Filling: a bar that grows from the bottom; a new one replaces it.
    choose(1, 3);
    // Searches the scene anew at each call, because a second filling takes the place of the first
    // and a pointer kept from before would no longer describe what is shown.
    auto fillings = [&] {
        return findAll([](const engine::Node& n) { return n.getName() == "Filling"; });
    };
    ASSERT_EQ(fillings().size(), 1u);
    auto* bar = dynamic_cast<engine::ProgressTimer*>(fillings()[0]);
    EXPECT_EQ(bar->getSprite()->getTextureName(), "CV_Sub13.png");
    EXPECT_EQ(bar->getMidpoint(), Vec2(0, 0));
    // A change rate of (0, 1) lets only the height follow the percentage; the full width shows
    // from the beginning.
    EXPECT_EQ(bar->getBarChangeRate(), Vec2(0, 1));
    wait(0.55);
    EXPECT_EQ(bar->getPercentage(), 100);
    choose(1, 5);
    ASSERT_EQ(fillings().size(), 1u);
    EXPECT_EQ(dynamic_cast<engine::ProgressTimer*>(fillings()[0])->getSprite()->getTextureName(),
              "CV_Sub15.png");

    // Type: the cupcake's own picture; the options show the category at its
    // scale, their badges at theirs.
    tapCategory(2);
    // The same button node serves all categories, so this pointer stays usable after the switch to
    // category 3, where its scale is read again.
    auto* option = dynamic_cast<engine::Button*>(named("OptionButton3"));
    EXPECT_EQ(option->getNormalImageName(), "CV_Sub23.png");
    EXPECT_FLOAT_EQ(option->getScaleX(), 0.3f);
    choose(2, 3);
    EXPECT_EQ(texture("Cupcake"), "CV_Sub23.png");

    // Topping: falls into its place, also when the next one is chosen
    // before the last has landed.
    tapCategory(3);
    EXPECT_FLOAT_EQ(option->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(option->getChildByName("LockBadge")->getScaleX(), 1.8f);
    choose(3, 9);
    EXPECT_EQ(named("Topping")->getOpacity(), 255);
    // Read right after the choice, while the topping is still more than 700 above its resting
    // height of 210.
    EXPECT_GT(named("Topping")->getPositionY(), 210 + 700);
    // Short enough to catch the first topping in mid-air. The second must still land exactly on
    // (90, 210), which it would miss if its fall started from the unfinished one.
    wait(0.2);
    choose(3, 7);
    wait(0.6);
    EXPECT_EQ(texture("Topping"), "CV_Sub37.png");
    EXPECT_EQ(named("Topping")->getPosition(), Vec2(90, 210));
    // One sound for each of the five choices made above: fillings 3 and 5, type 3, toppings 9 and
    // 7.
    EXPECT_EQ(soundCount("successparticle.mp3"), 5);
}

TEST_F(CakePanelsTest, TheDoneButtonShowsOnceWhenEveryCategoryHasBeenUsed) {
    using Choice = std::pair<int, int>;
    struct Case {
        const char* name;
        std::vector<Choice> choices;
        size_t completing;  // the choice after which every category is used
    };
    // The completing index counts from zero. In the last case the categories run 2, 2, 1, 3, so
    // the choice at index 3 is the first after which all three have been used.
    const Case cases[] = {
        {"in panel order", {{1, 1}, {2, 3}, {3, 5}}, 2},
        {"backwards, a locked option counting", {{3, 5}, {2, 4}, {1, 9}}, 2},
        {"with repeats and later choices", {{2, 1}, {2, 3}, {1, 1}, {3, 9}, {3, 7}, {1, 5}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCake();
        bakeTheCupcake();
        for (size_t i = 0; i < c.choices.size(); ++i) {
            choose(c.choices[i].first, c.choices[i].second);
            if (i == c.completing) {
                // The button comes with a delay: it is still absent right after the completing
                // choice and must be there 1.05 seconds later. The other choices wait 1.2 seconds,
                // long enough for a button shown too soon to be noticed.
                EXPECT_FALSE(state().get("doneShown").asBool());
                wait(1.05);
            } else {
                wait(1.2);
            }
            EXPECT_EQ(state().get("doneShown").asBool(), i >= c.completing) << "choice " << i;
        }
        // The pulse alone runs: the later choices started nothing more.
        EXPECT_EQ(named("DoneButton")->getNumberOfRunningActions(), 1);
        TearDown();
        SetUp();
    }
}

// Runs the complete play on both screen classes, because the phone layout moves the Done button
// and the solver has to find it there too.
TEST_F(CakePanelsTest, PlayedToTheEndTheBoyIsServedAndTheStoreTold) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        launchStore(size);
        openCake();
        EXPECT_EQ(SelectedLevel, kCakeView);
        EXPECT_EQ(spName[kSlot], "Boy_New2");
        // The phone class stretches the background and moves Done out.
        bool phone = size.width == kPhone.width;
        EXPECT_FLOAT_EQ(findByTexture("VegRep_Bg.jpg")->getScaleX(), phone ? 1.26f : 1.0f);
        EXPECT_EQ(named("DoneButton")->getPositionX(), phone ? 984 + 132 : 984);
        kit::DaySolver day(session());
        EXPECT_EQ(day.solveCake(cake()), "");
        // Checkbuyer is expected only when the customer was served, and before checkAd; a cake
        // left early calls checkAd alone.
        EXPECT_EQ(store_->calls, (std::vector<std::string>{"Checkbuyer", "checkAd"}));
        EXPECT_FALSE(isBuyer[kSlot]);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_EQ(soundCount("finishparticle.mp3"), 1);
        TearDown();
        SetUp();
    }
}

TEST_F(CakePanelsTest, WrongMovesAtTheHandOverChangeNothing) {
    openCake();
    bakeTheCupcake();
    for (int c = 1; c <= 3; ++c)
        choose(c, 1);
    ASSERT_TRUE(waitUntil([&] { return state().get("doneShown").asBool(); }, 2));
    engine::Node* done = named("DoneButton");
    // Taken before the press, since the pressed button is moved far off the screen and its old
    // place could not be read from it afterwards.
    Vec2 doneAt = centreOf(done);
    tap(doneAt);
    EXPECT_TRUE(state().get("donePressed").asBool());
    EXPECT_EQ(done->getPosition(), Vec2(10000, 10000));
    // While the boy steps right the cupcake is not his yet.
    tap(doneAt);
    drag(centreOf(named("Cupcake")), spot("CustomerSpot"), 0.2);
    EXPECT_EQ(stateInt("stage"), 2);
    EXPECT_EQ(named("Cupcake")->getPosition(), Vec2(267, 307));
    ASSERT_TRUE(waitUntil([&] { return stateText("customer") == "waiting"; }, 5));
    // The stage goes from 2 to 10 once the boy is waiting; from then on the cupcake can be handed
    // over.
    EXPECT_EQ(stateInt("stage"), 10);
    EXPECT_LT(named("Customer")->getScaleX(), 0);

    // Released beside him, or a drag from nothing: all stays.
    drag(centreOf(named("Cupcake")), onScreen(kEmptySpot), 0.2);
    drag(onScreen(kEmptySpot), spot("CustomerSpot"), 0.2);
    // As long as the wait after the real hand-over below, so a customer served by mistake would
    // show by now.
    wait(1.6);
    EXPECT_EQ(stateInt("stage"), 10);
    EXPECT_EQ(named("Cupcake")->getPosition(), Vec2(267, 307));
    EXPECT_TRUE(isBuyer[kSlot]);
    EXPECT_EQ(soundCount("finishparticle.mp3"), 0);

    drag(centreOf(named("Cupcake")), spot("CustomerSpot"), 0.2);
    // The state changes with the release itself; the store's flag is checked after the wait.
    EXPECT_EQ(stateText("customer"), "served");
    wait(1.6);
    EXPECT_FALSE(isBuyer[kSlot]);
    EXPECT_EQ(soundCount("finishparticle.mp3"), 1);
    EXPECT_TRUE(cake()->hint()->nextButton()->isVisible());
}

TEST_F(CakePanelsTest, LeavingEarlyKeepsTheCustomerWaiting) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"as the boy walks in", [&] { wait(2.2); }},
        {"while baking",
         [&] {
             openDoor();
             putInOven();
             closeDoor();
             tapOvenButton();
             // Baking takes about three seconds, so one second leaves in the middle of it.
             wait(1);
         }},
        {"while decorating",
         [&] {
             bakeTheCupcake();
             choose(1, 1);
         }},
        {"while the boy waits for the cupcake",
         [&] {
             bakeTheCupcake();
             for (int c = 1; c <= 3; ++c)
                 choose(c, 1);
             // Gives the Done button time to appear; the longer wait after the tap covers the
             // boy's step to the right.
             wait(1.1);
             tapNode(named("DoneButton"));
             wait(4.2);
             ASSERT_EQ(stateText("customer"), "waiting");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openCake();
        c.reach();
        leaveEarly();
        EXPECT_EQ(cake(), nullptr);
        EXPECT_EQ(store_->calls, std::vector<std::string>{"checkAd"});
        EXPECT_TRUE(isBuyer[kSlot]);
        EXPECT_EQ(SelectedLevel, 0);
        // Nothing of the cake runs on.
        wait(5);
        // Checked a second time after five seconds, so a timer or action outliving the cake would
        // be caught clearing the flag.
        EXPECT_TRUE(isBuyer[kSlot]);
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace caketest
