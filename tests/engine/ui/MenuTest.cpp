/*
 * Sends touches through the director to a menu of two image items and checks which callbacks run,
 * which item is selected and which touches reach a listener underneath. The fixture puts both
 * items into one menu in the running scene, and their callbacks raise a counter each. Whether a
 * touch belongs to the menu is settled where it starts; the item that runs is the one under the
 * finger when it ends.
 */
#include "engine/ui/Menu.h"

#include <vector>

#include "UiTestKit.h"

namespace uitest {
namespace {

using engine::Menu;
using engine::MenuItemImage;
using engine::Vec2;

// Two 80 x 40 items: A at (200, 200), B at (400, 200).
class MenuTest : public UiTest {
  protected:
    MenuTest() {
        a = MenuItemImage::create("item.png", "pressed.png", [this](MenuItemImage*) { ++runsA; });
        // The empty second name means that B has no selected image.
        b = MenuItemImage::create("item.png", "", [this](MenuItemImage*) { ++runsB; });
        a->setPosition(200, 200);
        b->setPosition(400, 200);
        menu = Menu::create({a, b});
        scene_->addChild(menu);
    }

    std::shared_ptr<MenuItemImage> a, b;
    std::shared_ptr<Menu> menu;
    int runsA = 0, runsB = 0;
};

TEST_F(MenuTest, EachWayATouchCanGo) {
    struct Case {
        const char* name;
        Vec2 start;
        std::vector<Vec2> moves;
        bool systemCancel;
        int expectedA, expectedB;
    };
    // B spans x 360 to 440 and y 180 to 220, so its corner case also shows that the edge counts as
    // inside. In the last case the finger moves from the gap onto A, and A must stay idle because
    // the touch was never the menu's.
    const std::vector<Case> cases = {
        {"tap on A", {200, 200}, {}, false, 1, 0},
        {"tap on B's corner", {440, 220}, {}, false, 0, 1},
        {"off A and released outside", {200, 200}, {{200, 300}}, false, 0, 0},
        {"off A and back on", {200, 200}, {{200, 300}, {210, 195}}, false, 1, 0},
        {"from A over to B", {200, 200}, {{400, 200}}, false, 0, 1},
        {"system cancel on A", {200, 200}, {}, true, 0, 0},
        {"between the items", {300, 200}, {{200, 200}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one menu, so the counters start afresh for each.
        runsA = runsB = 0;
        director().touchBegan(c.start);
        // A touch that starts between the items does not belong to the menu.
        bool claimed = a->getWorldBoundingBox().containsPoint(c.start) ||
                       b->getWorldBoundingBox().containsPoint(c.start);
        // The touch ends at the last point it moved to, or at its start if it never moved.
        Vec2 last = c.start;
        for (Vec2 m : c.moves) {
            step();
            director().touchMoved(m);
            last = m;
            // Only the item under the finger is selected.
            EXPECT_EQ(a->isSelected(), claimed && a->getWorldBoundingBox().containsPoint(m));
            EXPECT_EQ(b->isSelected(), claimed && b->getWorldBoundingBox().containsPoint(m));
        }
        step();
        if (c.systemCancel)
            director().touchCancelled(last);
        else
            director().touchEnded(last);
        step();
        EXPECT_EQ(runsA, c.expectedA);
        EXPECT_EQ(runsB, c.expectedB);
        // Every ending, a cancel included, has to leave both items unselected, or the next case
        // would start from a stale selection.
        EXPECT_FALSE(a->isSelected());
        EXPECT_FALSE(b->isSelected());
    }
}

TEST_F(MenuTest, SelectedItemShowsItsSelectedImage) {
    director().touchBegan({200, 200});
    EXPECT_EQ(a->getShownTexture()->name(), "pressed.png");
    director().touchEnded({200, 200});
    EXPECT_EQ(a->getShownTexture()->name(), "item.png");
    // Without a selected image the normal one stays.
    director().touchBegan({400, 200});
    EXPECT_EQ(b->getShownTexture()->name(), "item.png");
    director().touchEnded({400, 200});
}

TEST_F(MenuTest, DisabledMenusAndItemsRunNothingAndLetTouchesThrough) {
    auto backstop = addBackstop();
    a->setEnabled(false);
    tap({200, 200});
    tap({400, 200});
    EXPECT_EQ(runsA, 0);
    EXPECT_EQ(runsB, 1);
    // The tap on disabled A got through to the backstop; the tap on B was swallowed by the menu.
    EXPECT_EQ(backstop->began, 1);

    menu->setEnabled(false);
    tap({400, 200});
    EXPECT_EQ(runsB, 1);
    EXPECT_EQ(backstop->began, 2);

    menu->setEnabled(true);
    // Hiding an item takes it out of play just as disabling does, even in an enabled menu.
    b->setVisible(false);
    tap({400, 200});
    EXPECT_EQ(runsB, 1);
}

// The menu leaves the scene while it is still handling the touch. The fixture's own pointer keeps
// the object alive, and the second tap must no longer reach it, so the count stays at 1.
TEST_F(MenuTest, CallbackMayRemoveTheMenu) {
    a->setCallback([this](MenuItemImage*) {
        ++runsA;
        menu->removeFromParent();
    });
    tap({200, 200});
    tap({200, 200});
    EXPECT_EQ(runsA, 1);
}

}  // namespace
}  // namespace uitest
