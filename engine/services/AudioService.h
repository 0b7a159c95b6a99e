#pragma once
// Audio: background music and sound effects by file name. Every call is
// recorded in the event log and then forwarded to the audio backend, if one
// is set. The headless hosts run without a backend: the log is the sound.

#include <functional>
#include <map>
#include <string>

namespace engine {

class EventLog;

// What a real audio device does; the desktop player provides one.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void playEffect(int id, const std::string& fullPath, bool loop) = 0;
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Events (after "t" and "kind"):
//   music  {"op": "play", "file": F, "loop": B} | {"op": "stop" | "pause" | "resume"}
//   sound  {"op": "play", "file": F, "loop": B, "id": N} | {"op": "stop", "id": N}
//          | {"op": "stopAll" | "pauseAll" | "resumeAll"}
//   volume {"op": "music" | "effects", "value": V}   (V after clamping)
class AudioService {
  public:
    explicit AudioService(EventLog& log);

    // Not owned; may be null. A backend set late is brought up to date:
    // both volumes, the music (paused if it is) and the looping effects
    // still running. Effects played once before it came are not replayed.
    void setBackend(AudioBackend* backend);
    // Turns a file name into the path handed to the backend; may be empty.
    // When it is empty or finds nothing, the backend gets the bare name (and
    // may play a stand-in tone for it).
    void setPathResolver(std::function<std::string(const std::string&)> resolver);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Playing and not paused.
    bool isBackgroundMusicPlaying() const { return musicPlaying_ && !musicPaused_; }
    // The music last played; empty once it is stopped.
    const std::string& backgroundMusicFile() const { return musicFile_; }
    // Clamped to [0, 1]; not a number counts as 0.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }

    // Returns the effect's id: 1, 2, 3, ... in call order.
    int playEffect(const std::string& file, bool loop = false);
    void stopEffect(int id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    // Clamped to [0, 1]; not a number counts as 0.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

  private:
    std::string resolve(const std::string& file) const;

    EventLog& log_;
    AudioBackend* backend_ = nullptr;
    std::function<std::string(const std::string&)> resolver_;
    std::string musicFile_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    bool musicLoops_ = true;
    std::map<int, std::string> loopingEffects_;  // id to file, until stopped
    bool effectsPaused_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    int lastEffectId_ = 0;
};

}  // namespace engine
