// The synthesised placeholder sounds: every shipped sound name has a recipe,
// the families sound different, the bytes are a valid wave of the asked
// length, the loops meet themselves, and bad lengths fall back to the tone.
#include "engine/media/PlaceholderSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/Placeholders.h"

namespace {

using engine::SoundFamily;

// Builds the value lowest byte first, so the bytes 44 AC 00 00 (hex) read as 68 + 172 * 256 =
// 44100. The caller must make sure that at + count stays inside the bytes and that count is at
// most 4, the width of the result.
uint32_t readLittleEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint32_t(bytes[at + size_t(i)]) << (8 * i);
    return value;
}

// Takes the four bytes of a chunk tag as they stand, with no terminator expected. At least four
// bytes must follow the offset.
std::string readTag(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
}

// Skips the 44 header bytes and copies the rest as 16-bit samples. The wave must hold at least 44
// bytes, since the unsigned subtraction would otherwise wrap to a huge count. The plain copy keeps
// the file's byte order, so it gives the right values on a little-endian host.
std::vector<int16_t> samplesOf(const std::vector<uint8_t>& wave) {
    std::vector<int16_t> samples((wave.size() - 44) / 2);
    std::memcpy(samples.data(), wave.data() + 44, samples.size() * 2);
    return samples;
}

// The sound names of the shipped manifest: its "sound NAME SECONDS" lines.
std::vector<std::pair<std::string, float>> shippedSounds() {
    // A file that does not open gives an empty list, which the count check in the recipe test
    // turns into a failure.
    std::ifstream file(std::string(ZESTORA_ASSET_ROOT) + "/placeholders.txt");
    std::vector<std::pair<std::string, float>> sounds;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        float seconds = 0;
        // The kind is compared only after all three fields were read, so blank lines, short lines
        // and lines whose third field is no number drop out here.
        if (fields >> kind >> name >> seconds && kind == "sound")
            sounds.emplace_back(name, seconds);
    }
    return sounds;
}

// Cosine similarity of two sample runs over their common length.
double similarity(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // Dividing by both energies removes loudness: {1, 2} and {2, 4} give 10 / sqrt(5 * 20) = 1.
    // Unrelated runs come out near 0 and an inverted copy at -1.
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    // A silent or empty run would divide by zero. It counts as fully alike instead, so it fails
    // the check that families differ.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1;
}

TEST(PlaceholderSounds, EveryShippedSoundHasItsRecipe) {
    const auto sounds = shippedSounds();
    // Without a minimum count, an empty list would let the loop below pass with nothing checked.
    ASSERT_GE(sounds.size(), 24u);
    for (const auto& [name, seconds] : sounds) {
        EXPECT_TRUE(engine::soundFamilyOf(name)) << name << " has no recipe";
        EXPECT_FALSE(engine::makeFamilySound(*engine::soundFamilyOf(name), name, seconds).empty())
            << name << " " << seconds;
    }
    struct Case {
        const char* name;
        // Empty where the name must match no family.
        std::optional<SoundFamily> family;
    } cases[] = {
        {"TapSound.mp3", SoundFamily::Tap},
        {"Resources/OtherButton.mp3", SoundFamily::Tap},
        {"WrongTap.mp3", SoundFamily::WrongTap},  // not a plain tap
        {"successparticle.mp3", SoundFamily::Success},
        {"finishparticle.mp3", SoundFamily::Finish},
        {"NotePut.mp3", SoundFamily::Coin},  // a note, not a put
        {"BarcodePut.mp3", SoundFamily::Tap},
        {"BarcodeSfx.mp3", SoundFamily::Scanner},
        {"ColdDrinkMachin.mp3", SoundFamily::Machine},
        {"clean2.mp3", SoundFamily::Cleaning},
        {"Bill.mp3", SoundFamily::CardMachine},
        {"MAINMUSIC.MP3", SoundFamily::Music},
        {"Thunder.mp3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::soundFamilyOf(c.name), c.family) << c.name;
}

TEST(PlaceholderSounds, FamiliesSoundDifferentAndAreHeard) {
    std::vector<std::vector<int16_t>> sounds;
    // Name and length are the same for all families, so only the family can account for a
    // difference between the sounds.
    for (SoundFamily family : engine::allSoundFamilies) {
        auto wave = engine::makeFamilySound(family, "Same.mp3", 0.6f);
        EXPECT_EQ(wave, engine::makeFamilySound(family, "Same.mp3", 0.6f))
            << engine::soundFamilyName(family);
        sounds.push_back(samplesOf(wave));
        int peak = 0;
        // Widened to int before the sign is dropped, because -32768 has no positive 16-bit
        // counterpart.
        for (int16_t s : sounds.back())
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000) << engine::soundFamilyName(family);
    }
    // Compares each pair once. The absolute value makes an inverted copy of another family's sound
    // count as alike too.
    for (size_t i = 0; i < sounds.size(); ++i)
        for (size_t j = i + 1; j < sounds.size(); ++j)
            EXPECT_LT(std::abs(similarity(sounds[i], sounds[j])), 0.5)
                << engine::soundFamilyName(engine::allSoundFamilies[i]) << " / "
                << engine::soundFamilyName(engine::allSoundFamilies[j]);
}

TEST(PlaceholderSounds, TheSameNameGivesTheSameBytes) {
    for (const auto& [name, seconds] : shippedSounds()) {
        auto wave = engine::makePlaceholderSound(name, seconds);
        EXPECT_EQ(wave, engine::makePlaceholderSound(name, seconds)) << name;
        // Synthesised, not the plain tone.
        EXPECT_NE(wave, engine::makePlaceholderTone(name, seconds)) << name;
    }
}

// The rates 1000 and 500000 are expected back as 8000 and 192000, the limits they are clamped to.
TEST(PlaceholderSounds, IsAValidWaveOfTheAskedLength) {
    struct Case {
        SoundFamily family;
        float seconds;
        int sampleRate;
        uint32_t expectedRate;
    } cases[] = {
        {SoundFamily::Tap, 0.15f, 22050, 22050},    {SoundFamily::Music, 6, 44100, 44100},
        {SoundFamily::Cleaning, 1, 8000, 8000},     {SoundFamily::Coin, 0.02f, 22050, 22050},
        {SoundFamily::Finish, 0.8f, 1000, 8000},    {SoundFamily::Scanner, 0.4f, 500000, 192000},
        {SoundFamily::Music, 0.1f, 22050, 22050},   {SoundFamily::Music, 7.3f, 22050, 22050},
        {SoundFamily::CardMachine, 60, 8000, 8000},
    };
    for (const Case& c : cases) {
        const auto wave = engine::makeFamilySound(c.family, "X.mp3", c.seconds, c.sampleRate);
        const std::string what =
            std::string(engine::soundFamilyName(c.family)) + " " + std::to_string(c.seconds);
        // Stops here if the header is incomplete, since the reads below use fixed offsets up to
        // byte 44.
        ASSERT_GE(wave.size(), 44u) << what;
        EXPECT_EQ(readTag(wave, 0), "RIFF");
        // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
        EXPECT_EQ(readLittleEndian(wave, 4, 4), wave.size() - 8);
        EXPECT_EQ(readTag(wave, 8), "WAVE");
        EXPECT_EQ(readTag(wave, 12), "fmt ");
        EXPECT_EQ(readLittleEndian(wave, 16, 4), 16u);
        EXPECT_EQ(readLittleEndian(wave, 20, 2), 1u);  // PCM
        EXPECT_EQ(readLittleEndian(wave, 22, 2), 1u);  // mono
        EXPECT_EQ(readLittleEndian(wave, 24, 4), c.expectedRate) << what;
        // Bytes per second: one channel of two-byte samples, so 22050 becomes 44100.
        EXPECT_EQ(readLittleEndian(wave, 28, 4), c.expectedRate * 2) << what;
        EXPECT_EQ(readLittleEndian(wave, 34, 2), 16u);
        EXPECT_EQ(readTag(wave, 36), "data");
        const uint32_t dataBytes = readLittleEndian(wave, 40, 4);
        EXPECT_EQ(wave.size(), 44 + size_t(dataBytes)) << what;
        // Two bytes make a sample. A length need not be a whole number of them: 0.15 s at 22050 is
        // 3307.5, so one sample either way is allowed.
        EXPECT_NEAR(dataBytes / 2.0, double(c.seconds) * c.expectedRate, 1.0) << what;
    }
}

// A loop's end meets its start: both at silence, so that the seam does not
// click; the effects fade in and out too.
TEST(PlaceholderSounds, LoopsAndEffectsStartAndEndAtSilence) {
    for (SoundFamily family : engine::allSoundFamilies) {
        for (float seconds : {0.3f, 1.0f, 6.0f}) {
            const auto samples = samplesOf(engine::makeFamilySound(family, "Loop.mp3", seconds));
            const std::string what =
                std::string(engine::soundFamilyName(family)) + " " + std::to_string(seconds);
            // Stops before front() and back() are called on an empty run.
            ASSERT_GT(samples.size(), 2u) << what;
            // The two ends may each lie within 300 and still be too far apart: 250 and -250 pass
            // both checks but differ by 500, which the seam check rejects.
            EXPECT_LE(std::abs(int(samples.front())), 300) << what;
            EXPECT_LE(std::abs(int(samples.back())), 300) << what;
            // No jump across the seam larger than a step inside the sound.
            EXPECT_LE(std::abs(int(samples.back()) - int(samples.front())), 400) << what;
        }
    }
}

TEST(PlaceholderSounds, LengthsNoRecipeTakesFallBackToTheTone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The bounds lie just outside lengths that the wave test accepts, 0.02 and 60 seconds. NaN
    // needs its own case because every ordered comparison with it is false, so a test for too
    // short or too long would let it through.
    for (float seconds : {0.0f, -1.0f, 0.001f, nan, inf, 61.0f, 1e9f}) {
        // An empty result is how makeFamilySound refuses a length; makePlaceholderSound must then
        // give exactly the tone's bytes.
        EXPECT_TRUE(engine::makeFamilySound(SoundFamily::Music, "MainMusic.mp3", seconds).empty())
            << seconds;
        EXPECT_EQ(engine::makePlaceholderSound("MainMusic.mp3", seconds),
                  engine::makePlaceholderTone("MainMusic.mp3", seconds))
            << seconds;
    }
    // A name without a recipe keeps the tone.
    EXPECT_EQ(engine::makePlaceholderSound("Thunder.mp3", 0.5f),
              engine::makePlaceholderTone("Thunder.mp3", 0.5f));
}

}  // namespace
