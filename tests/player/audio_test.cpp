// The SDL2_mixer backend on SDL's dummy audio driver: what the game asks for
// is heard, a sound file that is missing or corrupt plays its tone, and
// without a device nothing breaks.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/media/Placeholders.h"
#include "engine/sdl/SdlAudioBackend.h"
#include "player/Process.h"

namespace {

class DummyAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(audio_.open(error)) << error;
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    engine::PlaceholderManifest manifest_ =
        engine::PlaceholderManifest::parse("sound Long.mp3 30\n");
    engine::SdlAudioBackend audio_{manifest_};
};

}  // namespace

TEST_F(DummyAudio, EffectsKeepTheirIdsAndMissingFilesPlayTheirTone) {
    TemporaryFolder folder;
    writeWholeFile(folder / "Broken.mp3", "not a sound at all");
    audio_.playEffect(1, folder / "Missing.mp3", true);
    audio_.playEffect(2, "Long.mp3", true);  // a bare name: not in the asset root
    audio_.playEffect(3, folder / "Broken.mp3", true);
    auto sounding = audio_.soundingEffects();
    std::sort(sounding.begin(), sounding.end());
    EXPECT_EQ(sounding, (std::vector<int>{1, 2, 3}));
    audio_.stopEffect(2);
    sounding = audio_.soundingEffects();
    std::sort(sounding.begin(), sounding.end());
    EXPECT_EQ(sounding, (std::vector<int>{1, 3}));
    // Paused effects still hold their channels.
    audio_.pauseAllEffects();
    EXPECT_EQ(audio_.soundingEffects().size(), 2u);
    audio_.resumeAllEffects();
    audio_.stopAllEffects();
    EXPECT_TRUE(audio_.soundingEffects().empty());
}

TEST_F(DummyAudio, ManyEffectsAtOnceAllSound) {
    for (int id = 1; id <= 40; ++id)
        audio_.playEffect(id, "Long.mp3", true);
    EXPECT_EQ(audio_.soundingEffects().size(), 40u);
}

TEST_F(DummyAudio, MusicPlaysPausesResumesAndStops) {
    audio_.playMusic("MainMusic.mp3", true);
    EXPECT_TRUE(audio_.isMusicPlaying());
    audio_.pauseMusic();
    EXPECT_FALSE(audio_.isMusicPlaying());
    audio_.resumeMusic();
    EXPECT_TRUE(audio_.isMusicPlaying());
    audio_.setMusicVolume(0.25f);
    audio_.playMusic("/no/such/Other.mp3", false);
    EXPECT_TRUE(audio_.isMusicPlaying());
    audio_.stopMusic();
    EXPECT_FALSE(audio_.isMusicPlaying());
}

// A sound file in the asset root wins over its placeholder; a missing or
// corrupt one plays the placeholder, as an effect and as music.
TEST_F(DummyAudio, ARealFileWinsOverItsPlaceholder) {
    TemporaryFolder folder;
    const std::vector<uint8_t> wave = engine::makePlaceholderTone("Real.wav", 0.5f);
    writeWholeFile(folder / "Real.wav", std::string(wave.begin(), wave.end()));
    writeWholeFile(folder / "Broken.mp3", "not a sound at all");
    const std::string real = folder / "Real.wav";
    const std::string broken = folder / "Broken.mp3";
    const std::string missing = folder / "TapSound.mp3";
    audio_.playEffect(1, real, false);
    audio_.playEffect(2, broken, false);
    audio_.playEffect(3, missing, false);
    EXPECT_FALSE(audio_.playsPlaceholder(real));
    EXPECT_TRUE(audio_.playsPlaceholder(broken));
    EXPECT_TRUE(audio_.playsPlaceholder(missing));
    audio_.playMusic(real, true);
    EXPECT_TRUE(audio_.isMusicPlaying());
    EXPECT_FALSE(audio_.playsPlaceholder(real));
    audio_.playMusic(folder / "MainMusic.mp3", true);
    EXPECT_TRUE(audio_.isMusicPlaying());
    EXPECT_TRUE(audio_.playsPlaceholder(folder / "MainMusic.mp3"));
    // Played again, the kept music is streamed once more.
    audio_.playMusic(folder / "MainMusic.mp3", true);
    EXPECT_TRUE(audio_.isMusicPlaying());
}

TEST(SdlAudioBackend, WithoutADeviceTheGamePlaysSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::PlaceholderManifest manifest;
    engine::SdlAudioBackend audio(manifest);
    std::string error;
    EXPECT_FALSE(audio.open(error));
    EXPECT_FALSE(error.empty());
    audio.playMusic("MainMusic.mp3", true);
    audio.playEffect(1, "Click.mp3", false);
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_TRUE(audio.soundingEffects().empty());
    unsetenv("SDL_AUDIODRIVER");
}
