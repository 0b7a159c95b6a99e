// Trolley arranging: four trolleys into the line and four baskets onto the
// stack, each dragged from where it stands at the entrance.
#include <algorithm>
#include <string>
#include <vector>

#include "activities/manager/ManagerTaskFixture.h"
#include "activities/manager/TrollyView.h"
#include "kit/DaySolver.h"

namespace {

using namespace managertest;

// Index into isDanger for this task, and also the value LevelTag gets before the layer is created.
constexpr int kTrolleySlot = 4;
// Layer points in index order. The row fills from index 3 down to 0, so the first entry is the
// last place to be taken.
constexpr Vec2 kTrolleyPlaces[] = {
    {604, 247.5f}, {542.48f, 246.43f}, {481.48f, 246.43f}, {422.48f, 239.43f}};
// Index 0 is the top of the stack and index 3 the bottom, so filling from 3 down builds it
// upwards.
constexpr Vec2 kBasketPlaces[] = {{531.54f, 477.43f}, {532, 459.5f}, {532, 437.5f}, {532, 415.5f}};
// Thirteen candidate spots for eight items. Positions are compared exactly, so these must equal
// the layer's own numbers to the last digit.
constexpr Vec2 kSpots[] = {{119, 164},  {169, 361}, {204, 480}, {1068, 480}, {1060, 329},
                           {1058, 158}, {812, 165}, {376, 488}, {717, 495},  {744, 330},
                           {939, 374},  {953, 298}, {921, 490}};
// Where the drag ghost rests while nothing is being dragged, far outside the visible area.
constexpr Vec2 kParked{10000, 10000};
// Open floor, away from every place and the overlay's buttons (layer points).
constexpr Vec2 kFloor{700, 600};

enum class Kind { Trolley, Basket };

// The helpers find sprites by what they look like (texture, scale, z order, position) instead of
// by pointers into the layer, so a change to any of those in the view has to be matched here.
class TrollyViewTest : public ManagerTaskFixture {
  protected:
    // Opened the way the store opens it: the x scale set to 1 only on the
    // phone class.
    TrollyView* open(engine::Size size = kTablet, uint64_t seed = 1) {
        stub_ = launchWithHost<kit::StubStore>(size, seed);
        // Both globals are set before create() runs. A true isDanger means the task is still open;
        // the tests watch it turn false when the last item lands.
        LevelTag = kTrolleySlot;
        isDanger[kTrolleySlot] = true;
        auto layer = TrollyView::create();
        if (isIphone)
            openActivity(stub_.get(), layer);
        else
            stub_->addChild(layer, kActivityZ, kActivityTag);
        // The raw pointer is for use until the next open(), which replaces stub_, the parent the
        // layer hangs from.
        return layer.get();
    }
    static const char* file(Kind kind) {
        return kind == Kind::Trolley ? "Trolly_Trolly.png" : "Trolly_Basket1.png";
    }
    // The 0.75 scale tells the standing items from the places, which share the texture but have
    // scale 1. Hidden items are included, so an index keeps meaning the same item after it has
    // been put away.
    static std::vector<Sprite*> loose(const engine::Node* layer, Kind kind) {
        return sprites(layer, [&](const Sprite& s) {
            return s.getTextureName() == file(kind) && s.getScaleX() == 0.75f;
        });
    }
    // Matches the texture by prefix instead of by file(kind), because a basket place changes its
    // picture once another basket lands on it. Z order 0 keeps out the ghost, which is drawn at 5.
    static Sprite* place(const engine::Node* layer, Kind kind, int index) {
        Vec2 at = (kind == Kind::Trolley ? kTrolleyPlaces : kBasketPlaces)[index];
        return sprite(layer, [&](const Sprite& s) {
            return s.getPosition() == at && s.getLocalZOrder() == 0 && s.getScaleX() == 1 &&
                   textureStarts(s, "Trolly_");
        });
    }
    // The copy that stands in for a lifted item during the drag and while it slides into its
    // place.
    static Sprite* ghost(const engine::Node* layer, Kind kind) {
        return sprite(layer, [&](const Sprite& s) {
            return s.getTextureName() == file(kind) && s.getLocalZOrder() == 5;
        });
    }
    static int state(const engine::Node* layer, const char* field) {
        return static_cast<int>(layer->stateForDump().get(field).asNumber());
    }
    // Index of the place the next drop will fill: 3 at the start, one less after each accepted
    // drop, and -1 once all four are full.
    static int nextPlace(const engine::Node* layer, Kind kind) {
        return state(layer, kind == Kind::Trolley ? "nextTrolleyPlace" : "nextBasketPlace");
    }
    // Counts plays of exactly this file. The tests that reopen the layer in a loop expect counts
    // for one round alone, so the event record has to start afresh with each launch.
    size_t sounds(const std::string& name) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == name) ++n;
        return n;
    }
    // Lifts the first loose one of the kind still standing and moves it in
    // one step to the layer point, without letting go.
    Sprite* liftAndMove(const engine::Node* layer, Kind kind, Vec2 to) {
        for (Sprite* each : loose(layer, kind)) {
            // An item is hidden once it is lifted or put away, so this skips to the next one still
            // standing. With none left the result is nullptr.
            if (!each->isVisible()) continue;
            pressAndMove(centre(each), layer->convertToWorldSpace(to), 1);
            return each;
        }
        return nullptr;
    }
    // Puts the next one of the kind away over its first place.
    void putAway(const engine::Node* layer, Kind kind) {
        // Index 0 is the last place to fill, so it is still empty for all four drops and accepts
        // each of them, while the item itself goes to the next place in order.
        Vec2 to = (kind == Kind::Trolley ? kTrolleyPlaces : kBasketPlaces)[0];
        // A failed assertion leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(liftAndMove(layer, kind, to), nullptr);
        lift(layer->convertToWorldSpace(to));
        // Gives the ghost time to slide in; until it has landed no other item can be lifted.
        wait(0.25);
    }
    std::shared_ptr<kit::StubStore> stub_;
};

TEST_F(TrollyViewTest, TrolleysAndBasketsStandScatteredAtTheEntrance) {
    struct Case {
        engine::Size size;
        uint64_t seed;
    };
    std::vector<std::vector<Vec2>> standings;
    // Two tablet seeds, so their scatterings can be compared at the end, and one phone run for the
    // other layout.
    for (const Case& c : {Case{kTablet, 1}, Case{kTablet, 4}, Case{kPhone, 2}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        TrollyView* layer = open(c.size, c.seed);
        bool phone = c.size.width == kPhone.width;
        std::vector<Vec2> at;
        for (Kind kind : {Kind::Trolley, Kind::Basket}) {
            auto items = loose(layer, kind);
            ASSERT_EQ(items.size(), 4u);
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(items[i]->isVisible());
                EXPECT_NE(std::find(std::begin(kSpots), std::end(kSpots), items[i]->getPosition()),
                          std::end(kSpots));
                at.push_back(items[i]->getPosition());
                Sprite* p = place(layer, kind, i);
                ASSERT_NE(p, nullptr);
                EXPECT_FALSE(p->isVisible());
                // Opacity 150 marks an empty place and 255 a filled one, whether or not the place
                // is visible.
                EXPECT_EQ(p->getOpacity(), 150);
                EXPECT_EQ(p->getTextureName(), file(kind));
            }
            EXPECT_EQ(ghost(layer, kind)->getPosition(), kParked);
            EXPECT_EQ(nextPlace(layer, kind), 3);
        }
        // Eight different spots: no two stand on one.
        std::vector<Vec2> distinct = at;
        // Sorting by x and then y brings equal positions next to each other, which is what
        // adjacent_find needs to spot a shared spot.
        std::sort(distinct.begin(), distinct.end(),
                  [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end());
        standings.push_back(at);
        // 100 is the value for nothing held; the fields return to it after a drop, taken or
        // refused.
        EXPECT_EQ(state(layer, "heldTrolley"), 100);
        EXPECT_EQ(state(layer, "heldBasket"), 100);

        auto* manager = findFirst([&](const engine::Node& n) {
            return n.className() == "Skeleton" && n.getParent() == layer;
        });
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getPosition(), (Vec2{0, 80}));
        EXPECT_FLOAT_EQ(manager->getScaleX(), 0.6f);

        // The tablet class shrinks the whole task and moves the overlay's
        // buttons out; the phone class keeps the opener's x scale.
        Sprite* background =
            sprite(layer, [](const Sprite& s) { return s.getTextureName() == "Trolly_BG.jpg"; });
        EXPECT_FLOAT_EQ(layer->getScaleX(), phone ? 1.0f : 0.8f);
        EXPECT_FLOAT_EQ(layer->getScaleY(), phone ? 1.0f : 0.8f);
        EXPECT_FLOAT_EQ(background->getScaleX(), 1.26f);
        // The x scale is 1.26 on both classes; the y scale is stretched on the tablet alone.
        EXPECT_FLOAT_EQ(background->getScaleY(), phone ? 1.0f : 1.26f);
        Sprite* previous = layer->hint()->previousButton();
        Sprite* next = layer->hint()->nextButton();
        float edge = static_cast<float>(iWidth);
        // The two buttons mirror each other about x = 512: 40 and 984 add up to 1024, as do -80
        // and 1104. On the phone both move outwards by iWidth as well.
        EXPECT_EQ(previous->getPosition(), (phone ? Vec2{40 - edge, 730} : Vec2{-80, 809}));
        EXPECT_EQ(next->getPosition(), (phone ? Vec2{984 + edge, 730} : Vec2{1104, 809}));
        EXPECT_FLOAT_EQ(previous->getScaleX(), phone ? 1.0f : 1.2f);
        // The next button starts shrunk to nothing and appears once all eight items are placed.
        EXPECT_FLOAT_EQ(next->getScaleX(), 0.0f);
        if (!phone) {
            // Every button and spot lies on the screen.
            for (const Sprite* s : {previous, loose(layer, Kind::Trolley)[0]}) {
                Vec2 world = centre(s);
                EXPECT_GT(world.x, 0);
                EXPECT_LT(world.x, 1024);
                EXPECT_LT(world.y, 768);
            }
        }

        // The hand goes from just below the first trolley towards the line.
        step(2);
        Vec2 from = loose(layer, Kind::Trolley)[0]->getPosition() + Vec2{0, -50};
        Vec2 hand = layer->hint()->hand()->getPosition();
        // After two steps the hand may have covered less than a fifteenth of its way. For a
        // trolley at (119, 164) it starts at (119, 114), the way is about 349 points long, and the
        // limit is about 23.
        EXPECT_LT((hand - from).length(), (Vec2{460, 189} - from).length() / 15);
    }
    // The first two runs differ in their seed alone, so equal standings would mean the scatter
    // ignores it.
    EXPECT_NE(standings[0], standings[1]);
}

// Each case opens a fresh layer and makes a single drop, so the place in question is index 3
// throughout, wherever the item is let go.
TEST_F(TrollyViewTest, EachKindIsTakenOnlyOverAnEmptyPlaceOfItsOwn) {
    enum Target { FirstPlace, LastPlace, OtherKindsPlace, Floor };
    struct Case {
        const char* name;
        Kind kind;
        Target target;
        bool taken;
    };
    const Case cases[] = {
        {"trolley over the line's far end", Kind::Trolley, FirstPlace, true},
        {"trolley over the drop guide", Kind::Trolley, LastPlace, true},
        {"trolley over the basket stack", Kind::Trolley, OtherKindsPlace, false},
        {"trolley on the floor", Kind::Trolley, Floor, false},
        {"basket over the stack's top", Kind::Basket, FirstPlace, true},
        {"basket over the trolley line", Kind::Basket, OtherKindsPlace, false},
        {"basket on the floor", Kind::Basket, Floor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrollyView* layer = open();
        Kind other = c.kind == Kind::Trolley ? Kind::Basket : Kind::Trolley;
        const Vec2* own = c.kind == Kind::Trolley ? kTrolleyPlaces : kBasketPlaces;
        const Vec2* others = c.kind == Kind::Trolley ? kBasketPlaces : kTrolleyPlaces;
        Vec2 to = c.target == FirstPlace        ? own[0]
                  : c.target == LastPlace       ? own[3]
                  : c.target == OtherKindsPlace ? others[0]
                                                : kFloor;
        // Snapshot taken before the lift; a refused drop has to bring the layer back to exactly
        // this.
        auto before = look(layer);
        Sprite* item = liftAndMove(layer, c.kind, to);
        ASSERT_NE(item, nullptr);
        // Read while the item is lifted: the sprite is hidden and the ghost does the moving, so
        // the item's own position must still be its home after a refusal.
        Vec2 home = item->getPosition();
        EXPECT_FALSE(item->isVisible());
        // The drop guide: the next place of the row shows, still empty.
        Sprite* guide = place(layer, c.kind, 3);
        EXPECT_TRUE(guide->isVisible());
        EXPECT_EQ(guide->getOpacity(), 150);
        // Lifting one kind must not bring up the guide of the other.
        EXPECT_FALSE(place(layer, other, 3)->isVisible());
        lift(layer->convertToWorldSpace(to));
        wait(0.25);

        if (c.taken) {
            // Into the next place of the row, whichever empty place it was over.
            EXPECT_TRUE(guide->isVisible());
            EXPECT_EQ(guide->getOpacity(), 255);
            // A drop over index 0 still fills index 3, so the other three places, including the
            // one under the finger, stay empty and hidden.
            for (int i = 0; i < 3; ++i) {
                EXPECT_FALSE(place(layer, c.kind, i)->isVisible());
                EXPECT_EQ(place(layer, c.kind, i)->getOpacity(), 150);
            }
            EXPECT_EQ(nextPlace(layer, c.kind), 2);
            EXPECT_FALSE(item->isVisible());
            EXPECT_EQ(sounds("successparticle.mp3"), 1u);
        } else {
            // Back where it stood, the guide hidden again: nothing changed.
            EXPECT_EQ(item->getPosition(), home);
            EXPECT_EQ(look(layer), before);
            EXPECT_EQ(nextPlace(layer, c.kind), 3);
            EXPECT_EQ(sounds("successparticle.mp3"), 0u);
        }
        EXPECT_EQ(ghost(layer, c.kind)->getPosition(), kParked);
        EXPECT_EQ(nextPlace(layer, other), 3);
        EXPECT_EQ(state(layer, "heldTrolley"), 100);
        EXPECT_EQ(state(layer, "heldBasket"), 100);
    }
}

// Three orders of the same eight drops on both screen classes, checked after every drop, because
// the two counters must run independently and the finish must wait for both.
TEST_F(TrollyViewTest, TheRowAndTheStackGrowByOneUntilBothAreFull) {
    using K = Kind;
    struct Case {
        const char* name;
        std::vector<Kind> order;
    };
    const Case cases[] = {
        {"trolleys first",
         {K::Trolley, K::Trolley, K::Trolley, K::Trolley, K::Basket, K::Basket, K::Basket,
          K::Basket}},
        {"baskets first",
         {K::Basket, K::Basket, K::Basket, K::Basket, K::Trolley, K::Trolley, K::Trolley,
          K::Trolley}},
        {"taking turns",
         {K::Basket, K::Trolley, K::Basket, K::Trolley, K::Basket, K::Trolley, K::Basket,
          K::Trolley}},
    };
    for (engine::Size size : {kTablet, kPhone}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (size.width == kPhone.width ? " phone" : " tablet"));
            TrollyView* layer = open(size);
            auto stand = look(layer);
            stand.resize(8);  // background to the line trolley
            int placed[2] = {0, 0};
            for (size_t n = 0; n < c.order.size(); ++n) {
                Kind kind = c.order[n];
                putAway(layer, kind);
                // Counts this drop too, so the checks below describe the state after it landed.
                // With a count of 2, places 2 and 3 are full and nextPlace is 1.
                int count = ++placed[kind == Kind::Trolley ? 0 : 1];
                // Filled from index 3 down.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(place(layer, kind, i)->getOpacity(), i >= 4 - count ? 255 : 150)
                        << "after " << n + 1 << ", place " << i;
                EXPECT_EQ(nextPlace(layer, kind), 3 - count);
                if (kind == Kind::Basket) {
                    // Each basket above another shows it nested; the stand
                    // keeps its own pictures.
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ(place(layer, kind, i)->getTextureName(),
                                  i > 4 - count ? "Trolly_Basket2.png" : "Trolly_Basket1.png")
                            << "place " << i;
                    auto scenery = look(layer);
                    scenery.resize(8);
                    EXPECT_EQ(scenery, stand);
                }
                // True on the eighth drop alone. Four of one kind are not enough to clear
                // isDanger, play the finish sound or show the next button.
                bool done = n + 1 == c.order.size();
                EXPECT_EQ(isDanger[kTrolleySlot], !done);
                EXPECT_EQ(sounds("finishparticle.mp3"), done ? 1u : 0u);
                EXPECT_EQ(layer->hint()->nextButton()->isVisible(), done);
            }
            Sprite* next = layer->hint()->nextButton();
            EXPECT_EQ(next->getNumberOfRunningActions(), 1);
            // Pulsing down from its resting scale.
            EXPECT_NEAR(next->getScaleX(), size.width == kPhone.width ? 0.95f : 1.15f, 0.051f);
            EXPECT_EQ(sounds("successparticle.mp3"), 8u);
        }
    }
}

// First come twelve drags that start on no item, then two attempted while an accepted trolley is
// still sliding in.
TEST_F(TrollyViewTest, TouchesOnNothingOrWhileADropLandsChangeNothing) {
    TrollyView* layer = open();
    auto before = look(layer);
    // On the floor and on the empty places, ending over the places.
    for (Vec2 from : {kFloor, kTrolleyPlaces[0], kBasketPlaces[3], Vec2{300, 650}})
        for (Vec2 to : {kTrolleyPlaces[1], kBasketPlaces[0], kFloor})
            dragBetween(layer->convertToWorldSpace(from), layer->convertToWorldSpace(to), 4);
    EXPECT_EQ(look(layer), before);
    EXPECT_EQ(countEvents("sound", "play"), 0u);

    // A trolley is taken; while its ghost slides in, neither another
    // trolley nor a basket can be lifted.
    ASSERT_NE(liftAndMove(layer, Kind::Trolley, kTrolleyPlaces[0]), nullptr);
    // No wait follows, unlike in putAway, so the drags below fall within the slide.
    lift(layer->convertToWorldSpace(kTrolleyPlaces[0]));
    // Index 1, because the trolley just dropped is still index 0 in the list, though hidden.
    Sprite* second = loose(layer, Kind::Trolley)[1];
    Sprite* basket = loose(layer, Kind::Basket)[0];
    for (Sprite* item : {second, basket}) {
        dragBetween(
            centre(item),
            layer->convertToWorldSpace(item == basket ? kBasketPlaces[0] : kTrolleyPlaces[0]), 2);
        EXPECT_TRUE(item->isVisible());
    }
    wait(0.3);
    // One trolley counted and no basket: the two refused drags left no trace in either counter.
    EXPECT_EQ(nextPlace(layer, Kind::Trolley), 2);
    EXPECT_EQ(nextPlace(layer, Kind::Basket), 3);
    EXPECT_TRUE(place(layer, Kind::Trolley, 3)->isVisible());
    EXPECT_EQ(place(layer, Kind::Trolley, 3)->getOpacity(), 255);
    EXPECT_FALSE(place(layer, Kind::Trolley, 2)->isVisible());
    EXPECT_FALSE(place(layer, Kind::Basket, 3)->isVisible());
    EXPECT_EQ(sounds("successparticle.mp3"), 1u);
    // Landed: the next one is taken again.
    putAway(layer, Kind::Trolley);
    EXPECT_EQ(nextPlace(layer, Kind::Trolley), 1);
}

TEST_F(TrollyViewTest, WhenDoneThePreviousButtonShrunkToNothingTakesNoTap) {
    TrollyView* layer = open();
    EXPECT_EQ(kit::DaySolver(session()).solveTrolly(layer), "");
    // Stops here if the solver did not finish the task, since the button checks below make sense
    // only in the finished state.
    ASSERT_FALSE(isDanger[kTrolleySlot]);
    Sprite* previous = layer->hint()->previousButton();
    EXPECT_FLOAT_EQ(previous->getScaleX(), 0.0f);
    wait(2.1);
    // The button's position is in the hint's coordinates, so it is converted through the hint and
    // not the layer. The tap hits the exact point where the button would be if it had any size.
    tap(layer->hint()->convertToWorldSpace(previous->getPosition()));
    EXPECT_EQ(countEvents("alert", "show"), 0u);
    // The activity is still attached to its opener, so the tap has neither asked to leave nor
    // closed it.
    EXPECT_NE(stub_->getChildByTag(kActivityTag), nullptr);
}

}  // namespace
