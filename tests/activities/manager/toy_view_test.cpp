// Toy repair: three broken toys, each brought to the table and repaired by
// its own gesture (needle, parts, towel), then back on the shelf; the next
// button after the third.
#include <algorithm>
#include <set>

#include "activities/manager/ManagerTaskFixture.h"
#include "activities/manager/ToyView.h"
#include "kit/DaySolver.h"

namespace {

using namespace managertest;

constexpr Vec2 kParked{10000, 10000};
constexpr Vec2 kTrayDown{212, -324};
constexpr Vec2 kTrayUp{212, 176};
constexpr Vec2 kShelfPlaces[ToyView::kShelfToys] = {
    {374, 679}, {466, 681}, {561, 689}, {770, 688}, {888, 688}, {344, 522}, {439, 524}, {532, 524},
    {789, 527}, {894, 525}, {318, 378}, {425, 383}, {543, 384}, {802, 387}, {891, 387}};
constexpr Vec2 kTablePlaces[ToyView::kRepairs] = {{545, 408}, {567, 402}, {564, 395}};
constexpr Vec2 kShelfScales[ToyView::kRepairs] = {{0.5f, 0.5f}, {0.38f, 0.4f}, {0.6f, 0.6f}};
// From a tap on a toy until it and its tools are in place.
constexpr double kToolsUpAfter = 0.65;
// From the step that finishes a repair until the toy is back on its shelf
// and the arrows show again (the sewing ends 1 s after its last stitch).
constexpr double kBackOnShelfAfter = 2.6;

class ToyViewTest : public ManagerTaskFixture {
  public:
    // The table-driven cases act through these.
    using ManagerTaskFixture::dragBetween;
    using ManagerTaskFixture::step;
    using ManagerTaskFixture::tap;
    using ManagerTaskFixture::tapNode;
    using ManagerTaskFixture::wait;

    ToyView* open(engine::Size size = kTablet, uint64_t seed = 1) {
        return openOnStub<ToyView>(kToySlot, size, seed);
    }
    void toTable(ToyView* view, int repair) {
        tapNode(view->repairToy(repair));
        wait(kToolsUpAfter);
    }
    static Sprite* named(const engine::Node* parent, const std::string& name) {
        return dynamic_cast<Sprite*>(parent->getChildByName(name));
    }
    // A point in the layer's coordinates on the screen.
    static Vec2 onScreen(const ToyView* view, Vec2 p) { return view->convertToWorldSpace(p); }
    static Vec2 onScreen(const engine::Node* child) {
        return child->getParent()->convertToWorldSpace(child->getPosition());
    }

    // --- one step of each repair ---------------------------------------------------------
    // Stitch k (1 to 6) sewn with the needle held by its top-left corner.
    void sew(ToyView* view, int k) {
        Sprite* needle = named(view, "Needle");
        Sprite* stitch = named(view->repairToy(ToyView::kSewing), "Stitch" + std::to_string(k));
        Vec2 at = view->convertToNodeSpace(onScreen(stitch));
        Vec2 finger =
            at + Vec2{needle->getContentSize().width / 2, -needle->getContentSize().height / 2};
        Vec2 holder = centre(named(view, "NeedleHolder"));
        pressAndMove(holder, onScreen(view, finger), 4);
        wait(0.35);
        lift(onScreen(view, finger));
    }
    // Part k (1 to 3) dragged onto its place on the parts toy.
    void fit(ToyView* view, int k) {
        Sprite* place = named(view->repairToy(ToyView::kFitting), "PartPlace" + std::to_string(k));
        dragBetween(centre(named(view, "Part" + std::to_string(k))), onScreen(place));
    }
    // The towel picked up and one move onto the first checkpoint left.
    void rub(ToyView* view) {
        Vec2 target = onScreen(view, view->checkpoints().front());
        pressAndMove(centre(named(view, "Towel")), target, 1);
        lift(target);
    }
    size_t plays(const std::string& file) {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++n;
        return n;
    }
    // Alpha of the dirt layer at a point of the layer.
    static int dirtAlpha(const ToyView* view, Vec2 p) {
        const engine::Image& image = view->dirtLayer()->getImage();
        return image.pixel(static_cast<int>(p.x), image.height() - 1 - static_cast<int>(p.y)).a;
    }
    // Where each repair toy stands and how it looks.
    static std::vector<SpriteLook> toys(const ToyView* view) {
        std::vector<SpriteLook> out;
        for (int r = 0; r < ToyView::kRepairs; ++r) {
            Sprite* s = view->repairToy(r);
            out.emplace_back(s->getPositionX(), s->getPositionY(), s->isVisible(), s->getOpacity(),
                             s->getTextureName(), s->getScaleX(), s->getScaleY(), s->getTag());
        }
        return out;
    }
};

TEST_F(ToyViewTest, ThreeBrokenToysOneOfEachRepairWithTheirArrows) {
    std::set<int> sewing, parts, cleaning;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ToyView* view = open(seed % 2 ? kTablet : kPhone, seed);
        int sewingIndex = view->sewingCopy() - 1;
        int partsIndex = 3 + view->partsCopy() - 1;
        int cleaningIndex = view->cleaningIndex();
        ASSERT_GE(sewingIndex, 0);
        ASSERT_LE(sewingIndex, 2);
        ASSERT_GE(partsIndex, 3);
        ASSERT_LE(partsIndex, 4);
        ASSERT_GE(cleaningIndex, 5);
        ASSERT_LE(cleaningIndex, 14);
        sewing.insert(sewingIndex);
        parts.insert(partsIndex);
        cleaning.insert(cleaningIndex);

        // Fifteen shelf toys named by kind; the three broken ones hidden.
        auto shelf = sprites(view, [](const Sprite& s) { return textureStarts(s, "TV_Toy"); });
        ASSERT_EQ(shelf.size(), 15u);
        for (int i = 0; i < 15; ++i) {
            int kind = shelf[i]->getTextureName()[6] - '0';
            EXPECT_EQ(shelf[i]->getName(), std::to_string(kind));
            EXPECT_EQ(shelf[i]->getPosition(), kShelfPlaces[i]);
            bool broken = i == sewingIndex || i == partsIndex || i == cleaningIndex;
            EXPECT_EQ(shelf[i]->getOpacity(), broken ? 0 : 255) << i;
        }
        // The repair pictures, shrunk, in the broken toys' places.
        const int indices[] = {sewingIndex, partsIndex, cleaningIndex};
        for (int r = 0; r < ToyView::kRepairs; ++r) {
            Sprite* toy = view->repairToy(r);
            EXPECT_EQ(toy->getPosition(), kShelfPlaces[indices[r]]);
            EXPECT_FLOAT_EQ(toy->getScaleX(), kShelfScales[r].x);
            EXPECT_FLOAT_EQ(toy->getScaleY(), kShelfScales[r].y);
        }
        int cleaningKind = shelf[cleaningIndex]->getTextureName()[6] - '0';
        EXPECT_EQ(view->repairToy(ToyView::kCleaning)->getTextureName(),
                  "TV_BigToy" + std::to_string(cleaningKind) + ".png");
        // The tools wait below the screen.
        EXPECT_EQ(named(view, "Tray")->getPosition(), kTrayDown);
        EXPECT_EQ(named(view, "Needle")->getPosition(), kParked);

        // Arrows 2 s in: above the toy to clean, beside the other two.
        EXPECT_TRUE(view->hint()->extraArrows().empty());
        wait(2.05);
        const auto& arrows = view->hint()->extraArrows();
        ASSERT_EQ(arrows.size(), 3u);
        const Vec2 sewingArrows[] = {{280, 712}, {406, 712}, {625, 678}};
        const Vec2 partsArrows[] = {{700, 712}, {990, 712}};
        EXPECT_LT(arrows[0]->getPosition().distance(sewingArrows[sewingIndex]), 60);
        EXPECT_LT(arrows[1]->getPosition().distance(partsArrows[partsIndex - 3]), 60);
        EXPECT_LT(arrows[2]->getPosition().distance(kShelfPlaces[cleaningIndex] + Vec2{0, 100}),
                  60);
    }
    // Every choice turns up.
    EXPECT_EQ(sewing.size(), 3u);
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_EQ(cleaning.size(), 10u);
}

TEST_F(ToyViewTest, EachRepairFinishesOnItsLastStepAndTheToyGoesBack) {
    struct Case {
        const char* name;
        int repair;
        int steps;
        std::function<void(ToyViewTest&, ToyView*, int)> step;
    };
    const Case cases[] = {
        {"sewing, last stitch first", ToyView::kSewing, 6,
         [](ToyViewTest& t, ToyView* v, int k) { t.sew(v, 7 - k); }},
        {"fitting", ToyView::kFitting, 3, [](ToyViewTest& t, ToyView* v, int k) { t.fit(v, k); }},
        {"cleaning, 18 checkpoints", ToyView::kCleaning, 18,
         [](ToyViewTest& t, ToyView* v, int) { t.rub(v); }},
    };
    for (const Case& c : cases) {
        for (engine::Size size : {kTablet, kPhone}) {
            SCOPED_TRACE(std::string(c.name) + (size.width == kPhone.width ? " phone" : " tablet"));
            ToyView* view = open(size);
            Sprite* toy = view->repairToy(c.repair);
            toTable(view, c.repair);
            EXPECT_EQ(toy->getPosition(), kTablePlaces[c.repair]);
            EXPECT_FLOAT_EQ(toy->getScaleX(), 1);
            EXPECT_EQ(named(view, "Tray")->getPosition(), kTrayUp);
            EXPECT_FALSE(view->tableFree());

            for (int k = 1; k < c.steps; ++k)
                c.step(*this, view, k);
            wait(kBackOnShelfAfter);
            // One step short: still on the table with its tools.
            EXPECT_NE(toy->getTag(), ToyView::kRepairedTag);
            EXPECT_EQ(toy->getPosition(), kTablePlaces[c.repair]);
            EXPECT_EQ(named(view, "Tray")->getPosition(), kTrayUp);
            EXPECT_EQ(plays("effect_rate.mp3"), 0u);
            if (c.repair == ToyView::kCleaning) {
                EXPECT_EQ(view->checkpoints().size(), 4u);
            }

            c.step(*this, view, c.steps);
            wait(kBackOnShelfAfter);
            EXPECT_EQ(toy->getTag(), ToyView::kRepairedTag);
            Vec2 shelf = c.repair == ToyView::kSewing    ? kShelfPlaces[view->sewingCopy() - 1]
                         : c.repair == ToyView::kFitting ? kShelfPlaces[2 + view->partsCopy()]
                                                         : kShelfPlaces[view->cleaningIndex()];
            EXPECT_EQ(toy->getPosition(), shelf);
            EXPECT_FLOAT_EQ(toy->getScaleX(), kShelfScales[c.repair].x);
            EXPECT_FLOAT_EQ(toy->getScaleY(), kShelfScales[c.repair].y);
            EXPECT_EQ(toy->getLocalZOrder(), 1);
            EXPECT_EQ(named(view, "Tray")->getPosition(), kTrayDown);
            EXPECT_TRUE(view->tableFree());
            EXPECT_FALSE(named(view, "Dimming")->isVisible());
            EXPECT_EQ(plays("effect_rate.mp3"), 1u);
            EXPECT_EQ(plays("successparticle.mp3"), 1u);
            // One of three: the task goes on, with arrows at the other two.
            EXPECT_TRUE(isDanger[kToySlot]);
            EXPECT_FALSE(view->hint()->nextButton()->isVisible());
            int arrowsShown = 0;
            for (Sprite* arrow : view->hint()->extraArrows())
                if (arrow->getPositionX() < 5000) ++arrowsShown;
            EXPECT_EQ(arrowsShown, 2);
            if (c.repair == ToyView::kCleaning) {
                EXPECT_EQ(view->checkpoints().size(), 3u);
                EXPECT_EQ(dirtAlpha(view, kTablePlaces[ToyView::kCleaning]), 0);
            }
            if (c.repair == ToyView::kSewing) {
                EXPECT_EQ(named(view, "NeedleHolder")->getPosition(), (Vec2{206, -283}));
                EXPECT_EQ(named(view, "Needle")->getPosition(), kParked);
            }
        }
    }
}

TEST_F(ToyViewTest, TapsOnUnbrokenOrRepairedToysOrOnASecondToyDoNothing) {
    for (uint64_t seed : {1u, 2u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ToyView* view = open(kTablet, seed);
        auto before = look(view);
        auto shelf = sprites(view, [](const Sprite& s) {
            return textureStarts(s, "TV_Toy") && s.getOpacity() == 255;
        });
        ASSERT_EQ(shelf.size(), 12u);
        for (Sprite* toy : shelf)
            tapNode(toy);
        EXPECT_EQ(look(view), before);
        EXPECT_EQ(countEvents("sound", "play"), 0u);
        EXPECT_TRUE(view->tableFree());
    }

    ToyView* view = open();
    toTable(view, ToyView::kFitting);
    for (int k = 1; k <= 3; ++k)
        fit(view, k);
    // While it goes back the table is still taken.
    wait(0.35);
    tapNode(view->repairToy(ToyView::kCleaning));
    EXPECT_EQ(view->repairToy(ToyView::kCleaning)->getNumberOfRunningActions(), 0);
    wait(kBackOnShelfAfter);
    EXPECT_TRUE(view->tableFree());
    // Repaired: taken no more.
    clearEvents();
    auto repaired = toys(view);
    tapNode(view->repairToy(ToyView::kFitting));
    EXPECT_EQ(toys(view), repaired);
    EXPECT_EQ(countEvents("sound", "play"), 0u);

    // One toy on the table: the other waits on its shelf.
    toTable(view, ToyView::kSewing);
    auto onTable = toys(view);
    tapNode(view->repairToy(ToyView::kCleaning));
    step(30);
    EXPECT_EQ(toys(view), onTable);
}

TEST_F(ToyViewTest, APartOnlyFitsItsOwnPlaceAndGoesHomeWhenLetGo) {
    ToyView* view = open();
    toTable(view, ToyView::kFitting);
    Sprite* part = named(view, "Part1");
    Vec2 home = part->getPosition();
    Sprite* own = named(view->repairToy(ToyView::kFitting), "PartPlace1");
    Sprite* other = named(view->repairToy(ToyView::kFitting), "PartPlace2");

    // Held, its own place shows the way; the others stay hidden.
    pressAndMove(centre(part), onScreen(other));
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->getOpacity(), 150);
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(view->stateForDump().get("partsPlaced").asNumber(), 0);
    lift(onScreen(other));
    EXPECT_EQ(part->getPosition(), home);
    EXPECT_EQ(part->getLocalZOrder(), 7);
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(plays("ToyFix.mp3"), 0u);

    // Coming from the right: just outside, then just inside half the
    // part's size of its place (in the layer, where the test is made).
    float half = part->getContentSize().width / 2;
    Vec2 place = view->convertToNodeSpace(onScreen(own));
    pressAndMove(centre(part), onScreen(view, place + Vec2{200, 0}));
    session().touchMove(onScreen(view, place + Vec2{half + 1, 0}));
    step();
    EXPECT_EQ(own->getOpacity(), 150);
    session().touchMove(onScreen(view, place + Vec2{half - 1, 0}));
    step();
    EXPECT_EQ(own->getOpacity(), 255);
    EXPECT_EQ(part->getPosition(), kParked);
    EXPECT_EQ(plays("ToyFix.mp3"), 1u);
    lift(onScreen(view, place));
    EXPECT_EQ(part->getPosition(), kParked);
}

TEST_F(ToyViewTest, TheNeedleSewsOneStitchAtATime) {
    ToyView* view = open();
    toTable(view, ToyView::kSewing);
    Sprite* toy = view->repairToy(ToyView::kSewing);
    Sprite* needle = named(view, "Needle");
    engine::Size size = needle->getContentSize();
    auto finger = [&](int k) {
        Vec2 at = view->convertToNodeSpace(onScreen(named(toy, "Stitch" + std::to_string(k))));
        return onScreen(view, at + Vec2{size.width / 2, -size.height / 2});
    };
    pressAndMove(centre(named(view, "NeedleHolder")), finger(1), 4);
    EXPECT_EQ(plays("Silaai.mp3"), 1u);
    // Straight on to stitch 2 while stitch 1 is being sewn: not started.
    session().touchMove(finger(2));
    step();
    EXPECT_EQ(plays("Silaai.mp3"), 1u);
    wait(0.35);
    EXPECT_EQ(named(toy, "Stitch1")->getOpacity(), 255);
    EXPECT_EQ(named(toy, "Stitch2")->getOpacity(), 0);
    session().touchMove(finger(2));
    step();
    EXPECT_EQ(plays("Silaai.mp3"), 2u);
    // Let go while it sews: the stitch is still made, the needle parked.
    lift(finger(2));
    wait(0.35);
    EXPECT_EQ(named(toy, "Stitch2")->getOpacity(), 255);
    EXPECT_EQ(needle->getPosition(), kParked);
    // A sewn stitch is not sewn again.
    pressAndMove(centre(named(view, "NeedleHolder")), finger(1), 4);
    EXPECT_EQ(plays("Silaai.mp3"), 2u);
    lift(finger(1));
    EXPECT_EQ(needle->getPosition(), kParked);
}

TEST_F(ToyViewTest, TheTowelWipesOneCheckpointPerMoveAndTheDirtCopyLinesUp) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width == kPhone.width ? "phone" : "tablet");
        // Over the real store, which shrinks everything on phones.
        engine::Node* store = enterStore(size);
        ASSERT_NE(store, nullptr);
        LevelTag = kToySlot;
        auto opened = ToyView::create();
        openActivity(store, opened);
        ToyView* view = opened.get();
        Sprite* toy = view->repairToy(ToyView::kCleaning);
        EXPECT_EQ(dirtAlpha(view, kTablePlaces[ToyView::kCleaning]), 0);
        toTable(view, ToyView::kCleaning);
        // The dirt now lives in the dirt layer, over the whole toy and no
        // further, where the toy stands in the layer.
        EXPECT_EQ(named(toy, "Dirt")->getOpacity(), 0);
        engine::Rect box = toy->getBoundingBox();
        EXPECT_EQ(dirtAlpha(view, {box.midX(), box.midY()}), 255);
        EXPECT_EQ(dirtAlpha(view, {box.maxX() - 2, box.midY()}), 255);
        EXPECT_EQ(dirtAlpha(view, {box.maxX() + 2, box.midY()}), 0);
        EXPECT_EQ(dirtAlpha(view, {box.minX() + 2, box.midY()}), 255);
        EXPECT_EQ(dirtAlpha(view, {box.minX() - 2, box.midY()}), 0);

        // One long stroke over several checkpoints, ending on one, wipes
        // one, and the dirt along its way.
        Sprite* towel = named(view, "Towel");
        Vec2 from{box.minX() + 10, box.minY() + 10};
        Vec2 to{650, 402};
        pressAndMove(centre(towel), onScreen(view, from), 1);
        size_t left = view->checkpoints().size();
        session().touchMove(onScreen(view, to));
        step();
        EXPECT_EQ(view->checkpoints().size(), left - 1);
        EXPECT_EQ(dirtAlpha(view, (from + to) / 2), 0);
        EXPECT_EQ(dirtAlpha(view, {box.minX() + 15, box.maxY() - 15}), 255);
        EXPECT_EQ(towel->getOpacity(), 254);
        EXPECT_EQ(towel->getTextureName(), "TV_Towel2.png");

        // Lifting the finger stops the towel's sound and puts it back.
        auto towelPlays = [&] {
            std::vector<int> ids;
            for (const auto& e : events("sound", "play"))
                if (e.get("file").asString() == "TowelSfx.mp3")
                    ids.push_back(static_cast<int>(e.get("id").asNumber()));
            return ids;
        };
        ASSERT_EQ(towelPlays().size(), 1u);
        lift(onScreen(view, to));
        auto stops = events("sound", "stop");
        ASSERT_FALSE(stops.empty());
        EXPECT_EQ(stops.back().get("id").asNumber(), towelPlays().front());
        EXPECT_EQ(towel->getPosition(), (Vec2{212, 192}));
        EXPECT_EQ(towel->getOpacity(), 255);
        EXPECT_EQ(towel->getTextureName(), "TV_Towel1.png");

        // Done: the dirt layer is cleared.
        while (view->checkpoints().size() > 3)
            rub(view);
        const engine::Image& image = view->dirtLayer()->getImage();
        bool clear = true;
        for (int y = 0; y < image.height() && clear; y += 7)
            for (int x = 0; x < image.width() && clear; x += 7)
                clear = image.pixel(x, y).a == 0;
        EXPECT_TRUE(clear);
    }
}

TEST_F(ToyViewTest, BadInputChangesNothing) {
    struct Case {
        const char* name;
        // Brings the task to the moment of the bad input (may be empty).
        std::function<void(ToyViewTest&, ToyView*)> prepare;
        std::function<void(ToyViewTest&, ToyView*)> act;
    };
    const Case cases[] = {
        {"drags that start on nothing",
         {},
         [](ToyViewTest& t, ToyView*) {
             for (Vec2 end : {Vec2{545, 408}, Vec2{212, 176}, Vec2{770, 688}, Vec2{374, 679}})
                 t.dragBetween({700, 745}, end);
             t.dragBetween({980, 250}, {212, 192});
         }},
        {"drags on the table with nothing on it",
         {},
         [](ToyViewTest& t, ToyView*) {
             t.dragBetween({617, 230}, {212, 192});
         }},
        {"a tap on another toy while one comes to the table",
         [](ToyViewTest& t, ToyView* v) {
             t.tapNode(v->repairToy(ToyView::kSewing));
             t.step(3);
         },
         [](ToyViewTest& t, ToyView* v) { t.tapNode(v->repairToy(ToyView::kFitting)); }},
        {"a tap on the towel while it slides up",
         [](ToyViewTest& t, ToyView* v) {
             t.tapNode(v->repairToy(ToyView::kCleaning));
             t.wait(0.45);
         },
         [](ToyViewTest& t, ToyView* v) {
             t.dragBetween(centre(named(v, "Towel")), {564, 395}, 2);
         }},
        {"a press on a part while it slides up",
         [](ToyViewTest& t, ToyView* v) {
             t.tapNode(v->repairToy(ToyView::kFitting));
             t.wait(0.45);
         },
         [](ToyViewTest& t, ToyView* v) {
             t.dragBetween(centre(named(v, "Part2")), {400, 400}, 2);
         }},
        {"a press on the needle holder while it slides up",
         [](ToyViewTest& t, ToyView* v) {
             t.tapNode(v->repairToy(ToyView::kSewing));
             t.wait(0.45);
         },
         [](ToyViewTest& t, ToyView* v) {
             t.dragBetween(centre(named(v, "NeedleHolder")), {528, 383}, 2);
         }},
        {"a tap where a toy shrunk to nothing stands",
         [](ToyViewTest&, ToyView* v) { v->repairToy(ToyView::kCleaning)->setScale(0); },
         [](ToyViewTest& t, ToyView* v) {
             t.tap(v->convertToWorldSpace(v->repairToy(ToyView::kCleaning)->getPosition()));
         }},
        {"a tap where the towel shrunk to nothing lies",
         [](ToyViewTest& t, ToyView* v) {
             t.toTable(v, ToyView::kCleaning);
             named(v, "Towel")->setScale(0);
         },
         [](ToyViewTest& t, ToyView* v) {
             t.dragBetween(t.onScreen(named(v, "Towel")), {564, 395}, 2);
         }},
    };
    // Each case against the same task left alone for as long: every
    // sprite, every sound and the play state end up the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SpriteLook> looks[2];
        engine::Json states[2];
        std::vector<engine::Json> sounds[2];
        double acted = 0;
        for (int acting : {1, 0}) {
            ToyView* view = open();
            if (c.prepare) c.prepare(*this, view);
            double start = session().time();
            if (acting) {
                c.act(*this, view);
                acted = session().time() - start;
            } else {
                wait(acted);
            }
            wait(1);
            looks[acting] = look(view);
            for (int r = 0; r < ToyView::kRepairs; ++r)
                for (auto& one : look(view->repairToy(r)))
                    looks[acting].push_back(one);
            states[acting] = view->stateForDump();
            sounds[acting] = events("sound", "play");
            EXPECT_TRUE(isDanger[kToySlot]);
        }
        EXPECT_EQ(looks[1], looks[0]);
        EXPECT_EQ(states[1].dump(), states[0].dump());
        EXPECT_EQ(sounds[1].size(), sounds[0].size());
    }
}

TEST_F(ToyViewTest, LeftEarlyTheTaskStaysPendingAndCanBePlayedAgain) {
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width == kPhone.width ? "phone" : "tablet");
        // The first seed whose day draws the toy task.
        uint64_t seed = 1;
        for (; seed < 200; ++seed) {
            launch(size, seed);
            kit::DaySolver probe(session());
            ASSERT_EQ(probe.enterStore(), "");
            auto tasks = probe.storeSlots("managerTasks");
            if (std::find(tasks.begin(), tasks.end(), kToySlot) != tasks.end()) break;
        }
        ASSERT_LT(seed, 200u);
        kit::DaySolver solver(session());
        ASSERT_EQ(solver.cleanFloor(), "");

        // Opened from its mark, half repaired, then left.
        tapNode(findByName("TaskMark5"));
        wait(0.6);
        auto* view = dynamic_cast<ToyView*>(findByClass("ToyView"));
        ASSERT_NE(view, nullptr);
        toTable(view, ToyView::kFitting);
        fit(view, 1);
        tapNode(view->hint()->previousButton());
        ASSERT_TRUE(session().answerAlert(-1));
        step();
        EXPECT_EQ(findByClass("ToyView"), nullptr);
        EXPECT_TRUE(isDanger[kToySlot]);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_NE(findByName("TaskMark5")->getTag(), 999);

        // Opened again it starts afresh and plays to the end.
        wait(1);
        EXPECT_EQ(solver.doManagerTask(kToySlot), "");
        EXPECT_FALSE(isDanger[kToySlot]);
        EXPECT_EQ(findByName("TaskMark5")->getTag(), 999);
    }
}

}  // namespace
