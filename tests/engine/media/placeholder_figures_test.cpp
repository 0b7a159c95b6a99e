// Placeholder figures: every skeleton the manifest lists is a drawn figure of
// the manifest's size whose animations move it, the characters are told
// apart, the car's body slots differ, the pictures are deterministic, the
// labelled boxes come back when names are shown, a missing emoji font still
// gives a head, and the figure table's bad lines are skipped.
#include "engine/media/PlaceholderFigures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/FxFixture.h"
#include "engine/media/Placeholders.h"
#include "engine/media/Skeleton.h"

namespace {

using engine::Image;
using engine::Skeleton;

constexpr int kTrack = 1;

std::string projectFile(const std::string& name) {
    return std::string(ZESTORA_ASSET_ROOT) + "/" + name;
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The skeleton names the project's manifest lists, in its order.
std::vector<std::string> manifestSkeletons() {
    std::vector<std::string> names;
    std::istringstream lines(readText(projectFile("placeholders.txt")));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, name;
        if (fields >> kind >> name && kind == "skeleton") names.push_back(name);
    }
    return names;
}

// Pixels that differ between two pictures of the same size.
size_t differingPixels(const Image& a, const Image& b) {
    size_t count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) ++count;
    return count;
}

class FigureTest : public fxtest::FxFixture {
  protected:
    std::string assetRoot() const override { return ZESTORA_ASSET_ROOT; }

    std::shared_ptr<Skeleton> addFigure(const std::string& name) {
        auto figure = Skeleton::createWithFiles(name + ".json", name + ".atlas");
        if (figure) scene_->addChild(figure);
        return figure;
    }
    // The figure alone, its box filling the picture.
    static Image picture(Skeleton& figure) {
        const engine::Size box = figure.getContentSize();
        figure.setPosition(box.width / 2, 0);
        return render(figure, static_cast<int>(box.width), static_cast<int>(box.height));
    }
};

TEST(FigureTable, CoversEveryManifestSkeletonAndReadsCleanly) {
    std::vector<std::string> messages;
    auto table = engine::FigureTable::parse(readText(projectFile("figures.txt")), &messages);
    EXPECT_TRUE(messages.empty()) << messages.front();
    for (const std::string& name : manifestSkeletons())
        EXPECT_TRUE(table.has(name)) << name;
}

TEST(FigureTable, UnreadableLinesAreSkippedWithAMessageNamingThem) {
    std::vector<std::string> messages;
    auto table = engine::FigureTable::parse(
        "# looks\n"
        "Kid person 1F467 #ff0000 #00ff00 #0000ff #111111 # a note\n"  // 2
        "Short person 1F467 #ff0000\n"                                 // 3
        "Odd robot\n"                                                  // 4
        "Paint car #12345\n"                                           // 5
        "Face sun nothex\n"                                            // 6
        "Day sun\n"                                                    // 7
        "Alarm clock #ff0000 at 24:00\n"                               // 8
        "Tick clock at 7:05\n",                                        // 9
        &messages);
    EXPECT_TRUE(table.has("Kid"));
    EXPECT_TRUE(table.has("Day"));
    EXPECT_EQ(table.look("Day").kind, engine::FigureKind::Sun);
    EXPECT_EQ(table.look("Tick").kind, engine::FigureKind::Clock);
    EXPECT_EQ(table.look("Tick").minutes, 7 * 60 + 5);
    for (const char* skipped : {"Short", "Odd", "Paint", "Face", "Alarm"})
        EXPECT_FALSE(table.has(skipped)) << skipped;
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_NE(messages[0].find("line 3"), std::string::npos) << messages[0];
    EXPECT_NE(messages[3].find("line 6"), std::string::npos) << messages[3];
    EXPECT_NE(messages[4].find("line 8"), std::string::npos) << messages[4];
    // A name without a line is still somebody, the same one every time.
    EXPECT_EQ(table.look("Stranger").kind, engine::FigureKind::Person);
    EXPECT_EQ(table.look("Stranger").colours, table.look("Stranger").colours);
}

// Every manifest skeleton: a figure, not a filled box, of the manifest's size
// standing on its position; each animation lasts the placeholder second and
// moves the picture while the box stays put.
TEST_F(FigureTest, EveryManifestSkeletonIsAnAnimatedFigureOfItsSize) {
    const auto& manifest = engine_->placeholders();
    for (const std::string& name : manifestSkeletons()) {
        SCOPED_TRACE(name);
        auto entry = manifest.skeleton(name);
        ASSERT_TRUE(entry);
        auto figure = addFigure(name);
        ASSERT_TRUE(figure);
        EXPECT_TRUE(figure->isPlaceholder());
        step(2);
        EXPECT_FALSE(figure->picturesDrawn());  // made and stepped, never shown
        EXPECT_EQ(figure->getContentSize(), entry->size);
        EXPECT_EQ(figure->getAnchorPoint(), engine::Vec2(0.5f, 0));
        for (const std::string& slot : entry->slots)
            EXPECT_NE(figure->findSlot(slot), nullptr) << slot;

        const Image still = picture(*figure);
        EXPECT_TRUE(figure->picturesDrawn());
        size_t opaque = 0;
        for (int y = 0; y < still.height(); ++y)
            for (int x = 0; x < still.width(); ++x)
                opaque += still.pixel(x, y).a == 255;
        const size_t area = static_cast<size_t>(still.width()) * still.height();
        EXPECT_GT(opaque, area / 10);
        EXPECT_LT(opaque, area * 9 / 10);  // a labelled box covers all of it

        const engine::Rect box = figure->getBoundingBox();
        for (const std::string& animation : entry->animations) {
            SCOPED_TRACE(animation);
            EXPECT_FLOAT_EQ(figure->getAnimationDuration(animation),
                            engine::placeholderAnimationSeconds);
            ASSERT_TRUE(figure->setAnimation(kTrack, animation, true));
            std::vector<Image> frames;
            for (int i = 0; i < 4; ++i) {
                step(7);
                frames.push_back(picture(*figure));
                EXPECT_EQ(figure->getBoundingBox(), box);
            }
            size_t moved = 0;
            for (const Image& frame : frames)
                moved = std::max(moved, differingPixels(still, frame));
            EXPECT_GT(moved, area / 100);
            figure->clearTracks();
        }
        figure->removeFromParent();
    }
}

// A name the manifest lacks: somebody of the default size, slotless.
TEST_F(FigureTest, AnUnknownNameIsAFigureOfTheDefaultSize) {
    auto stranger = addFigure("people/Nobody");
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->isPlaceholder());
    EXPECT_EQ(stranger->getSkeletonName(), "Nobody");
    EXPECT_EQ(stranger->getContentSize(), engine::Size(200, 300));
    EXPECT_TRUE(stranger->getAnimationNames().empty());
    EXPECT_EQ(stranger->findSlot(""), nullptr);
    const Image still = picture(*stranger);
    EXPECT_EQ(at(still, 100, 150).a, 255);  // the chest
    EXPECT_EQ(at(still, 5, 150).a, 0);      // beside the arms
}

TEST_F(FigureTest, WalkingSwingsTheLegsAndArms) {
    auto girl = addFigure("Girls_New");
    ASSERT_TRUE(girl);
    const float standing = girl->findBone("hip")->getY();
    ASSERT_TRUE(girl->setAnimation(kTrack, "Run", true));
    step(8);  // legs apart
    const float legs = girl->findBone("legFront")->getRotation();
    const float arms = girl->findBone("armFront")->getRotation();
    const float hip = girl->findBone("hip")->getY();
    EXPECT_LT(hip, standing - 1);  // the bob of the stride
    step(30);                      // the other leg forward
    EXPECT_LT(legs * girl->findBone("legFront")->getRotation(), 0);
    EXPECT_LT(arms * girl->findBone("armFront")->getRotation(), 0);
    EXPECT_LT(legs * arms, 0);  // arms swing against the legs
    EXPECT_NEAR(girl->findBone("hip")->getY(), hip, 0.5f);
    step(22);  // a full second: back to the start, looping
    EXPECT_EQ(girl->getCurrentAnimationName(kTrack), "Run");
    EXPECT_NEAR(girl->getTrackTime(kTrack), 1, 1e-3);
}

// The opening popup's clock shows 18:35 and its animation turns the hands.
TEST_F(FigureTest, TheClockShowsItsTime) {
    auto clock = addFigure("18-35");
    ASSERT_TRUE(clock);
    EXPECT_FLOAT_EQ(clock->findBone("minuteHand")->getRotation(), -35 * 6);
    EXPECT_FLOAT_EQ(clock->findBone("hourHand")->getRotation(), -(6 + 35 / 60.0f) * 30);
    ASSERT_TRUE(clock->setAnimation(kTrack, "1", true));
    step(30);
    EXPECT_NEAR(clock->findBone("minuteHand")->getRotation(), -35 * 6 - 180, 1);
}

TEST_F(FigureTest, TheCustomersAndTheManagerAreToldApart) {
    const std::vector<std::string> names{"Girls_New", "NGirls_New", "Boy_New2", "NBoy_New2",
                                         "Front_M_2"};
    std::map<std::string, Image> pictures;
    for (const std::string& name : names) {
        auto figure = addFigure(name);
        ASSERT_TRUE(figure);
        figure->setScale(260 / figure->getContentSize().width);
        figure->setPosition(130, 0);
        pictures[name] = render(*figure, 260, 480);
    }
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_GT(differingPixels(pictures[names[i]], pictures[names[j]]), 260u * 480u / 20)
                << names[i] << " and " << names[j];
}

TEST_F(FigureTest, EachCarSlotShowsAnotherCar) {
    auto car = addFigure("Car");
    ASSERT_TRUE(car);
    const std::vector<std::string> slots{"Car", "Car_2", "Car_3"};
    std::vector<Image> cars;
    for (const std::string& shown : slots) {
        for (const std::string& slot : slots)
            car->findSlot(slot)->setOpacity(slot == shown ? 1 : 0);
        cars.push_back(picture(*car));
    }
    const size_t area = static_cast<size_t>(cars[0].width()) * cars[0].height();
    for (size_t i = 0; i < cars.size(); ++i)
        for (size_t j = i + 1; j < cars.size(); ++j)
            EXPECT_GT(differingPixels(cars[i], cars[j]), area / 10) << slots[i] << slots[j];
}

TEST_F(FigureTest, TheSameNameGivesTheSamePixels) {
    auto first = addFigure("Boy_New2");
    auto second = addFigure("Boy_New2");
    ASSERT_TRUE(first && second);
    for (auto& figure : {first, second})
        figure->setAnimation(kTrack, "Tap", true);
    step(20);
    EXPECT_EQ(differingPixels(picture(*first), picture(*second)), 0u);

    engine::FigureTable table;
    engine::PlaceholderFigure a("Sun", table.look("Sun"), {300, 300}, {}, {"Idle"});
    engine::PlaceholderFigure b("Sun", table.look("Sun"), {300, 300}, {}, {"Idle"});
    EXPECT_EQ(a.atlasText(), b.atlasText());
    EXPECT_EQ(differingPixels(a.drawPage(nullptr), b.drawPage(nullptr)), 0u);
}

// Names shown: the labelled box, filling the manifest's size, with the
// manifest's slots and animations.
TEST_F(FigureTest, ShownNamesKeepTheLabelledBoxes) {
    engine::EngineOptions options;
    options.assetRoot = ZESTORA_ASSET_ROOT;
    options.writableFolder = folder_.path();
    options.showNames = true;
    engine::Engine named(options);
    for (const std::string& name : {std::string("Girls_New"), std::string("Car")}) {
        auto figure = Skeleton::createWithFiles(name + ".json", name + ".atlas");
        ASSERT_TRUE(figure);
        EXPECT_EQ(figure->getContentSize(), named.placeholders().skeleton(name)->size);
        const Image box = picture(*figure);
        size_t opaque = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                opaque += box.pixel(x, y).a == 255;
        EXPECT_EQ(opaque, static_cast<size_t>(box.width()) * box.height()) << name;
        EXPECT_TRUE(figure->setAnimation(kTrack, name == "Car" ? "Run" : "Idle_EB", false));
    }
}

// Without the emoji font the figure keeps a drawn head where the emoji was.
TEST_F(FigureTest, WithoutTheEmojiFontTheHeadIsADrawnFace) {
    auto withFont = addFigure("NGirls_New");
    ASSERT_TRUE(withFont);
    const Image emojiHead = picture(*withFont);

    engine::EngineOptions options;
    options.assetRoot = ZESTORA_ASSET_ROOT;
    options.writableFolder = folder_.path();
    options.recipesPath = writeFile("recipes.txt", "emoji-font /no/such/font.ttf\n");
    engine::Engine fontless(options);
    auto figure = Skeleton::createWithFiles("NGirls_New.json", "NGirls_New.atlas");
    ASSERT_TRUE(figure);
    const Image drawnHead = picture(*figure);
    const engine::Size box = figure->getContentSize();
    // The middle of the head, near the top of the box.
    EXPECT_EQ(at(drawnHead, box.width / 2, box.height * 0.8f).a, 255);
    if (std::ifstream("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")) {
        EXPECT_GT(differingPixels(emojiHead, drawnHead), 100u);
    }
}

}  // namespace
