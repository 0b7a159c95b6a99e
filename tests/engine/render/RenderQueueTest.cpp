// The draw list: a picture that shows writing (a labelled box) drawn
// mirrored keeps its place but reads the right way round; any other picture
// is mirrored as drawn.
#include "engine/render/RenderQueue.h"

#include <gtest/gtest.h>

#include "engine/media/Placeholders.h"

namespace {

using engine::Affine;
using engine::Color4B;
using engine::DrawCommand;
using engine::Image;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

TEST(RenderQueueTest, WritingReadsTheRightWayRoundOnAMirroredPicture) {
    // Red on the left of the picture, blue on the right: which colour lands
    // on the left of the target tells whether the texels were mirrored.
    struct Case {
        bool writing;
        Affine transform;
        Color4B left;
    };
    const Case cases[] = {
        {false, Affine{}, kRed},
        {false, Affine{-1, 0, 0, 1, 4, 0}, kBlue},  // flipped on x
        {false, Affine{1, 0, 0, -1, 0, 1}, kRed},   // flipped on y only: no change on x
        {true, Affine{}, kRed},
        {true, Affine{-1, 0, 0, 1, 4, 0}, kRed},
        {true, Affine{-2, 0, 0, 1, 8, 0}, kRed},    // mirrored and magnified
        {true, Affine{-1, 0, 0, -1, 4, 1}, kBlue},  // turned half round: not a mirror
    };
    for (const Case& c : cases) {
        Image picture(4, 1);
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, 0, x < 2 ? kRed : kBlue);
        picture.setShowsWriting(c.writing);
        engine::RenderQueue queue;
        DrawCommand command;
        command.image = &picture;
        command.transform = c.transform;
        queue.add(0, command);
        Image target(8, 1);
        queue.flush(target);
        EXPECT_EQ(target.straightPixel(0, 0), c.left)
            << "writing " << c.writing << ", x scale " << c.transform.a;
    }
}

TEST(RenderQueueTest, ASpriteSheetFrameIsMirroredBackWithinItsOwnRegion) {
    // Frame two of a sheet of two: red then blue within it.
    Image sheet(8, 1);
    for (int x = 0; x < 8; ++x)
        sheet.setPixel(x, 0, x == 4 || x == 5 ? kRed : kBlue);
    sheet.setShowsWriting(true);
    engine::RenderQueue queue;
    DrawCommand command;
    command.image = &sheet;
    command.source = {4, 0, 4, 1};
    command.transform = Affine{-1, 0, 0, 1, 4, 0};
    queue.add(0, command);
    Image target(4, 1);
    queue.flush(target);
    EXPECT_EQ(target.straightPixel(0, 0), kRed);
    EXPECT_EQ(target.straightPixel(3, 0), kBlue);
}

TEST(RenderQueueTest, TheLabelledBoxesShowWriting) {
    EXPECT_TRUE(engine::makePlaceholderImage("Apple.png", {60, 40}).showsWriting());
    EXPECT_FALSE(Image(4, 4).showsWriting());
}

}  // namespace
