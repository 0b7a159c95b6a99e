#pragma once
// RenderTexture: an off-screen image that nodes are drawn into, shown like
// a sprite when added to the tree. The whole design area maps onto the
// image, as it does onto the screen, so a window-sized render texture holds
// exactly what the screen would show.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Node.h"

namespace engine {

class RenderTexture : public Node {
  public:
    using SavedCallback = std::function<void(RenderTexture*, const std::string& fullPath)>;

    static std::shared_ptr<RenderTexture> create(int width, int height);
    bool init(int width, int height);
    std::string className() const override { return "RenderTexture"; }

    // Drawing happens between begin() and end(); beginWithClear clears first.
    void begin();
    void beginWithClear(Color4B straightColor);
    // Draws the node and its subtree where it stands in the world.
    void render(Node* node);
    void end();
    void clear(Color4B straightColor);

    const Image& getImage() const { return *image_; }
    // Pixels written through this are not tracked: the whole image counts
    // as drawn into from then on, until the next clear.
    Image& getImage() {
        content_.reset();
        return *image_;
    }
    // The part of the image outside which every pixel is transparent black,
    // when known (a box around what was drawn since the last clear).
    const std::optional<PixelRect>& content() const { return content_; }

    // Writes a PNG (with alpha when withAlpha, else opaque) into the writable
    // folder; the callback runs at the start of the next frame with the full
    // path ("" when the file could not be written). Both outcomes are
    // recorded as "file" events ("saved" or "failed").
    bool saveToFile(const std::string& fileName, bool withAlpha, SavedCallback callback = {});

    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    std::shared_ptr<Image> image_;
    // Pixels are drawn only in the frame's update, never while the tree is
    // visited, so the box given to a queued command holds until its flush.
    std::optional<PixelRect> content_;
    bool drawing_ = false;
};

}  // namespace engine
