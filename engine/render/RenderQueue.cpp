#include "engine/render/RenderQueue.h"

#include <algorithm>

namespace engine {

void RenderQueue::add(float globalZOrder, DrawCommand command,
                      std::shared_ptr<const Image> keepAlive) {
    if (command.clip.width == 0 && clip_.width != 0) command.clip = clip_;
    items_.push_back({globalZOrder, items_.size(), command, std::move(keepAlive)});
}

void RenderQueue::flush(Image& target) {
    // Most frames use one global z-order: skip the sort then.
    bool sorted = std::is_sorted(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.globalZOrder < b.globalZOrder;
    });
    if (!sorted)
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return a.globalZOrder < b.globalZOrder;
        });
    for (auto& item : items_)
        draw(target, item.command);
    clear();
}

void RenderQueue::clear() {
    items_.clear();
}

}  // namespace engine
