// A locked cake option in the desktop player: clicked through the oven to
// the panels, the option asks for a rewarded video; the player's overlay
// plays it to its end and the reward unlocks the option, or, offline, the
// "Alert" message box comes and nothing unlocks.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "activities/customer/CakeView.h"
#include "app/Globals.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/ActivityLayer.h"
#include "player/PlayerHarness.h"

using engine::Node;
using engine::Vec2;

namespace {

Node* named(Node* root, const std::string& name) {
    for (const auto& child : root->getChildren()) {
        if (child->getName() == name) return child.get();
        if (Node* found = named(child.get(), name)) return found;
    }
    return nullptr;
}

Vec2 centreOf(const Node* node) {
    engine::Rect box = node->getWorldBoundingBox();
    return {box.midX(), box.midY()};
}

TEST(DesktopPlayer, ALockedCakeOptionUnlocksAtTheEndOfItsRewardedVideo) {
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        HeadlessPlayer h({.offline = offline});
        h.frames(kTitleReadyFrames);
        // The cake over a plain host scene, as the store opens it.
        LevelTag = 3;
        isBuyer[3] = true;
        auto scene = engine::Scene::create();
        auto host = engine::Layer::create();
        scene->addChild(host);
        h.session().engine().director().replaceScene(scene);
        h.frames(1);
        auto cake = CakeView::create();
        ASSERT_NE(cake, nullptr);
        openActivity(host.get(), cake);
        // The overlay's full-screen ad comes first; a click closes it.
        h.frames(40);
        if (!offline) {
            ASSERT_EQ(h.shell().shownAd(), "gameover");
            h.click({512, 384});
        }
        h.frames(2);
        ASSERT_EQ(h.shell().shownAd(), "");
        auto at = [&](const char* name) { return centreOf(named(cake.get(), name)); };
        auto spot = [&](const char* name) {
            return cake->convertToWorldSpace(named(cake.get(), name)->getPosition());
        };
        auto stage = [&] {
            return static_cast<int>(cake->stateForDump().get("buttonStage").asNumber());
        };

        h.click(at("DoorHandle"));
        h.frames(20);
        h.drag(at("Cupcake"), spot("OvenSpot"), 12);
        h.frames(30);
        h.click(at("DoorBottom"));
        h.frames(40);
        h.click(at("OvenButton"));
        h.frames(200);
        ASSERT_EQ(stage(), 6);
        h.click(at("OvenButton"));
        h.frames(30);
        h.click(at("DoorHandle"));
        h.frames(20);
        h.drag(at("Cupcake"), spot("PlateSpot"), 12);
        h.frames(80);
        h.click(at("CategoryButton2"));
        h.frames(40);
        ASSERT_EQ(cake->currentCategory(), 2);
        // Option 8 is locked and in sight at the top of the list.
        ASSERT_TRUE(cake->isLocked(2, 8));
        h.click(at("OptionButton8"));
        h.frames(1);
        EXPECT_EQ(buyCake, 8);
        if (offline) {
            EXPECT_EQ(h.shell().shownAd(), "");
            ASSERT_EQ(h.shell().panels().size(), 1u);
            EXPECT_EQ(h.shell().panels().back().title, "Alert");
            ASSERT_TRUE(h.clickPanelButton("OK"));
        } else {
            ASSERT_EQ(h.shell().shownAd(), "rewarded");
            h.frames(DesktopShell::kAdFrames);
            EXPECT_EQ(h.shell().shownAd(), "");
        }
        h.frames(2);
        EXPECT_EQ(cake->isLocked(2, 8), offline);
        EXPECT_TRUE(cake->isLocked(1, 8));
        EXPECT_FALSE(isCheck);
        EXPECT_EQ(named(cake.get(), "OptionButton8")->getChildByName("LockBadge")->isVisible(),
                  offline);
    }
}

}  // namespace
