// The two fun-zone level maps driven through the test kit, opened over a
// store scene the way the store opens them, with test games registered for
// the fun-zone codes.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "engine/media/Skeleton.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"
#include "kit/GameFixture.h"
#include "kit/TestActivity.h"
#include "menus/LevelScreen2.h"
#include "menus/LevelScreen3.h"
#include "store/LevelScreen.h"

namespace {

using engine::Vec2;

constexpr engine::Size kTablet{1024, 768}, kPhone{1920, 1080};
constexpr int kFrames = 60;  // a second

enum class Page { First, Second };

const char* pageName(Page page) {
    return page == Page::First ? "LevelScreen2" : "LevelScreen3";
}

class LevelMapTest : public kit::GameFixture {
  protected:
    void SetUp() override {
        for (int code = kFoodCourt; code <= kFruitView; ++code)
            games_.push_back(std::make_unique<kit::ScopedTestActivity>(
                code, ActivityTraits{
                          .overlayZ = 10000, .pop = PopKind::FunZone, .shrinkOnPhone = false}));
    }

    // Launches, starts a store scene and opens the page over it as the
    // store does. Over a stand-in host instead, the store's own input plays
    // no part.
    LevelMapBase* openMap(Page page, engine::Size size = kTablet, uint64_t seed = 1,
                          bool overStore = true) {
        launch(size, seed);
        if (overStore) {
            engine().director().replaceScene(LevelScreen::createScene());
            step();
            host_ = findByClass("LevelScreen");
        } else {
            auto scene = engine::Scene::create();
            auto host = engine::Layer::create();
            scene->addChild(host);
            engine().director().replaceScene(scene);
            step();
            host_ = host.get();
        }
        EXPECT_NE(host_, nullptr);
        if (!host_) return nullptr;
        std::shared_ptr<LevelMapBase> map;
        if (page == Page::First)
            map = LevelScreen2::create();
        else
            map = LevelScreen3::create();
        openActivity(host_, map);
        map_ = map;
        clearEvents();
        return map.get();
    }

    // The map while it is still on its host.
    LevelMapBase* map() {
        auto map = map_.lock();
        return map && map->getParent() == host_ ? static_cast<LevelMapBase*>(map.get()) : nullptr;
    }
    kit::TestActivity* openGame() {
        return map() ? dynamic_cast<kit::TestActivity*>(map()->getChildByTag(kActivityTag))
                     : nullptr;
    }
    bool mapTouchOn() { return map() && map()->touchListener()->isEnabled(); }
    // The sounds the maps play (the store below may play its own).
    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> files;
        for (auto& e : events("sound", "play")) {
            std::string file = e.get("file").asString();
            if (file == "TapSound.mp3" || file == "successparticle.mp3") files.push_back(file);
        }
        return files;
    }
    // The first node of the map's own tree that matches.
    engine::Node* inMap(const std::function<bool(const engine::Node&)>& match) {
        for (engine::Node* node : findAll(match))
            for (engine::Node* up = node; up; up = up->getParent())
                if (up == map()) return node;
        return nullptr;
    }
    engine::Node* inMapByTexture(const std::string& texture) {
        return inMap([&](const engine::Node& n) {
            auto* sprite = dynamic_cast<const engine::Sprite*>(&n);
            return sprite && sprite->getTextureName() == texture;
        });
    }
    // A design point given in the map's coordinates.
    Vec2 onScreen(Vec2 mapPoint) { return map()->convertToWorldSpace(mapPoint); }
    // The characters walking on the map (the hand figure is not one).
    std::vector<engine::Skeleton*> characters() {
        std::vector<engine::Skeleton*> out;
        for (auto& child : map()->getChildren())
            if (auto* s = dynamic_cast<engine::Skeleton*>(child.get()))
                if (s->getSkeletonName() != "Hand_1_1") out.push_back(s);
        return out;
    }

    std::vector<std::unique_ptr<kit::ScopedTestActivity>> games_;
    engine::Node* host_ = nullptr;
    std::weak_ptr<engine::Node> map_;
};

struct UsableIcon {
    Page page;
    int index;
    int code;
};
const UsableIcon kUsableIcons[] = {
    {Page::First, 0, kFoodCourt},
    {Page::First, 2, kLightView},
    {Page::Second, 1, kBagView},
    {Page::Second, 3, kFruitView},
};

TEST_F(LevelMapTest, UsableIconsOpenTheirGameOverTheMapHalfASecondLater) {
    for (const UsableIcon& c : kUsableIcons) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " icon " + std::to_string(c.index));
        LevelMapBase* page = openMap(c.page);
        ASSERT_NE(page, nullptr);
        engine::Sprite* icon = page->icon(c.index);
        tapNode(icon);

        EXPECT_EQ(SelectedLevel, c.code);
        EXPECT_FALSE(mapTouchOn());
        EXPECT_EQ(page->backButton()->getScaleX(), 0.0f);
        EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"successparticle.mp3"});
        auto* stars = inMap([](const engine::Node& n) { return n.className() == "Particles"; });
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->getParent(), page);
        EXPECT_EQ(stars->getPosition(), icon->getPosition());

        wait(0.4);
        EXPECT_EQ(openGame(), nullptr);
        wait(0.15);
        kit::TestActivity* game = openGame();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->traits().code, c.code);
        EXPECT_EQ(game->getLocalZOrder(), kActivityZ);
        EXPECT_EQ(game->getScaleX(), 1.0f);
        EXPECT_EQ(SelectedLevel, c.code);

        // The bounce has ended where it began (on the pulsing icon, within
        // its pulse).
        if (c.page == Page::Second && c.index == 3) {
            EXPECT_GE(icon->getScaleX(), 1.45f - 1e-4f);
            EXPECT_LE(icon->getScaleX(), 1.5f + 1e-4f);
            EXPECT_FLOAT_EQ(icon->getScaleX(), icon->getScaleY());
        } else {
            float resting = c.page == Page::Second ? 0.95f : 1.0f;
            EXPECT_FLOAT_EQ(icon->getScaleX(), resting);
            EXPECT_FLOAT_EQ(icon->getScaleY(), resting);
        }
    }
}

// Icons at scale 0 hold only their centre point; the invisible light-game
// icon keeps its full box. offset is from the icon's centre.
TEST_F(LevelMapTest, HiddenIconsAnswerOnlyAtTheirCentre) {
    struct Case {
        Page page;
        int index;
        Vec2 offset;
        int opens;  // 0: nothing
    };
    const Case cases[] = {
        {Page::First, 1, {0, 0}, kBagView},      {Page::First, 1, {30, 30}, 0},
        {Page::First, 3, {0, 0}, kFruitView},    {Page::First, 3, {30, 30}, 0},
        {Page::First, 2, {95, -95}, kLightView}, {Page::Second, 0, {0, 0}, kFoodCourt},
        {Page::Second, 0, {-58, -58}, 0},        {Page::Second, 2, {0, 0}, kLightView},
        {Page::Second, 2, {78, 75}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " icon " + std::to_string(c.index) + " +(" +
                     std::to_string(c.offset.x) + ", " + std::to_string(c.offset.y) + ")");
        LevelMapBase* page = openMap(c.page);
        ASSERT_NE(page, nullptr);
        tap(onScreen(page->icon(c.index)->getPosition() + c.offset));
        wait(0.6);
        EXPECT_EQ(SelectedLevel, c.opens);
        if (c.opens) {
            ASSERT_NE(openGame(), nullptr);
            EXPECT_EQ(openGame()->traits().code, c.opens);
        } else {
            EXPECT_EQ(openGame(), nullptr);
            EXPECT_TRUE(mapTouchOn());
            EXPECT_FLOAT_EQ(page->backButton()->getScaleX(), 0.3f);
            EXPECT_TRUE(soundsPlayed().empty());
        }
    }
}

TEST_F(LevelMapTest, ClosingAGameGivesTheMapBackAfterExactlyOneSecond) {
    for (Page which : {Page::First, Page::Second}) {
        SCOPED_TRACE(pageName(which));
        LevelMapBase* page = openMap(which);
        ASSERT_NE(page, nullptr);
        engine::Sprite* icon = page->icon(which == Page::First ? 0 : 1);
        int code = which == Page::First ? kFoodCourt : kBagView;
        tapNode(icon);
        wait(0.6);
        kit::TestActivity* game = openGame();
        ASSERT_NE(game, nullptr);

        // With a game open, touches that reach the map do nothing, not even
        // on the hidden back button's centre.
        game->DisableTouch();
        page->EnableTouch();
        clearEvents();
        tapNode(page->backButton());
        tapNode(icon);
        wait(0.5);
        EXPECT_EQ(map(), page);
        EXPECT_EQ(openGame(), game);
        EXPECT_EQ(SelectedLevel, code);
        EXPECT_TRUE(soundsPlayed().empty());

        game->PopView();
        EXPECT_EQ(openGame(), nullptr);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_FLOAT_EQ(page->backButton()->getScaleX(), 0.3f);
        EXPECT_FLOAT_EQ(page->backButton()->getScaleY(), 0.3f);
        EXPECT_FALSE(mapTouchOn());

        // Half a second in, a tap on the back button is ignored.
        wait(0.5);
        tapNode(page->backButton());
        EXPECT_TRUE(soundsPlayed().empty());
        int frames = kFrames / 2 + 1;
        while (!mapTouchOn() && frames < 2 * kFrames) {
            step();
            ++frames;
        }
        EXPECT_EQ(frames, kFrames);

        // The map answers again: the same game opens a second time.
        tapNode(icon);
        EXPECT_EQ(SelectedLevel, code);
        wait(0.6);
        ASSERT_NE(openGame(), nullptr);
        EXPECT_EQ(openGame()->popViewCount(), 0);
    }
}

TEST_F(LevelMapTest, BackButtonUncoversTheStoreAsItWas) {
    for (Page which : {Page::First, Page::Second}) {
        SCOPED_TRACE(pageName(which));
        LevelMapBase* page = openMap(which);
        ASSERT_NE(page, nullptr);
        // The store's play state (its phase, once it reports one).
        std::string storeState = host_->stateForDump().get("phase").dump();
        wait(1.0);

        tapNode(page->backButton());
        EXPECT_FALSE(mapTouchOn());
        // A quick second tap, on a usable icon, is not taken.
        tapNode(page->icon(which == Page::First ? 0 : 3));
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"TapSound.mp3"});

        wait(0.25);
        EXPECT_EQ(map(), page);
        wait(0.05);
        EXPECT_EQ(map(), nullptr);
        EXPECT_EQ(host_->getChildByTag(kActivityTag), nullptr);
        EXPECT_EQ(sceneName(), "LevelScreen");
        EXPECT_EQ(host_->stateForDump().get("phase").dump(), storeState);
        EXPECT_EQ(SelectedLevel, 0);
        // The banners stay as the store wants them.
        EXPECT_TRUE(simulatedAdNetwork()->isBannerShown("top_banner"));
        EXPECT_FALSE(simulatedAdNetwork()->isBannerShown("home"));
        // Nothing left behind acts later.
        wait(1.0);
        EXPECT_EQ(findByClass(pageName(which)), nullptr);
        EXPECT_EQ(soundsPlayed().size(), 1u);
    }
}

// The back key is the store's to act on; the map only stops listening to
// it (over a stand-in host, so that only the map hears it).
TEST_F(LevelMapTest, BackKeyOnlySwitchesTheMapsKeyListenerOff) {
    for (Page which : {Page::First, Page::Second}) {
        SCOPED_TRACE(pageName(which));
        LevelMapBase* page = openMap(which, kTablet, 1, /*overStore=*/false);
        ASSERT_NE(page, nullptr);
        wait(1.9);
        back();
        EXPECT_EQ(page->keyListener(), nullptr);
        wait(0.2);
        ASSERT_NE(page->keyListener(), nullptr);
        EXPECT_TRUE(page->keyListener()->isEnabled());
        back();
        EXPECT_FALSE(page->keyListener()->isEnabled());
        back();
        wait(0.5);
        EXPECT_EQ(map(), page);
        EXPECT_TRUE(mapTouchOn());
        EXPECT_FLOAT_EQ(page->backButton()->getScaleX(), 0.3f);
        EXPECT_EQ(SelectedLevel, 0);
        EXPECT_TRUE(events("sound").empty());
    }
}

TEST_F(LevelMapTest, BackKeyWithAGameOpenLeavesMapAndGameInPlace) {
    LevelMapBase* page = openMap(Page::First);
    ASSERT_NE(page, nullptr);
    tapNode(page->icon(0));
    wait(3.0);
    kit::TestActivity* game = openGame();
    ASSERT_NE(game, nullptr);
    back();
    wait(0.5);
    EXPECT_EQ(map(), page);
    EXPECT_EQ(openGame(), game);
    EXPECT_EQ(SelectedLevel, kFoodCourt);
    EXPECT_EQ(sceneName(), "LevelScreen");
}

TEST_F(LevelMapTest, ScreenClassesPutTheBackButtonAtItsEdge) {
    struct Case {
        Page page;
        engine::Size size;
        float backX;
        float backgroundScaleX;
    };
    const Case cases[] = {
        {Page::First, kTablet, 95, 1.0f},
        {Page::First, kPhone, 95 - 132, 1.26f},
        {Page::Second, kTablet, 930, 1.0f},
        {Page::Second, kPhone, 930 + 132, 1.26f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pageName(c.page)) + " " + std::to_string(c.size.width));
        LevelMapBase* page = openMap(c.page, c.size);
        ASSERT_NE(page, nullptr);
        auto* back = static_cast<engine::Sprite*>(page->backButton());
        auto* glow = inMapByTexture("OpenPopup2.png");
        auto* background =
            inMapByTexture(c.page == Page::First ? "LevelScreen2_BG.jpg" : "LevelBG2.jpg");
        ASSERT_NE(glow, nullptr);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(back->getPosition(), (Vec2{c.backX, 601}));
        EXPECT_EQ(glow->getPosition(), (Vec2{c.backX, 601}));
        EXPECT_FLOAT_EQ(background->getScaleX(), c.backgroundScaleX);
        EXPECT_FLOAT_EQ(background->getScaleY(), 1.0f);
        // Icons stay where the page puts them on both classes.
        EXPECT_EQ(page->icon(c.page == Page::First ? 0 : 3)->getPosition(),
                  c.page == Page::First ? (Vec2{332, 294}) : (Vec2{719, 350}));

        // The first page's button is mirrored and its glow shows; the
        // second page's glow is never seen.
        bool first = c.page == Page::First;
        EXPECT_EQ(back->isFlippedX(), first);
        EXPECT_EQ(glow->isFlippedX(), first);
        ASSERT_EQ(back->getChildren().size(), 1u);
        EXPECT_EQ(back->getChildren()[0]->getPosition(), (Vec2{first ? 140.0f : 100.0f, 100}));

        // Each sways by 20 points: the first page's leftwards first, the
        // second page's rightwards.
        float lowest = c.backX, highest = c.backX;
        for (int frame = 0; frame < kFrames * 3 / 2; ++frame) {
            step();
            lowest = std::min(lowest, back->getPositionX());
            highest = std::max(highest, back->getPositionX());
            EXPECT_FLOAT_EQ(glow->getScaleX(), first ? 0.3f : 0.0f);
            EXPECT_EQ(glow->getPositionX(), back->getPositionX());
        }
        EXPECT_NEAR(highest - lowest, 20, 0.01);
        EXPECT_NEAR(first ? highest : lowest, c.backX, 0.01);
        EXPECT_FLOAT_EQ(back->getScaleX(), 0.3f);
    }
}

TEST_F(LevelMapTest, FirstPageCharacterWalksInFromTheRight) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_NE(openMap(Page::First, kTablet, seed), nullptr);
        auto walkers = characters();
        ASSERT_EQ(walkers.size(), 1u);
        engine::Skeleton* walker = walkers[0];
        EXPECT_EQ(walker->getPosition(), (Vec2{1396, 196}));
        EXPECT_EQ(walker->getCurrentAnimationName(1), "Run");
        wait(3.05);
        EXPECT_NEAR(walker->getPositionX(), 896, 0.01);
        EXPECT_NEAR(walker->getPositionY(), 196, 0.01);
        EXPECT_FLOAT_EQ(walker->getScaleX(), -0.7f);
        EXPECT_FLOAT_EQ(walker->getScaleY(), 0.7f);
        EXPECT_EQ(walker->getCurrentAnimationName(1), "Idle");
        seen.insert(walker->getSkeletonName());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Girls_New", "NBoy_New2"}));
}

// FruitChar is the character that walks in from the right along the
// bottom, whichever the shuffle made it.
TEST_F(LevelMapTest, SecondPageFruitCharIsTheCharacterFromTheRight) {
    struct End {
        Vec2 position;
        float scaleX;
    };
    const End ends[] = {
        {{896, 196}, -0.6f}, {{469, 112}, -0.6f}, {{148, 267}, 0.6f}, {{127, 105}, 0.6f}};
    const std::set<std::string> names{"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2"};
    std::set<std::string> fruitChars;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_NE(openMap(Page::Second, kTablet, seed), nullptr);
        ASSERT_EQ(names.count(FruitChar), 1u);
        fruitChars.insert(FruitChar);
        auto walkers = characters();
        ASSERT_EQ(walkers.size(), 4u);
        std::set<std::string> onScreen;
        for (auto* w : walkers)
            onScreen.insert(w->getSkeletonName());
        EXPECT_EQ(onScreen, names);

        // All have walked in by 4.3 s; the first idle queue comes at 5 s.
        wait(4.9);
        for (const End& end : ends) {
            engine::Skeleton* there = nullptr;
            for (auto* w : walkers)
                if (std::abs(w->getPositionX() - end.position.x) < 0.01f &&
                    std::abs(w->getPositionY() - end.position.y) < 0.01f)
                    there = w;
            ASSERT_NE(there, nullptr) << end.position.x << ", " << end.position.y;
            EXPECT_FLOAT_EQ(there->getScaleX(), end.scaleX);
            EXPECT_EQ(there->getCurrentAnimationName(1), "Idle");
            if (&end == &ends[0]) {
                EXPECT_EQ(there->getSkeletonName(), FruitChar);
            }
        }
        // It keeps its value after the page has gone.
        std::string chosen = FruitChar;
        map()->removeFromParent();
        wait(0.1);
        EXPECT_EQ(FruitChar, chosen);
    }
    EXPECT_GT(fruitChars.size(), 1u);
}

// A code with no game class: the icon's own steps happen, then nothing
// opens.
TEST_F(LevelMapTest, AnIconWithoutAGameClassOpensNothing) {
    LevelMapBase* page = openMap(Page::First);
    ASSERT_NE(page, nullptr);
    ActivityRegistry::remove(kFoodCourt);
    float backScale = page->backButton()->getScaleX();
    tapNode(page->icon(0));
    wait(1.0);
    // Nothing starts, so the map stays usable.
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_EQ(openGame(), nullptr);
    EXPECT_EQ(map(), page);
    EXPECT_EQ(page->backButton()->getScaleX(), backScale);
    EXPECT_TRUE(mapTouchOn());
}

// Input blocked by a scene fade never reaches the map.
TEST_F(LevelMapTest, TouchesDuringAFadeDoNothing) {
    launch();
    auto scene = LevelScreen::createScene();
    engine().director().replaceScene(scene, 0.25f);
    auto page = LevelScreen2::create();
    openActivity(scene->getChildren().front().get(), page);
    step(2);
    tapNode(page->icon(0));
    EXPECT_EQ(SelectedLevel, 0);
    wait(0.3);
    tapNode(page->icon(0));
    EXPECT_EQ(SelectedLevel, kFoodCourt);
}

// A map that goes (its store replaced) before its timers fire: nothing of
// it acts afterwards.
TEST_F(LevelMapTest, AMapThatGoesEarlyLeavesNoTimersBehind) {
    for (bool onIcon : {true, false}) {
        SCOPED_TRACE(onIcon);
        LevelMapBase* page = openMap(Page::Second);
        ASSERT_NE(page, nullptr);
        tapNode(onIcon ? page->icon(3) : page->backButton());
        engine().director().replaceScene(LevelScreen::createScene());
        step();
        auto* store = findByClass("LevelScreen");
        ASSERT_NE(store, nullptr);
        wait(1.0);
        EXPECT_EQ(findByClass("TestActivity"), nullptr);
        EXPECT_EQ(store->getChildByTag(kActivityTag), nullptr);
        EXPECT_TRUE(map_.expired());
    }
}

}  // namespace
