// The sale board: each category applies its own pictures, stickers stick
// only where they are dropped on a place, the picture is written with alpha
// and shown by the store (also after a restart), leaving early keeps the
// slot pending, the close runs once, and bad input changes nothing.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "activities/manager/ManagerTaskFixture.h"
#include "activities/manager/SaleBoard.h"
#include "app/AppConfig.h"
#include "engine/Engine.h"
#include "engine/render/Image.h"
#include "engine/services/FileSystem.h"
#include "engine/ui/ScrollView.h"
#include "kit/DaySolver.h"
#include "store/LevelScreen.h"

namespace {

using namespace managertest;
using engine::Node;

constexpr int kSaleBoardSlot = 2;
constexpr Vec2 kParked{10000, 10000};

std::string itemFile(int category, int choice) {
    return "SB_BoardItem" + std::to_string(category) + std::to_string(choice) + ".png";
}

class SaleBoardTest : public ManagerTaskFixture {
  protected:
    // Opened over a stub store, with the toy list slid in. On the phone
    // class the stub shrinks about the screen's centre as the store does.
    SaleBoard* open(engine::Size size = kTablet) {
        board_ = openOnStub<SaleBoard>(kSaleBoardSlot, size);
        if (size.width == kPhone.width) {
            stub()->setAnchorPoint({0.5f, 0.5f});
            stub()->setPosition(512, 384);
            stub()->setScaleX(0.8f);
        }
        wait(1.4);
        return board_;
    }
    Node* named(const std::string& name) { return findByName(name); }
    Sprite* sprite(const std::string& name) { return dynamic_cast<Sprite*>(named(name)); }
    engine::Button* button(const std::string& name) {
        return dynamic_cast<engine::Button*>(named(name));
    }
    static bool shownIn(const Node* node, const Node* list) {
        engine::Rect box = node->getWorldBoundingBox();
        return list->getWorldBoundingBox().containsPoint({box.midX(), box.midY()});
    }
    int soundsOf(const std::string& file) {
        int count = 0;
        for (const auto& e : events("sound", "play"))
            if (e.get("file").asString() == file) ++count;
        return count;
    }
    void zoomIn() {
        tapNode(named("Board"));
        wait(1.5);
        ASSERT_TRUE(board_->isZoomed());
    }
    // Scrolls the category list when the category is out of its view.
    void chooseCategory(int category) {
        Node* list = named("CategoryList");
        Node* target = named("Category" + std::to_string(category));
        if (!shownIn(target, list)) {
            engine::Rect box = list->getWorldBoundingBox();
            bool down = target->getWorldBoundingBox().midY() < box.minY();
            Vec2 low{box.midX(), box.minY() + 40}, high{box.midX(), box.maxY() - 40};
            dragBetween(down ? low : high, down ? high : low, 20);
            wait(0.5);
        }
        ASSERT_TRUE(shownIn(target, list)) << "category " << category;
        tapNode(target);
        wait(0.6);
        ASSERT_EQ(board_->currentCategory(), category);
    }
    // The first of the six of the prefix that its list shows.
    Node* firstShown(const std::string& prefix, const std::string& listName) {
        for (int k = 1; k <= 6; ++k)
            if (Node* n = named(prefix + std::to_string(k)); shownIn(n, named(listName))) return n;
        return nullptr;
    }
    std::vector<std::string> boardLook() {
        std::vector<std::string> out;
        for (int c = 1; c <= 5; ++c)
            out.push_back(sprite("BoardElement" + std::to_string(c))->getTextureName());
        for (int k = 1; k <= 6; ++k)
            out.push_back(sprite("StickerPlace" + std::to_string(k))->getTextureName());
        return out;
    }
    std::string picturePath() { return dataFolder() + "/" + kSharePictureName; }
    // A seed whose day draws the sale board among the manager tasks.
    uint64_t seedWithSaleBoard(engine::Size size) {
        for (uint64_t seed = 1; seed < 200; ++seed) {
            launch(size, seed);
            kit::DaySolver day(session());
            if (!day.enterStore().empty()) continue;
            auto tasks = day.storeSlots("managerTasks");
            if (std::find(tasks.begin(), tasks.end(), kSaleBoardSlot) != tasks.end()) return seed;
        }
        ADD_FAILURE() << "no seed draws the sale board";
        return 1;
    }
    Sprite* storeSaleBoard() { return sprite("SaleBoard"); }

    SaleBoard* board_ = nullptr;
};

TEST_F(SaleBoardTest, EachCategoryAppliesItsOwnPictures) {
    struct Case {
        int category;
        float scale;          // of the choice buttons (of the stickers in 6)
        const char* buttons;  // what the choice buttons show
    };
    const Case cases[] = {
        {2, 0.35f, "SB_BoardItem2"}, {3, 0.1f, "SB_BoardItem3"},  {4, 0.65f, "SB_PatternIcon"},
        {5, 0.1f, "SB_BoardItem5"},  {1, 0.25f, "SB_BoardItem1"}, {6, 0.45f, nullptr},
    };
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        open(size);
        zoomIn();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.category);
            chooseCategory(c.category);
            bool stickers = c.buttons == nullptr;
            for (int k = 1; k <= 6; ++k) {
                auto* choice = button("Choice" + std::to_string(k));
                EXPECT_FLOAT_EQ(choice->getScaleX(), stickers ? 0 : c.scale);
                EXPECT_EQ(choice->isEnabled(), !stickers);
                EXPECT_FLOAT_EQ(sprite("Sticker" + std::to_string(k))->getScaleX(),
                                stickers ? c.scale : 0);
                if (!stickers) {
                    EXPECT_EQ(choice->getNormalImageName(), c.buttons + std::to_string(k) + ".png");
                }
            }
            auto before = boardLook();
            Node* choice = firstShown("Choice", "ChoiceList");
            ASSERT_NE(choice, nullptr);
            tapNode(choice);
            wait(0.6);
            auto after = boardLook();
            if (stickers) {
                // A tap on a sticker is no choice: the board stays as it was.
                EXPECT_EQ(after, before);
                continue;
            }
            // Only the category's own element changes, to its board item
            // (pattern icons in 4 still apply board items).
            before[c.category - 1] = itemFile(c.category, choice->getTag());
            EXPECT_EQ(after, before);
            EXPECT_FALSE(isDanger[kSaleBoardSlot]);
        }
    }
}

TEST_F(SaleBoardTest, StickersStickOnlyWhereTheyAreDroppedOnAPlace) {
    struct Case {
        const char* name;
        int category;
        bool fromSticker;  // else from empty wall above the board
        Vec2 to;           // layer point; (0, 0): the centre of place 5
        int changedPlace;  // 0: none
    };
    const Case cases[] = {
        {"onto place 5", 6, true, {0, 0}, 5},
        {"outside every place", 6, true, {650, 600}, 0},
        {"into the gap between two places", 6, true, {263, 300}, 0},
        {"back onto the lists", 6, true, {850, 300}, 0},
        {"from nothing", 6, false, {0, 0}, 0},
        {"a hidden sticker in category 1", 1, true, {0, 0}, 0},
    };
    for (engine::Size size : {kTablet, kPhone}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (size.width == kPhone.width ? " phone" : ""));
            SaleBoard* board = open(size);
            zoomIn();
            if (c.category != 1) chooseCategory(c.category);
            Node* sticker = firstShown("Sticker", "ChoiceList");
            ASSERT_NE(sticker, nullptr);
            auto* list = dynamic_cast<engine::ScrollView*>(named("ChoiceList"));
            Vec2 scroll = list->getInnerContainerPosition();
            auto before = boardLook();
            clearEvents();

            // The press lands on the sticker's centre, where the hidden
            // choice button keeps its zero-size box.
            Vec2 from = c.fromSticker ? centre(sticker) : board->convertToWorldSpace({300, 740});
            Node* place5 = named("StickerPlace5");
            Vec2 to = c.to == Vec2{0, 0} ? centre(place5) : board->convertToWorldSpace(c.to);
            int number = std::stoi(sticker->getName().substr(std::string("Sticker").size()));
            pressAndMove(from, to);
            bool picked = c.fromSticker && c.category == 6;
            EXPECT_EQ(board->stateForDump().get("dragged").asNumber(),
                      picked ? number - 1 : SaleBoard::kNoSticker);
            // While a sticker is dragged its list holds still.
            if (picked) {
                EXPECT_EQ(list->getInnerContainerPosition(), scroll);
            }
            lift(to);
            wait(1.2);

            auto after = boardLook();
            if (c.changedPlace) before[5 + c.changedPlace - 1] = itemFile(6, number);
            EXPECT_EQ(after, before);
            EXPECT_EQ(soundsOf("successparticle.mp3"), c.changedPlace ? 1 : 0);
            EXPECT_EQ(sprite("DragGhost")->getPosition(), kParked);
            EXPECT_EQ(board->stateForDump().get("dragged").asNumber(), SaleBoard::kNoSticker);
            if (picked) {
                EXPECT_EQ(list->getInnerContainerPosition(), scroll);
            }
            EXPECT_TRUE(list->isTouchEnabled());
            // Stickers do not finish the task.
            EXPECT_TRUE(isDanger[kSaleBoardSlot]);
        }
    }
}

TEST_F(SaleBoardTest, ThePictureIsWrittenWithAlphaAndShownByTheStoreAlsoAfterARestart) {
    std::vector<engine::Image> pictures;
    for (engine::Size size : {kTablet, kPhone}) {
        SCOPED_TRACE(size.width);
        std::filesystem::remove(picturePath());
        uint64_t seed = seedWithSaleBoard(size);
        kit::DaySolver day(session());
        ASSERT_EQ(day.cleanFloor(), "");
        Sprite* shown = storeSaleBoard();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getTextureName(), "Zestora.png");
        clearEvents();
        ASSERT_EQ(day.doManagerTask(kSaleBoardSlot), "");

        auto saved = events("file", "saved");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].get("path").asString(), picturePath());
        auto picture = engine::loadImageFile(picturePath());
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width(), 1024);
        EXPECT_EQ(picture->height(), 768);
        // Only the toy and the board are drawn: the rest stays transparent.
        EXPECT_EQ(picture->pixel(5, 5).a, 0);
        EXPECT_EQ(picture->pixel(1000, 700).a, 0);
        EXPECT_EQ(picture->pixel(666, 768 - 333).a, 255);  // the board
        EXPECT_EQ(picture->pixel(233, 768 - 389).a, 255);  // the toy
        // Written beside and renamed: no temporary file is left.
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder()))
            EXPECT_EQ(entry.path().filename().string().rfind("Zestora.png.", 0), std::string::npos);

        // The store's sale board shows the file just written, read from disk.
        ASSERT_EQ(storeSaleBoard(), shown);
        EXPECT_EQ(shown->getTextureName(), picturePath());
        EXPECT_FLOAT_EQ(shown->getScaleX(), 0.32f);
        ASSERT_EQ(shown->getTexture()->image()->width(), 1024);
        EXPECT_EQ(std::memcmp(shown->getTexture()->image()->data(), picture->data(),
                              size_t(1024) * 768 * 4),
                  0);
        pictures.push_back(*picture);

        // A new run with the same writable folder shows it too.
        relaunch(size, seed);
        ASSERT_EQ(kit::DaySolver(session()).enterStore(), "");
        ASSERT_NE(storeSaleBoard(), nullptr);
        EXPECT_EQ(storeSaleBoard()->getTextureName(), picturePath());
    }
    // The phone's shrink of the store is not in the picture.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), size_t(1024) * 768 * 4), 0);
}

TEST_F(SaleBoardTest, APictureThatCannotBeWrittenLeavesTheStoreItsPictureAndTheDayGoesOn) {
    seedWithSaleBoard(kTablet);
    // A folder where the picture should go: the file cannot be put there.
    std::filesystem::create_directory(picturePath());
    kit::DaySolver day(session());
    ASSERT_EQ(day.cleanFloor(), "");
    Sprite* shown = storeSaleBoard();
    auto before = shown->getTexture();
    clearEvents();
    ASSERT_EQ(day.doManagerTask(kSaleBoardSlot), "");

    EXPECT_EQ(countEvents("file", "saved"), 0u);
    auto failed = events("file", "failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].get("name").asString(), "Zestora.png");
    EXPECT_EQ(shown->getTexture(), before);
    EXPECT_FALSE(isDanger[kSaleBoardSlot]);
    EXPECT_EQ(findByName("TaskMark2")->getTag(), 999);
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_TRUE(std::filesystem::is_directory(picturePath()));
}

TEST_F(SaleBoardTest, LeftEarlyTheSlotStaysPendingAndCanBePlayedAgain) {
    seedWithSaleBoard(kTablet);
    kit::DaySolver day(session());
    ASSERT_EQ(day.cleanFloor(), "");
    Node* mark = findByName("TaskMark2");
    engine::Rect box = mark->getWorldBoundingBox();
    tap({box.midX() + box.size.width / 4, box.midY()});
    wait(2.1);
    auto* board = dynamic_cast<SaleBoard*>(findByClass("SaleBoard"));
    ASSERT_NE(board, nullptr);
    tapNode(firstShown("Toy", "ToyList"));
    wait(0.6);
    clearEvents();
    tapNode(board->hint()->previousButton());
    ASSERT_TRUE(session().answerAlert(-1));
    step();
    // The picture is saved at once; the store waits 2 s for the return.
    EXPECT_EQ(countEvents("file", "saved"), 1u);
    EXPECT_TRUE(board->isClosing());
    EXPECT_EQ(SelectedLevel, kSaleBoard);
    wait(2.1);
    EXPECT_EQ(findByClass("SaleBoard"), nullptr);
    EXPECT_EQ(SelectedLevel, 0);
    EXPECT_TRUE(isDanger[kSaleBoardSlot]);
    EXPECT_EQ(mark->getTag(), kSaleBoardSlot);
    EXPECT_EQ(storeSaleBoard()->getTextureName(), picturePath());
    EXPECT_TRUE(day.storeState().get("touchEnabled").asBool());

    ASSERT_EQ(day.doManagerTask(kSaleBoardSlot), "");
    EXPECT_FALSE(isDanger[kSaleBoardSlot]);
    EXPECT_EQ(mark->getTag(), 999);
}

TEST_F(SaleBoardTest, TheCloseRunsOnceAndRestoresTheOpenersScale) {
    for (engine::Size size : {kTablet, kPhone}) {
        for (bool layerGoesFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(size.width) + (layerGoesFirst ? " layer removed" : ""));
            SaleBoard* board = open(size);
            EXPECT_FLOAT_EQ(board->getScaleX(), 1.0f);
            EXPECT_EQ(kit::DaySolver(session()).solveSaleBoard(board), "");
            Sprite* next = board->hint()->nextButton();
            wait(0.6);
            ASSERT_EQ(next->getNumberOfRunningActions(), 1);
            tapNode(next);
            EXPECT_TRUE(board->isClosing());
            EXPECT_FALSE(board->stateForDump().get("touchEnabled").asBool());
            EXPECT_FLOAT_EQ(board->getScaleX(), 1.0f);
            // A second tap, the back key and a late leave confirmation all
            // come to nothing.
            wait(0.6);
            tapNode(next);
            back();
            step();
            EXPECT_EQ(countEvents("alert", "show"), 0u);
            board->PopView();
            if (layerGoesFirst) board->removeFromParent();
            wait(2.1);
            std::vector<std::string> expected;
            if (!layerGoesFirst) expected = {"CheckManager", "checkAd"};
            EXPECT_EQ(stub()->calls, expected);
            EXPECT_EQ(countEvents("file", "saved"), 1u);
            EXPECT_EQ(stub()->getChildByTag(kActivityTag), nullptr);
        }
    }
}

TEST_F(SaleBoardTest, TapsDuringAnimationsAndRepeatedChoicesDoNothing) {
    SaleBoard* board = open();
    Sprite* hand = board->hint()->hand();
    Node* boardSprite = named("Board");

    // The first toy gives the board hint, once.
    tapNode(firstShown("Toy", "ToyList"));
    EXPECT_EQ(sprite("DisplayToy")->getTextureName(),
              "SB_Toy" + firstShown("Toy", "ToyList")->getName().substr(3) + ".png");
    EXPECT_NE(hand->getPosition(), kParked);
    // A second press during the bounce is ignored.
    clearEvents();
    tapNode(firstShown("Toy", "ToyList"));
    EXPECT_EQ(soundsOf("TapSound.mp3"), 0);

    // The board zooms once, however often it is tapped while it moves.
    tapNode(boardSprite);
    EXPECT_EQ(hand->getPosition(), kParked);
    for (int i = 0; i < 4; ++i) {
        step(6);
        tapNode(boardSprite);
    }
    wait(1.5);
    EXPECT_EQ(soundsOf("TapSound.mp3"), 1);
    EXPECT_TRUE(board->isZoomed());
    EXPECT_FLOAT_EQ(boardSprite->getScaleX(), 1.0f);
    EXPECT_EQ(findAll([](const Node& n) { return n.getTag() == SaleBoard::kBackMenuTag; }).size(),
              1u);
    EXPECT_FLOAT_EQ(board->hint()->previousButton()->getScaleX(), 0.0f);

    // The current category again: no sound, no bounce.
    clearEvents();
    tapNode(named("Category1"));
    EXPECT_EQ(soundsOf("TapSound.mp3"), 0);
    EXPECT_EQ(named("Category1")->getNumberOfRunningActions(), 0);

    // The sticker hint comes the first time category 6 is chosen only.
    chooseCategory(6);
    EXPECT_NE(hand->getPosition(), kParked);
    Node* sticker = firstShown("Sticker", "ChoiceList");
    dragBetween(centre(sticker), centre(named("StickerPlace1")));
    EXPECT_EQ(hand->getPosition(), kParked);
    wait(1.1);
    // A category chosen while a sticker still bounces hides it for good.
    tapNode(sticker);
    step(6);
    chooseCategory(5);
    wait(0.6);
    EXPECT_FLOAT_EQ(sticker->getScaleX(), 0.0f);
    chooseCategory(6);
    EXPECT_EQ(hand->getPosition(), kParked);

    // A finger that scrolls the category list and lifts on a category
    // chooses nothing.
    Node* category5 = named("Category5");
    ASSERT_TRUE(shownIn(category5, named("CategoryList")));
    dragBetween(centre(category5), centre(category5) + Vec2{0, 20});
    wait(0.6);
    EXPECT_EQ(board->currentCategory(), 6);

    // Back to the toys without a choice applied: no next button; a toy now
    // gives no second board hint.
    Node* back = named("BackMenu");
    tapNode(back->getChildren().front().get());
    wait(1.2);
    EXPECT_EQ(named("BackMenu"), nullptr);
    EXPECT_FLOAT_EQ(board->hint()->previousButton()->getScaleX(), 1.0f);
    EXPECT_FALSE(board->hint()->nextButton()->isVisible());
    EXPECT_TRUE(isDanger[kSaleBoardSlot]);
    tapNode(firstShown("Toy", "ToyList"));
    EXPECT_EQ(hand->getPosition(), kParked);
}

}  // namespace
