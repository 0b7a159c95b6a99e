#pragma once
// SdlAudioBackend: the audio device through SDL2_mixer, for the desktop
// player. Music plays on the mixer's music stream, looping or once; effects
// play on mixer channels under the ids the audio service gave them. A file
// that is missing or does not decode plays its placeholder sound instead
// (synthesised by its name's family, as long as the placeholder manifest
// says), so every sound the game asks for is heard.
//
// Without an audio device open() fails and every call does nothing: the game
// plays silently.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/AudioService.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class PlaceholderManifest;

class SdlAudioBackend : public AudioBackend {
  public:
    // The manifest must outlive the backend.
    explicit SdlAudioBackend(const PlaceholderManifest& placeholders);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Opens the default audio device; false with the reason when there is
    // none. Calling it again after success does nothing.
    bool open(std::string& error);
    bool isOpen() const { return open_; }

    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    void playEffect(int id, const std::string& fullPath, bool loop) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

    // What the device is doing (for tests and diagnostics).
    bool isMusicPlaying() const;
    // Ids of the effects still sounding (paused ones included).
    std::vector<int> soundingEffects() const;
    // Whether the path, as last played (music or effect), plays its
    // placeholder rather than the file.
    bool playsPlaceholder(const std::string& fullPath) const;

  private:
    Mix_Chunk* effectChunk(const std::string& fullPath);
    // Releases the current music and the bytes it streams from.
    void releaseMusic();
    // Finds a free channel, making more when all are busy; -1 if none.
    int playOnChannel(Mix_Chunk* chunk, bool loop);

    const PlaceholderManifest& placeholders_;
    bool open_ = false;
    bool subsystemStarted_ = false;
    Mix_Music* music_ = nullptr;
    // Placeholder music by name, made once and kept: the music playing
    // streams from these bytes.
    std::map<std::string, std::vector<uint8_t>> musicSounds_;
    std::string musicPath_;
    bool musicIsPlaceholder_ = false;
    // Decoded effects by full path, and tones by "tone:" and the name; a
    // path whose file does not decode maps to its tone.
    std::map<std::string, Mix_Chunk*> chunks_;
    // The effect id each channel last played.
    std::vector<int> channelEffect_;
    int musicVolume_ = 128;
    int effectsVolume_ = 128;
};

// The file name of a path as the placeholder manifest names sounds.
std::string soundNameOf(const std::string& fullPath);

}  // namespace engine
