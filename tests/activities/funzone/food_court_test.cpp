// The food court opened from the first map: four customers and their
// orders through a whole game, and the drops and touches that must change
// nothing in each phase of a customer's visit.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/media/Skeleton.h"
#include "funzone_fixture.h"

namespace funzonetest {
namespace {

constexpr int kItems = 15;
// Where the dragged item and the hint hand sit while unused. Positions are compared with it
// exactly, so a node that is merely off screen does not count as parked.
constexpr Vec2 kParked{10000, 10000};
constexpr Vec2 kTrayHome{561.29f, 255.04f};
// Layer points where nothing takes a touch.
constexpr Vec2 kAway{150, 650};
constexpr double kBubbleGrows = 0.5;

class FoodCourtTest : public FunZoneFixture {
  protected:
    // Can be called again within a test. The helpers below read game_, so after each call they
    // work on the newest game.
    ActivityLayer* open() {
        game_ = openGame(kFoodCourtIcon);
        return game_;
    }
    engine::Sprite* named(const std::string& name) {
        return dynamic_cast<engine::Sprite*>(game_->getChildByName(name));
    }
    engine::Sprite* item(int i) { return named("Item" + std::to_string(i)); }
    engine::Sprite* tray() { return named("Tray"); }
    // Looked up anew on each call, because one customer follows another during a game. The
    // idle-drop test compares two results as pointers to see that the same customer is still
    // there.
    engine::Skeleton* customer() {
        return dynamic_cast<engine::Skeleton*>(game_->getChildByName("Customer"));
    }
    std::vector<int> order() {
        std::vector<int> out;
        // The state is kept in a local so that it lives as long as the loop over its array.
        engine::Json s = state(game_);
        for (const engine::Json& v : s.get("order").asArray())
            out.push_back(static_cast<int>(v.asNumber()));
        return out;
    }
    std::string trayState() { return state(game_).get("tray").asString(); }
    // Counts direct children by their own visible flag, each bool adding 0 or 1.
    int shownChildren(engine::Node* parent) {
        int n = 0;
        for (const auto& child : parent->getChildren())
            n += child->isVisible();
        return n;
    }
    // The indices come out in ascending order, so an order has to be sorted before it is compared
    // with them.
    std::vector<int> hiddenItems() {
        std::vector<int> out;
        for (int i = 0; i < kItems; ++i)
            if (!item(i)->isVisible()) out.push_back(i);
        return out;
    }
    Vec2 onScreen(Vec2 layerPoint) { return game_->convertToWorldSpace(layerPoint); }
    bool handParked() { return game_->hint()->hand()->getPosition() == kParked; }
    // An empty order means that no customer is waiting to be served. Serving empties it again,
    // which is why the same call also finds the next customer's order. Returns false if none
    // appears within the limit.
    bool waitForOrder() {
        return solver().waitUntil([&] { return !order().empty(); }, 12);
    }
    void placeOnTray(int i) { solver().dragBetween(centreOf(item(i)), centreOf(tray())); }

    ActivityLayer* game_ = nullptr;
};

TEST_F(FoodCourtTest, FourDifferentCustomersEachOrderTwoOrThreeDifferentItems) {
    ASSERT_NE(open(), nullptr);
    std::set<std::string> customers;
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE("customer " + std::to_string(visit));
        ASSERT_TRUE(waitForOrder());
        ASSERT_NE(customer(), nullptr);
        customers.insert(customer()->getSkeletonName());
        std::vector<int> wanted = order();
        ASSERT_TRUE(wanted.size() == 2 || wanted.size() == 3);
        // A set drops duplicates, so equal sizes mean that no item was ordered twice.
        EXPECT_EQ(std::set<int>(wanted.begin(), wanted.end()).size(), wanted.size());
        for (int value : wanted) {
            EXPECT_GE(value, 0);
            EXPECT_LT(value, kItems);
        }
        // The thought bubble shows the order's pictures.
        engine::Sprite* bubble = named("ThoughtBubble");
        wait(kBubbleGrows + 0.05);
        EXPECT_EQ(bubble->getScaleX(), 1.0f);
        ASSERT_EQ(shownChildren(bubble), static_cast<int>(wanted.size()));
        for (size_t k = 0; k < wanted.size(); ++k) {
            // Pictures are numbered from 1 and the order from 0: wanted[0] belongs to
            // OrderPicture1. The cast result is used unchecked, since the count above already
            // matched.
            auto* picture = dynamic_cast<engine::Sprite*>(
                bubble->getChildByName("OrderPicture" + std::to_string(k + 1)));
            EXPECT_EQ(picture->getTextureName(), item(wanted[k])->getTextureName());
        }
        // The hand shows the way for the first customer only.
        EXPECT_EQ(handParked(), visit > 0);

        // The solver returns an empty string on success; any other text ends the test and shows up
        // in the failure message.
        ASSERT_EQ(solver().fillFoodTray(game_), "");
        EXPECT_EQ(bubble->getScaleX(), 0.0f);
        EXPECT_EQ(shownChildren(tray()), static_cast<int>(wanted.size()));
        std::vector<int> hidden = hiddenItems();
        // Sorted only now, because the picture check above needs the order as given. An order of
        // {7, 2} becomes {2, 7}, as hiddenItems() lists it.
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(hidden, wanted);
        // One frame later the first customer's hand must still be out, although only the tray is
        // left to move.
        step();
        EXPECT_EQ(handParked(), visit > 0);

        ASSERT_EQ(solver().serveFoodTray(game_), "");
        EXPECT_EQ(tray()->getScaleX(), 0.7f);
        EXPECT_EQ(customer()->getCurrentAnimationName(1), "Run3");
        // The next turn of the loop relies on this: were the old order still there, waitForOrder()
        // would return at once with it.
        EXPECT_TRUE(order().empty());
    }
    EXPECT_EQ(customers.size(), 4u);
    ASSERT_TRUE(solver().waitUntil([&] { return state(game_).get("won").asBool(); }, 8));
    // By the time the game is won the tray is back home and empty, and the items it carried are
    // shown again.
    EXPECT_TRUE(hiddenItems().empty());
    EXPECT_EQ(tray()->getPosition(), kTrayHome);
    EXPECT_EQ(shownChildren(tray()), 0);
}

// The moment at which the drop is made. The test reaches it by playing a fresh game forward;
// WalkingIn needs no play, as the order is still empty then.
enum class Phase { WalkingIn, Ordering, PartlyPlaced, Full, WalkingOff };
enum class Grab { OtherItem, OrderedItem, PlacedItem, Nothing, Tray };
enum class Drop { OnTray, Away, ToCustomer };

struct IdleDrop {
    const char* name;
    Phase phase;
    Grab grab;
    Drop drop;
};

// Each row plays a new game up to its phase, makes a single drop and compares the game before and
// after it.
TEST_F(FoodCourtTest, DropsThatDoNotServeChangeNothing) {
    const IdleDrop cases[] = {
        {"walking in: an item onto the tray", Phase::WalkingIn, Grab::OtherItem, Drop::OnTray},
        {"walking in: the tray to the customer", Phase::WalkingIn, Grab::Tray, Drop::ToCustomer},
        {"ordering: an item not ordered onto the tray", Phase::Ordering, Grab::OtherItem,
         Drop::OnTray},
        {"ordering: an ordered item dropped away", Phase::Ordering, Grab::OrderedItem, Drop::Away},
        {"ordering: a drag from nothing onto the tray", Phase::Ordering, Grab::Nothing,
         Drop::OnTray},
        {"part placed: a placed item again", Phase::PartlyPlaced, Grab::PlacedItem, Drop::OnTray},
        {"part placed: the tray to the customer", Phase::PartlyPlaced, Grab::Tray,
         Drop::ToCustomer},
        {"full: an item onto the tray", Phase::Full, Grab::OtherItem, Drop::OnTray},
        {"full: the tray released away", Phase::Full, Grab::Tray, Drop::Away},
        {"walking off: the tray to the customer", Phase::WalkingOff, Grab::Tray, Drop::ToCustomer},
        {"walking off: an item onto the tray", Phase::WalkingOff, Grab::OtherItem, Drop::OnTray},
    };
    for (const IdleDrop& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(), nullptr);
        if (c.phase != Phase::WalkingIn) {
            ASSERT_TRUE(waitForOrder());
        }
        std::vector<int> wanted = order();
        if (c.phase == Phase::PartlyPlaced) {
            // Leaves out the last item: an order of three places two, an order of two places one.
            // So wanted.front() is on the tray and wanted.back() is not. Writing k + 1 avoids the
            // unsigned wrap that size() - 1 would give on an empty order.
            for (size_t k = 0; k + 1 < wanted.size(); ++k)
                placeOnTray(wanted[k]);
        } else if (c.phase == Phase::Full || c.phase == Phase::WalkingOff) {
            ASSERT_EQ(solver().fillFoodTray(game_), "");
            if (c.phase == Phase::WalkingOff) {
                ASSERT_EQ(solver().serveFoodTray(game_), "");
                wait(1);
            }
        }

        // Finds the lowest item not in the order: {0, 1, 3} gives 2, and an empty order gives 0.
        // With at most three items ordered the result is at most 3, well inside kItems.
        int notOrdered = 0;
        while (std::count(wanted.begin(), wanted.end(), notOrdered))
            ++notOrdered;
        // Also the starting point for Grab::Nothing, whose case leaves it as it is.
        Vec2 from = onScreen(kAway);
        switch (c.grab) {
            case Grab::OtherItem:
                from = centreOf(item(notOrdered));
                break;
            case Grab::OrderedItem:
                from = centreOf(item(wanted.back()));
                break;
            case Grab::PlacedItem:
                from = centreOf(item(wanted.front()));
                break;
            case Grab::Tray:
                from = centreOf(tray());
                break;
            case Grab::Nothing:
                break;
        }
        Vec2 to = c.drop == Drop::OnTray ? centreOf(tray())
                  : c.drop == Drop::Away ? onScreen(kAway)
                                         : onScreen({474, 341});

        // Taken after all the waiting, so that any difference found later comes from the drop and
        // the single frame after it.
        engine::Json before = state(game_);
        std::vector<int> hiddenBefore = hiddenItems();
        Vec2 trayBefore = tray()->getPosition();
        engine::Node* customerBefore = customer();
        // Down, one move and up in the same frame: the drop lands exactly
        // where it is aimed.
        session().touchDown(from);
        session().touchMove(to);
        session().touchUp(to);
        step();

        engine::Json after = state(game_);
        // Comparing the dumped text covers the order and placed lists entry by entry, not just
        // their sizes.
        for (const char* field : {"customer", "order", "placed", "tray", "selection"})
            EXPECT_EQ(after.get(field).dump(), before.get(field).dump()) << field;
        EXPECT_EQ(hiddenItems(), hiddenBefore);
        EXPECT_EQ(customer(), customerBefore);
        EXPECT_EQ(findByName("DraggedItem")->getPosition(), kParked);
        // The tray walks off with its customer; otherwise it stays home.
        if (c.phase != Phase::WalkingOff) {
            EXPECT_EQ(tray()->getPosition(), trayBefore);
        }
    }
}

}  // namespace
}  // namespace funzonetest
