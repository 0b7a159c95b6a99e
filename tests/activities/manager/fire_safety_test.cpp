// Fire safety: four missing pieces from the side panel onto their outlines.
#include "activities/manager/ManagerTaskFixture.h"

namespace {

using namespace managertest;

// Where each outline belongs, in the layer's coordinates: item k is at index k - 1.
constexpr Vec2 kPlaces[] = {{190.59f, 600.48f}, {149.49f, 396.48f}, {237.55f, 403.81f},
                            {430, 251.18f},     {608.86f, 185.14f}, {447.42f, 714.95f},
                            {595.66f, 384.73f}, {654.36f, 663.59f}};
// The four panel slots from top to bottom, 120 apart.
constexpr float kSlotY[] = {644, 524, 404, 284};
// Far off the screen. A drag sprite waits here whenever its piece is not being dragged or sliding
// back.
constexpr Vec2 kParked{10000, 10000};

class FireSafetyTest : public ManagerTaskFixture {
  protected:
    FireSafty* open(engine::Size size = kTablet, uint64_t seed = 1) {
        return openOnStub<FireSafty>(kFireSlot, size, seed);
    }
    // Reads the item number out of a texture name: "Fire_Panel3.png" with "Fire_Panel%d" gives 3.
    // A name that doesn't match gives 0, which is no item, as items count from 1.
    static int itemOf(const Sprite& s, const char* pattern) {
        int item = 0;
        return std::sscanf(s.getTextureName().c_str(), pattern, &item) == 1 ? item : 0;
    }
    // The sprite that follows the finger is separate from the panel picture. It has z-order 10,
    // and its tag is the item number less one.
    static Sprite* dragItem(const engine::Node* layer, int item) {
        return sprite(layer, [&](const Sprite& s) {
            return s.getLocalZOrder() == 10 && s.getTag() == item - 1;
        });
    }
    // The ticks come in slot order, so ticks[n] belongs to the panel item n.
    static std::vector<Sprite*> ticks(const engine::Node* layer) {
        return sprites(layer,
                       [](const Sprite& s) { return s.getTextureName() == "CommonRight.png"; });
    }
    // A pick-up is seen by its sound, so an unchanged count means that the touch took nothing.
    size_t picks() {
        size_t n = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == "PickFireItem.mp3") ++n;
        return n;
    }
};

TEST_F(FireSafetyTest, FourMissingPiecesWaitInThePanelInAscendingOrder) {
    struct Case {
        engine::Size size;
        uint64_t seed;
    };
    for (const Case& c : {Case{kTablet, 1}, Case{kTablet, 5}, Case{kPhone, 2}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        FireSafty* layer = open(c.size, c.seed);
        // The panel and the ladder keep to the right edge of the screen, so their expected x grows
        // with iWidth.
        float edge = static_cast<float>(iWidth);
        auto panel = firePanelItems(layer);
        ASSERT_EQ(panel.size(), 4u);
        auto tickSprites = ticks(layer);
        ASSERT_EQ(tickSprites.size(), 4u);
        int previous = 0;
        for (size_t n = 0; n < panel.size(); ++n) {
            int item = itemOf(*panel[n], "Fire_Panel%d");
            // Strictly greater, so this rules out repeated items as well as a wrong order, and a
            // name that gave 0 fails on the first pass.
            EXPECT_GT(item, previous);
            previous = item;
            Vec2 slot{944 + edge, kSlotY[n]};
            EXPECT_EQ(panel[n]->getPosition(), slot);
            EXPECT_EQ(tickSprites[n]->getPosition(), slot);
            EXPECT_FALSE(tickSprites[n]->isVisible());
            Sprite* outline = fireOutline(layer, *panel[n]);
            ASSERT_NE(outline, nullptr);
            EXPECT_EQ(outline->getPosition(), kPlaces[item - 1]);
            Sprite* drag = dragItem(layer, item);
            ASSERT_NE(drag, nullptr);
            EXPECT_EQ(drag->getPosition(), kParked);
            EXPECT_EQ(drag->getTextureName(), "Fire_Sol" + std::to_string(item) + ".png");
        }
        // The other four stand in their places.
        auto solved = sprites(layer, [](const Sprite& s) {
            return s.getLocalZOrder() == 0 && textureStarts(s, "Fire_Sol");
        });
        EXPECT_EQ(solved.size(), 4u);

        // The hand comes in from the right towards the first missing piece.
        int first = itemOf(*panel[0], "Fire_Panel%d");
        // After two steps the hand has barely left its start, so it must be within a fifteenth of
        // the whole way.
        step(2);
        Vec2 hand = layer->hint()->hand()->getPosition();
        Vec2 from{1118, 596};
        EXPECT_LT((hand - from).length(), (kPlaces[first - 1] - from).length() / 15);

        bool phone = c.size.width == kPhone.width;
        auto* manager = findFirst([&](const engine::Node& n) {
            return n.className() == "Skeleton" && n.getParent() == layer;
        });
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getPosition(), (Vec2{-8, 2}));
        // On the phone the manager is scaled to nothing, so it is there but not seen.
        EXPECT_FLOAT_EQ(manager->getScaleX(), phone ? 0.0f : 0.8f);
        Sprite* background =
            sprite(layer, [](const Sprite& s) { return s.getTextureName() == "Fire_BG.jpg"; });
        EXPECT_FLOAT_EQ(background->getScaleX(), phone ? 1.26f : 1.0f);
        Sprite* ladder =
            sprite(layer, [](const Sprite& s) { return s.getTextureName() == "Fire_Ladder.png"; });
        EXPECT_EQ(ladder->getPosition(), (Vec2{946.42f + edge, 405.28f}));
    }
}

TEST_F(FireSafetyTest, APieceIsTakenWhenItCoversItsOutlinesCentre) {
    // One unit on either side of the limit: 1 puts the piece's left edge past the outline's
    // centre, -1 leaves it short.
    for (float margin : {1.0f, -1.0f}) {
        SCOPED_TRACE(margin);
        FireSafty* layer = open();
        Sprite* item = firePanelItems(layer)[1];
        Sprite* outline = fireOutline(layer, *item);
        int k = itemOf(*item, "Fire_Panel%d");
        Sprite* drag = dragItem(layer, k);
        Vec2 centreOfOutline = outline->getPosition();
        // Coming from the panel on the right, the piece stops with its left
        // edge just over (or just short of) the outline's centre.
        Vec2 to = centreOfOutline + Vec2{drag->getContentSize().width / 2 - margin, 0};
        pressAndMove(centre(item), to);
        bool taken = margin > 0;
        // Checked before the lift: a piece is taken during the move, as soon as it covers the
        // centre.
        EXPECT_EQ(outline->getTextureName(),
                  (taken ? "Fire_Sol" : "Fire_Puzzel") + std::to_string(k) + ".png");
        EXPECT_LT(drag->getPosition().distance(taken ? kParked : to), 0.01f);
        EXPECT_EQ(item->isVisible(), taken);
        EXPECT_EQ(ticks(layer)[1]->isVisible(), taken);
        lift(to);
        if (taken) {
            // The slot shows the piece with its tick and cannot be picked again.
            wait(0.4);
            size_t before = picks();
            dragBetween(centre(item), {500, 500});
            EXPECT_EQ(picks(), before);
            // The panel picture is back in its slot and stays there, although the drag over it was
            // tried.
            EXPECT_EQ(item->getPosition(), (Vec2{944, kSlotY[1]}));
        }
    }
}

TEST_F(FireSafetyTest, AWrongReleaseSlidesBackWithTouchesOffForAMoment) {
    FireSafty* layer = open();
    auto panel = firePanelItems(layer);
    int k = itemOf(*panel[0], "Fire_Panel%d");
    Sprite* drag = dragItem(layer, k);
    auto before = look(layer);
    dragBetween(centre(panel[0]), {520, 560});
    EXPECT_FALSE(panel[0]->isVisible());
    // A tenth of a second falls in the middle of the slide, so the piece must be between the
    // release at x 520 and the slot at 944.
    wait(0.1);
    // On its way back to the panel.
    EXPECT_GT(drag->getPositionX(), 520);
    EXPECT_LT(drag->getPositionX(), 944);
    // Touches are off: another piece cannot be picked yet.
    size_t picked = picks();
    tapNode(panel[2]);
    EXPECT_EQ(picks(), picked);
    EXPECT_TRUE(panel[2]->isVisible());
    // By 0.3 s the slide is over: the drag sprite is parked, the panel picture shows again, and
    // the layer looks as it did before the drag.
    wait(0.2);
    EXPECT_EQ(drag->getPosition(), kParked);
    EXPECT_TRUE(panel[0]->isVisible());
    EXPECT_EQ(look(layer), before);
    // The same tap that was ignored during the slide now picks the piece, so touches are on again.
    tapNode(panel[2]);
    EXPECT_EQ(picks(), picked + 1);
}

TEST_F(FireSafetyTest, TheTaskIsDoneOneSecondAfterTheFourthPiece) {
    FireSafty* layer = open();
    auto panel = firePanelItems(layer);
    for (Sprite* item : panel)
        dragBetween(centre(item), centre(fireOutline(layer, *item)));
    for (Sprite* tick : ticks(layer))
        EXPECT_TRUE(tick->isVisible());
    // 0.9 s and then 1.05 s after the last piece: the two checks close in on the one-second delay
    // from both sides.
    wait(0.9);
    EXPECT_TRUE(isDanger[kFireSlot]);
    EXPECT_FALSE(layer->hint()->nextButton()->isVisible());
    wait(0.15);
    EXPECT_FALSE(isDanger[kFireSlot]);
    EXPECT_TRUE(layer->hint()->nextButton()->isVisible());
    EXPECT_EQ(layer->hint()->nextButton()->getPosition(), (Vec2{818, 730}));
}

}  // namespace
