// Skeletons: the setup pose and its box, bone poses through the animations
// (looping or held), frame-exact track queues, track layering and clearing,
// slots, the drawn atlas regions, atlas parsing, and the labelled placeholder
// figure shown with names (the drawn one: placeholder_figures_test.cpp).
//
// The fixture skeleton "hero": bone body at (0, 40) with a 40 x 80 torso,
// bone arm at (20, 10) on it with a 20 x 10 hand at x 10, and a hat slot
// that only the "hatOn" animation fills. Its page image: the torso's region
// green over cyan, the hand's yellow, the hat's (turned in the page) red on
// its left half and blue on its right.
#include "engine/media/Skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/media/Atlas.h"
#include "engine/media/FxFixture.h"

namespace {

using engine::Skeleton;
using engine::Vec2;
using fxtest::FxFixture;

// Most cases play on this one track and leave track 0 empty; the layering test names its tracks by
// number instead.
constexpr int kTrack = 1;

// Skeletons made here go into the fixture's scene, which is what lets step() advance their
// animations. Cases that make several in a loop remove each one at the end of its pass, so only
// one hero is stepped at a time.
class SkeletonTest : public FxFixture {
  protected:
    // A failed creation comes back as null and never reaches addChild, so the caller can assert on
    // the pointer before using it.
    std::shared_ptr<Skeleton> addSkeleton(const std::string& json, const std::string& atlas,
                                          float scale = 1) {
        auto skeleton = Skeleton::createWithFiles(json, atlas, scale);
        if (skeleton) scene_->addChild(skeleton);
        return skeleton;
    }
    std::shared_ptr<Skeleton> addHero(float scale = 1) {
        return addSkeleton("hero.json", "hero.atlas", scale);
    }
};

// Difference of two angles in degrees, in [0, 180].
float angleBetween(float a, float b) {
    // Whole turns drop out first: -180 and 180 are 360 apart, which leaves 0, so both spellings of
    // a half turn count as equal.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    // A gap of more than half a turn is measured the other way round: 350 and 10 differ by 340,
    // which gives 20.
    return d > 180 ? 360 - d : d;
}

// The expected box follows from the fixture's parts. The torso, 40 x 80 around (0, 40), covers x
// -20 to 20 and y 0 to 80; the hand, 20 wide and centred 10 beyond the arm bone at x 20, covers x
// 20 to 40. Together that is x -20 to 40, so 60 x 80. The arm's place is the sum of the bone
// offsets, (0 + 20, 40 + 10). A creation scale of 2 doubles all of it.
TEST_F(SkeletonTest, SetupPoseBoxStandsOnTheSkeletonOrigin) {
    struct Case {
        float scale;
        engine::Size size;
        Vec2 armWorld;
    };
    for (const Case& c : {Case{1, {60, 80}, {20, 50}}, Case{2, {120, 160}, {40, 100}}}) {
        auto hero = addHero(c.scale);
        ASSERT_TRUE(hero);
        EXPECT_FALSE(hero->isPlaceholder());
        EXPECT_EQ(hero->className(), "Skeleton");
        EXPECT_EQ(hero->getSkeletonName(), "hero");
        EXPECT_EQ(hero->getContentSize(), c.size) << c.scale;
        // The position places the origin and not the box's left edge. With scale 2 the box starts
        // at 100 - 40 = 60, while its lower edge stays at y 10 because the feet are at height 0.
        hero->setPosition(100, 10);
        // The feet (the origin) at the position; the box reaches 20 (x scale) to the left.
        engine::Rect box = hero->getBoundingBox();
        EXPECT_NEAR(box.minX(), 100 - 20 * c.scale, 1e-3);
        EXPECT_NEAR(box.minY(), 10, 1e-3);
        EXPECT_EQ(box.size, c.size);
        const engine::SkeletonBone* arm = hero->findBone("arm");
        ASSERT_NE(arm, nullptr);
        EXPECT_NEAR(arm->getWorldPosition().x, c.armWorld.x, 1e-4);
        EXPECT_NEAR(arm->getWorldPosition().y, c.armWorld.y, 1e-4);
        EXPECT_EQ(hero->findBone("tail"), nullptr);
        hero->removeFromParent();
    }
}

// Each row gives the pose after a number of frames, sixty to the second. "wave" turns the arm to
// 90 degrees in 30 frames and back by frame 60, so frame 75 shows what frame 15 shows. "short"
// reaches 45 degrees at its end, frame 30: held, it is still there at frame 60; looped, frame 45
// is frame 15 of the second pass, at 22.5.
TEST_F(SkeletonTest, BonePosesThroughTheAnimations) {
    struct Case {
        const char* animation;
        bool loop;
        int frames;
        float armRotation;
        float rootX;
        float bodyScaleX;
        // Follows from the two columns before it: the arm hangs 20 to the right of the body, and
        // that distance grows with the body's width, so x is rootX + 20 * bodyScaleX. At frame 30
        // of "walk" this is 50 + 20 * 2 = 90, at frame 45 it is 75 + 20 * 1.5 = 105. Height stays
        // at 50.
        Vec2 armWorld;
    };
    const std::vector<Case> cases = {
        {"wave", true, 0, 0, 0, 1, {20, 50}},
        {"wave", true, 15, 45, 0, 1, {20, 50}},
        {"wave", true, 30, 90, 0, 1, {20, 50}},
        {"wave", true, 75, 45, 0, 1, {20, 50}},  // a quarter into the second pass
        {"short", false, 15, 22.5f, 0, 1, {20, 50}},
        {"short", false, 60, 45, 0, 1, {20, 50}},  // ended: holds its last pose
        {"short", true, 45, 22.5f, 0, 1, {20, 50}},
        {"turn", false, 30, 180, 0, 1, {20, 50}},  // 170 to -170 the short way
        {"walk", false, 15, 0, 25, 1, {45, 50}},   // the stepped scale key holds 1
        {"walk", false, 30, 0, 50, 2, {90, 50}},   // body twice as wide: the arm sits further out
        {"walk", false, 45, 0, 75, 1.5f, {105, 50}},
    };
    // The same skeleton in the object form and in the array form of skins,
    // with "angle" and with "value" rotate keys.
    for (const char* file : {"hero.json", "hero_array_skins.json"}) {
        for (const Case& c : cases) {
            // Every row gets a new skeleton, so that neither the track time nor the pose of the
            // row before can leak into its frame count.
            auto hero = addSkeleton(file, "hero.atlas");
            ASSERT_TRUE(hero->setAnimation(kTrack, c.animation, c.loop));
            step(c.frames);
            const std::string what =
                std::string(file) + " " + c.animation + " " + std::to_string(c.frames);
            const engine::SkeletonBone* arm = hero->findBone("arm");
            // Compared as angles and not as numbers, because the "turn" row may come out as 180 or
            // as -180. Its keys at 170 and -170 also show why blending has to go the short way:
            // the plain average of the two is 0, the opposite direction.
            EXPECT_LT(angleBetween(arm->getRotation(), c.armRotation), 0.01f) << what;
            EXPECT_NEAR(hero->findBone("root")->getX(), c.rootX, 0.01f) << what;
            EXPECT_NEAR(hero->findBone("body")->getScaleX(), c.bodyScaleX, 1e-4) << what;
            EXPECT_NEAR(arm->getWorldPosition().x, c.armWorld.x, 0.01f) << what;
            EXPECT_NEAR(arm->getWorldPosition().y, c.armWorld.y, 0.01f) << what;
            hero->removeFromParent();
        }
    }
}

// The "walk" row at scale 1 has the root at 50 after 30 frames, so scale 2 must give 100. If only
// the setup pose were scaled, the root would still stop at 50 and a large figure would take small
// steps.
TEST_F(SkeletonTest, CreationScaleScalesTranslateKeys) {
    auto hero = addHero(2);
    hero->setAnimation(kTrack, "walk", false);
    step(30);
    EXPECT_NEAR(hero->findBone("root")->getX(), 100, 0.01f);
}

// The rule behind the numbers: a queued entry starts at the end of the one before it plus its own
// delay in seconds. The end of a non-looping animation is its duration, the end of a looping one
// is the end of the pass it is in when the entry is queued. "short" lasts 30 frames and "wave" 60.
TEST_F(SkeletonTest, QueuedAnimationsStartFrameExactly) {
    struct Queued {
        const char* name;
        bool loop;
        // Seconds, added to the end of the entry before: 0.25 is 15 frames, so behind "short" the
        // next one starts at frame 30 + 15 = 45. On an empty track the delay counts from the call.
        float delay;
    };
    struct Case {
        const char* what;
        const char* first;  // set on the track at frame 0; null: the track starts empty
        bool firstLoop;
        // Frames played before the queueing calls. It decides which pass of a loop is meant: at
        // frame 70 "wave" is in its second pass, so the entry starts at 120 and not at 60.
        int framesBeforeQueueing;
        std::vector<Queued> queued;
        // (frame since the start, the track's animation after that frame)
        std::vector<std::pair<int, std::string>> expected;
    };
    // The less obvious rows: behind a loop with a delay, queueing at frame 10 gives 60 + 30 = 90.
    // Behind an animation that ended at frame 30, an entry queued at frame 60 is already due, yet
    // it takes over only with the next frame, 61. In a chain the second entry waits for the first,
    // so 30 + 30 = 60. An empty track without a delay takes the animation inside the call, before
    // any frame has passed.
    const std::vector<Case> cases = {
        {"behind a non-looping one",
         "short",
         false,
         0,
         {{"wave", true, 0}},
         {{29, "short"}, {30, "wave"}, {200, "wave"}}},
        {"with a delay", "short", false, 0, {{"wave", true, 0.25f}}, {{44, "short"}, {45, "wave"}}},
        {"behind a loop: the end of its first pass",
         "wave",
         true,
         0,
         {{"short", false, 0}},
         {{59, "wave"}, {60, "short"}}},
        {"behind a loop in its second pass",
         "wave",
         true,
         70,
         {{"short", false, 0}},
         {{119, "wave"}, {120, "short"}}},
        {"behind a loop, with a delay",
         "wave",
         true,
         10,
         {{"short", false, 0.5f}},
         {{89, "wave"}, {90, "short"}}},
        {"behind one that ended long ago",
         "short",
         false,
         60,
         {{"wave", true, 0}},
         {{60, "short"}, {61, "wave"}}},
        {"a chain",
         "short",
         false,
         0,
         {{"short", false, 0}, {"wave", true, 0}},
         {{29, "short"}, {59, "short"}, {60, "wave"}}},
        {"on an empty track, with a delay",
         nullptr,
         false,
         0,
         {{"short", false, 0.5f}},
         {{0, ""}, {29, ""}, {30, "short"}}},
        {"on an empty track, at once",
         nullptr,
         false,
         0,
         {{"short", false, 0}},
         {{0, "short"}, {1, "short"}}},
    };
    for (const Case& c : cases) {
        auto hero = addHero();
        if (c.first) {
            ASSERT_TRUE(hero->setAnimation(kTrack, c.first, c.firstLoop));
        }
        step(c.framesBeforeQueueing);
        for (const Queued& q : c.queued)
            ASSERT_TRUE(hero->addAnimation(kTrack, q.name, q.loop, q.delay)) << c.what;
        // The frames in the expected list count from the start, not from the queueing, so the
        // counter begins with those already played. The list must therefore be in rising order and
        // start no earlier than this.
        int frame = c.framesBeforeQueueing;
        for (const auto& [when, name] : c.expected) {
            // Only the difference is stepped. It is 0 where the first check falls on the queueing
            // frame itself, which tests what the call alone has done.
            step(when - frame);
            frame = when;
            EXPECT_EQ(hero->getCurrentAnimationName(kTrack), name) << c.what << ", frame " << frame;
        }
        hero->removeFromParent();
    }
}

// "short" is used up exactly at frame 30, so "wave" must show time 0 there. A start one frame off
// would leave about 0.0167 s on the track, far beyond the tolerance. Fifteen frames later the time
// is 0.25 s and the arm is at 45 degrees, just as when "wave" is set directly.
TEST_F(SkeletonTest, QueuedEntryStartsAtTimeZeroAndPlaysFromThere) {
    auto hero = addHero();
    hero->setAnimation(kTrack, "short", false);
    hero->addAnimation(kTrack, "wave", true);
    step(30);
    ASSERT_EQ(hero->getCurrentAnimationName(kTrack), "wave");
    EXPECT_NEAR(hero->getTrackTime(kTrack), 0, 1e-4);
    step(15);
    EXPECT_NEAR(hero->getTrackTime(kTrack), 0.25f, 1e-4);
    EXPECT_LT(angleBetween(hero->findBone("arm")->getRotation(), 45), 0.01f);
}

// At double speed the half second of "short" takes 15 frames: after 14 the track has played 28/60
// s, about 0.467, and after 15 exactly 0.5. The switch to the queued entry has to follow the
// scaled time as well.
TEST_F(SkeletonTest, TimeScaleSpeedsUpTracks) {
    auto hero = addHero();
    hero->setTimeScale(2);
    hero->setAnimation(kTrack, "short", false);
    hero->addAnimation(kTrack, "wave", true);
    step(14);
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "short");
    step(1);
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "wave");
}

// Tracks are applied from low to high, and a higher one overrides just the values it animates.
// "wave" and "short" both turn the arm, so track 2 wins with 22.5 degrees, while the root's
// movement from "walk" on track 0 comes through.
TEST_F(SkeletonTest, HigherTracksWinAndClearingFallsBack) {
    auto hero = addHero();
    hero->setAnimation(0, "wave", true);
    hero->setAnimation(0, "walk", true);  // replaces wave on track 0
    hero->setAnimation(1, "wave", true);
    hero->setAnimation(2, "short", true);
    step(15);
    // Track 2 rotates the arm; track 0 still moves the root.
    EXPECT_LT(angleBetween(hero->findBone("arm")->getRotation(), 22.5f), 0.01f);
    EXPECT_NEAR(hero->findBone("root")->getX(), 25, 0.01f);
    // No frame is stepped between clearing and the checks, so clearing has to pose the bones again
    // by itself. The arm jumps to 45 degrees, frame 15 of "wave": the covered track kept its time
    // running while it was hidden.
    hero->clearTrack(2);
    EXPECT_EQ(hero->getCurrentAnimationName(2), "");
    EXPECT_LT(angleBetween(hero->findBone("arm")->getRotation(), 45), 0.01f);
    // With no track left nothing writes to the bones any more, so the setup values must be put
    // back here, or the last pose would stay on screen.
    hero->clearTracks();
    for (int track : {0, 1, 2})
        EXPECT_EQ(hero->getCurrentAnimationName(track), "");
    // Back in the setup pose, and it stays there.
    step(10);
    EXPECT_NEAR(hero->findBone("root")->getX(), 0, 1e-6);
    EXPECT_NEAR(hero->findBone("arm")->getRotation(), 0, 1e-6);
    EXPECT_NEAR(hero->findBone("arm")->getWorldPosition().x, 20, 1e-4);
}

// A refused call returns false and leaves the track as it was, whether it was empty or had
// something playing and queued. Names are matched with their case, and the animation names are
// compared as an ordered list.
TEST_F(SkeletonTest, UnknownAnimationsChangeNothing) {
    auto hero = addHero();
    EXPECT_EQ(hero->getAnimationNames(),
              (std::vector<std::string>{"wave", "short", "walk", "turn", "hatOn"}));
    EXPECT_TRUE(hero->hasAnimation("walk"));
    EXPECT_FALSE(hero->hasAnimation("Walk"));
    EXPECT_FLOAT_EQ(hero->getAnimationDuration("short"), 0.5f);
    EXPECT_FALSE(hero->setAnimation(kTrack, "dance", true));
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "");
    ASSERT_TRUE(hero->setAnimation(kTrack, "short", false));
    // Queued before the refused calls on purpose: a setAnimation that cleared the track before
    // looking up the name would lose this entry, and the check at frame 30 would fail.
    hero->addAnimation(kTrack, "wave", true);
    EXPECT_FALSE(hero->setAnimation(kTrack, "dance", false));
    EXPECT_FALSE(hero->addAnimation(kTrack, "dance", false, 0));
    // A negative track is refused in the same way, although the animation exists.
    EXPECT_FALSE(hero->setAnimation(-1, "short", false));
    // The queue survived the refused calls.
    step(30);
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "wave");
}

// With the hero at (30, 5) the torso covers x 10 to 50 and y 5 to 85, its two colours meeting at y
// 45, and the hand covers x 50 to 70 and y 50 to 60. The sampled points lie well inside these
// areas, with y counted upwards. The hat's points at y 95 are above the torso, so nothing else can
// colour them.
TEST_F(SkeletonTest, DrawsAtlasRegionsInPlace) {
    auto hero = addHero();
    hero->setPosition(30, 5);
    engine::Image picture = render(*hero, 100, 110);
    using engine::Color4B;
    EXPECT_EQ(at(picture, 30, 70), (Color4B{0, 255, 0, 255}));    // torso, top half
    EXPECT_EQ(at(picture, 30, 20), (Color4B{0, 255, 255, 255}));  // torso, bottom half
    EXPECT_EQ(at(picture, 60, 55), (Color4B{255, 255, 0, 255}));  // hand
    EXPECT_EQ(at(picture, 80, 55).a, 0);
    EXPECT_EQ(at(picture, 24, 95).a, 0);  // no hat in the setup pose

    // The hat appears a quarter second into "hatOn"; its region is turned
    // in the page and must come out upright.
    hero->setAnimation(kTrack, "hatOn", false);
    // Fourteen frames are about 0.233 s, one short of the key at 0.25 s. An attachment changes at
    // its key and is not blended, so the slot must still be empty here and filled one frame later.
    step(14);
    EXPECT_EQ(hero->findSlot("hat")->getAttachmentName(), "");
    step(1);
    EXPECT_EQ(hero->findSlot("hat")->getAttachmentName(), "hat");
    picture = render(*hero, 100, 110);
    // The two points lie left and right of the hero's middle at x 30. Red on the left and blue on
    // the right is the upright picture; a region drawn as it lies in the page would not give this
    // pair.
    EXPECT_EQ(at(picture, 24, 95), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(picture, 36, 95), (Color4B{0, 0, 255, 255}));
    // The torso fades out by the colour timeline: half way at 0.25 s, gone at 0.5 s.
    EXPECT_NEAR(at(picture, 30, 70).a, 128, 2);
    step(15);
    EXPECT_EQ(at(render(*hero, 100, 110), 30, 70).a, 0);
}

// The tint multiplies the picture's colours for one slot: green 255 becomes 128 while the hand
// keeps its full yellow. Opacity works on the alpha in the same way, so 0.5 gives about 128.
TEST_F(SkeletonTest, SlotColourAndOpacityTintTheirPart) {
    auto hero = addHero();
    hero->setPosition(30, 5);
    EXPECT_EQ(hero->findSlot("nothing"), nullptr);
    engine::SkeletonSlot* body = hero->findSlot("body");
    ASSERT_NE(body, nullptr);
    body->setColor({128, 128, 128});
    // Animation frames do not undo what the game set.
    hero->setAnimation(kTrack, "wave", true);
    // Five frames turn the arm by about 15 degrees at the even pace of "wave". The hand's middle
    // moves only about 2.6 away from the point sampled at (60, 55), and the hand is 5 high to each
    // side, so that point is still on it.
    step(5);
    engine::Image picture = render(*hero, 100, 110);
    EXPECT_EQ(at(picture, 30, 70), (engine::Color4B{0, 128, 0, 255}));
    EXPECT_EQ(at(picture, 60, 55), (engine::Color4B{255, 255, 0, 255}));
    body->setOpacity(0.5f);
    EXPECT_NEAR(at(render(*hero, 100, 110), 30, 70).a, 128, 1);
    body->setOpacity(0);
    picture = render(*hero, 100, 110);
    EXPECT_EQ(at(picture, 30, 70).a, 0);
    EXPECT_EQ(at(picture, 60, 55).a, 255);
    body->setOpacity(7);  // clamped
    EXPECT_EQ(body->getOpacity(), 1);
}

// Bones and sizes come from the skeleton file, so the figure loads as a real one and keeps its 60
// x 80 box without usable pictures. Only the drawn parts are replaced, and they still follow the
// animation.
TEST_F(SkeletonTest, MissingPageImageOrAtlasStillDraws) {
    for (const char* atlas : {"missing_page.atlas", "no_such.atlas"}) {
        auto hero = addSkeleton("hero.json", atlas);
        ASSERT_TRUE(hero) << atlas;
        EXPECT_FALSE(hero->isPlaceholder()) << atlas;
        EXPECT_EQ(hero->getContentSize(), engine::Size(60, 80)) << atlas;
        hero->setPosition(30, 5);
        hero->setAnimation(kTrack, "wave", true);
        step(3);
        engine::Image picture = render(*hero, 100, 110);
        // Stand-in pictures cover the torso and the hand.
        EXPECT_EQ(at(picture, 30, 45).a, 255) << atlas;
        EXPECT_EQ(at(picture, 60, 55).a, 255) << atlas;
        EXPECT_EQ(at(picture, 80, 100).a, 0) << atlas;
        hero->removeFromParent();
    }
}

// Names shown, for developers: the placeholder is the labelled box.
class LabelledSkeletonTest : public SkeletonTest {
  protected:
    // Takes the place of the base fixture's set-up, which is not called, so the engine and the
    // running scene must both be made here. The options are handed over when the engine is built,
    // so showNames has to be set before that; addSkeleton needs scene_ filled.
    void SetUp() override {
        engine::EngineOptions options;
        options.assetRoot = assetRoot();
        options.writableFolder = folder_.path();
        options.showNames = true;
        engine_ = std::make_unique<engine::Engine>(options);
        scene_ = engine::Scene::create();
        director().runWithScene(scene_);
    }
};

TEST_F(LabelledSkeletonTest, PlaceholderFigureForMissingOrCorruptFiles) {
    auto hero = addSkeleton("Figure.json", "Figure.atlas");
    ASSERT_TRUE(hero);
    EXPECT_TRUE(hero->isPlaceholder());
    EXPECT_EQ(hero->getSkeletonName(), "Figure");
    EXPECT_EQ(hero->getContentSize(), engine::Size(120, 200));
    EXPECT_EQ(hero->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(hero->getAnimationNames(), (std::vector<std::string>{"Wave", "Jump", "Sit"}));
    // The anchor is the middle of the lower edge, so x 60 with a width of 120 puts the box's left
    // edge at 0 and the figure fills the rendered picture exactly.
    hero->setPosition(60, 0);
    const engine::Rect box = hero->getBoundingBox();
    EXPECT_EQ(box, engine::Rect(0, 0, 120, 200));

    // One band per slot: Head on top, Body below.
    engine::Image picture = render(*hero, 120, 200);
    EXPECT_EQ(at(picture, 60, 150).a, 255);
    EXPECT_EQ(at(picture, 60, 50).a, 255);
    ASSERT_NE(hero->findSlot("Head"), nullptr);
    ASSERT_NE(hero->findSlot("Body"), nullptr);
    EXPECT_EQ(hero->findSlot("Tail"), nullptr);
    // Slots of a placeholder take opacity and tint like those of a real skeleton. Each acts on its
    // own band: the upper one vanishes, while the lower one turns black and stays opaque.
    hero->findSlot("Head")->setOpacity(0);
    hero->findSlot("Body")->setColor({0, 0, 0});
    picture = render(*hero, 120, 200);
    EXPECT_EQ(at(picture, 60, 150).a, 0);
    EXPECT_EQ(at(picture, 60, 50), (engine::Color4B{0, 0, 0, 255}));

    // Each animation lasts a second, so queues advance; each moves the figure
    // a little while its box stays put.
    ASSERT_TRUE(hero->setAnimation(kTrack, "Wave", false));
    ASSERT_TRUE(hero->addAnimation(kTrack, "Jump", true));
    step(30);
    EXPECT_GT(hero->findBone("root")->getY(), 1);
    // The box comes from the figure's fixed size and not from the moved root bone, so layout and
    // touch areas do not wobble with the animation.
    EXPECT_EQ(hero->getBoundingBox(), box);
    // 30 + 29 = 59 frames, the last one of the first second; the next frame brings the queued
    // animation.
    step(29);
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "Wave");
    step(1);
    EXPECT_EQ(hero->getCurrentAnimationName(kTrack), "Jump");
    step(30);
    EXPECT_GT(hero->findBone("root")->getScaleX(), 1.01f);
    hero->setAnimation(kTrack, "Sit", true);
    step(15);
    EXPECT_GT(std::fabs(hero->findBone("root")->getRotation()), 1);
    // A figure with a list of animations refuses a name that is not on it, as a real skeleton
    // does.
    EXPECT_FALSE(hero->setAnimation(kTrack, "Run", true));

    // Not in the manifest: the default figure, named after the file.
    auto stranger = addSkeleton("people/Nobody.json", "people/Nobody.atlas", 0.5f);
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->isPlaceholder());
    EXPECT_EQ(stranger->getSkeletonName(), "Nobody");
    // The creation scale of 0.5 does not shrink the default figure: the corrupt files below are
    // loaded at scale 1 and give the same 100 x 150.
    EXPECT_EQ(stranger->getContentSize(), engine::Size(100, 150));
    EXPECT_TRUE(stranger->getAnimationNames().empty());
    EXPECT_EQ(stranger->findSlot(""), nullptr);
    // Centred on x 100 the box covers x 50 to 150 and y 0 to 150, so the last two points lie just
    // beyond its right and its upper edge.
    stranger->setPosition(100, 0);
    picture = render(*stranger, 200, 200);
    EXPECT_EQ(at(picture, 100, 75).a, 255);
    EXPECT_EQ(at(picture, 160, 75).a, 0);
    EXPECT_EQ(at(picture, 100, 160).a, 0);
}

// The first texts are not readable JSON; the others are, but break a rule of the skeleton: bones
// must be a filled array, each with a name used once, a parent must come before its children, and
// slots must be an array whose bones exist. Breaking one refuses the whole file, and the default
// figure stands in, named after the file.
TEST_F(SkeletonTest, CorruptSkeletonFilesGiveThePlaceholder) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", R"({"bones":[{"name":"root"},{"name":"b)"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11)},
        {"not an object", "[1, 2, 3]"},
        {"no bones", R"({"slots": []})"},
        {"bones not an array", R"({"bones": "root"})"},
        {"empty bones", R"({"bones": []})"},
        {"nameless bone", R"({"bones": [{"x": 1}]})"},
        {"parent listed later", R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})"},
        {"repeated bone", R"({"bones": [{"name": "a"}, {"name": "a"}]})"},
        {"slot on unknown bone",
         R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})"},
        {"slots not an array", R"({"bones": [{"name": "a"}], "slots": {"s": 1}})"},
    };
    for (const auto& [what, text] : cases) {
        // The same file name is rewritten for each text, so this relies on the loader reading the
        // file again on every creation.
        const std::string file = writeFile("corrupt.json", text);
        auto figure = addSkeleton(file, "hero.atlas");
        ASSERT_TRUE(figure) << what;
        EXPECT_TRUE(figure->isPlaceholder()) << what;
        EXPECT_EQ(figure->getSkeletonName(), "corrupt") << what;
        EXPECT_EQ(figure->getContentSize(), engine::Size(100, 150)) << what;
        // The default figure accepts this name although it has no animations listed, so code that
        // starts an animation carries on when the file is bad.
        EXPECT_TRUE(figure->setAnimation(kTrack, "Idle", true)) << what;
        step(2);
        figure->removeFromParent();
    }
}

TEST_F(SkeletonTest, OddButReadableFilesLoad) {
    // Unknown bones and slots in animations, other attachment kinds and
    // wrongly typed values are skipped rather than refused.
    const std::string file = writeFile("odd.json", R"({
        "bones": [{"name": "root", "x": "left", "rotation": 1e300}],
        "slots": [{"name": "s", "bone": "root", "attachment": "a", "color": "zz"}],
        "skins": {"default": {"s": {"a": {"width": 10, "height": 10},
                                    "m": {"type": "mesh", "uvs": []}},
                              "ghost": {"a": {}}}},
        "animations": {
            "go": {"bones": {"nobody": {"rotate": [{"time": 1}]},
                             "root": {"rotate": [{"time": 2, "angle": 30}, {"time": 1, "angle": 10}],
                                      "shear": [{"time": 5}]}},
                   "slots": {"ghost": {"attachment": [{"time": 3}]}},
                   "events": [{"time": 4}]},
            "broken": 7
        }})");
    auto odd = addSkeleton(file, "none.atlas");
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->isPlaceholder());
    // "broken" is a number and not an object, so it is left out of the names while its neighbour
    // still loads.
    EXPECT_EQ(odd->getAnimationNames(), std::vector<std::string>{"go"});
    // The event at 4 s sets the length. It outlasts the rotate keys at 1 s and 2 s, and the
    // unsupported shear key at 5 s does not count.
    EXPECT_FLOAT_EQ(odd->getAnimationDuration("go"), 4);
    EXPECT_EQ(odd->getContentSize(), engine::Size(10, 10));
    // Frame 90 is 1.5 s, half way between the sorted keys, hence 20 degrees.
    odd->setAnimation(kTrack, "go", false);
    // Keys out of order are sorted: 10 degrees at 1 s, 30 at 2 s.
    step(90);
    EXPECT_NEAR(odd->findBone("root")->getRotation(), 20, 0.01f);
    // Before its first key a timeline leaves the setup pose.
    odd->setAnimation(kTrack, "go", false);
    // Setting the animation again restarts it at time 0, so 30 frames reach 0.5 s, before the key
    // at 1 s. The 0 degrees also show that the file's rotation of 1e300, too large for a float,
    // was not taken over.
    step(30);
    EXPECT_NEAR(odd->findBone("root")->getRotation(), 0, 1e-6);
}

// Needs no fixture, because parseJson works on text alone without an engine or a scene.
TEST(SkeletonLimits, AFileBeyondTheLoadersCapsIsRefusedOrCut) {
    // Padding past sixteen megabytes: refused whole, not parsed.
    std::string padded = R"({"bones": [{"name": "root"}]})";
    EXPECT_TRUE(engine::SkeletonData::parseJson(padded));
    // 16 << 20 is 16,777,216 spaces. Blanks after the last brace are valid JSON, and the same text
    // was accepted without them, so only the length can cause the refusal.
    padded += std::string(16 << 20, ' ');
    EXPECT_FALSE(engine::SkeletonData::parseJson(padded));

    // More keyframes than any character holds: the first ones are kept.
    std::string keys;
    // An empty object is enough to count as a key. The 300,000 of them make less than a megabyte
    // of text, so the cap on the file's size is not what takes effect here.
    for (int i = 0; i < 300000; ++i)
        keys += std::string(i ? "," : "") + "{}";
    auto many = engine::SkeletonData::parseJson(
        R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [)" +
        keys + "]}}}}}");
    ASSERT_TRUE(many);
    ASSERT_EQ(many->animations.size(), 1u);
    ASSERT_EQ(many->animations[0].boneTimelines.size(), 1u);
    // 1 << 18 is 262,144, so the last 37,856 keys are cut and the animation still loads.
    EXPECT_EQ(many->animations[0].boneTimelines[0].keys.size(), size_t(1) << 18);
}

TEST_F(SkeletonTest, EveryTruncationOfTheFilesIsSafe) {
    const std::string json = kit::readBytes(fxtest::fixtureFolder + "/hero.json");
    const std::string atlas = kit::readBytes(fxtest::fixtureFolder + "/hero.atlas");
    // Proves that the whole file parses; without this the refusals below could have any other
    // cause.
    ASSERT_TRUE(engine::SkeletonData::parseJson(json));
    // The loop must stop before the last closing brace is included. A cut in the blanks after it
    // would still leave complete JSON, which is rightly accepted.
    const size_t jsonEnd = json.rfind('}') + 1;
    for (size_t length = 0; length < jsonEnd; ++length)
        EXPECT_FALSE(engine::SkeletonData::parseJson(json.substr(0, length))) << length;
    // A cut atlas loses regions, never the skeleton; every one still draws.
    for (size_t length = 0; length <= atlas.size(); length += 3) {
        const std::string file = writeFile("cut.atlas", atlas.substr(0, length));
        auto hero = addSkeleton("hero.json", file);
        ASSERT_TRUE(hero) << length;
        EXPECT_FALSE(hero->isPlaceholder());
        hero->setPosition(30, 5);
        EXPECT_EQ(at(render(*hero, 100, 110), 30, 45).a, 255) << length;
        hero->removeFromParent();
    }
}

// A blank line ends a page and the next name starts another. The first page spells its regions
// with xy, size, orig and offset, the second with bounds and offsets; both must fill the same
// fields.
TEST(Atlas, ReadsPagesAndRegionsInBothLayouts) {
    const engine::Atlas atlas = engine::Atlas::parse(
        "\n"
        "first.png\n"
        "size: 128,64\n"
        "format: RGBA8888\n"
        "filter: Linear,Linear\n"
        "repeat: none\n"
        "head\n"
        "  rotate: true\n"
        "  xy: 2, 3\n"
        "  size: 10, 20\n"
        "  orig: 12, 24\n"
        "  offset: 1, 2\n"
        "  index: 4\n"
        "broken\n"
        "  xy: 1\n"
        "  a line of junk: x, y\n"
        "plain\n"
        "  xy: 30, 0\n"
        "  size: 5, 6\n"
        "\n"
        "second.png\n"
        "  size: 32, 32\n"
        "  pma: true\n"
        "dagger\n"
        "  bounds: 5, 6, 7, 8\n"
        "  offsets: 1, 1, 9, 10\n"
        "  rotate: 270\n");
    ASSERT_EQ(atlas.pages().size(), 2u);
    EXPECT_EQ(atlas.pages()[0].name, "first.png");
    EXPECT_EQ(atlas.pages()[0].width, 128);
    EXPECT_EQ(atlas.pages()[1].name, "second.png");
    EXPECT_EQ(atlas.pages()[1].height, 32);
    // "broken" has no size and is dropped.
    ASSERT_EQ(atlas.regions().size(), 3u);
    EXPECT_EQ(atlas.findRegion("broken"), nullptr);

    const engine::AtlasRegion* head = atlas.findRegion("head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->page, 0);
    // "rotate: true" means a quarter turn, while a number, as for "dagger", is taken as the
    // degrees.
    EXPECT_EQ(head->degrees, 90);
    EXPECT_EQ((std::vector<int>{head->x, head->y, head->width, head->height}),
              (std::vector<int>{2, 3, 10, 20}));
    EXPECT_EQ((std::vector<int>{head->originalWidth, head->originalHeight, head->offsetX,
                                head->offsetY, head->index}),
              (std::vector<int>{12, 24, 1, 2, 4}));

    const engine::AtlasRegion* plain = atlas.findRegion("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->degrees, 0);
    // Without orig the region is its own original.
    EXPECT_EQ(plain->originalWidth, 5);
    EXPECT_EQ(plain->originalHeight, 6);

    const engine::AtlasRegion* dagger = atlas.findRegion("dagger");
    ASSERT_NE(dagger, nullptr);
    EXPECT_EQ(dagger->page, 1);
    EXPECT_EQ(dagger->degrees, 270);
    // bounds holds x, y, width and height in one line; offsets holds the two offsets followed by
    // the original width and height.
    EXPECT_EQ(
        (std::vector<int>{dagger->x, dagger->y, dagger->width, dagger->height, dagger->offsetX,
                          dagger->offsetY, dagger->originalWidth, dagger->originalHeight}),
        (std::vector<int>{5, 6, 7, 8, 1, 1, 9, 10}));
}

// Sizes without digits, or with a number beyond the range of int such as 99999999999, must not
// produce a region with a made-up size. Empty text and stray bytes give an empty atlas rather than
// an error.
TEST(Atlas, JunkGivesNoRegions) {
    for (const std::string& text :
         {std::string(), std::string("\x01\x02\xff", 3), std::string("region\n  size: -,x\n"),
          std::string("page.png\nregion\n  size: 99999999999, 1\n")}) {
        const engine::Atlas atlas = engine::Atlas::parse(text);
        EXPECT_TRUE(atlas.regions().empty());
    }
}

}  // namespace
