/*
 * Collects draw commands, orders them by global z-order and hands them to the rasteriser as one
 * batch. Commands hidden by a later covering one are left out. Flushing empties the queue.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <optional>

namespace engine {

void RenderQueue::add(float globalZOrder, DrawCommand command,
                      std::shared_ptr<const Image> keepAlive) {
    if (command.clip.width == 0 && clip_.width != 0) command.clip = clip_;
    if (command.image && command.image->showsWriting() && command.transform.determinant() < 0) {
        // Mirrored back within the region: same place, readable words.
        float width = command.source.width > 0 ? static_cast<float>(command.source.width)
                                               : static_cast<float>(command.image->width());
        // Region x becomes width - x: with width 10, 0 goes to 10 and 10 to 0. The determinant
        // turns positive.
        command.transform = command.transform * Affine{-1, 0, 0, 1, width, 0};
    }
    items_.push_back({globalZOrder, items_.size(), command, std::move(keepAlive)});
}

void RenderQueue::sortItems() {
    // Most frames use one global z-order: skip the sort then.
    bool sorted = std::is_sorted(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.globalZOrder < b.globalZOrder;
    });
    // Stable, so commands with equal z-order keep the order they were added in.
    if (!sorted)
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.globalZOrder < b.globalZOrder;
        });
}

PixelRect RenderQueue::flush(Image& target) {
    sortItems();
    drawList_.clear();
    // The list points into items_, which must not change until drawAll returns.
    for (size_t i = coveringItem(target).value_or(0); i < items_.size(); ++i)
        drawList_.push_back(&items_[i].command);
    PixelRect changed = drawAll(target, drawList_);
    drawList_.clear();
    clear();
    return changed;
}

void RenderQueue::flushCleared(Image& target, Color4B straightColor) {
    sortItems();
    if (!coveringItem(target)) engine::clear(target, straightColor);
    flush(target);
}

// Needs items_ sorted. Searching from the back finds the last covering item: if that is 3 of 0 to
// 4, flush draws 3 and 4.
std::optional<size_t> RenderQueue::coveringItem(const Image& target) const {
    for (size_t i = items_.size(); i-- > 0;) {
        if (coversTarget(target, items_[i].command)) return i;
    }
    return std::nullopt;
}

void RenderQueue::clear() {
    items_.clear();
}

}  // namespace engine
