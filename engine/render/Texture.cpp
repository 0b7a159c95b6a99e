/*
 * Makes pictures on demand and caches them by name. A lookup tries the image file first, then
 * falls back to a placeholder whose pixels are drawn only when image() is first called. The cache
 * keeps a running byte total, which must change with every entry added or released. When the total
 * passes the budget, entries that only the cache still holds are released, oldest fetch first.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <vector>

#include "engine/media/PictureRecipes.h"
#include "engine/media/Placeholders.h"
#include "engine/services/FileSystem.h"

namespace engine {

namespace {
// Counted whether drawn yet or not: a picture is drawn as soon as it shows.
size_t pixelBytes(const Texture& texture) {
    // Worked out from the size, which never changes, so release() takes off exactly what get()
    // added: 100 by 50 counts 20000 bytes.
    Size size = texture.size();
    return static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4;
}
}  // namespace

const std::shared_ptr<const Image>& Texture::image() const {
    if (!image_) {
        Image drawn = draw_ ? draw_() : Image(1, 1);
        // The drawing must keep the promised size: layouts were made with it.
        if (drawn.width() != static_cast<int>(size_.width) ||
            drawn.height() != static_cast<int>(size_.height))
            drawn = Image(std::max(1, static_cast<int>(size_.width)),
                          std::max(1, static_cast<int>(size_.height)));
        // From here on the same image is returned. Dropping the drawing function also frees what
        // it captured, such as its hold on the picture book.
        image_ = std::make_shared<const Image>(std::move(drawn));
        draw_ = nullptr;
    }
    return image_;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        it->second.lastUse = ++uses_;
        return it->second.texture;
    }
    std::shared_ptr<Texture> texture;
    std::string path = name.empty() ? std::string() : files_.fullPathForFilename(name);
    // A file that cannot be loaded falls through to the placeholder, which is cached under the
    // same name. The file is not tried again until that entry has been released.
    if (!path.empty()) {
        if (auto image = loadImageFile(path))
            texture = std::make_shared<Texture>(
                name, std::make_shared<const Image>(std::move(*image)), false);
    }
    if (!texture) {
        // Missing, truncated or corrupt: a placeholder of the manifest's size.
        Size size = placeholders_.imageSize(name);
        Size pixels = placeholderImageSize(size);
        // The function holds its own reference to the book, so a picture not drawn yet survives a
        // later setPictureBook().
        if (book_ && !showNames_ && book_->has(name)) {
            texture = std::make_shared<Texture>(
                name, pixels,
                [name, pixels, book = book_] {
                    return book->draw(name, static_cast<int>(pixels.width),
                                      static_cast<int>(pixels.height));
                },
                true);
        } else {
            ++labelled_;
            texture = std::make_shared<Texture>(
                name, pixels, [name, size] { return makePlaceholderImage(name, size); }, true);
        }
    }
    textures_.emplace(name, Entry{texture, ++uses_});
    bytes_ += pixelBytes(*texture);
    // The new picture is held here, so it is not among those released.
    if (bytes_ > budget_) keepWithinBudget();
    return texture;
}

std::shared_ptr<Texture> TextureCache::fromImage(std::string name, Image image) {
    return std::make_shared<Texture>(std::move(name),
                                     std::make_shared<const Image>(std::move(image)), false);
}

void TextureCache::release(std::map<std::string, Entry>::iterator it) {
    // The bytes come off first, since erasing ends the iterator's life.
    bytes_ -= pixelBytes(*it->second.texture);
    textures_.erase(it);
}

void TextureCache::removeAllTextures() {
    // Textures still held elsewhere live on but are no longer counted, and the next get() of such
    // a name makes a second texture.
    textures_.clear();
    bytes_ = 0;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        auto next = std::next(it);
        // A count of 1 is the cache's own reference. The next position was taken beforehand
        // because release() invalidates this one.
        if (it->second.texture.use_count() == 1) release(it);
        it = next;
    }
}

void TextureCache::setBudget(size_t bytes) {
    budget_ = bytes;
    if (bytes_ > budget_) keepWithinBudget();
}

void TextureCache::setPictureBook(std::shared_ptr<const PictureBook> book, bool showNames) {
    book_ = std::move(book);
    showNames_ = showNames;
}

void TextureCache::keepWithinBudget() {
    // Erasing from a map leaves its other iterators valid, so they can be gathered and sorted
    // before anything is released. With a budget of 100, 130 bytes held and three unused pictures
    // of 20, the two oldest go (110, then 90) and the third stays.
    std::vector<std::map<std::string, Entry>::iterator> unused;
    for (auto it = textures_.begin(); it != textures_.end(); ++it)
        if (it->second.texture.use_count() == 1) unused.push_back(it);
    std::sort(unused.begin(), unused.end(),
              [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
    for (auto it : unused) {
        if (bytes_ <= budget_) break;
        release(it);
    }
}

}  // namespace engine
