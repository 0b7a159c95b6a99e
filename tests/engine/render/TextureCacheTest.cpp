// The texture cache: pictures in use are kept whatever the budget; unused
// ones go least recently fetched first beyond the budget, and all of them
// once a scene change or a closed layer has been destroyed.
#include "engine/render/Texture.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "kit/EngineFixture.h"

namespace {

class TextureCacheTest : public EngineFixture {
  protected:
    engine::TextureCache& cache() { return engine_->textures(); }
    // A picture of the manifest's default size, under a name of its own.
    std::shared_ptr<engine::Texture> fetch(int i) {
        return cache().get("cache_test_" + std::to_string(i) + ".png");
    }
};

TEST_F(TextureCacheTest, BeyondTheBudgetTheLeastRecentlyFetchedUnusedPicturesGo) {
    cache().removeAllTextures();
    auto held = fetch(0);
    const size_t one = cache().bytes();
    ASSERT_GT(one, 0u);
    cache().setBudget(3 * one);
    fetch(1);
    fetch(2);
    EXPECT_EQ(cache().size(), 3u);
    fetch(1);  // now more recent than 2
    fetch(3);  // over budget: 2 goes, the held 0 stays
    EXPECT_EQ(cache().size(), 3u);
    EXPECT_EQ(cache().bytes(), 3 * one);
    auto again = fetch(0);
    EXPECT_EQ(again, held);  // never released while in use

    // A budget of nothing keeps only what is in use.
    cache().setBudget(0);
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().bytes(), one);
    // In use, the budget is overrun rather than a picture dropped.
    auto second = fetch(5);
    EXPECT_EQ(cache().size(), 2u);
}

TEST_F(TextureCacheTest, ASceneChangeOrAClosedLayerReleasesWhatNothingShows) {
    cache().removeAllTextures();
    auto sprite = engine::Sprite::create("cache_test_sprite.png");
    scene_->addChild(sprite);
    fetch(1);
    fetch(2);
    step();
    EXPECT_EQ(cache().size(), 3u);  // nothing asked for a release

    // A layer closed this frame: its pictures go once it is destroyed.
    sprite->removeFromParent();
    sprite.reset();
    director().releaseUnusedTexturesSoon();
    auto kept = fetch(3);
    step();
    EXPECT_EQ(cache().size(), 1u);

    auto shown = engine::Sprite::create("cache_test_shown.png");
    auto next = engine::Scene::create();
    next->addChild(shown);
    shown.reset();
    director().replaceScene(next);
    fetch(4);
    step();
    // The new scene's picture and the one still held stay.
    EXPECT_EQ(cache().size(), 2u);
}

}  // namespace
