// Item replacement: five goods from the tray back onto their silhouettes.
#include <algorithm>
#include <map>
#include <set>

#include "activities/manager/ManagerTaskFixture.h"
#include "engine/media/Skeleton.h"

namespace {

using namespace managertest;

constexpr Vec2 kTrayPlaces[] = {{162, 140}, {337, 140}, {512, 140}, {687, 140}, {862, 140}};
// How many shelf places each kind has, with kind k at index k - 1. They add up to the 37 places
// expected below.
constexpr int kPlaceCounts[] = {4, 3, 4, 3, 4, 4, 3, 4, 4, 4};

class ItemReplacementTest : public ManagerTaskFixture {
  protected:
    ItemReplacement* open(engine::Size size = kTablet, uint64_t seed = 1) {
        return openOnStub<ItemReplacement>(kItemSlot, size, seed);
    }
    // All places on the shelves, filled ones and silhouettes. The goods in the tray use IR_Panel
    // textures as well, and z-order 0 keeps them out.
    static std::vector<Sprite*> shelf(const engine::Node* layer) {
        return sprites(layer, [](const Sprite& s) {
            return s.getLocalZOrder() == 0 &&
                   (textureStarts(s, "IR_Panel") || textureStarts(s, "IR_Shadow"));
        });
    }
    size_t soundsOf(const std::string& file) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++n;
        return n;
    }
};

TEST_F(ItemReplacementTest, FiveDifferentKindsAreMissingOncePlaceEach) {
    // Collects the order of the goods' x positions for each seed, to show at the end that the tray
    // is really shuffled.
    std::set<std::vector<float>> trayOrders;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ItemReplacement* layer = open(kTablet, seed);
        auto places = shelf(layer);
        ASSERT_EQ(places.size(), 37u);
        std::map<std::string, int> perKind, silhouettesPerKind;
        for (Sprite* s : places) {
            ++perKind[s->getName()];
            // Tag 420 marks a place whose good is missing. Filled places have other tags.
            if (s->getTag() == 420) {
                ++silhouettesPerKind[s->getName()];
                EXPECT_EQ(s->getTextureName(), "IR_Shadow" + s->getName() + ".png");
            }
        }
        for (int kind = 1; kind <= 10; ++kind)
            EXPECT_EQ(perKind[std::to_string(kind)], kPlaceCounts[kind - 1]);
        // Five kinds with one silhouette each: no kind is missing twice, so each good has a single
        // place to go.
        ASSERT_EQ(silhouettesPerKind.size(), 5u);
        for (const auto& [kind, count] : silhouettesPerKind)
            EXPECT_EQ(count, 1) << "kind " << kind;

        auto goods = itemTrayGoods(layer);
        ASSERT_EQ(goods.size(), 5u);
        std::vector<int> kinds;
        std::vector<float> order;
        for (Sprite* good : goods) {
            kinds.push_back(std::stoi(good->getName()));
            EXPECT_EQ(silhouettesPerKind.count(good->getName()), 1u);
            EXPECT_EQ(good->getTextureName(), "IR_Panel" + good->getName() + ".png");
            order.push_back(good->getPositionX());
            EXPECT_TRUE(std::find(std::begin(kTrayPlaces), std::end(kTrayPlaces),
                                  good->getPosition()) != std::end(kTrayPlaces));
        }
        // The goods are listed by ascending kind, whatever places the shuffle gave them, so
        // goods[0] is the lowest kind.
        EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
        // The tray places differ only in x, so five different x values mean that no two goods
        // share a place.
        EXPECT_EQ(std::set<float>(order.begin(), order.end()).size(), 5u);
        trayOrders.insert(order);

        // The hand runs from beside the lowest kind's good to beside its place.
        step(2);
        // The hand is drawn beside the good and the silhouette, so both ends of its path have the
        // same offset.
        Vec2 from = goods[0]->getPosition() + Vec2{50, -50};
        Vec2 to = itemSilhouette(layer, goods[0]->getName())->getPosition() + Vec2{50, -50};
        Vec2 hand = layer->hint()->hand()->getPosition();
        EXPECT_LT((hand - from).length(), (to - from).length() / 15);
        // Half a second later the hand must be near the midpoint, which checks its pace as well as
        // its direction.
        wait(0.5);
        hand = layer->hint()->hand()->getPosition();
        EXPECT_LT(((from + to) * 0.5f - hand).length(), (to - from).length() / 20);
    }
    // The tray is shuffled (some seeds leave it as it is).
    EXPECT_GT(trayOrders.size(), 1u);
}

TEST_F(ItemReplacementTest, WrongDropsPutTheGoodBackAtOnce) {
    enum Target { OtherKindsSilhouette, FilledPlaceOfItsKind, EmptyWall };
    for (Target target : {OtherKindsSilhouette, FilledPlaceOfItsKind, EmptyWall}) {
        SCOPED_TRACE(static_cast<int>(target));
        ItemReplacement* layer = open();
        Sprite* good = itemTrayGoods(layer)[0];
        Vec2 home = good->getPosition();
        // The empty wall is the default, and the other two targets replace it below.
        Vec2 to{940, 600};
        if (target == OtherKindsSilhouette) {
            to = itemSilhouette(layer, itemTrayGoods(layer)[1]->getName())->getPosition();
        } else if (target == FilledPlaceOfItsKind) {
            // A place of the same kind that already holds its good. Each kind has at least three
            // places and at most one is missing, so there is one to find.
            to = sprite(layer, [&](const Sprite& s) {
                     return s.getName() == good->getName() && s.getTag() != 420 &&
                            s.getLocalZOrder() == 0;
                 })->getPosition();
        }
        auto before = look(layer);
        pressAndMove(centre(good), to);
        // The good follows the finger up to the lift, so the return checked next is caused by the
        // release and not by a drag that never began.
        EXPECT_LT(good->getPosition().distance(to), 0.01f);
        lift(to);
        // No wait comes between the lift and this check: the good jumps home and does not slide.
        EXPECT_EQ(good->getPosition(), home);
        EXPECT_EQ(look(layer), before);
        EXPECT_EQ(soundsOf("successparticle.mp3"), 0u);
        EXPECT_EQ(soundsOf("PickFireItem.mp3"), 1u);
        EXPECT_TRUE(isDanger[kItemSlot]);
    }
}

TEST_F(ItemReplacementTest, AnyOverlapWithItsSilhouetteTakesTheGood) {
    // The good comes in diagonally and stops with its corner over (or just
    // short of) the silhouette's corner.
    for (float overlap : {1.0f, -1.0f}) {
        SCOPED_TRACE(overlap);
        ItemReplacement* layer = open();
        Sprite* good = itemTrayGoods(layer)[2];
        Sprite* place = itemSilhouette(layer, good->getName());
        engine::Rect g = good->getBoundingBox(), p = place->getBoundingBox();
        // Two boxes just touch when their centres are half the sum of their sizes apart. With
        // widths 60 and 80 that is 70, so overlap 1 gives 69 and a strip one unit wide in common,
        // while -1 gives 71 and a gap.
        Vec2 corner = place->getPosition() + Vec2{(g.size.width + p.size.width) / 2 - overlap,
                                                  (g.size.height + p.size.height) / 2 - overlap};
        session().touchDown(centre(good));
        step();
        // The touch jumps beyond the corner first and then closes in from the upper right. A
        // straight drag up from the tray could cross the silhouette on the way and be taken too
        // early.
        session().touchMove(corner + Vec2{80, 80});
        for (int i = 1; i <= 8; ++i) {
            step();
            // The offset shrinks by 10 a step, from 70 at i = 1 to 0 at i = 8, so the last move
            // ends exactly on the corner.
            session().touchMove(corner + Vec2{80, 80} * (1 - i / 8.0f));
        }
        bool taken = overlap > 0;
        // Checked before the lift: the overlap itself takes the good, which is then parked far off
        // the screen at 10000.
        EXPECT_NEAR(good->getPositionX(), taken ? 10000 : corner.x, 0.01);
        EXPECT_EQ(place->getTextureName(),
                  (taken ? "IR_Panel" : "IR_Shadow") + good->getName() + ".png");
        lift(corner);
    }
}

TEST_F(ItemReplacementTest, EachGoodIsTakenOnceAndTheFifthFinishes) {
    ItemReplacement* layer = open();
    auto goods = itemTrayGoods(layer);
    for (size_t i = 0; i < goods.size(); ++i) {
        Sprite* good = goods[i];
        Sprite* place = itemSilhouette(layer, good->getName());
        Vec2 placeAt = place->getPosition();
        // The rest of the touch after the drop moves nothing.
        pressAndMove(centre(good), placeAt);
        // The finger is still down after the good was taken. Moving on and lifting elsewhere must
        // not pull the good or its place along.
        session().touchMove({500, 300});
        step();
        lift({500, 300});
        EXPECT_EQ(good->getPosition(), (Vec2{10000, 10000}));
        EXPECT_EQ(place->getPosition(), placeAt);
        EXPECT_EQ(place->getTextureName(), "IR_Panel" + good->getName() + ".png");
        // One success sound for each good placed so far, so neither the extra move nor the lift
        // may place it again.
        EXPECT_EQ(soundsOf("successparticle.mp3"), i + 1);
        bool last = i + 1 == goods.size();
        // The task stays pending through the first four goods. The fifth clears the flag and shows
        // the next button at once, with no wait.
        EXPECT_EQ(isDanger[kItemSlot], !last);
        EXPECT_EQ(layer->hint()->nextButton()->isVisible(), last);
        // A placed good cannot be picked again from where it went.
        tapNode(place);
        EXPECT_EQ(soundsOf("PickFireItem.mp3"), i + 1);
    }
    EXPECT_EQ(soundsOf("finishparticle.mp3"), 1u);
}

TEST_F(ItemReplacementTest, TheHandHintGoesAtTheFirstPickUpForGood) {
    ItemReplacement* layer = open();
    wait(0.3);
    Sprite* hand = layer->hint()->hand();
    // The hand must be on the screen first, or finding it parked later would prove nothing.
    EXPECT_LT(hand->getPositionX(), 1000);
    Sprite* good = itemTrayGoods(layer)[3];
    dragBetween(centre(good), {900, 650});
    EXPECT_EQ(hand->getPosition(), (Vec2{10000, 10000}));
    // Three more seconds give the hint time to come back, which it must not do even though the
    // good was not placed.
    wait(3);
    EXPECT_EQ(hand->getPosition(), (Vec2{10000, 10000}));
}

TEST_F(ItemReplacementTest, ACancelledTouchPutsTheGoodBack) {
    ItemReplacement* layer = open();
    Sprite* good = itemTrayGoods(layer)[0];
    Vec2 home = good->getPosition();
    pressAndMove(centre(good), {700, 650});
    // A cancelled touch ends like a wrong drop: the good goes straight back to its tray place and
    // is let go.
    session().touchCancel({700, 650});
    step();
    EXPECT_EQ(good->getPosition(), home);
    // Nothing is held afterwards: a new drag from nothing moves no good.
    auto before = look(layer);
    dragBetween({940, 700}, {300, 300});
    EXPECT_EQ(look(layer), before);
}

TEST_F(ItemReplacementTest, LayoutByScreenClass) {
    struct Case {
        engine::Size size;
        Vec2 manager;
        float stretch;
    };
    // The manager's place and the horizontal stretch of the backdrop depend on the screen, while
    // the manager's scale is the same on both.
    for (const Case& c : {Case{kTablet, {95, -20}, 1.0f}, Case{kPhone, {-8, 2}, 1.26f}}) {
        SCOPED_TRACE(c.size.width);
        ItemReplacement* layer = open(c.size);
        // The parent's class is part of the search, so that a skeleton elsewhere in the scene is
        // not taken for the manager.
        auto* manager = dynamic_cast<engine::Skeleton*>(findFirst([](const engine::Node& n) {
            return n.className() == "Skeleton" && n.getParent() &&
                   n.getParent()->className() == "ItemReplacement";
        }));
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getSkeletonName(), "Front_M_2");
        EXPECT_EQ(manager->getPosition(), c.manager);
        EXPECT_FLOAT_EQ(manager->getScaleX(), 0.8f);
        EXPECT_EQ(manager->getCurrentAnimationName(1), "Idle");
        for (const char* file :
             {"VegRep_Bg.jpg", "VegRep_ScrollTrack.png", "VegRep_ScrollUp.png"}) {
            Sprite* s = sprite(layer, [&](const Sprite& x) { return x.getTextureName() == file; });
            ASSERT_NE(s, nullptr) << file;
            EXPECT_FLOAT_EQ(s->getScaleX(), c.stretch) << file;
        }
        // The track is stretched on the phone but not moved: its position is the same on both
        // screens.
        EXPECT_EQ(
            sprite(layer,
                   [](const Sprite& s) { return s.getTextureName() == "VegRep_ScrollTrack.png"; })
                ->getPosition(),
            (Vec2{1025, 122}));
        EXPECT_EQ(layer->hint()->getLocalZOrder(), 10000);
    }
}

}  // namespace
