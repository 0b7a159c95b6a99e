// Particle effects: emission over frame steps, determinism under one seed,
// stop / reset / auto-removal, free versus relative particles, the
// placeholder burst, and the embedded texture.
#include "engine/media/ParticleSystem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/media/FxFixture.h"
#include "engine/media/Plist.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/services/RandomSource.h"

namespace {

using engine::ParticleSystem;
using fxtest::FxFixture;

class ParticleSystemTest : public FxFixture {
  protected:
    // Adding the system to the running scene is what lets step() advance it. A null result is
    // handed back unattached, so callers can assert on it.
    std::shared_ptr<ParticleSystem> addSystem(const std::string& file) {
        auto system = ParticleSystem::create(file);
        if (system) scene_->addChild(system);
        return system;
    }
};

// Packs three bytes into 24 bits and writes them as four symbols of six bits. Missing bytes at the
// end count as zero bits and their symbols become '='. The single byte 1 gives the group 0x010000,
// hence the indices 0 and 16 and the text "AQ==".
std::string base64(const std::vector<uint8_t>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back(i + 2 < bytes.size() ? kAlphabet[group & 63] : '=');
    }
    return text;
}

// windowBits 15 gives a zlib stream, 15 + 16 a gzip one.
std::vector<uint8_t> compress(const std::vector<uint8_t>& input, int windowBits) {
    // Zeroed allocator fields tell zlib to use its own memory functions.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer must hold the whole result, because deflate is called once with Z_FINISH and
    // reports Z_STREAM_END only if everything fitted.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(input.size())) + 32);
    // zlib may declare next_in without const; deflate reads the input and does not write to it.
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes written. The count is taken before deflateEnd releases the
    // stream's state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A small emitter of 4 particles living 1 second, which emits 4 a second or one every 15 frames.
// The extra keys come last, and a repeated key reads as its last value, so a caller can override a
// default, such as setting speed to 0.
std::string emitterPlist(const std::string& extraKeys) {
    return "<plist><dict>"
           "<key>maxParticles</key><integer>4</integer>"
           "<key>particleLifespan</key><real>1</real>"
           "<key>speed</key><real>10</real>" +
           extraKeys + "</dict></plist>";
}

TEST_F(ParticleSystemTest, ReadsTheEmitterKeysOfAFile) {
    auto system = addSystem("sparkle.plist");
    ASSERT_TRUE(system);
    EXPECT_FALSE(system->isPlaceholder());
    EXPECT_EQ(system->className(), "Particles");
    const auto& c = system->getConfig();
    EXPECT_EQ(c.maxParticles, 10);
    EXPECT_FLOAT_EQ(c.duration, 2);
    EXPECT_FLOAT_EQ(c.lifespan, 1);
    EXPECT_FLOAT_EQ(c.angleVariance, 30);
    EXPECT_FLOAT_EQ(c.gravity.y, -20);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.8f);
    EXPECT_FLOAT_EQ(c.finishColor.a, 0);
    // The rate is derived, not read from the file: 10 particles over a lifespan of 1 second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 10);
    // 770 / 1 on premultiplied textures: plain additive.
    EXPECT_EQ(system->getBlendFunc(), engine::BlendFunc::additive());
    // The named texture is missing: the generated round dot.
    EXPECT_FALSE(system->getTexture()->isPlaceholder());
    EXPECT_EQ(system->getTexture()->size(), engine::Size(32, 32));
}

TEST_F(ParticleSystemTest, EmitsAtMaxOverLifespanUntilTheDurationThenRemovesItself) {
    // 10 particles, 1 s life, 2 s duration: one particle every 6 frames.
    auto system = addSystem("sparkle.plist");
    system->setAutoRemoveOnFinish(true);
    struct Expectation {
        int frame;
        int count;
        bool active;
    };
    // The particle emitted at frame 6k lives through frame 6k + 59. From frame 60 on, each birth
    // replaces a death, so the count holds at 10. The last birth is at frame 120; at frame 150
    // those born at 96, 102, 108, 114 and 120 remain, which makes 5.
    const std::vector<Expectation> timeline = {
        {5, 0, true},   {6, 1, true},    {30, 5, true},    {59, 9, true},   {60, 10, true},
        {90, 10, true}, {119, 10, true}, {120, 10, false}, {150, 5, false}, {179, 1, false},
    };
    int frame = 0;
    for (const auto& e : timeline) {
        // Frames in the table are absolute, so the step is the distance from the previous row.
        step(e.frame - frame);
        frame = e.frame;
        EXPECT_EQ(system->getParticleCount(), e.count) << "frame " << frame;
        EXPECT_EQ(system->isActive(), e.active) << "frame " << frame;
        EXPECT_EQ(system->getParent(), scene_.get()) << "frame " << frame;
    }
    // Frame 180 ends the particle born at 120, and the emptied system leaves the scene in that
    // same frame. The local shared pointer keeps the node alive for the checks that follow.
    step(1);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_TRUE(scene_->getChildren().empty());
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameParticles) {
    auto run = [&](uint64_t seed) {
        // Seeding comes before the system is created, so every random draw it makes follows from
        // the seed. The runs share one engine, and without this the second run would continue the
        // sequence of the first.
        engine_->random().seed(seed);
        auto system = addSystem("sparkle.plist");
        system->setPosition(100, 200);
        step(45);
        auto positions = system->getParticlePositions();
        system->removeFromParent();
        return positions;
    };
    auto first = run(7);
    auto second = run(7);
    auto other = run(8);
    // 45 frames at one particle every 6 frames give 7, with the eighth due at frame 48. The size
    // check also keeps the comparisons below from passing on empty lists.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Emitted around the emitter, then thrown upwards at 40..60 points a second.
    for (auto p : first) {
        EXPECT_NEAR(p.x, 100, 40);
        EXPECT_GT(p.y, 196);
    }
}

TEST_F(ParticleSystemTest, StopLetsParticlesRunOutAndResetStartsAfresh) {
    auto system = addSystem("sparkle.plist");
    step(30);
    ASSERT_EQ(system->getParticleCount(), 5);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    // This reaches frame 60. Without the stop, five more particles would have been emitted by now
    // and the count would be 10.
    step(30);
    // No new ones, and none has lived its second yet...
    EXPECT_EQ(system->getParticleCount(), 5);
    // ...until the one emitted at frame 6 runs out at frame 66.
    step(6);
    EXPECT_EQ(system->getParticleCount(), 4);
    // Four particles are still alive here, so the zero count below shows that a reset discards
    // them and does not let them run out.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
    // Five particles after 30 frames match a fresh start. The later steps bring the time since the
    // reset to 119 frames, still active, and then to 120, the full 2 seconds.
    step(30);
    EXPECT_EQ(system->getParticleCount(), 5);
    // The duration counts from the reset.
    step(89);
    EXPECT_TRUE(system->isActive());
    step(1);
    EXPECT_FALSE(system->isActive());
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereEmittedRelativeOnesFollow) {
    // With a speed of 0 the particles have no motion of their own, so a change in position can
    // come only from the emitter being moved.
    const std::string file = writeFile("still.plist", emitterPlist(R"(
        <key>speed</key><real>0</real>
        <key>duration</key><real>-1</real>)"));
    struct Case {
        engine::ParticlePositionType type;
        engine::Vec2 shift;  // how far the particles move with the emitter
    };
    const std::vector<Case> cases = {
        {engine::ParticlePositionType::Free, {0, 0}},
        {engine::ParticlePositionType::Relative, {30, -20}},
    };
    for (const auto& c : cases) {
        auto system = addSystem(file);
        system->setPositionType(c.type);
        system->setPosition(10, 10);
        step(30);
        auto before = system->getParticlePositions();
        // One particle every 15 frames makes 2 after 30 frames. The older was born at frame 15 and
        // lives until frame 75, so neither runs out during the extra step.
        ASSERT_EQ(before.size(), 2u);
        // Stopping keeps a new particle from joining the list, so index i means the same particle
        // before and after the move.
        system->stopSystem();
        // The move from (10, 10) to (40, -10) is the shift of (30, -20) that the relative case
        // expects. The step after it lets the system take in its new position before the positions
        // are read again.
        system->setPosition(40, -10);
        step(1);
        auto after = system->getParticlePositions();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x + c.shift.x, 1e-4);
            EXPECT_NEAR(after[i].y, before[i].y + c.shift.y, 1e-4);
        }
        system->removeFromParent();
    }
}

// Each file fails in a different way: cut off inside a tag, a dictionary without emitter keys,
// bytes that are no plist, an array as the root, and a particle count without a lifespan. All must
// end in the same 20-particle burst and not in a null system.
TEST_F(ParticleSystemTest, PlaceholderBurstForMissingOrUnusableFiles) {
    writeFile("truncated.plist", "<plist><dict><key>maxParticles</key><integer>5</int");
    writeFile("no_emitter.plist",
              "<plist><dict><key>name</key><string>not particles</string></dict></plist>");
    // The length is given because the first byte is zero; as a C string the text would end there
    // and the file would be empty.
    writeFile("junk.plist", std::string("\x00\xff\x13\x37junk", 8));
    writeFile("array.plist", "<plist><array><integer>5</integer></array></plist>");
    writeFile("no_life.plist",
              "<plist><dict><key>maxParticles</key><integer>5</integer></dict></plist>");
    struct Case {
        std::string file;
        float duration;  // the manifest's, or its default
    };
    // The first two names are resolved against the fixture folder, whose manifest gives
    // short_burst its 0.75 seconds. The others are absolute paths into the test's own folder and
    // get the default of 0.5.
    const std::vector<Case> cases = {
        {"short_burst.plist", 0.75f},
        {"never_written.plist", 0.5f},
        {folder_.file("truncated.plist"), 0.5f},
        {folder_.file("no_emitter.plist"), 0.5f},
        {folder_.file("junk.plist"), 0.5f},
        {folder_.file("array.plist"), 0.5f},
        {folder_.file("no_life.plist"), 0.5f},
    };
    for (const auto& c : cases) {
        auto system = addSystem(c.file);
        ASSERT_TRUE(system) << c.file;
        EXPECT_TRUE(system->isPlaceholder()) << c.file;
        EXPECT_EQ(system->getTotalParticles(), 20) << c.file;
        EXPECT_EQ(system->getBlendFunc(), engine::BlendFunc::additive()) << c.file;
        EXPECT_FLOAT_EQ(system->getDuration(), c.duration) << c.file;
        const engine::Image& drawn = *system->getTexture()->image();
        // The picture depends on the file name, so it is looked up with the same name the system
        // was created from. Pixels are compared by content, four bytes each, which lets the
        // texture hold its own copy.
        const engine::Image& shared = engine::placeholderParticleImage(c.file);
        ASSERT_EQ(drawn.width(), shared.width()) << c.file;
        EXPECT_EQ(std::memcmp(drawn.data(), shared.data(),
                              size_t(shared.width()) * size_t(shared.height()) * 4),
                  0)
            << c.file;
        system->setAutoRemoveOnFinish(true);
        // Adding a half before the cast rounds to the nearest frame, so a product slightly under a
        // whole number does not lose one. 0.75 seconds give 45 frames and 0.5 seconds give 30.
        const int emittingFrames = static_cast<int>(c.duration * 60 + 0.5f);
        // Stopping one frame short and then stepping once pins the end of emission to an exact
        // frame.
        step(emittingFrames - 1);
        EXPECT_TRUE(system->isActive()) << c.file;
        EXPECT_GT(system->getParticleCount(), 0) << c.file;
        step(1);
        EXPECT_FALSE(system->isActive()) << c.file;
        // Half a second of life for the last ones, then it is gone.
        step(30);
        EXPECT_EQ(system->getParent(), nullptr) << c.file;
    }
}

TEST_F(ParticleSystemTest, DrawsEachLiveParticleAsATintedQuad) {
    // Start and finish colours are the same, so the tint does not depend on the particle's age.
    // The blend pair 1 and 771 (0x303) maps to One and OneMinusSourceAlpha, which draws over the
    // background instead of adding to it.
    const std::string file = writeFile("still.plist", emitterPlist(R"(
        <key>speed</key><real>0</real>
        <key>startParticleSize</key><real>10</real>
        <key>startColorRed</key><real>1</real>
        <key>startColorGreen</key><real>0</real>
        <key>startColorBlue</key><real>0</real>
        <key>finishColorRed</key><real>1</real>
        <key>finishColorGreen</key><real>0</real>
        <key>finishColorBlue</key><real>0</real>
        <key>blendFuncSource</key><integer>1</integer>
        <key>blendFuncDestination</key><integer>771</integer>)"));
    auto system = addSystem(file);
    system->setPosition(20, 20);
    // At 4 particles a second the first one is born at frame 15, so exactly one quad is drawn.
    step(15);
    ASSERT_EQ(system->getParticleCount(), 1);
    engine::Image picture = render(*system, 40, 40);
    engine::Color4B centre = at(picture, 20, 20);
    EXPECT_GT(centre.r, 200);
    // Green must be exactly 0: the tint multiplies the texture's green by zero, whatever the dot's
    // own colour is.
    EXPECT_EQ(centre.g, 0);
    EXPECT_GT(centre.a, 200);
    // The quad is 10 points wide: nothing 8 points away.
    EXPECT_EQ(at(picture, 28, 20).a, 0);
    // The particle is still alive, so an empty picture shows that visibility alone keeps it from
    // being drawn.
    system->setVisible(false);
    EXPECT_EQ(at(render(*system, 40, 40), 20, 20).a, 0);
}

TEST_F(ParticleSystemTest, EmbeddedTextureDataDecodes) {
    // The embedded picture is 3 x 2, the file beside the plist 5 x 5 and the generated dot 32 x
    // 32, so the texture's size tells which source was used.
    engine::Image tiny(3, 2);
    tiny.fill({10, 200, 30, 255});
    const std::vector<uint8_t> png = engine::encodePng(tiny);
    ASSERT_FALSE(png.empty());
    engine::Image beside(5, 5);
    beside.fill({0, 0, 255, 255});
    ASSERT_TRUE(engine::savePng(beside, folder_.file("beside.png")));

    struct Case {
        const char* what;
        std::string data;         // base64 text of the embedded texture
        std::string textureFile;  // the file named besides it
        engine::Size expected;
    };
    // The cases walk down the order of sources: embedded data first, then the named file beside
    // the plist, then the generated dot. Embedded bytes may be gzip, zlib or a bare PNG. Cutting
    // the base64 text to 40 symbols leaves 30 bytes, a valid start of a gzip stream that ends too
    // early.
    const std::vector<Case> cases = {
        {"gzip", base64(compress(png, 15 + 16)), "", {3, 2}},
        {"zlib", base64(compress(png, 15)), "", {3, 2}},
        {"uncompressed", base64(png), "", {3, 2}},
        {"corrupt, file beside the plist", base64({1, 2, 3, 4, 5}), "beside.png", {5, 5}},
        {"truncated, no file", base64(compress(png, 15 + 16)).substr(0, 40), "", {32, 32}},
        {"not base64, missing file", "@@@@", "missing.png", {32, 32}},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same path, so the plist has to be read afresh on each create; a
        // result cached by path would repeat the first case.
        const std::string file = writeFile(
            "embedded.plist", emitterPlist("<key>textureImageData</key><string>" + c.data +
                                           "</string><key>textureFileName</key><string>" +
                                           c.textureFile + "</string>"));
        auto system = addSystem(file);
        ASSERT_TRUE(system) << c.what;
        // A bad texture does not spoil the emitter: the system keeps its own settings and falls
        // back for the picture alone.
        EXPECT_FALSE(system->isPlaceholder()) << c.what;
        EXPECT_FALSE(system->getTexture()->isPlaceholder()) << c.what;
        EXPECT_EQ(system->getTexture()->size(), c.expected) << c.what;
        if (c.expected == engine::Size(3, 2)) {
            // The last pixel of the last row is checked, so a decode that stops early would show.
            EXPECT_EQ(system->getTexture()->image()->straightPixel(2, 1),
                      (engine::Color4B{10, 200, 30, 255}))
                << c.what;
        }
        system->removeFromParent();
    }
}

TEST(ParticleBlend, GlNumbersMapToFactors) {
    struct Case {
        int gl;
        std::optional<engine::BlendFactor> factor;
    };
    using engine::BlendFactor;
    // The numbers 0x300 to 0x307 form a closed run. The last two rows lie just past each accepted
    // range and must give no factor, not a default one.
    const std::vector<Case> cases = {
        {0, BlendFactor::Zero},
        {1, BlendFactor::One},
        {0x300, BlendFactor::SourceColor},
        {0x301, BlendFactor::OneMinusSourceColor},
        {0x302, BlendFactor::SourceAlpha},
        {0x303, BlendFactor::OneMinusSourceAlpha},
        {0x304, BlendFactor::DestinationAlpha},
        {0x305, BlendFactor::OneMinusDestinationAlpha},
        {0x306, BlendFactor::DestinationColor},
        {0x307, BlendFactor::OneMinusDestinationColor},
        {2, std::nullopt},
        {0x308, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::blendFactorFromGl(c.gl), c.factor) << c.gl;
}

}  // namespace

// The placeholder star and sparkle: drawn once and shared, square, fading to
// a transparent border, warm, and shaped like what they are.
TEST(PlaceholderParticleImages, StarAndSparkleAreSharedWarmAndShaped) {
    const engine::Image& star = engine::placeholderStarImage();
    const engine::Image& sparkle = engine::placeholderSparkleImage();
    // Addresses are compared, not pixels: the references must name one shared object, whether it
    // is reached directly or through a file name. A leading folder is allowed, and an empty name
    // gives the star.
    EXPECT_EQ(&star, &engine::placeholderStarImage());  // made once
    EXPECT_EQ(&sparkle, &engine::placeholderParticleImage("StarBigSparkle.plist"));
    EXPECT_EQ(&sparkle, &engine::placeholderParticleImage("Resources/CleanTool.plist"));
    EXPECT_EQ(&star, &engine::placeholderParticleImage("smallstarexpor.plist"));
    EXPECT_EQ(&star, &engine::placeholderParticleImage(""));
    const int side = engine::placeholderParticleSide;
    const int mid = side / 2;
    for (const engine::Image* image : {&star, &sparkle}) {
        ASSERT_EQ(image->width(), side);
        ASSERT_EQ(image->height(), side);
        // One index walks all four edges at once, which works because the picture is square. A
        // border pixel with some alpha would show as a hard edge on the drawn quad.
        for (int i = 0; i < side; ++i) {
            EXPECT_EQ(image->pixel(i, 0).a, 0) << i;
            EXPECT_EQ(image->pixel(i, side - 1).a, 0) << i;
            EXPECT_EQ(image->pixel(0, i).a, 0) << i;
            EXPECT_EQ(image->pixel(side - 1, i).a, 0) << i;
        }
        const engine::Color4B centre = image->straightPixel(mid, mid);
        EXPECT_GE(centre.a, 240);
        EXPECT_EQ(centre.r, 255);
        EXPECT_GE(centre.r, centre.b);  // warm, never blue
    }
    // The star: solid at its top point, far fainter between two points at
    // the same distance, and gold rather than white out there.
    const int tipY = mid - side / 4;
    const engine::Color4B tip = star.straightPixel(mid, tipY);
    EXPECT_GE(tip.a, 230);
    EXPECT_LT(tip.b, 180);
    // Five points stand 72 degrees apart, so half of that is the gap between two. The offset keeps
    // the radius of side / 4: for a side of 64 it would be 16 * sin 36 = 9 pixels across and 16 *
    // cos 36 = 13 up.
    const float between = std::numbers::pi_v<float> / 5;  // 36 degrees off the top
    const int bx = mid + static_cast<int>(std::lround(std::sin(between) * side / 4));
    const int by = mid - static_cast<int>(std::lround(std::cos(between) * side / 4));
    EXPECT_LT(star.pixel(bx, by).a, 160);
    EXPECT_GT(star.pixel(bx, by).a, 0);  // the glow
    // The sparkle: bright along its rays, dark off them.
    const int far = side * 3 / 8;
    EXPECT_GT(sparkle.pixel(mid, mid - far).a, 3 * sparkle.pixel(mid + far / 2, mid - far).a);
    EXPECT_GT(sparkle.pixel(mid + far, mid).a, 3 * sparkle.pixel(mid + far, mid + far / 2).a);
}
