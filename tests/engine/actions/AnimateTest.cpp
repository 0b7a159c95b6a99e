// Frame animations on a real sprite: each frame at its time, loops, the
// last frame or the original image at the end, and stopping early.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "kit/TempFolder.h"

namespace {

using namespace engine;

// Plays frame animations on a sprite inside a running engine and compares the name of the image
// shown with the one expected at given frames. The engine is built from the temporary folder, so
// the folder member has to come first: members are built in order of declaration and destroyed in
// reverse. Scene and sprite are made in SetUp, once the engine exists, and are released before it.
// Time moves only through frames(), which steps the sprite directly.
class AnimateOnSprite : public ::testing::Test {
  protected:
    static EngineOptions options(const kit::TempFolder& folder) {
        EngineOptions options;
        options.assetRoot = folder.path();
        options.writableFolder = folder.path();
        return options;
    }

    void SetUp() override {
        scene_ = Scene::create();
        scene_->setRunning(true);
        sprite_ = Sprite::create("Original.png");
        ASSERT_TRUE(sprite_);
        scene_->addChild(sprite_);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            sprite_->stepTimers(1.0f / 60);
    }

    kit::TempFolder folder_;
    Engine engine_{options(folder_)};
    std::shared_ptr<Scene> scene_;
    std::shared_ptr<Sprite> sprite_;
};

// An image of 0.1 s lasts 6 frames, and the change falls on the frame that completes it: A up to
// frame 5, B from 6, C from 12, end at 18. With another round to come, frame 18 already shows A;
// otherwise it keeps C or brings back the original.
TEST_F(AnimateOnSprite, ShowsEachFrameAtItsTime) {
    using Checkpoints = std::vector<std::pair<int, std::string>>;
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Action>()> make;
        Checkpoints expected;  // frame number, image shown after it
    };
    const Animation threeFrames{{"A.png", "B.png", "C.png"}, 0.1f};
    Animation twice = threeFrames;
    twice.loops = 2;
    Animation restoring = threeFrames;
    restoring.restoreOriginalFrame = true;
    const std::vector<Case> cases = {
        {"once, keeping the last frame",
         [&] { return Animate::create(threeFrames); },
         {{1, "A.png"},
          {5, "A.png"},
          {6, "B.png"},
          {11, "B.png"},
          {12, "C.png"},
          {18, "C.png"},
          {30, "C.png"}}},
        {"two loops",
         [&] { return Animate::create(twice); },
         {{17, "C.png"}, {18, "A.png"}, {24, "B.png"}, {30, "C.png"}, {36, "C.png"}}},
        {"restoring the original",
         [&] { return Animate::create(restoring); },
         {{12, "C.png"}, {17, "C.png"}, {18, "Original.png"}}},
        {"reversed",
         [&] { return Animate::create(threeFrames)->reverse(); },
         {{1, "C.png"}, {6, "B.png"}, {12, "A.png"}, {18, "A.png"}}},
        {"repeated forever",
         [&] { return RepeatForever::create(Animate::create(threeFrames)); },
         {{17, "C.png"}, {18, "A.png"}, {24, "B.png"}, {36, "A.png"}}},
        {"one frame (a change of image)",
         [] {
             // 0.01 s is less than one frame, so the animation starts and ends within a single
             // step and must still leave its image on the sprite.
             return Animate::create({{"Single.png"}, 0.01f});
         },
         {{1, "Single.png"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that repeats forever is still running here and would go on changing the image
        // under the next one.
        sprite_->stopAllActions();
        sprite_->setTexture("Original.png");
        sprite_->runAction(c.make());
        int frame = 0;
        for (const auto& [at, image] : c.expected) {
            // Checkpoints count from the start of the case while frames() takes a difference, so
            // they must be listed in rising order: going from 12 to 18 steps 6 frames.
            frames(at - frame);
            frame = at;
            EXPECT_EQ(sprite_->getTextureName(), image) << "frame " << at;
        }
    }
}

// Frame 8 lies in the time of B, which runs from 6 to 12, so the stop comes before the normal end.
// Restoring must then happen on the stop itself, and without the option the current image stays.
TEST_F(AnimateOnSprite, StoppedEarlyItRestoresTheOriginalOnlyWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        sprite_->setTexture("Original.png");
        Animation animation{{"A.png", "B.png"}, 0.1f};
        animation.restoreOriginalFrame = restore;
        sprite_->runAction(Animate::create(animation));
        frames(8);
        ASSERT_EQ(sprite_->getTextureName(), "B.png");
        sprite_->stopAllActions();
        EXPECT_EQ(sprite_->getTextureName(), restore ? "Original.png" : "B.png");
    }
}

}  // namespace
