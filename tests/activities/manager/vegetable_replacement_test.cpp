// Vegetable replacement: silhouettes down onto the tray, then the
// vegetables that roll in back onto the counter.
#include <map>
#include <set>

#include "activities/manager/ManagerTaskFixture.h"

namespace {

using namespace managertest;

// Places lie 175 apart on one line, 162 + 175 = 337 and so on, and the index is the tray order
// from left to right, which the tests match to the order of trayVegetables().
constexpr Vec2 kTrayPlaces[] = {{162, 140}, {337, 140}, {512, 140}, {687, 140}, {862, 140}};
// Far outside the 1024 x 768 design area. The ghost rests here while nothing is carried, and a
// tray vegetable ends here once its counter place has taken it.
constexpr Vec2 kParked{10000, 10000};

class VegetableReplacementTest : public ManagerTaskFixture {
  protected:
    VegetableReplacement* open(engine::Size size = kTablet, uint64_t seed = 1) {
        return openOnStub<VegetableReplacement>(kVegetableSlot, size, seed);
    }
    // Collects pictures and silhouettes alike. The z-order test matters because the ghost borrows
    // the same textures while it sits at 100, so a search by texture name alone could count it as
    // part of the counter.
    static std::vector<Sprite*> counter(const engine::Node* layer) {
        return sprites(layer, [](const Sprite& s) {
            return s.getLocalZOrder() == 0 &&
                   (textureStarts(s, "VegRep_PanelVeg") || textureStarts(s, "VegRep_ShadowVeg"));
        });
    }
    // Found by z-order alone, because its texture changes with whatever was carried last.
    static Sprite* ghost(const engine::Node* layer) {
        return sprite(layer, [](const Sprite& s) { return s.getLocalZOrder() == 100; });
    }
    // The layer shows its phase through the tag of the background sprite: 100 while silhouettes go
    // to the tray, 0 once the tray has rolled over. The result is used without a null check, so
    // the background must exist.
    static int phaseTag(const engine::Node* layer) {
        return sprite(layer, [](const Sprite& s) { return s.getTextureName() == "VegRep_Bg.jpg"; })
            ->getTag();
    }
    // Counts from the last clearEvents(), or from the start of the log if there was none, so a
    // test that repeats a phase has to clear or allow for earlier plays.
    size_t soundsOf(const std::string& file) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++n;
        return n;
    }
};

TEST_F(VegetableReplacementTest, SetUpShowsFiveSilhouettesWithArrowsAndAnOrderedTray) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        VegetableReplacement* layer = open(kTablet, seed);
        EXPECT_EQ(phaseTag(layer), 100);
        auto all = counter(layer);
        ASSERT_EQ(all.size(), 63u);
        for (Sprite* s : all) {
            // The sprite's name is its kind written as a number; std::stoi would throw on any
            // other name.
            int kind = std::stoi(s->getName());
            // Two kinds lie at an angle on the counter: 11 is turned by 43.76 degrees, 7 by 130.24
            // and also mirrored. The other kinds are upright.
            EXPECT_FLOAT_EQ(s->getRotation(), kind == 11 ? 43.76f : kind == 7 ? 130.24f : 0.0f);
            EXPECT_EQ(s->isFlippedX(), kind == 7);
        }
        auto silhouettes = counterSilhouettes(layer);
        ASSERT_EQ(silhouettes.size(), 5u);
        // Arrows and silhouettes are matched by index below, so both lists have to keep the same
        // order.
        const auto& arrows = layer->hint()->extraArrows();
        ASSERT_EQ(arrows.size(), 5u);
        std::set<std::string> kinds;
        for (size_t i = 0; i < silhouettes.size(); ++i) {
            kinds.insert(silhouettes[i]->getName());
            EXPECT_EQ(silhouettes[i]->getTextureName(),
                      "VegRep_ShadowVeg" + silhouettes[i]->getName() + ".png");
            // A frame passes for each silhouette, so the arrows are caught at different points of
            // their stroke. That is why y is checked as a range: for a silhouette at y 300 the
            // arrow may be anywhere from 350 down to 340, with 0.01 to spare.
            step();
            // Each arrow strokes down from just above its silhouette.
            Vec2 above = silhouettes[i]->getPosition() + Vec2{0, 50};
            EXPECT_NEAR(arrows[i]->getPositionX(), above.x, 0.01);
            EXPECT_LE(arrows[i]->getPositionY(), above.y + 0.01);
            EXPECT_GE(arrows[i]->getPositionY(), above.y - 10.01);
        }
        // A set drops duplicates, so five entries prove that no two silhouettes share a kind.
        EXPECT_EQ(kinds.size(), 5u);

        // Tray places and vegetables in ascending kind, no shuffle.
        auto vegetables = trayVegetables(layer);
        ASSERT_EQ(vegetables.size(), 5u);
        // Starting at 0 with a strict comparison demands kinds of at least 1 and rejects a
        // repeated kind as well as a wrong order.
        int previous = 0;
        for (size_t i = 0; i < vegetables.size(); ++i) {
            int kind = std::stoi(vegetables[i]->getName());
            EXPECT_GT(kind, previous);
            previous = kind;
            // The vegetables wait one design width to the right, the first at 162 + 1024 = 1186,
            // and are transparent until the tray rolls over.
            EXPECT_EQ(vegetables[i]->getPosition(), (kTrayPlaces[i] + Vec2{1024, 0}));
            EXPECT_EQ(vegetables[i]->getOpacity(), 0);
            Sprite* place = trayPlace(layer, vegetables[i]->getName());
            ASSERT_NE(place, nullptr);
            EXPECT_EQ(place->getPosition(), kTrayPlaces[i]);
            EXPECT_FALSE(place->isVisible());
            // Opacity 200 belongs to a place still waiting for its silhouette; a filled one goes
            // to 255.
            EXPECT_EQ(place->getOpacity(), 200);
        }
        EXPECT_EQ(ghost(layer)->getPosition(), kParked);
    }
}

TEST_F(VegetableReplacementTest, FirstPhaseReleasesAwayFromTheTrayPlacePutEverythingBack) {
    enum Drag { SilhouetteToTheFloor, SilhouetteToAnotherKindsPlace, VegetableToItsKindsPlace };
    for (Drag drag :
         {SilhouetteToTheFloor, SilhouetteToAnotherKindsPlace, VegetableToItsKindsPlace}) {
        SCOPED_TRACE(static_cast<int>(drag));
        // A fresh layer for every drag, so one case cannot leave moved sprites for the next.
        VegetableReplacement* layer = open();
        auto silhouettes = counterSilhouettes(layer);
        Sprite* held = silhouettes[0];
        Sprite* ownPlace = trayPlace(layer, held->getName());
        // High on the screen, far from the tray places at y 140.
        Vec2 to{940, 700};
        if (drag == SilhouetteToAnotherKindsPlace)
            to = trayPlace(layer, silhouettes[1]->getName())->getPosition();
        if (drag == VegetableToItsKindsPlace) {
            // Finds a full picture of the same kind as the first silhouette. Leaving out tag 420
            // keeps the silhouette itself from matching, since it has the same name.
            held = sprite(layer, [&](const Sprite& s) {
                return s.getName() == silhouettes[0]->getName() && s.getTag() != 420 &&
                       s.getLocalZOrder() == 0;
            });
            ASSERT_NE(held, nullptr);
            to = ownPlace->getPosition();
        }
        bool silhouette = drag != VegetableToItsKindsPlace;
        // Taken before the press and compared entry by entry after the release, which relies on
        // both snapshots listing the sprites in the same order.
        auto before = look(layer);
        pressAndMove(centre(held), to);
        // While carried the counter sprite is hidden and the ghost shows it;
        // only a silhouette lights up its tray place and clears the arrows.
        EXPECT_FALSE(held->isVisible());
        EXPECT_LT(ghost(layer)->getPosition().distance(to), 0.01f);
        EXPECT_EQ(ghost(layer)->getTextureName(),
                  (silhouette ? "VegRep_ShadowVeg" : "VegRep_PanelVeg") + held->getName() + ".png");
        // A full vegetable leaves the place dark even though the kind fits: in this phase only
        // silhouettes belong on the tray.
        EXPECT_EQ(ownPlace->isVisible(), silhouette);
        // Arrows are cleared by an x scale of 0 and stay in the list, so index 0 is still valid.
        EXPECT_FLOAT_EQ(layer->hint()->extraArrows()[0]->getScaleX(), silhouette ? 0.0f : 1.0f);
        lift(to);

        EXPECT_TRUE(held->isVisible());
        EXPECT_FALSE(ownPlace->isVisible());
        EXPECT_EQ(ownPlace->getOpacity(), 200);
        EXPECT_EQ(ghost(layer)->getPosition(), kParked);
        EXPECT_EQ(soundsOf("successparticle.mp3"), 0u);
        // The ghost keeps the last picture it showed; the rest is as before.
        auto after = look(layer);
        // An entry that stood at 10000 before the drag is the parked ghost, whose texture has
        // changed since.
        for (size_t i = 0; i < after.size(); ++i)
            if (std::get<0>(before[i]) != 10000) {
                EXPECT_EQ(after[i], before[i]) << i;
            }
    }
}

TEST_F(VegetableReplacementTest, TheTrayRollsOverAfterTheFifthSilhouette) {
    VegetableReplacement* layer = open();
    Sprite* track = sprite(
        layer, [](const Sprite& s) { return s.getTextureName() == "VegRep_ScrollTrack.png"; });
    auto silhouettes = counterSilhouettes(layer);
    for (size_t i = 0; i < silhouettes.size(); ++i) {
        Sprite* place = trayPlace(layer, silhouettes[i]->getName());
        // A whole drag including the release, unlike pressAndMove(), which leaves the finger down.
        dragBetween(centre(silhouettes[i]), centre(place));
        EXPECT_EQ(place->getOpacity(), 255);
        EXPECT_TRUE(place->isVisible());
        // Carried silhouettes stay hidden on the counter: the empty places.
        EXPECT_FALSE(silhouettes[i]->isVisible());
        EXPECT_EQ(soundsOf("successparticle.mp3"), i + 1);
    }
    // Reads the state anew on each call, so the same check can be repeated as time passes.
    auto touchOn = [&] { return layer->stateForDump().get("touchEnabled").asBool(); };
    EXPECT_FALSE(touchOn());
    // The phase changes about one second after the last drop: still 100 at 0.9 s, already 0 at 0.9
    // + 0.15 = 1.05 s.
    wait(0.9);
    EXPECT_EQ(phaseTag(layer), 100);
    wait(0.15);
    EXPECT_EQ(phaseTag(layer), 0);
    wait(1.1);
    auto vegetables = trayVegetables(layer);
    for (size_t i = 0; i < vegetables.size(); ++i) {
        EXPECT_EQ(vegetables[i]->getPosition(), kTrayPlaces[i]);
        EXPECT_EQ(vegetables[i]->getOpacity(), 255);
        // The filled places are gone from view by an x scale of 0, so the vegetables that rolled
        // in stand alone.
        EXPECT_FLOAT_EQ(trayPlace(layer, vegetables[i]->getName())->getScaleX(), 0.0f);
    }
    EXPECT_EQ(track->getPosition(), (Vec2{1, 122}));
    // Touches come back 3.2 s after the fifth silhouette.
    wait(0.9);
    EXPECT_FALSE(touchOn());
    // At 0.9 + 0.15 + 1.1 + 0.9 = 3.05 s touches are still off. The tap must add no pick-up sound
    // to the five made by the silhouettes; another 0.2 s passes the 3.2 s mark.
    tapNode(vegetables[0]);
    EXPECT_EQ(soundsOf("PickFireItem.mp3"), 5u);
    wait(0.2);
    EXPECT_TRUE(touchOn());
    EXPECT_TRUE(isDanger[kVegetableSlot]);
}

TEST_F(VegetableReplacementTest, OnlyTheHiddenPlaceOfItsKindTakesAVegetable) {
    enum Target { VisibleVegetableOfItsKind, HiddenPlaceOfAnotherKind, HiddenPlaceOfItsKind };
    for (Target target :
         {VisibleVegetableOfItsKind, HiddenPlaceOfAnotherKind, HiddenPlaceOfItsKind}) {
        SCOPED_TRACE(static_cast<int>(target));
        VegetableReplacement* layer = open();
        solveVegetablesToTray(layer);
        // Just over the 3.2 s for which touches stay off after the fifth silhouette; a shorter
        // wait would make the press below do nothing.
        wait(3.3);
        auto vegetables = trayVegetables(layer);
        Sprite* vegetable = vegetables[0];
        Sprite* own = emptyCounterPlace(layer, vegetable->getName());
        Vec2 home = vegetable->getPosition();
        Sprite* onto = own;
        if (target == VisibleVegetableOfItsKind)
            onto = sprite(layer, [&](const Sprite& s) {
                return s.getName() == vegetable->getName() && s.isVisible() &&
                       s.getLocalZOrder() == 0;
            });
        if (target == HiddenPlaceOfAnotherKind)
            onto = emptyCounterPlace(layer, vegetables[1]->getName());
        ASSERT_NE(onto, nullptr);
        // Drops the five success sounds of the first phase, so the count below is 0 or 1.
        clearEvents();
        // The drop happens during the move; the finger stays down.
        pressAndMove(centre(vegetable), centre(onto));
        bool taken = target == HiddenPlaceOfItsKind;
        // In this phase the tray vegetable itself follows the finger, not the ghost. If taken it
        // is parked during the move; otherwise it lies on the target until the finger lifts.
        EXPECT_LT(vegetable->getPosition().distance(taken ? kParked : onto->getPosition()), 0.01f);
        EXPECT_EQ(own->isVisible(), taken);
        if (taken) {
            // The hidden silhouette is reused: it becomes visible again with the full picture in
            // place of the shadow.
            EXPECT_EQ(own->getTextureName(), "VegRep_PanelVeg" + vegetable->getName() + ".png");
        }
        EXPECT_EQ(soundsOf("successparticle.mp3"), taken ? 1u : 0u);
        lift(centre(onto));
        EXPECT_EQ(vegetable->getPosition(), taken ? kParked : home);
        // Four vegetables are still on the tray even in the taken case, so the danger flag stays
        // set.
        EXPECT_TRUE(isDanger[kVegetableSlot]);
    }
}

TEST_F(VegetableReplacementTest, PhoneStretchAndManager) {
    VegetableReplacement* layer = open(kPhone);
    for (const char* file : {"VegRep_Bg.jpg", "VegRep_ScrollTrack.png", "VegRep_ScrollUp.png"}) {
        Sprite* s = sprite(layer, [&](const Sprite& x) { return x.getTextureName() == file; });
        ASSERT_NE(s, nullptr) << file;
        EXPECT_FLOAT_EQ(s->getScaleX(), 1.26f) << file;
    }
    // The parent check matters because the search is not limited to this layer, and a skeleton
    // elsewhere in the scene could be found first.
    auto* manager = findFirst([&](const engine::Node& n) {
        return n.className() == "Skeleton" && n.getParent() == layer;
    });
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getPosition(), (Vec2{-8, 2}));
    EXPECT_FLOAT_EQ(manager->getScaleX(), 0.8f);
}

}  // namespace
