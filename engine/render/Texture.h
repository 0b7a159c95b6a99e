#pragma once
// Texture: an image loaded once and shared by every sprite that shows it.
// TextureCache finds files through the search path; a file that is missing
// or unreadable gets a generated placeholder of the size the placeholder
// manifest gives for its name, so a sprite always has something to show.

#include <map>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

class FileSystem;
class PlaceholderManifest;

class Texture {
  public:
    Texture(std::string name, std::shared_ptr<const Image> image, bool placeholder)
        : name_(std::move(name)), image_(std::move(image)), placeholder_(placeholder) {}
    const std::string& name() const { return name_; }
    const std::shared_ptr<const Image>& image() const { return image_; }
    // Size in points (one pixel per point).
    Size size() const {
        return {static_cast<float>(image_->width()), static_cast<float>(image_->height())};
    }
    bool isPlaceholder() const { return placeholder_; }

  private:
    std::string name_;
    std::shared_ptr<const Image> image_;
    bool placeholder_;
};

class TextureCache {
  public:
    TextureCache(const FileSystem& files, const PlaceholderManifest& placeholders)
        : files_(files), placeholders_(placeholders) {}
    // Never null.
    std::shared_ptr<Texture> get(const std::string& name);
    // A texture made by the program (render textures, labels); not cached.
    static std::shared_ptr<Texture> fromImage(std::string name, Image image);
    void removeAllTextures() { textures_.clear(); }
    // Drops the textures no sprite holds any more.
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }

  private:
    const FileSystem& files_;
    const PlaceholderManifest& placeholders_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine
