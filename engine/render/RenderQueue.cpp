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
        command.transform = command.transform * Affine{-1, 0, 0, 1, width, 0};
    }
    items_.push_back({globalZOrder, items_.size(), command, std::move(keepAlive)});
}

void RenderQueue::sortItems() {
    // Most frames use one global z-order: skip the sort then.
    bool sorted = std::is_sorted(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.globalZOrder < b.globalZOrder;
    });
    if (!sorted)
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.globalZOrder < b.globalZOrder;
        });
}

PixelRect RenderQueue::flush(Image& target) {
    sortItems();
    int64_t minX = target.width(), minY = target.height(), maxX = 0, maxY = 0;
    for (size_t i = coveringItem(target).value_or(0); i < items_.size(); ++i) {
        const DrawCommand& command = items_[i].command;
        PixelRect changed = draw(target, command);
        // With a source factor of zero a transparent black pixel stays so.
        if (changed.width <= 0 || command.blend.source == BlendFactor::Zero) continue;
        minX = std::min<int64_t>(minX, changed.x);
        minY = std::min<int64_t>(minY, changed.y);
        maxX = std::max<int64_t>(maxX, int64_t(changed.x) + changed.width);
        maxY = std::max<int64_t>(maxY, int64_t(changed.y) + changed.height);
    }
    clear();
    if (minX >= maxX || minY >= maxY) return {};
    return {int(minX), int(minY), int(maxX - minX), int(maxY - minY)};
}

void RenderQueue::flushCleared(Image& target, Color4B straightColor) {
    sortItems();
    if (!coveringItem(target)) engine::clear(target, straightColor);
    flush(target);
}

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
