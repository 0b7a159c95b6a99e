#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <optional>

namespace engine {

void RenderQueue::add(float globalZOrder, DrawCommand command,
                      std::shared_ptr<const Image> keepAlive) {
    if (command.clip.width == 0 && clip_.width != 0) command.clip = clip_;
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

void RenderQueue::flush(Image& target) {
    sortItems();
    for (size_t i = coveringItem(target).value_or(0); i < items_.size(); ++i)
        draw(target, items_[i].command);
    clear();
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
