/*
 * Lets one touch choose among image items and runs the chosen item's callback on release.
 * touchBegan takes a touch only when itemAt finds an item under it, touchMoved selects whatever is
 * under the finger now, and touchEnded clears the state before it activates anything. holding_
 * marks the touch in progress, and select moves the selected look from one item to the next. The
 * items handle no touches themselves; they keep their state, draw and call back.
 */
#include "engine/ui/Menu.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/input/EventListener.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

const std::string kNoName;

// For an item this walk passes through the menu too, so hiding the menu or a node above it rules
// out its items.
bool visibleAlongParentChain(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

}  // namespace

// --- MenuItemImage ---------------------------------------------------------------------

std::shared_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     Callback callback) {
    return makeNode<MenuItemImage>(normalImage, selectedImage, std::move(callback));
}

bool MenuItemImage::init(const std::string& normalImage, const std::string& selectedImage,
                         Callback callback) {
    Engine* engine = Engine::current();
    if (!engine || normalImage.empty()) return false;
    normal_ = engine->textures().get(normalImage);
    if (!selectedImage.empty()) selectedTexture_ = engine->textures().get(selectedImage);
    setContentSize(normal_->size());
    callback_ = std::move(callback);
    return true;
}

void MenuItemImage::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Drops the selected look at once; itemAt skips disabled items, so a press in progress cannot
    // activate this one.
    if (!enabled) selected_ = false;
}

const std::string& MenuItemImage::getNormalImageName() const {
    return normal_ ? normal_->name() : kNoName;
}

const std::string& MenuItemImage::getSelectedImageName() const {
    return selectedTexture_ ? selectedTexture_->name() : kNoName;
}

const std::shared_ptr<Texture>& MenuItemImage::getShownTexture() const {
    // Without a selected image, a selected item keeps showing the normal one.
    return selected_ && selectedTexture_ ? selectedTexture_ : normal_;
}

void MenuItemImage::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item or replace its callback.
    auto self = weak_from_this().lock();
    // A callback that replaces callback_ would otherwise destroy itself while running; the copy
    // and self last until activate returns.
    auto callback = callback_;
    callback(this);
}

void MenuItemImage::draw(RenderQueue& queue, const Affine& transform) {
    const auto& texture = getShownTexture();
    if (!texture || getOpacity() == 0) return;
    const auto& image = texture->image();
    DrawCommand command;
    command.image = image.get();
    // A selected image of another size is stretched over the item's box.
    Size size = texture->size();
    // A 60 x 30 selected image on a 120 x 30 item is drawn twice as wide. A side of zero keeps the
    // factor 1 instead of dividing by zero.
    Affine fit = Affine::scaling(size.width > 0 ? contentSize_.width / size.width : 1,
                                 size.height > 0 ? contentSize_.height / size.height : 1);
    command.transform = transform * fit * imageToContent(size.width, size.height, isFlippedX());
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    queue.add(getGlobalZOrder(), command, image);
}

// --- Menu ------------------------------------------------------------------------------------

std::shared_ptr<Menu> Menu::create(const std::vector<std::shared_ptr<MenuItemImage>>& items) {
    return makeNode<Menu>(items);
}

bool Menu::init(const std::vector<std::shared_ptr<MenuItemImage>>& items) {
    Engine* engine = Engine::current();
    if (!engine) return false;
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    // Read once, at creation. Hit tests look at the items alone, so this box does not limit where
    // touches are taken.
    setContentSize(engine->director().getWinSize());
    // Null entries are skipped, so one item that could not be created does not fail the menu.
    for (const auto& item : items)
        if (item) addChild(item);

    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
    // The listener belongs to this node, so it never outlives it.
    listener_->onTouchBegan = [this](const Touch& touch) { return touchBegan(touch); };
    listener_->onTouchMoved = [this](const Touch& touch) { touchMoved(touch); };
    listener_->onTouchEnded = [this](const Touch& touch) { touchEnded(touch, false); };
    listener_->onTouchCancelled = [this](const Touch& touch) { touchEnded(touch, true); };
    addEventListener(listener_);
    return true;
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) {
        select(nullptr);
        // The rest of a touch in progress is then ignored, and its release activates nothing.
        holding_ = false;
    }
}

void Menu::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

std::shared_ptr<MenuItemImage> Menu::itemAt(Vec2 worldPoint) const {
    auto sorted = sortedChildren();
    // Drawn last is on top.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        // Children of other types may be added to the menu; they are passed over here and do not
        // block the items below them.
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (!item || !item->isEnabled() || !visibleAlongParentChain(item)) continue;
        if (item->getWorldBoundingBox().containsPoint(worldPoint))
            return std::static_pointer_cast<MenuItemImage>(item->shared_from_this());
    }
    return nullptr;
}

void Menu::select(std::shared_ptr<MenuItemImage> item) {
    // Moves within one item end here, so its selected state is not switched off and on each time.
    if (item == selected_) return;
    if (selected_) selected_->unselected();
    selected_ = std::move(item);
    if (selected_) selected_->selected();
}

bool Menu::touchBegan(const Touch& touch) {
    if (!enabled_ || holding_ || !visibleAlongParentChain(this)) return false;
    auto item = itemAt(touch.location);
    // The menu spans the window, yet a touch that hits no item is refused.
    if (!item) return false;
    holding_ = true;
    select(std::move(item));
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    if (!holding_) return;
    // A press on one item that slides to a second selects the second, and a release there
    // activates it. Between items nothing is selected, but the touch stays held.
    select(itemAt(touch.location));
}

void Menu::touchEnded(const Touch& touch, bool cancelled) {
    if (!holding_) return;
    // State is cleared before the callback runs, since that may remove or disable this menu.
    // chosen keeps its own reference to the item, and no member is used after activate.
    holding_ = false;
    std::shared_ptr<MenuItemImage> chosen = selected_;
    select(nullptr);
    // An item taken out of the menu during the press has another parent or none, and is not
    // activated.
    if (cancelled || !chosen || chosen->getParent() != this) return;
    // Tested again at the release point: the touch may end away from its last move, or the item
    // may since have been disabled, hidden or covered by another.
    if (itemAt(touch.location) == chosen) chosen->activate();
}

void Menu::onExit() {
    // enabled_ is left alone, so a menu that was enabled takes touches again when it returns to
    // the screen.
    holding_ = false;
    select(nullptr);
    Node::onExit();
}

}  // namespace engine
