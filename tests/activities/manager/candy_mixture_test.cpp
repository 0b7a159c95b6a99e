// Candy mixture: 48 candies mixed over the box's places, each dragged into
// the compartment of its own kind.
#include <algorithm>
#include <vector>

#include "activities/manager/CandyMixture.h"
#include "activities/manager/ManagerTaskFixture.h"
#include "engine/ui/Label.h"
#include "kit/DaySolver.h"

namespace {

using namespace managertest;

constexpr int kCandySlot = 6;
// Entry k - 1 is the compartment of kind k: kinds 1 to 4 in the upper row, 5 to 8 in the lower
// one. Each entry is x, y, width and height, so compartment 1 runs from x 175 to 325 and its
// middle is {250, 380}. No two rectangles overlap, so a point lies in one compartment at most.
constexpr engine::Rect kCompartments[] = {
    {175, 320, 150, 120}, {370, 330, 175, 115}, {590, 330, 180, 115}, {800, 330, 160, 90},
    {160, 152, 170, 150}, {365, 140, 185, 160}, {590, 138, 180, 160}, {810, 140, 170, 150},
};
// Above the box, below the overlay's buttons: no candy and no compartment.
constexpr Vec2 kAboveTheBox{512, 620};

class CandyMixtureTest : public ManagerTaskFixture {
  protected:
    CandyMixture* open(engine::Size size = kTablet, uint64_t seed = 1) {
        return openOnStub<CandyMixture>(kCandySlot, size, seed);
    }
    // In creation order: candy i has kind i / 6 + 1.
    static std::vector<Sprite*> loose(const engine::Node* layer) {
        // A loose candy carries its kind as its name and its sorted copy has the same texture but
        // no name, so the name alone tells the two apart.
        return sprites(layer, [](const Sprite& s) {
            return textureStarts(s, "CV_Candy") && !s.getName().empty();
        });
    }
    // The copies come in the same order as the loose candies, so copies[i] belongs to candies[i].
    // A copy stands still in its own compartment and only its opacity changes.
    static std::vector<Sprite*> sortedCopies(const engine::Node* layer) {
        return sprites(layer, [](const Sprite& s) {
            return textureStarts(s, "CV_Candy") && s.getName().empty();
        });
    }
    // Gives 1 to 8, or 0 for a point in no compartment, so the result compares directly with a
    // candy's kind and tag.
    static int compartmentOf(Vec2 p) {
        for (int k = 1; k <= 8; ++k)
            if (kCompartments[k - 1].containsPoint(p)) return k;
        return 0;
    }
    static Vec2 middleOf(int compartment) {
        const engine::Rect& r = kCompartments[compartment - 1];
        return {r.midX(), r.midY()};
    }
    static Sprite* background(const engine::Node* layer) {
        return sprite(layer, [](const Sprite& s) { return s.getTextureName() == "CV_Bg.jpg"; });
    }
    // Reads a number from the layer's state dump. "held" is the index of the candy under the
    // finger, or 100 when none is held.
    static int state(const engine::Node* layer, const char* field) {
        return static_cast<int>(layer->stateForDump().get(field).asNumber());
    }
    // The exact counts expected below rely on each open() starting with an empty event log.
    size_t sounds(const std::string& file) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++n;
        return n;
    }
    // The candy a touch at the point takes: the first unsorted one there.
    static Sprite* takenAt(const engine::Node* layer, Vec2 point) {
        // Creation order decides between overlapping candies. Sorted ones are still in the list
        // with opacity 0, so they have to be skipped here.
        for (Sprite* candy : loose(layer))
            if (candy->getOpacity() != 0 && candy->getWorldBoundingBox().containsPoint(point))
                return candy;
        return nullptr;
    }
    static Sprite* firstUnsorted(const engine::Node* layer) {
        for (Sprite* candy : loose(layer))
            if (candy->getOpacity() != 0) return candy;
        return nullptr;
    }
};

TEST_F(CandyMixtureTest, TheCandiesStartMixedOverTheBoxsPlaces) {
    struct Case {
        engine::Size size;
        uint64_t seed;
    };
    std::vector<std::vector<Vec2>> arrangements;
    for (const Case& c : {Case{kTablet, 1}, Case{kTablet, 9}, Case{kPhone, 3}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        CandyMixture* layer = open(c.size, c.seed);
        auto candies = loose(layer);
        auto copies = sortedCopies(layer);
        ASSERT_EQ(candies.size(), 48u);
        ASSERT_EQ(copies.size(), 48u);

        // Every place holds exactly one loose candy; each copy is in its own place.
        std::vector<Vec2> places, at;
        // Mixing can leave a candy in its own compartment, and such a candy counts as sorted from
        // the start.
        int startSorted = 0;
        for (int i = 0; i < 48; ++i) {
            // Six candies of each kind: i = 0 to 5 give kind 1, i = 6 gives 2 and i = 47 gives 8.
            int kind = i / 6 + 1;
            EXPECT_EQ(candies[i]->getName(), std::to_string(kind));
            EXPECT_EQ(candies[i]->getTextureName(), "CV_Candy" + std::to_string(kind) + ".png");
            EXPECT_EQ(compartmentOf(copies[i]->getPosition()), kind);
            places.push_back(copies[i]->getPosition());
            at.push_back(candies[i]->getPosition());
            // Tagged with the compartment it lies in; already sorted when
            // that is its own.
            int compartment = compartmentOf(candies[i]->getPosition());
            EXPECT_EQ(candies[i]->getTag(), compartment);
            bool home = compartment == kind;
            startSorted += home;
            // Just one of the pair shows at a time: the loose candy while it is unsorted, its copy
            // once it is home.
            EXPECT_EQ(candies[i]->getOpacity(), home ? 0 : 255);
            EXPECT_EQ(copies[i]->getOpacity(), home ? 255 : 0);
        }
        arrangements.push_back(at);
        auto byXY = [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
        // Both lists are sorted by position, so they are equal only if the mix is a permutation:
        // no place left empty and none used twice.
        std::sort(places.begin(), places.end(), byXY);
        std::sort(at.begin(), at.end(), byXY);
        EXPECT_EQ(at, places);
        // The counter must start at the number of candies already home, not at zero, or it could
        // never reach 48.
        EXPECT_EQ(state(layer, "sorted"), startSorted);
        // The background's tag marks progress: 100 while the task runs, 200 once it is done.
        EXPECT_EQ(background(layer)->getTag(), 100);

        auto* label = dynamic_cast<engine::Label*>(layer->getChildByTag(3030));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), "Arrange all candies in right self");
        EXPECT_EQ(label->getFontFile(), "Roboto-Black.ttf");
        EXPECT_EQ(label->getPosition(), (Vec2{534, 552}));
        EXPECT_EQ(label->getLocalZOrder(), 100);
        // The instruction pulses: down to 0.9 after half a second and back to full size after a
        // whole one.
        wait(0.5);
        EXPECT_NEAR(label->getScaleX(), 0.9f, 0.01f);
        wait(0.5);
        EXPECT_NEAR(label->getScaleX(), 1.0f, 0.01f);

        bool phone = c.size.width == kPhone.width;
        auto* manager = findFirst([&](const engine::Node& n) {
            return n.className() == "Skeleton" && n.getParent() == layer;
        });
        ASSERT_NE(manager, nullptr);
        // The manager moves left by iWidth, which is read after open() because it goes with the
        // screen just launched.
        EXPECT_EQ(manager->getPosition(), (Vec2{157.0f - static_cast<float>(iWidth), 2}));
        EXPECT_FLOAT_EQ(manager->getScaleX(), 0.8f);
        EXPECT_FLOAT_EQ(background(layer)->getScaleX(), phone ? 1.26f : 1.0f);
    }
    // Seeds 1 and 9 on the same tablet screen, so only the seed can account for the difference.
    EXPECT_NE(arrangements[0], arrangements[1]);
}

TEST_F(CandyMixtureTest, ADropSortsOnlyInTheCandysOwnCompartment) {
    enum Drop { Outside, WrongCompartment, OwnCompartment };
    struct Case {
        const char* name;
        Drop drop;
    };
    // Every case opens a fresh layer with the same size and seed, so all three start from the same
    // arrangement.
    for (const Case& c :
         {Case{"outside the box", Outside}, Case{"wrong compartment", WrongCompartment},
          Case{"own compartment", OwnCompartment}}) {
        SCOPED_TRACE(c.name);
        CandyMixture* layer = open();
        auto candies = loose(layer);
        auto copies = sortedCopies(layer);
        Sprite* candy = firstUnsorted(layer);
        ASSERT_NE(candy, nullptr);
        // The index finds the candy's copy and is also the value "held" shows while this candy is
        // dragged.
        size_t index = std::find(candies.begin(), candies.end(), candy) - candies.begin();
        int kind = std::stoi(candy->getName());
        Vec2 home = candy->getPosition();
        int tagBefore = candy->getTag();
        int sortedBefore = state(layer, "sorted");
        // The wrong compartment is the next one, wrapping at the end: kind 3 goes to 4, and kind 8
        // goes to 8 % 8 + 1 = 1.
        Vec2 to = c.drop == Outside            ? kAboveTheBox
                  : c.drop == WrongCompartment ? middleOf(kind % 8 + 1)
                                               : middleOf(kind);
        // Position and opacity of every loose candy but the dragged one, to show that a drop
        // disturbs no neighbour.
        auto others = [&] {
            std::vector<std::pair<Vec2, int>> out;
            for (Sprite* other : candies)
                if (other != candy) out.emplace_back(other->getPosition(), other->getOpacity());
            return out;
        };
        auto othersBefore = others();

        // Makes sure that the touch will take this candy and not an earlier one lying over its
        // centre. Otherwise the checks below would be about the wrong sprite.
        ASSERT_EQ(takenAt(layer, centre(candy)), candy);
        dragBetween(centre(candy), to);
        EXPECT_EQ(sounds("PickFireItem.mp3"), 1u);
        // The instruction goes with the first drop, wherever it lands.
        EXPECT_EQ(layer->getChildByTag(3030), nullptr);
        EXPECT_EQ(others(), othersBefore);
        // 100 lies outside the candy indices 0 to 47, so it cannot be mistaken for a held candy.
        EXPECT_EQ(state(layer, "held"), 100);
        EXPECT_EQ(candy->getLocalZOrder(), 0);
        // Outside the box the candy goes home with its old tag. In a wrong compartment it stays
        // where it was dropped and takes that compartment's tag. In its own one the position is
        // left unchecked, since the copy shows in its stead.
        switch (c.drop) {
            case Outside:
                EXPECT_EQ(candy->getPosition(), home);
                EXPECT_EQ(candy->getTag(), tagBefore);
                break;
            case WrongCompartment:
                EXPECT_LT(candy->getPosition().distance(to), 0.01f);
                EXPECT_EQ(candy->getTag(), kind % 8 + 1);
                break;
            case OwnCompartment:
                EXPECT_EQ(candy->getTag(), kind);
                break;
        }
        bool sorted = c.drop == OwnCompartment;
        EXPECT_EQ(candy->getOpacity(), sorted ? 0 : 255);
        EXPECT_EQ(copies[index]->getOpacity(), sorted ? 255 : 0);
        EXPECT_EQ(state(layer, "sorted"), sortedBefore + (sorted ? 1 : 0));

        // A refused candy can be taken again; a sorted one cannot.
        Vec2 now = centre(candy);
        // After a wrong drop the candy may share its spot with an earlier one, which would take
        // the touch. The second check is therefore made only when this candy is the one to be
        // taken.
        Sprite* under = takenAt(layer, now);
        session().touchDown(now);
        step();
        // Read between touch down and lift, because the lift clears it.
        int held = state(layer, "held");
        lift(now);
        if (sorted) {
            // Another candy lying at this point may well be held, so the check only rules out the
            // sorted one.
            EXPECT_NE(held, static_cast<int>(index));
        } else if (under == candy) {
            EXPECT_EQ(held, static_cast<int>(index));
        }
    }
}

TEST_F(CandyMixtureTest, TheFortyEighthSortedCandyEndsTheTaskOnce) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        CandyMixture* layer = open(size, 4);
        Sprite* next = layer->hint()->nextButton();
        size_t drags = 0;
        // Each pass must raise the counter by one, so 48 passes are enough. The guard of 60 only
        // keeps the loop finite.
        for (int guard = 0; guard < 60 && firstUnsorted(layer); ++guard) {
            Vec2 from = centre(firstUnsorted(layer));
            Sprite* taken = takenAt(layer, from);
            int before = state(layer, "sorted");
            EXPECT_EQ(background(layer)->getTag(), 100);
            EXPECT_FALSE(next->isVisible());
            // The compartments are in the layer's coordinates and touches in world ones. The
            // conversion is needed here because this test also runs on the phone screen.
            dragBetween(from, layer->convertToWorldSpace(middleOf(std::stoi(taken->getName()))));
            ++drags;
            int after = state(layer, "sorted");
            ASSERT_EQ(after, before + 1);
            // The tag, the finish sound and the pending flag are checked after every drag, so
            // finishing at the 47th candy would fail as surely as not finishing at the 48th.
            bool done = after == 48;
            EXPECT_EQ(background(layer)->getTag(), done ? 200 : 100);
            EXPECT_EQ(sounds("finishparticle.mp3"), done ? 1u : 0u);
            EXPECT_EQ(isDanger[kCandySlot], !done);
        }
        ASSERT_EQ(state(layer, "sorted"), 48);
        EXPECT_TRUE(next->isVisible());
        EXPECT_EQ(next->getNumberOfRunningActions(), 1);
        // Compared with the drags made and not with 48, since candies that started at home were
        // never picked up.
        EXPECT_EQ(sounds("PickFireItem.mp3"), drags);

        // Done: candies take no touch, and nothing fires again.
        auto before = look(layer);
        auto candies = loose(layer);
        // The first candy, one from the middle and the last. All are hidden by now, and a touch on
        // their old spots must do nothing.
        for (size_t i : {0u, 20u, 47u})
            dragBetween(centre(candies[i]), kAboveTheBox, 2);
        EXPECT_EQ(look(layer), before);
        EXPECT_EQ(sounds("finishparticle.mp3"), 1u);
        EXPECT_EQ(sounds("PickFireItem.mp3"), drags);
    }
}

// A candy is taken only where the touch goes down. These 24 drags end in the compartments, and
// passing over candies on the way must not pick one up.
TEST_F(CandyMixtureTest, TouchesOnNoCandyMoveNothing) {
    CandyMixture* layer = open();
    auto before = look(layer);
    // Above the box, over the table's edge and the manager, ending in
    // every compartment.
    for (Vec2 from : {kAboveTheBox, Vec2{40, 60}, Vec2{990, 100}})
        for (int k = 1; k <= 8; ++k)
            dragBetween(from, middleOf(k), 4);
    EXPECT_EQ(look(layer), before);
    EXPECT_EQ(countEvents("sound", "play"), 0u);
    // No candy was dropped: the instruction stays.
    EXPECT_NE(layer->getChildByTag(3030), nullptr);
}

}  // namespace
