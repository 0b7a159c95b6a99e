#pragma once
// Engine: owns the director and every service of one running game. A host
// (the player, the runner, a test) makes one Engine; while it lives,
// Engine::current() reaches it. That pointer is the engine's only
// process-wide state: everything else hangs off the Engine object.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/Texture.h"

namespace engine {

class AudioService;
class Director;
class EventLog;
class FileSystem;
class FontLibrary;
class PlaceholderManifest;
class RandomSource;
class SettingsStore;
class SystemServices;
class TextureCache;

struct EngineOptions {
    std::string assetRoot;       // folder holding the placeholder manifest and "Resources"
    std::string writableFolder;  // settings store, saved pictures
    uint64_t seed = 1;
    Size frameSize{1024, 768};  // device pixels
    std::string settingsFileName = "settings.json";
    // The placeholder manifest; empty: assetRoot's own "placeholders.txt".
    std::string manifestPath{};
    // The picture recipes; empty: "recipes.txt" beside the manifest.
    std::string recipesPath{};
    // Missing pictures as boxes labelled with their file names (for
    // developers) instead of drawn from their recipes.
    bool showNames = false;
    // Bytes of pictures the texture cache keeps beyond those in use.
    size_t textureBudgetBytes = TextureCache::kDefaultBudgetBytes;
};

class Engine {
  public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that is alive; null when none is.
    static Engine* current();

    const EngineOptions& options() const { return options_; }
    Director& director() { return *director_; }
    EventLog& events() { return *events_; }
    AudioService& audio() { return *audio_; }
    SettingsStore& settings() { return *settings_; }
    FileSystem& files() { return *files_; }
    RandomSource& random() { return *random_; }
    TextureCache& textures() { return *textures_; }
    FontLibrary& fonts() { return *fonts_; }
    SystemServices& system() { return *system_; }
    const PlaceholderManifest& placeholders() const { return *placeholders_; }

  private:
    EngineOptions options_;
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<FileSystem> files_;
    std::unique_ptr<PlaceholderManifest> placeholders_;
    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AudioService> audio_;
    std::unique_ptr<SystemServices> system_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Director> director_;
    Engine* previous_ = nullptr;
};

}  // namespace engine
