// A render texture keeps a box around what was drawn into it, so that the
// rasteriser can skip the transparent rest when showing it: the box must
// hold every drawn pixel, and frames must not change with the skipping.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/render/Rasterizer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"
#include "kit/EngineFixture.h"

namespace engine {
namespace {

class RenderTextureContent : public EngineFixture {
  protected:
    void TearDown() override {
        setRasterizerFastPaths(true);
        EngineFixture::TearDown();
    }
    // A sprite of a size, soft at its edges, at a design point.
    std::shared_ptr<Sprite> sprite(int width, int height, Vec2 at) {
        auto image = std::make_shared<Image>(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t alpha = (x == 0 || y == 0) ? 90 : 255;
                image->setPixel(x, y, {uint8_t(40 + x), uint8_t(200 - y), 70, alpha});
            }
        }
        auto node = Sprite::createWithTexture(std::make_shared<Texture>("block", image, false));
        node->setPosition(at.x, at.y);
        return node;
    }
    // Every pixel outside the box is transparent black.
    // (Read through the const image: the other one stops the tracking.)
    static bool clearOutside(const RenderTexture& layer, const PixelRect& box) {
        const Image& image = layer.getImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                bool inside =
                    x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                if (!inside && image.data()[y * image.width() + x] != 0) return false;
            }
        }
        return true;
    }
};

TEST_F(RenderTextureContent, TheBoxFollowsDrawingAndClearing) {
    auto layer = RenderTexture::create(200, 150);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->content());
    EXPECT_EQ(layer->content()->width, 0) << "a new render texture holds nothing";

    auto first = sprite(20, 10, {50, 40});
    layer->render(first.get());
    ASSERT_TRUE(layer->content());
    EXPECT_GT(layer->content()->width, 0);
    EXPECT_TRUE(clearOutside(*layer, *layer->content()));

    auto second = sprite(8, 30, {150, 120});
    layer->render(second.get());
    ASSERT_TRUE(layer->content());
    const PixelRect both = *layer->content();
    EXPECT_TRUE(clearOutside(*layer, both));

    // Erasing never makes the box grow.
    auto eraser = sprite(10, 10, {10, 10});
    eraser->setBlendFunc(BlendFunc::erase());
    layer->render(eraser.get());
    EXPECT_EQ(layer->content(), both);

    layer->clear({0, 0, 0, 0});
    EXPECT_EQ(layer->content(), PixelRect{});
    layer->clear({10, 20, 30, 255});
    EXPECT_FALSE(layer->content()) << "a coloured clear fills everything";
    layer->clear({0, 0, 0, 0});
    layer->getImage();
    EXPECT_FALSE(layer->content()) << "pixels written from outside are not tracked";
}

// Shown magnified, translated and mirrored, over a backdrop: the frame is the
// same with the fast paths (which skip outside the box) and without.
TEST_F(RenderTextureContent, FramesAreTheSameWithTheBoxSkipped) {
    Size win = director().getWinSize();
    auto backdrop = sprite(int(win.width), int(win.height), {win.width / 2, win.height / 2});
    scene_->addChild(backdrop);
    auto layer = RenderTexture::create(int(win.width), int(win.height));
    ASSERT_TRUE(layer);
    layer->setPosition(win.width / 2, win.height / 2);
    scene_->addChild(layer, 1);
    auto dirt = sprite(60, 40, {300, 200});
    layer->render(dirt.get());
    ASSERT_TRUE(layer->content());

    struct Look {
        const char* name;
        float scaleX, scaleY;
        float x, y;
        uint8_t opacity;
    };
    const Look looks[] = {{"as it is", 1, 1, win.width / 2, win.height / 2, 255},
                          {"magnified 2", 2, 2, win.width / 2, win.height / 2, 255},
                          {"mirrored at 1.5", -1.5f, 1.5f, win.width / 2 + 3, win.height / 2, 200},
                          {"moved by a fraction", 1, 1, win.width / 2 + 0.3f, win.height / 2, 255}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        layer->setScaleX(look.scaleX);
        layer->setScaleY(look.scaleY);
        layer->setPosition(look.x, look.y);
        layer->setOpacity(look.opacity);
        for (Size size : {Size{1024, 768}, Size{2048, 1536}}) {
            Image general(int(size.width), int(size.height)), fast = general;
            setRasterizerFastPaths(false);
            director().render(general);
            setRasterizerFastPaths(true);
            director().render(fast);
            EXPECT_TRUE(std::equal(general.data(),
                                   general.data() + size_t(general.width()) * general.height(),
                                   fast.data()));
        }
    }
}

}  // namespace
}  // namespace engine
