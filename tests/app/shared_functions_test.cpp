// createBackground, createSprite and ReplaceScene as every screen uses them.
#include "app/SharedFunctions.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "kit/GameFixture.h"

namespace {

// Checks the shared helpers by what reaches the screen as well as by node properties. A
// two-coloured picture is written to the data folder, sprites made from it are placed on a layer,
// and pixels read back from a rendered frame tell which way round each one is drawn. The scene
// change is checked by stepping frames and asking the director.
class SharedFunctionsTest : public kit::GameFixture {
  protected:
    // A 40x20 picture, red on its left half and blue on its right.
    std::string halfAndHalf() {
        engine::Image image(40, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                image.data()[y * 40 + x] = x < 20 ? 0xFF0000FFu : 0xFFFF0000u;
        std::string path = dataFolder() + "/half.png";
        EXPECT_TRUE(engine::savePng(image, path));
        return path;
    }
    engine::Color4B screenPixel(float x, float y) {
        engine::Image screen = session().renderScreen();
        // Scene y runs upwards and image rows downwards, so y 100 is read from row 667; this needs
        // a screen 768 pixels high.
        return screen.straightPixel(int(x), 767 - int(y));
    }
};

TEST_F(SharedFunctionsTest, SpritesArePlacedByTheirCentreAndMirroredByANegativeScale) {
    launch();
    auto layer = engine::Layer::create();
    // The high z-order draws the layer over the scene's other children, which could otherwise
    // cover the sampled pixels.
    engine().director().getRunningScene()->addChild(layer, 1000);
    std::string file = halfAndHalf();
    const engine::Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255};

    auto plain = createSprite(layer.get(), file, {200, 100});
    EXPECT_EQ(plain->getLocalZOrder(), 0);
    // Centred on x 200, the 40-wide sprite spans 180 to 220, so 190 falls in its left half and 210
    // in its right.
    EXPECT_EQ(screenPixel(190, 100), red);
    EXPECT_EQ(screenPixel(210, 100), blue);

    auto mirrored = createSprite(layer.get(), file, {400, 100}, -1.0f, 1.0f);
    EXPECT_EQ(mirrored->getBoundingBox(), (engine::Rect{380, 90, 40, 20}));
    EXPECT_EQ(screenPixel(390, 100), blue);
    EXPECT_EQ(screenPixel(410, 100), red);

    auto scaled = createSprite(layer.get(), file, {600, 100}, 2.0f);
    EXPECT_EQ(scaled->getBoundingBox(), (engine::Rect{560, 80, 80, 40}));
    // The type of the fourth argument decides its meaning: the int 7 is a z-order and leaves the
    // scale at 1, while 2.0f above is a scale.
    auto onTop = createSprite(layer.get(), file, {600, 300}, 7);
    EXPECT_EQ(onTop->getLocalZOrder(), 7);
    EXPECT_FLOAT_EQ(onTop->getScaleX(), 1.0f);

    auto background = createBackground(layer.get(), file);
    EXPECT_EQ(background->getPosition(), (engine::Vec2{512, 384}));
}

TEST_F(SharedFunctionsTest, ReplaceSceneFadesForAQuarterSecond) {
    launch();
    auto next = engine::Scene::create();
    ReplaceScene(next);
    step();
    EXPECT_EQ(engine().director().getRunningScene(), next.get());
    EXPECT_TRUE(engine().director().isInTransition());
    // With the step before, this makes 15 frames, a quarter second at 60 a second.
    step(14);
    EXPECT_FALSE(engine().director().isInTransition());
}

}  // namespace
