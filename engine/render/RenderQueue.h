#pragma once
// RenderQueue: the draw list of one frame. Nodes add commands while the tree
// is visited; flush() draws them sorted by global z-order (stable, so equal
// global z-orders keep the tree's order) into the target image.

#include <memory>
#include <optional>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Rasterizer.h"

namespace engine {

class RenderQueue {
  public:
    // Keeps the image alive until the queue is flushed or cleared.
    void add(float globalZOrder, DrawCommand command, std::shared_ptr<const Image> keepAlive = {});
    // Draws from the last command that covers the whole target (see
    // coversTarget); what lies under it is never seen. Returns a box holding
    // every pixel that may have turned from transparent black to something
    // else (empty when none).
    PixelRect flush(Image& target);
    // Clears the target to the straight colour first, unless a command
    // covers it, then flushes.
    void flushCleared(Image& target, Color4B straightColor);
    void clear();
    size_t size() const { return items_.size(); }

    // Maps design points (origin bottom-left, y up) to target pixels (y down).
    const Affine& designToPixel() const { return designToPixel_; }
    void setDesignToPixel(const Affine& transform) { designToPixel_ = transform; }
    // Scissor for commands added from now on (target pixels; width 0: none).
    void setClip(PixelRect clip) { clip_ = clip; }
    PixelRect clip() const { return clip_; }

  private:
    struct Item {
        float globalZOrder;
        size_t order;
        DrawCommand command;
        std::shared_ptr<const Image> keepAlive;
    };
    void sortItems();
    // The last command that covers the whole target, if any.
    std::optional<size_t> coveringItem(const Image& target) const;

    std::vector<Item> items_;
    // The commands flush() draws; kept for its storage.
    std::vector<const DrawCommand*> drawList_;
    Affine designToPixel_;
    PixelRect clip_;
};

// Transform from an image region of h pixels height (y down) to a node's
// content space (y up), optionally mirrored on x over a width of w.
inline Affine imageToContent(float w, float h, bool flippedX) {
    return flippedX ? Affine{-1, 0, 0, -1, w, h} : Affine{1, 0, 0, -1, 0, h};
}

}  // namespace engine
