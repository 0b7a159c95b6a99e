/*
 * Plays one music stream and many overlapping effects through SDL_mixer, putting a synthesised
 * tone in place of a file that cannot be loaded. Playback calls return early until open() has
 * succeeded, but volumes set before then are remembered and applied later. An effect goes from its
 * path to a cached chunk and then to a free channel, and channelEffect_ records which id that
 * channel was given, so that stopping and listing by id can find it. Chunks stay cached until the
 * destructor, while music is released whenever another track starts.
 */
#include "engine/sdl/SdlAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/media/PlaceholderSounds.h"
#include "engine/media/Placeholders.h"

namespace engine {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kFirstChannels = 16;
// The channel count doubles from 16 through 32, 64 and 128 up to this limit.
constexpr int kMostChannels = 256;

int mixerVolume(float volume) {
    // Written as a negated comparison so that NaN gives 0 as well as negative volumes. In range,
    // 0.5 becomes 64 of MIX_MAX_VOLUME's 128, and 2.0 is capped to 128.
    if (!(volume >= 0)) return 0;
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

// The synthesised stand-in for a missing file, as long as the manifest says.
std::vector<uint8_t> placeholderFor(const PlaceholderManifest& placeholders,
                                    const std::string& name) {
    return makePlaceholderSound(name, placeholders.soundSeconds(name));
}

bool isDirectory(const std::string& path) {
    // The error_code overload does not throw on a failed lookup; a path that cannot be examined
    // counts as absent.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Without a sound card or a sound server SDL's drivers only print their
// failures; asking them is pointless. A driver named in SDL_AUDIODRIVER is
// always tried.
bool deviceMayExist() {
    const char* requested = SDL_getenv("SDL_AUDIODRIVER");
    if (requested && *requested) return true;
    if (isDirectory("/dev/snd")) return true;
    if (const char* server = SDL_getenv("PULSE_SERVER"); server && *server) return true;
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::string folder = runtime;
    // Either socket is enough, for example /run/user/1000/pulse/native when the runtime folder is
    // /run/user/1000.
    return exists(folder + "/pulse/native") || exists(folder + "/pipewire-0");
}

}  // namespace

std::string soundNameOf(const std::string& fullPath) {
    // "/sounds/hit.wav" gives "hit.wav"; a name without a slash comes back whole.
    size_t slash = fullPath.find_last_of('/');
    return slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
}

SdlAudioBackend::SdlAudioBackend(const PlaceholderManifest& placeholders)
    : placeholders_(placeholders) {}

SdlAudioBackend::~SdlAudioBackend() {
    if (open_) {
        // Channels and music stop before their data is freed, and all of it is freed before the
        // mixer closes.
        Mix_HaltChannel(-1);
        releaseMusic();
        // A tone is kept under its own key and under every path it stands in for.
        std::set<Mix_Chunk*> owned;
        for (auto& [key, chunk] : chunks_)
            owned.insert(chunk);
        // Going through the set frees each chunk once; walking chunks_ directly would free a
        // shared tone once per key.
        for (Mix_Chunk* chunk : owned)
            Mix_FreeChunk(chunk);
        chunks_.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::open(std::string& error) {
    if (open_) return true;
    if (!deviceMayExist()) {
        error = "no sound card and no sound server";
        return false;
    }
    if (!subsystemStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        subsystemStarted_ = true;
    }
    // Decoders that are not built in are simply not used: such a file then
    // plays its tone.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kSampleRate, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
        error = Mix_GetError();
        // Undoes the earlier steps in reverse, so a later open() starts from the beginning.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
        return false;
    }
    // Sized by the count the mixer reports, so that indexes match its channels; 0 marks a channel
    // with no effect.
    channelEffect_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    open_ = true;
    // Applies a volume that was set while the device was still closed.
    Mix_VolumeMusic(musicVolume_);
    return true;
}

// --- music ---------------------------------------------------------------------

void SdlAudioBackend::releaseMusic() {
    if (music_) {
        // The mixer must stop reading the music before it is freed. Placeholder bytes stay in
        // musicSounds_ for the next time the name is played.
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    musicPath_.clear();
    musicIsPlaceholder_ = false;
}

void SdlAudioBackend::playMusic(const std::string& fullPath, bool loop) {
    if (!open_) return;
    releaseMusic();
    // A bare name is a file the asset root does not have.
    if (fullPath.find('/') != std::string::npos) music_ = Mix_LoadMUS(fullPath.c_str());
    if (!music_) {
        // Made once a name: the music streams from the kept bytes.
        std::string name = soundNameOf(fullPath);
        auto kept = musicSounds_.find(name);
        if (kept == musicSounds_.end())
            kept = musicSounds_.emplace(name, placeholderFor(placeholders_, name)).first;
        // A reference, not a copy: the mixer goes on reading these bytes during playback. Adding
        // other names to the map does not move them.
        const std::vector<uint8_t>& wav = kept->second;
        SDL_RWops* bytes = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        // The 1 hands the SDL_RWops to the mixer to close; the bytes themselves still belong to
        // musicSounds_.
        music_ = bytes ? Mix_LoadMUS_RW(bytes, 1) : nullptr;
        if (!music_) return;
        musicIsPlaceholder_ = true;
    }
    musicPath_ = fullPath;
    Mix_VolumeMusic(musicVolume_);
    // Mix_PlayMusic counts plays, so 1 means once, whereas Mix_PlayChannel counts repeats and
    // takes 0 for once.
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudioBackend::stopMusic() {
    if (open_) releaseMusic();
}

void SdlAudioBackend::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlAudioBackend::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SdlAudioBackend::setMusicVolume(float volume) {
    musicVolume_ = mixerVolume(volume);
    if (open_) Mix_VolumeMusic(musicVolume_);
}

bool SdlAudioBackend::isMusicPlaying() const {
    // A paused track still counts as playing for Mix_PlayingMusic, hence the second check.
    return open_ && music_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

// --- effects -------------------------------------------------------------------

Mix_Chunk* SdlAudioBackend::effectChunk(const std::string& fullPath) {
    auto cached = chunks_.find(fullPath);
    if (cached != chunks_.end()) return cached->second;
    Mix_Chunk* chunk = nullptr;
    if (fullPath.find('/') != std::string::npos) chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) {
        std::string name = soundNameOf(fullPath);
        // Tones are shared by file name: if "/a/hit.wav" and "/b/hit.wav" both fail to load, both
        // paths map to the chunk under "tone:hit.wav".
        std::string toneKey = "tone:" + name;
        auto tone = chunks_.find(toneKey);
        if (tone != chunks_.end()) {
            chunk = tone->second;
        } else {
            std::vector<uint8_t> wav = placeholderFor(placeholders_, name);
            SDL_RWops* bytes = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
            // The chunk holds decoded samples: the bytes may go after this.
            chunk = bytes ? Mix_LoadWAV_RW(bytes, 1) : nullptr;
            // Nothing is cached on this failure, so the next request tries again.
            if (!chunk) return nullptr;
            chunks_[toneKey] = chunk;
        }
        // The path keeps its tone: the file is not looked for again.
    }
    chunks_[fullPath] = chunk;
    return chunk;
}

int SdlAudioBackend::playOnChannel(Mix_Chunk* chunk, bool loop) {
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // A negative channel is taken to mean that all are busy. The pool doubles and the play is
    // tried once more; at 256 channels the failure goes back to playEffect, which drops the sound.
    if (channel < 0 && channelEffect_.size() < kMostChannels) {
        int count = Mix_AllocateChannels(static_cast<int>(channelEffect_.size() * 2));
        channelEffect_.resize(static_cast<size_t>(count), 0);
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    return channel;
}

void SdlAudioBackend::playEffect(int id, const std::string& fullPath, bool loop) {
    if (!open_) return;
    Mix_Chunk* chunk = effectChunk(fullPath);
    if (!chunk) return;
    int channel = playOnChannel(chunk, loop);
    if (channel < 0 || static_cast<size_t>(channel) >= channelEffect_.size()) return;
    // Volume belongs to the channel, and one added since the last setEffectsVolume starts at the
    // mixer's default, so it is set on every play.
    Mix_Volume(channel, effectsVolume_);
    // Replaces the id of whatever finished on this channel earlier.
    channelEffect_[static_cast<size_t>(channel)] = id;
}

void SdlAudioBackend::stopEffect(int id) {
    // 0 marks unused channels, so letting it through would match all of them.
    if (!open_ || id <= 0) return;
    for (size_t channel = 0; channel < channelEffect_.size(); ++channel) {
        if (channelEffect_[channel] != id) continue;
        channelEffect_[channel] = 0;
        Mix_HaltChannel(static_cast<int>(channel));
    }
}

void SdlAudioBackend::stopAllEffects() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    std::fill(channelEffect_.begin(), channelEffect_.end(), 0);
}

void SdlAudioBackend::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlAudioBackend::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

void SdlAudioBackend::setEffectsVolume(float volume) {
    effectsVolume_ = mixerVolume(volume);
    // Reaches only the channels that exist now; playEffect covers later ones from effectsVolume_.
    if (open_) Mix_Volume(-1, effectsVolume_);
}

bool SdlAudioBackend::playsPlaceholder(const std::string& fullPath) const {
    // The current music is checked first, since its path may also be cached as an effect with a
    // different outcome.
    if (music_ && fullPath == musicPath_) return musicIsPlaceholder_;
    auto chunk = chunks_.find(fullPath);
    if (chunk == chunks_.end()) return false;
    auto tone = chunks_.find("tone:" + soundNameOf(fullPath));
    // Comparing chunks rather than names matters when a file loaded properly but another path with
    // the same file name fell back on the tone.
    return tone != chunks_.end() && tone->second == chunk->second;
}

std::vector<int> SdlAudioBackend::soundingEffects() const {
    std::vector<int> ids;
    if (!open_) return ids;
    // An id stays recorded after its effect ends, so the mixer is asked whether the channel is
    // still in use.
    for (size_t channel = 0; channel < channelEffect_.size(); ++channel)
        if (channelEffect_[channel] != 0 && Mix_Playing(static_cast<int>(channel)))
            ids.push_back(channelEffect_[channel]);
    return ids;
}

}  // namespace engine
