#include "engine/Engine.h"

#include <filesystem>

#include "engine/media/PictureRecipes.h"
#include "engine/media/Placeholders.h"
#include "engine/render/FontRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/EventLog.h"
#include "engine/services/FileSystem.h"
#include "engine/services/RandomSource.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/SystemServices.h"

namespace engine {

namespace {
// The one process-wide pointer: the engine that is alive.
Engine* currentEngine = nullptr;
}  // namespace

Engine* Engine::current() {
    return currentEngine;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    events_ = std::make_unique<EventLog>();
    files_ = std::make_unique<FileSystem>(options_.assetRoot, options_.writableFolder);
    // Left by a run that was killed while it saved; before anything is read.
    files_->removeStaleTemporaryFiles();
    const std::string manifestPath = options_.manifestPath.empty()
                                         ? options_.assetRoot + "/placeholders.txt"
                                         : options_.manifestPath;
    placeholders_ =
        std::make_unique<PlaceholderManifest>(PlaceholderManifest::loadFile(manifestPath));
    random_ = std::make_unique<RandomSource>(options_.seed);
    settings_ = std::make_unique<SettingsStore>(files_->writablePath(options_.settingsFileName));
    audio_ = std::make_unique<AudioService>(*events_);
    audio_->setPathResolver([files = files_.get()](const std::string& name) {
        return files->fullPathForFilename(name);
    });
    system_ = std::make_unique<SystemServices>(*events_);
    fonts_ = std::make_unique<FontLibrary>();
    fonts_->setFallbackFonts(placeholders_->fallbackFonts());
    textures_ = std::make_unique<TextureCache>(*files_, *placeholders_);
    textures_->setBudget(options_.textureBudgetBytes);
    // With names shown no recipe is used, so the table is not even read.
    if (!options_.showNames) {
        std::string recipesPath = options_.recipesPath;
        if (recipesPath.empty())
            recipesPath =
                (std::filesystem::path(manifestPath).parent_path() / "recipes.txt").string();
        textures_->setPictureBook(
            std::make_shared<const PictureBook>(PictureRecipes::loadFile(recipesPath)), false);
    } else {
        textures_->setPictureBook(nullptr, true);
    }
    director_ = std::make_unique<Director>(*this);
    director_->setFrameSize(options_.frameSize);
    previous_ = currentEngine;
    currentEngine = this;
}

Engine::~Engine() {
    // The scene tree goes first: nodes may reach services while they go.
    director_.reset();
    textures_.reset();
    if (currentEngine == this) currentEngine = previous_;
}

}  // namespace engine
