// The three picking activities: the shopping list, drags from the shelf
// into the basket, refusals, completion, the hand-over to the checkout,
// leaving early, and both screen classes.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/media/ParticleSystem.h"
#include "engine/media/Skeleton.h"
#include "engine/services/RandomSource.h"
#include "picking_fixture.h"
#include "store/LevelScreen.h"

namespace pickingtest {
namespace {

// Steps and checks shared by the tests below. expectHandOver carries on from the exact frame where
// playList stopped: for candy picking it times the cheer from the last drop, so no extra frames
// may be stepped between the two calls.
class PickingTest : public PickingFixture {
  protected:
    // Checks the list against the shelves: distinct kinds in range, amounts
    // that the shelves can serve.
    void expectServableList(const PickingClass& c, const engine::Node* layer,
                            const std::vector<ListEntry>& list) {
        // readList returns an empty list when an icon or amount label is missing, so this size
        // check also catches a broken list. The assertion leaves only this helper; callers must
        // look at HasFatalFailure themselves.
        ASSERT_EQ(static_cast<int>(list.size()), c.entries);
        std::set<int> kinds;
        for (const ListEntry& e : list) {
            kinds.insert(e.kind);
            EXPECT_GE(e.kind, 1);
            EXPECT_LE(e.kind, c.kinds);
            // Candy amounts have a fixed range of 3 to 6, while the other classes are bounded by
            // the shelf: five visible goods of a kind allow 1 to 5. Only visible goods are
            // counted, so this must run before the first drop.
            EXPECT_GE(e.amount, c.code == kCandyPick ? 3 : 1);
            EXPECT_LE(e.amount,
                      c.code == kCandyPick ? 6 : static_cast<int>(goodsOf(layer, e.kind).size()));
        }
        // The set swallows duplicates, so kinds 2, 5, 5, 9 would leave three members where four
        // entries are expected.
        EXPECT_EQ(static_cast<int>(kinds.size()), c.entries) << "kinds repeat";
    }

    // Plays the list to its end, checking each drop; returns the list.
    std::vector<ListEntry> playList(const PickingClass& c, ActivityLayer* layer) {
        // This copy keeps the starting amounts. The labels count down during play, so a list read
        // later would no longer tell how many drops each entry needs.
        std::vector<ListEntry> list = readList(layer, c.entries);
        expectServableList(c, layer, list);
        engine::Node* shopping = shoppingList(layer);
        auto* burst = dynamic_cast<engine::ParticleSystem*>(child(layer, "ItemBurst"));
        int dropped = 0;
        int total = 0;
        for (const ListEntry& e : list)
            total += e.amount;
        for (size_t j = 0; j < list.size(); ++j) {
            engine::Node* icon = child(layer, "Icon" + std::to_string(j));
            engine::Node* tick = child(layer, "Tick" + std::to_string(j));
            // left is what the entry should still ask for after the coming drop. An amount of 3
            // runs through 2, 1, 0: the label shows 2, then 1, and the third drop brings the tick.
            for (int left = list[j].amount - 1; left >= 0; --left) {
                SCOPED_TRACE(testing::Message() << "entry " << j << " left " << left);
                // Cleared before each drop, so that the sound counts below cover this one drop and
                // not the ones before it.
                clearEvents();
                int inBasket = countNamed(layer, "InBasket");
                dropOne(layer, list[j].kind);
                ++dropped;
                // Confirmed: the sound, the burst on the entry's circle, one
                // more good in the basket.
                EXPECT_EQ(soundCount("successparticle.mp3"), 1);
                EXPECT_TRUE(burst->isActive());
                // The icon's position is relative to the shopping list, so the list's own position
                // is added to get layer coordinates. It matters most for candy picking, whose list
                // sits at (114, 380) on the tablet.
                Vec2 circle = shopping->getPosition() + icon->getPosition();
                EXPECT_NEAR(burst->getPositionX(), circle.x, 0.01);
                EXPECT_NEAR(burst->getPositionY(), circle.y, 0.01);
                EXPECT_EQ(countNamed(layer, "InBasket"), inBasket + 1);
                // (10000, 10000) is where the dragged picture is parked, far off the screen, while
                // nothing is held.
                EXPECT_EQ(child(layer, "DragSprite")->getPosition(), (Vec2{10000, 10000}));
                if (left > 0) {
                    EXPECT_EQ(amountText(layer, static_cast<int>(j)), std::to_string(left));
                    EXPECT_EQ(tick->getOpacity(), 0);
                } else {
                    // At zero the label is not rewritten to "0" as far as this check goes; it is
                    // squeezed to no width and the tick turns opaque in the same drop.
                    EXPECT_EQ(child(layer, "Amount" + std::to_string(j))->getScaleX(), 0);
                    EXPECT_EQ(tick->getOpacity(), 255);
                }
                // Counts over the whole list, not the entry: amounts 2, 1, 3, 1 make the seventh
                // drop the last one.
                bool last = dropped == total;
                // Item and vegetable picking cheer at once, candy picking
                // half a second later.
                bool cheersNow = last && c.code != kCandyPick;
                EXPECT_EQ(soundCount("finishparticle.mp3"), cheersNow ? 1 : 0);
                // openOver set the flag, and it must hold until the cheer begins. Candy picking
                // therefore still has its buyer waiting after the last drop, and expectHandOver
                // checks the later change.
                EXPECT_EQ(isBuyer[c.slot], !cheersNow);
                if (cheersNow) {
                    std::vector<std::string> sounds = soundsPlayed();
                    // Both sounds belong to the same drop, so their order in the event list is the
                    // order in which they were played.
                    auto finish = std::find(sounds.begin(), sounds.end(), "finishparticle.mp3");
                    auto success = std::find(sounds.begin(), sounds.end(), "successparticle.mp3");
                    EXPECT_LT(finish, success) << "the finish sound comes first";
                }
                // The vegetable list vanishes with its fourth tick.
                if (last) {
                    // Item picking keeps its list on show after the last drop. Candy picking still
                    // shows it here too, and loses it only with the delayed cheer.
                    EXPECT_EQ(shopping->getScaleX(), c.code == kVegetablePick ? 0 : 1);
                } else {
                    EXPECT_EQ(soundCount("finishparticle.mp3"), 0);
                }
            }
        }
        return list;
    }

    // After the list: cheering, walk-out, checkout.
    void expectHandOver(const PickingClass& c, const std::vector<ListEntry>& list,
                        engine::Node* host) {
        if (c.code == kCandyPick) {
            clearEvents();
            // The two waits bracket the half second: at 0.4 s nothing may have happened, at 0.6 s
            // the flag, the sound and the list must all have changed.
            wait(0.4);
            EXPECT_TRUE(isBuyer[c.slot]) << "cheers after 0.5 s, not before";
            EXPECT_EQ(countEvents("sound", "play"), 0u);
            wait(0.2);
            EXPECT_FALSE(isBuyer[c.slot]);
            EXPECT_EQ(soundCount("finishparticle.mp3"), 1);
            EXPECT_EQ(shoppingList(picking(c))->getScaleX(), 0);
        }
        auto* layer = picking(c);
        ASSERT_NE(layer, nullptr);
        auto* finish = dynamic_cast<engine::ParticleSystem*>(child(layer, "FinishBurst"));
        EXPECT_TRUE(finish->isActive());
        auto* customer = dynamic_cast<engine::Skeleton*>(child(layer, "Customer"));
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Tap");

        // Every delivered good has landed, spun once: in the basket on one of
        // its four points, or along the bag's width.
        wait(0.5);
        // The pairs are compared exactly, without a tolerance. That works because the coordinates
        // are whole numbers, which a float holds precisely.
        const std::set<std::pair<float, float>> basketPoints = {
            {186, 150}, {230, 150}, {287, 150}, {343, 150}};
        std::set<float> candyXs;
        for (const auto& node : layer->getChildren()) {
            if (node->getName() != "InBasket") continue;
            EXPECT_EQ(node->getNumberOfRunningActions(), 0);
            // A full turn may end at 0 or at 360 degrees; the remainder accepts both but not a
            // spin stopped halfway.
            EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 0, 0.01);
            Vec2 at = node->getPosition();
            if (c.code == kCandyPick) {
                EXPECT_EQ(at.y, 233);
                EXPECT_GE(at.x, 120);
                EXPECT_LE(at.x, 280);
                EXPECT_EQ(at.x, std::floor(at.x));
                candyXs.insert(at.x);
            } else {
                EXPECT_TRUE(basketPoints.count({at.x, at.y})) << at.x << ", " << at.y;
            }
        }
        if (c.code == kCandyPick) {
            // Three entries of at least 3 candies make 9 or more in the bag, so more than three
            // different x values can be expected even when some coincide.
            EXPECT_GT(candyXs.size(), 3u) << "candies land at random places";
        }

        // Touches stay on: a good dragged now is refused.
        clearEvents();
        int firstKind = list.front().kind;
        // Empty when the list asked for every good of this kind; then there is nothing left to
        // drag and the refusal check is skipped.
        std::vector<engine::Sprite*> left = goodsOf(layer, firstKind);
        if (!left.empty()) {
            Vec2 home = left.front()->getPosition();
            drag(centreOf(left.front()), mouthCentre(layer), 0.2);
            EXPECT_EQ(soundCount("successparticle.mp3"), 0);
            EXPECT_TRUE(left.front()->isVisible());
            EXPECT_EQ(left.front()->getPosition(), home);
        }

        // The walk-out and the change of activity are waited for frame by frame, up to 7 s or 420
        // frames, so the exact length of the animation does not matter here.
        ASSERT_TRUE(waitUntil([&] { return findByClass("BillPayView") != nullptr; }, 7));
        EXPECT_EQ(picking(c), nullptr);
        engine::Node* checkout = findByClass("BillPayView");
        EXPECT_EQ(checkout->getParent(), host);
        EXPECT_EQ(checkout->getTag(), 555);
        EXPECT_EQ(checkout->getLocalZOrder(), 1000000000);
        EXPECT_EQ(checkout->getScaleX(), 1);
        EXPECT_EQ(SelectedLevel, kBillPayView);
        EXPECT_EQ(LevelTag, c.slot);
        EXPECT_FALSE(isBuyer[c.slot]);
        // Candy picking must leave the four earlier goods 3, 7, 1, 10 untouched. The other two
        // classes have four entries, one for each element, so the index stays inside the list.
        for (int i = 0; i < 4; ++i) {
            int expected =
                c.code == kCandyPick ? kEarlierGoods[i] : list[static_cast<size_t>(i)].kind;
            EXPECT_EQ(GlobelBuyItem[i], expected) << i;
        }
    }
};

// Three classes, two screens and two seeds make twelve full games. Each one launches afresh and
// resets the globals through openOnStub, so no game sees what the last one left.
TEST_F(PickingTest, EveryClassIsPlayedToTheCheckoutOnBothScreenClasses) {
    for (const PickingClass& c : pickingClasses())
        for (engine::Size size : {kTablet, kPhone})
            for (uint64_t seed : {1u, 7u}) {
                SCOPED_TRACE(testing::Message() << c.name << " " << size.width << " seed " << seed);
                ActivityLayer* layer = openOnStub(c, size, seed);
                ASSERT_NE(layer, nullptr);
                EXPECT_EQ(SelectedLevel, c.code);
                std::vector<ListEntry> list = readList(layer, c.entries);
                // The kinds are the checkout's goods from set-up on.
                for (int i = 0; i < 4; ++i) {
                    // The tests for candy and for the entry count come before the list is indexed:
                    // candy picking shows three entries, and index 3 would run past its end.
                    int expected = c.code == kCandyPick || i >= c.entries
                                       ? kEarlierGoods[i]
                                       : list[static_cast<size_t>(i)].kind;
                    EXPECT_EQ(GlobelBuyItem[i], expected) << i;
                }
                wait(1.1);  // the walk-in
                list = playList(c, layer);
                // A fatal assertion inside a helper only returns from that helper. Without this
                // check the hand-over would be tested on a game that was not played to its end.
                if (HasFatalFailure()) return;
                expectHandOver(c, list, store_.get());
                // The hand-over is no PopView: the store hears nothing yet.
                EXPECT_TRUE(store_->calls.empty());
            }
}

// The layers are created but not opened or stepped, since the list and the shelves are already
// complete after creation. That keeps sixty seeds per class cheap.
TEST_F(PickingTest, EveryListOverManySeedsCanBeServed) {
    for (const PickingClass& c : pickingClasses()) {
        SCOPED_TRACE(c.name);
        launchWithHost<kit::StubStore>();
        LevelTag = c.slot;
        std::set<int> amountsSeen;
        bool fullShelfAsked = false;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            // Must come before create, which draws the list; seeding afterwards would leave the
            // amounts to the previous state of the generator.
            engine().random().seed(seed);
            auto layer = c.create();
            ASSERT_NE(layer, nullptr);
            std::vector<ListEntry> list = readList(layer.get(), c.entries);
            expectServableList(c, layer.get(), list);
            for (const ListEntry& e : list) {
                amountsSeen.insert(e.amount);
                // One entry under one seed is enough to set this. It is gathered for candy as well
                // but only judged for the classes whose amounts depend on the shelf.
                fullShelfAsked = fullShelfAsked ||
                                 e.amount == static_cast<int>(goodsOf(layer.get(), e.kind).size());
            }
        }
        if (c.code == kCandyPick) {
            // Equality checks both directions: nothing outside 3 to 6 turns up, and each of the
            // four amounts does within 180 drawn entries.
            EXPECT_EQ(amountsSeen, (std::set<int>{3, 4, 5, 6}));
        } else {
            // Up to every good of the kind on the shelves, from 1.
            EXPECT_TRUE(amountsSeen.count(1));
            EXPECT_TRUE(fullShelfAsked);
        }
    }
}

// One layer per class goes through all the stages in order. The refusals come first because they
// must leave the layer as it was set up; only then are goods delivered and the stages after that
// compared with newer snapshots.
TEST_F(PickingTest, RefusedDropsAndEmptyDragsChangeNothing) {
    for (const PickingClass& c : pickingClasses()) {
        SCOPED_TRACE(c.name);
        ActivityLayer* layer = openOnStub(c);
        ASSERT_NE(layer, nullptr);
        std::vector<ListEntry> list = readList(layer, c.entries);
        auto wanted = [&](int kind) {
            return std::any_of(list.begin(), list.end(),
                               [&](const ListEntry& e) { return e.kind == kind; });
        };
        // Finds the lowest kind not on the list: with 1, 2, 4 and 5 wanted it stops at 3. It stays
        // within the shelf's kinds because each class lists fewer kinds than it stocks.
        int wrongKind = 1;
        while (wanted(wrongKind))
            ++wrongKind;
        engine::Json before = layer->stateForDump();
        // Usable only until the first delivery, because it demands an empty basket and every good
        // visible. It also expects no success sound since the last clearEvents.
        auto unchanged = [&] {
            EXPECT_EQ(layer->stateForDump().get("amounts").dump(), before.get("amounts").dump());
            EXPECT_EQ(layer->stateForDump().get("selectedIndex").asNumber(), 100);
            EXPECT_EQ(countNamed(layer, "InBasket"), 0);
            EXPECT_EQ(soundCount("successparticle.mp3"), 0);
            EXPECT_EQ(child(layer, "DragSprite")->getPosition(), (Vec2{10000, 10000}));
            for (engine::Sprite* good : allGoods(layer))
                EXPECT_TRUE(good->isVisible());
        };

        // A wrong kind over the basket: refused, back on its place on release.
        engine::Sprite* wrong = goodsOf(layer, wrongKind).front();
        Vec2 home = wrong->getPosition();
        clearEvents();
        // The touch is driven by hand instead of through drag, so that the state can be checked
        // while the good is still held over the basket.
        session().touchDown(centreOf(wrong));
        for (int i = 1; i <= 10; ++i) {
            step();
            // Ten equal steps along a straight line: i = 5 is halfway and i = 10 lies on the
            // mouth, so the release happens at the point already reached.
            session().touchMove(centreOf(wrong) +
                                (mouthCentre(layer) - centreOf(wrong)) * (i / 10.0f));
        }
        EXPECT_FALSE(wrong->isVisible()) << "hidden while its picture is dragged";
        EXPECT_EQ(soundCount("PickFireItem.mp3"), 1);
        session().touchUp(mouthCentre(layer));
        step();
        EXPECT_EQ(wrong->getPosition(), home);
        unchanged();

        // A drag from an empty spot picks nothing.
        clearEvents();
        drag(emptySpot(layer), mouthCentre(layer), 0.2);
        EXPECT_EQ(soundCount("PickFireItem.mp3"), 0);
        unchanged();

        // A touch the system cancels puts the good back.
        engine::Sprite* held = goodsOf(layer, list.front().kind).front();
        // A wanted good is held this time, so its return can't be put down to a wrong kind.
        session().touchDown(centreOf(held));
        step();
        session().touchMove(centreOf(held) + Vec2{30, 30});
        step();
        EXPECT_FALSE(held->isVisible());
        session().touchCancel(centreOf(held) + Vec2{30, 30});
        step();
        unchanged();

        // A ticked entry takes no more: the next good of its kind is refused.
        const ListEntry& first = list.front();
        for (int i = 0; i < first.amount; ++i)
            dropOne(layer, first.kind);
        EXPECT_EQ(child(layer, "Tick0")->getOpacity(), 255);
        clearEvents();
        std::vector<engine::Sprite*> extra = goodsOf(layer, first.kind);
        // When the entry asked for the whole shelf, no further good of the kind exists and there
        // is nothing to refuse.
        if (!extra.empty()) {
            engine::Json ticked = layer->stateForDump();
            Vec2 extraHome = extra.front()->getPosition();
            drag(centreOf(extra.front()), mouthCentre(layer), 0.2);
            EXPECT_EQ(soundCount("successparticle.mp3"), 0);
            EXPECT_TRUE(extra.front()->isVisible());
            EXPECT_EQ(extra.front()->getPosition(), extraHome);
            EXPECT_EQ(layer->stateForDump().get("amounts").dump(), ticked.get("amounts").dump());
            EXPECT_EQ(countNamed(layer, "InBasket"), first.amount);
        }
        // A delivered good is hidden and cannot be taken again from its place.
        for (engine::Sprite* gone : goodsOf(layer, first.kind, false)) {
            if (gone->isVisible()) continue;
            Vec2 spot = centreOf(gone);
            // If another visible good overlaps the empty place, the touch would pick that one up
            // and say nothing about the hidden good. Such places are passed over, and one
            // uncovered place is enough.
            bool covered = false;
            for (engine::Sprite* g : allGoods(layer))
                covered =
                    covered || (g->isVisible() && g->getWorldBoundingBox().containsPoint(spot));
            if (covered) continue;
            engine::Json now = layer->stateForDump();
            clearEvents();
            drag(spot, mouthCentre(layer), 0.2);
            EXPECT_EQ(soundCount("PickFireItem.mp3"), 0);
            EXPECT_EQ(layer->stateForDump().get("amounts").dump(), now.get("amounts").dump());
            EXPECT_FALSE(gone->isVisible());
            break;
        }
        // The goods delivered stay hidden: they are in the basket.
        EXPECT_EQ(static_cast<int>(goodsOf(layer, first.kind, false).size() -
                                   goodsOf(layer, first.kind).size()),
                  first.amount);
    }
}

// One good is delivered first, so the player leaves a game under way. In contrast to the
// hand-over, leaving reports to the store, with a single checkAd call.
TEST_F(PickingTest, LeavingEarlyKeepsTheCustomerWaiting) {
    for (const PickingClass& c : pickingClasses()) {
        SCOPED_TRACE(c.name);
        ActivityLayer* layer = openOnStub(c);
        ASSERT_NE(layer, nullptr);
        std::vector<ListEntry> list = readList(layer, c.entries);
        dropOne(layer, list.front().kind);
        tapNode(layer->hint()->previousButton());
        // The button alone does not close the activity; an alert has to be up and answered first,
        // and the assertion fails if there was none to answer.
        ASSERT_TRUE(session().answerAlert(-1));
        step();
        EXPECT_EQ(picking(c), nullptr);
        EXPECT_EQ(findByClass("BillPayView"), nullptr);
        EXPECT_EQ(store_->calls, std::vector<std::string>{"checkAd"});
        EXPECT_TRUE(isBuyer[c.slot]);
        EXPECT_EQ(SelectedLevel, 0);
        // The kinds were written at set-up and leaving does not restore the earlier goods. The
        // loop condition skips candy picking, which does not write them.
        for (int i = 0; i < c.entries && c.code != kCandyPick; ++i)
            EXPECT_EQ(GlobelBuyItem[i], list[static_cast<size_t>(i)].kind);
    }
}

TEST_F(PickingTest, HandHintAndLayoutByClassAndScreen) {
    struct Case {
        int code;
        engine::Size size;
        // Distance the customer covers from x = -135: 200 ends at 65, 150 at 15 and 250 at 115.
        float walkIn;
        Vec2 listAt;  // the shopping list layer
        bool hand;
    };
    // On the phone each list moves right by 132 * 0.85 = 112.2, which puts the candy list at 226.2
    // instead of 114.
    const Case cases[] = {
        {kItemPick, kTablet, 200, {0, 0}, true},
        {kItemPick, kPhone, 150, {132 * 0.85f, 0}, true},
        {kVegetablePick, kTablet, 200, {0, 0}, true},
        {kVegetablePick, kPhone, 150, {132 * 0.85f, 0}, true},
        {kCandyPick, kTablet, 250, {114, 380}, false},
        {kCandyPick, kPhone, 150, {132 * 0.85f + 114, 380}, false},
    };
    for (const Case& k : cases) {
        // The result is dereferenced unchecked, so each code in the table above must also be in
        // pickingClasses.
        const PickingClass& c =
            *std::find_if(pickingClasses().begin(), pickingClasses().end(),
                          [&](const PickingClass& p) { return p.code == k.code; });
        SCOPED_TRACE(testing::Message() << c.name << " " << k.size.width);
        // Launched here and not through openOnStub, because the layer's scale and list position
        // have to be read between creation and opening.
        auto host = launchWithHost<kit::StubStore>(k.size);
        LevelTag = c.slot;
        spName[c.slot] = "Boy_New2";
        auto layer = c.create();
        ASSERT_NE(layer, nullptr);
        bool phone = k.size == kPhone;
        // Its own phone shrink, about the centre, until the opener's 1.
        EXPECT_FLOAT_EQ(layer->getScaleX(), phone ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(child(layer.get(), "ShoppingList")->getPositionX(), k.listAt.x);
        EXPECT_FLOAT_EQ(child(layer.get(), "ShoppingList")->getPositionY(), k.listAt.y);
        openActivity(host.get(), layer);
        EXPECT_EQ(layer->getScaleX(), 1);
        engine::Node* background = nullptr;
        for (const auto& node : layer->getChildren())
            if (node->getTag() == 100 && node->className() == "Sprite") background = node.get();
        ASSERT_NE(background, nullptr);
        EXPECT_FLOAT_EQ(background->getScaleX(), phone ? 1.26f : 1.0f);

        auto* customer = dynamic_cast<engine::Skeleton*>(child(layer.get(), "Customer"));
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Run");
        // Only a few frames, so that the hand is still close to its starting point when it is
        // compared with the goods.
        step(3);
        // The hand starts just below the first kind's goods, or never shows.
        Vec2 hand = layer->hint()->hand()->getPosition();
        int firstKind = readList(layer.get(), c.entries).front().kind;
        if (k.hand) {
            // The extremes start beyond any real position so that the first good replaces them.
            // With the lowest good at y = 300 the hand must lie between 240 and 300.
            float lowest = 1e9f, left = 1e9f, right = -1e9f;
            for (engine::Sprite* g : goodsOf(layer.get(), firstKind)) {
                lowest = std::min(lowest, g->getPositionY());
                left = std::min(left, g->getPositionX());
                right = std::max(right, g->getPositionX());
            }
            EXPECT_LT(hand.y, lowest);
            EXPECT_GT(hand.y, lowest - 60);
            EXPECT_GE(hand.x, left - 10);
            EXPECT_LE(hand.x, right + 20);
        } else {
            EXPECT_EQ(hand, (Vec2{10000, 10000}));
        }
        wait(1.1);
        EXPECT_FLOAT_EQ(customer->getPositionX(), -135 + k.walkIn);
        EXPECT_EQ(customer->getCurrentAnimationName(1), "Idle");

        // A pick hides the hand (candy picking has none to hide).
        session().touchDown(centreOf(goodsOf(layer.get(), firstKind).front()));
        step();
        EXPECT_EQ(layer->hint()->hand()->getPosition(), (Vec2{10000, 10000}));
        // Released away from the basket, which ends the drag without a delivery before the next
        // case launches.
        session().touchUp({0, 0});
        step();
    }
}

// Repeats the item game with LevelScreen as host in place of the stub, to show that the checkout
// is attached to the real store node as well.
TEST_F(PickingTest, ItemPickOverTheRealStoreHandsOverToTheCheckoutInTheStore) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        launch(size, 3);
        wait(2);
        tap({516, 410});
        ASSERT_TRUE(waitUntil([&] { return sceneName() == "LevelScreen"; }, 3));
        wait(0.5);
        engine::Node* store = findByClass("LevelScreen");
        ASSERT_NE(store, nullptr);
        const PickingClass& c = pickingClasses().front();
        // openOver is used directly because openOnStub would launch again over a stub store and
        // discard the screen just reached.
        ActivityLayer* layer = openOver(store, c);
        ASSERT_NE(layer, nullptr);
        wait(1.1);
        std::vector<ListEntry> list = playList(c, layer);
        if (HasFatalFailure()) return;
        expectHandOver(c, list, store);
    }
}

}  // namespace
}  // namespace pickingtest
