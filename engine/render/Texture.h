#pragma once
// Texture: an image loaded once and shared by every sprite that shows it.
// TextureCache finds files through the search path; a file that is missing
// or unreadable gets a generated placeholder of the size the placeholder
// manifest gives for its name, so a sprite always has something to show:
// drawn from its recipe in the picture book where it has one, otherwise (or
// when names are asked for) a box labelled with its name.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

class FileSystem;
class PictureBook;
class PlaceholderManifest;

class Texture {
  public:
    Texture(std::string name, std::shared_ptr<const Image> image, bool placeholder)
        : name_(std::move(name)),
          size_{static_cast<float>(image->width()), static_cast<float>(image->height())},
          image_(std::move(image)),
          placeholder_(placeholder) {}
    // A picture of a known pixel size drawn only when first shown: a screen
    // that is stepped but never drawn (the runner between screenshots, the
    // solved day) makes none of its pixels.
    Texture(std::string name, Size pixelSize, std::function<Image()> draw, bool placeholder)
        : name_(std::move(name)),
          size_(pixelSize),
          draw_(std::move(draw)),
          placeholder_(placeholder) {}
    const std::string& name() const { return name_; }
    // Never null; drawn on first use. Its size is size().
    const std::shared_ptr<const Image>& image() const;
    // Size in points (one pixel per point).
    Size size() const { return size_; }
    bool isPlaceholder() const { return placeholder_; }
    bool isDrawn() const { return image_ != nullptr; }

  private:
    std::string name_;
    Size size_;
    mutable std::function<Image()> draw_;
    mutable std::shared_ptr<const Image> image_;
    bool placeholder_;
};

// Pictures stay cached while any sprite shows them. Those no longer shown
// are released when the director asks (on a scene change, when an activity
// closes), and whenever the cache holds more bytes than its budget, the
// least recently fetched unused ones go first. A picture in use is never
// released: the budget may be overrun by what a screen shows at once.
class TextureCache {
  public:
    // Fits a phone: a few screens' worth of pictures.
    static constexpr size_t kDefaultBudgetBytes = size_t(48) << 20;

    TextureCache(const FileSystem& files, const PlaceholderManifest& placeholders)
        : files_(files), placeholders_(placeholders) {}
    // Never null.
    std::shared_ptr<Texture> get(const std::string& name);
    // A texture made by the program (render textures, labels); not cached.
    static std::shared_ptr<Texture> fromImage(std::string name, Image image);
    void removeAllTextures();
    // Drops the textures no sprite holds any more.
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }
    // Pixel bytes of the cached pictures.
    size_t bytes() const { return bytes_; }
    size_t budget() const { return budget_; }
    // 0 keeps no unused picture at all.
    void setBudget(size_t bytes);
    // Missing pictures with a recipe are drawn from it, unless showNames asks
    // for the labelled boxes (for developers). Applies to pictures fetched
    // from now on.
    void setPictureBook(std::shared_ptr<const PictureBook> book, bool showNames);
    // How many missing pictures were given a labelled box so far.
    size_t labelledPictures() const { return labelled_; }

  private:
    struct Entry {
        std::shared_ptr<Texture> texture;
        uint64_t lastUse = 0;
    };
    void release(std::map<std::string, Entry>::iterator it);
    void keepWithinBudget();

    const FileSystem& files_;
    const PlaceholderManifest& placeholders_;
    std::map<std::string, Entry> textures_;
    size_t bytes_ = 0;
    size_t budget_ = kDefaultBudgetBytes;
    uint64_t uses_ = 0;
    std::shared_ptr<const PictureBook> book_;
    bool showNames_ = false;
    size_t labelled_ = 0;
};

}  // namespace engine
