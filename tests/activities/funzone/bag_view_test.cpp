// Bag packing opened from the second map: the unlock it persists, the belt
// and the bags through a whole game, and the drops and touches that must
// change nothing.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Label.h"
#include "funzone_fixture.h"

namespace funzonetest {
namespace {

constexpr int kBags = 4, kTools = 8;
// From a pack until the bag shows its next wish (0.3 s wait, 0.5 s jump).
constexpr double kRefillAfter = 0.85;
constexpr double kFallSeconds = 0.2;
// Layer points where nothing takes a touch or a tool.
constexpr Vec2 kEmptyFloor{300, 560};
constexpr Vec2 kNoBag{512, 520};

class BagViewTest : public FunZoneFixture {
  protected:
    ActivityLayer* open(engine::Size size = kTablet, uint64_t seed = 1) {
        game_ = openGame(kBagViewIcon, size, seed);
        return game_;
    }
    engine::Sprite* bag(int i) {
        return dynamic_cast<engine::Sprite*>(game_->getChildByName("Bag" + std::to_string(i)));
    }
    engine::Sprite* tool(int i) {
        engine::Node* segment = game_->getChildByName("BeltSegment" + std::to_string(i / 4));
        return dynamic_cast<engine::Sprite*>(
            segment ? segment->getChildByName("BeltTool" + std::to_string(i)) : nullptr);
    }
    engine::Json bagState(int i) { return state(game_).get("bags").asArray()[i]; }
    int wants(int i) { return static_cast<int>(bagState(i).get("wants").asNumber()); }
    bool shown(int i) { return bagState(i).get("shown").asBool(); }
    bool jumping(int i) { return bagState(i).get("jumping").asBool(); }
    int packsLeft() { return stateInt(game_, "packsLeft"); }
    bool dragging() { return state(game_).get("dragging").asBool(); }
    std::string counterText() {
        auto* label = dynamic_cast<engine::Label*>(findByName("PacksLeft"));
        return label ? label->getString() : std::string();
    }
    std::vector<int> wishes() {
        std::vector<int> out;
        for (int i = 0; i < kBags; ++i)
            out.push_back(wants(i));
        return out;
    }
    std::vector<int> beltNumbers() {
        std::vector<int> out;
        for (int i = 0; i < kTools; ++i)
            out.push_back(tool(i)->getTag());
        return out;
    }
    // A shown belt tool of the number with its centre on screen below the
    // line where picks stop; null when there is none. (The drops here take
    // one frame, so the belt does not move under the finger.)
    engine::Sprite* takeable(int number) {
        for (int i = 0; i < kTools; ++i) {
            engine::Sprite* t = tool(i);
            float y = game_->convertToNodeSpace(centreOf(t)).y;
            if (t->getTag() == number && t->isVisible() && y >= 10 && y <= 590) return t;
        }
        return nullptr;
    }
    // Down, one move to the target and up, all in one frame, so nothing
    // moves in between.
    void dropAt(Vec2 from, Vec2 to) {
        session().touchDown(from);
        session().touchMove(to);
        session().touchUp(to);
    }
    engine::Sprite* otherThan(const engine::Sprite* picked) {
        for (int number = 1; number <= kTools; ++number)
            if (engine::Sprite* t = takeable(number); t && t != picked) return t;
        return nullptr;
    }
    int lastPacked() { return stateInt(game_, "lastPacked"); }
    bool draggedParked() { return findByName("DraggedTool")->getPosition() == Vec2{10000, 10000}; }

    ActivityLayer* game_ = nullptr;
};

struct UnlockCase {
    int stored;  // -1: never stored
    int expected;
};

TEST_F(BagViewTest, WinRaisesUnlockLevelToThreeAndNeverLowersIt) {
    const UnlockCase cases[] = {{-1, 3}, {2, 3}, {5, 5}};
    for (const UnlockCase& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        ASSERT_NE(open(), nullptr);
        engine::SettingsStore& settings = engine().settings();
        if (c.stored >= 0) {
            settings.setInt(kKeyUnlockLevel, c.stored);
            ASSERT_TRUE(settings.flush());
        }
        ASSERT_EQ(solver().solveBag(game_), "");
        EXPECT_EQ(settings.getInt(kKeyUnlockLevel), c.expected);

        // A new run on the same writable folder reads it back.
        relaunch();
        EXPECT_EQ(engine().settings().getInt(kKeyUnlockLevel), c.expected);
    }
}

TEST_F(BagViewTest, WholeGameKeepsTheBeltWholeAndHidesABagInEachOfTheLastFourPacks) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(wishes(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(counterText(), "20");
    std::set<int> hidden;
    for (int pack = 1; pack <= 20; ++pack) {
        SCOPED_TRACE("pack " + std::to_string(pack));
        ASSERT_EQ(solver().packBag(game_), "");
        EXPECT_EQ(packsLeft(), 20 - pack);
        EXPECT_EQ(counterText(), std::to_string(20 - pack));
        // Every number once on the belt; the fourth of the first segment
        // keeps its number through every wrap.
        std::vector<int> numbers = beltNumbers();
        EXPECT_EQ(numbers[3], 4);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

        if (pack < 16) continue;
        int served = lastPacked();
        ASSERT_GE(served, 0);
        wait(kRefillAfter);
        if (pack == 16) {
            for (int i = 0; i < kBags; ++i)
                EXPECT_TRUE(shown(i)) << "bag " << i;
            continue;
        }
        EXPECT_FALSE(shown(served));
        hidden.insert(served);
        EXPECT_EQ(static_cast<int>(hidden.size()), pack - 16);
    }
    EXPECT_TRUE(state(game_).get("won").asBool());
    EXPECT_TRUE(game_->hint()->nextButton()->isVisible());
}

enum class Miss { WrongBag, NoBag, WantedBagWhileItJumps };

TEST_F(BagViewTest, MissedDropsChangeNothingAndTheToolFallsAway) {
    for (Miss miss : {Miss::WrongBag, Miss::NoBag, Miss::WantedBagWhileItJumps}) {
        SCOPED_TRACE(static_cast<int>(miss));
        ASSERT_NE(open(), nullptr);
        engine::Sprite* picked = nullptr;
        Vec2 target;
        if (miss == Miss::WantedBagWhileItJumps) {
            // Packs until a jumping bag, its next wish shown, wants a tool
            // the belt holds within reach.
            for (int guard = 0; guard < 19 && !picked; ++guard) {
                ASSERT_EQ(solver().packBag(game_), "");
                int served = lastPacked();
                ASSERT_GE(served, 0);
                wait(kRefillAfter);
                ASSERT_TRUE(jumping(served));
                picked = takeable(wants(served));
                // and another one for a touch while the tool falls
                if (picked && !otherThan(picked)) picked = nullptr;
                target = centreOf(bag(served));
            }
            ASSERT_NE(picked, nullptr);
        } else {
            // At the start the bags want 1 to 4, in order.
            picked = tool(0);
            target = miss == Miss::WrongBag ? centreOf(bag(1)) : game_->convertToWorldSpace(kNoBag);
        }
        int left = packsLeft();
        std::vector<int> wishesBefore = wishes();
        dropAt(centreOf(picked), target);

        EXPECT_EQ(packsLeft(), left);
        EXPECT_EQ(counterText(), std::to_string(left));
        EXPECT_FALSE(picked->isVisible());
        EXPECT_TRUE(dragging());
        // A touch while the tool falls takes nothing.
        engine::Sprite* other = otherThan(picked);
        ASSERT_NE(other, nullptr);
        engine::Node* dragged = findByName("DraggedTool");
        session().touchDown(centreOf(other));
        session().touchMove(centreOf(bag(0)));
        EXPECT_TRUE(other->isVisible());
        EXPECT_NE(centreOf(dragged), centreOf(bag(0)));
        session().touchUp(centreOf(bag(0)));

        wait(kFallSeconds + 0.05);
        EXPECT_FALSE(dragging());
        EXPECT_FALSE(dragged->isVisible());
        EXPECT_FALSE(picked->isVisible());
        EXPECT_EQ(packsLeft(), left);
        if (miss != Miss::WantedBagWhileItJumps) {
            EXPECT_EQ(wishes(), wishesBefore);
        }
    }
}

struct IdleTouch {
    const char* name;
    bool fromTool;  // from the first segment's fourth tool, above 600
    Vec2 from;      // otherwise from this layer point
};

TEST_F(BagViewTest, TouchesAboveTheBeltLineOrOnNothingPickNothing) {
    const IdleTouch cases[] = {
        {"tool above 600", true, {}},
        {"empty floor", false, kEmptyFloor},
        {"a bag", false, {212, 382}},
    };
    for (const IdleTouch& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(), nullptr);
        // The fourth tool (number 4, wanted by bag 3) stands at 685.
        Vec2 from = c.fromTool ? centreOf(tool(3)) : game_->convertToWorldSpace(c.from);
        if (c.fromTool) {
            ASSERT_GE(game_->convertToNodeSpace(from).y, 600.0f);
        }
        Vec2 beltBefore = findByName("BeltSegment0")->getPosition();
        solver().dragBetween(from, centreOf(bag(3)));

        EXPECT_FALSE(dragging());
        EXPECT_TRUE(draggedParked());
        EXPECT_EQ(packsLeft(), 20);
        for (int i = 0; i < kTools; ++i)
            EXPECT_TRUE(tool(i)->isVisible());
        // The belt starts only with a pick.
        wait(0.5);
        EXPECT_FALSE(state(game_).get("beltStarted").asBool());
        EXPECT_EQ(findByName("BeltSegment0")->getPosition(), beltBefore);
    }
}

}  // namespace
}  // namespace funzonetest
