/*
 * Keeps the current music, looping effects, pause flags and volumes, and passes playback requests
 * on to an optional backend. Playback and volume calls update this state first, then write the log
 * entry, then call the backend, so the log comes out the same with or without a device. setBackend
 * replays the stored state into a backend that arrives late, so the state has to stay current even
 * while none is set.
 */
#include "engine/services/AudioService.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/services/EventLog.h"

namespace engine {

namespace {
float clampVolume(float volume) {
    // NaN compares false with both bounds, so std::clamp would let it through to the log and the
    // backend.
    if (std::isnan(volume)) return 0;
    return std::clamp(volume, 0.0f, 1.0f);
}
}  // namespace

AudioService::AudioService(EventLog& log) : log_(log) {}

void AudioService::setBackend(AudioBackend* backend) {
    backend_ = backend;
    if (!backend_) return;
    // Volumes go first so that the replayed sounds start at the right level.
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
    if (musicPlaying_) {
        backend_->playMusic(resolve(musicFile_), musicLoops_);
        if (musicPaused_) backend_->pauseMusic();
    }
    // The original ids are reused, so a stopEffect for an id handed out earlier still reaches its
    // loop.
    for (const auto& [id, file] : loopingEffects_)
        backend_->playEffect(id, resolve(file), true);
    if (effectsPaused_ && !loopingEffects_.empty()) backend_->pauseAllEffects();
}

void AudioService::setPathResolver(std::function<std::string(const std::string&)> resolver) {
    resolver_ = std::move(resolver);
}

std::string AudioService::resolve(const std::string& file) const {
    if (!resolver_) return file;
    std::string path = resolver_(file);
    return path.empty() ? file : path;
}

void AudioService::playBackgroundMusic(const std::string& file, bool loop) {
    musicFile_ = file;
    musicLoops_ = loop;
    musicPlaying_ = true;
    musicPaused_ = false;
    log_.record("music", {{"op", "play"}, {"file", file}, {"loop", loop}});
    if (backend_) backend_->playMusic(resolve(file), loop);
}

void AudioService::stopBackgroundMusic() {
    musicFile_.clear();
    musicPlaying_ = false;
    musicPaused_ = false;
    log_.record("music", {{"op", "stop"}});
    if (backend_) backend_->stopMusic();
}

void AudioService::pauseBackgroundMusic() {
    // With no music playing the flag stays clear, though the call is still logged and forwarded.
    if (musicPlaying_) musicPaused_ = true;
    log_.record("music", {{"op", "pause"}});
    if (backend_) backend_->pauseMusic();
}

void AudioService::resumeBackgroundMusic() {
    musicPaused_ = false;
    log_.record("music", {{"op", "resume"}});
    if (backend_) backend_->resumeMusic();
}

void AudioService::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    log_.record("volume", {{"op", "music"}, {"value", musicVolume_}});
    if (backend_) backend_->setMusicVolume(musicVolume_);
}

int AudioService::playEffect(const std::string& file, bool loop) {
    int id = ++lastEffectId_;
    // Only loops are remembered for replay; a one-shot ends by itself and nothing here would
    // remove its entry.
    if (loop) loopingEffects_[id] = file;
    log_.record("sound", {{"op", "play"}, {"file", file}, {"loop", loop}, {"id", id}});
    if (backend_) backend_->playEffect(id, resolve(file), loop);
    return id;
}

void AudioService::stopEffect(int id) {
    loopingEffects_.erase(id);
    log_.record("sound", {{"op", "stop"}, {"id", id}});
    if (backend_) backend_->stopEffect(id);
}

void AudioService::pauseAllEffects() {
    effectsPaused_ = true;
    log_.record("sound", {{"op", "pauseAll"}});
    if (backend_) backend_->pauseAllEffects();
}

void AudioService::resumeAllEffects() {
    effectsPaused_ = false;
    log_.record("sound", {{"op", "resumeAll"}});
    if (backend_) backend_->resumeAllEffects();
}

void AudioService::stopAllEffects() {
    // lastEffectId_ is not reset, so later effects don't reuse the ids of stopped ones.
    loopingEffects_.clear();
    log_.record("sound", {{"op", "stopAll"}});
    if (backend_) backend_->stopAllEffects();
}

void AudioService::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume);
    log_.record("volume", {{"op", "effects"}, {"value", effectsVolume_}});
    if (backend_) backend_->setEffectsVolume(effectsVolume_);
}

}  // namespace engine
