#include "engine/render/Texture.h"

#include "engine/media/Placeholders.h"
#include "engine/services/FileSystem.h"

namespace engine {

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    std::shared_ptr<Texture> texture;
    std::string path = name.empty() ? std::string() : files_.fullPathForFilename(name);
    if (!path.empty()) {
        if (auto image = loadImageFile(path))
            texture = std::make_shared<Texture>(
                name, std::make_shared<const Image>(std::move(*image)), false);
    }
    if (!texture) {
        // Missing, truncated or corrupt: a placeholder of the manifest's size.
        Image image = makePlaceholderImage(name, placeholders_.imageSize(name));
        texture =
            std::make_shared<Texture>(name, std::make_shared<const Image>(std::move(image)), true);
    }
    textures_.emplace(name, texture);
    return texture;
}

std::shared_ptr<Texture> TextureCache::fromImage(std::string name, Image image) {
    return std::make_shared<Texture>(std::move(name),
                                     std::make_shared<const Image>(std::move(image)), false);
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.use_count() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
