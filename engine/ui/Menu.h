#pragma once
// Menu and MenuItemImage: image items that run a callback when tapped.
//
// The menu owns one touch listener (swallowing) for all its items. A touch
// that starts on an enabled, visible item's world box selects that item (it
// shows its selected image); moving onto another item selects that one
// instead and moving off every item selects none; ending on the selected
// item runs its callback once. One item is selected at a time. A system
// cancel unselects and runs nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class TouchListener;
struct Touch;

class MenuItemImage : public Node {
  public:
    using Callback = std::function<void(MenuItemImage*)>;

    // Image names go through the texture cache; an empty selected name shows
    // the normal image when selected. Null without a normal image.
    static std::shared_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage,
                                                 Callback callback);
    bool init(const std::string& normalImage, const std::string& selectedImage, Callback callback);
    std::string className() const override { return "MenuItemImage"; }

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    const std::string& getNormalImageName() const;
    const std::string& getSelectedImageName() const;
    const std::shared_ptr<Texture>& getShownTexture() const;

    // Called by the menu.
    void selected() { selected_ = true; }
    void unselected() { selected_ = false; }
    // Runs the callback (nothing when disabled).
    void activate();

    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    std::shared_ptr<Texture> normal_;
    std::shared_ptr<Texture> selectedTexture_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class Menu : public Node {
  public:
    // The menu sits at (0, 0) with its lower-left corner as anchor, so the
    // items stand at their own positions.
    static std::shared_ptr<Menu> create(
        const std::vector<std::shared_ptr<MenuItemImage>>& items = {});
    bool init(const std::vector<std::shared_ptr<MenuItemImage>>& items);
    std::string className() const override { return "Menu"; }

    void addItem(const std::shared_ptr<MenuItemImage>& item) { addChild(item); }
    // A disabled menu takes no touches; disabling it mid-touch unselects.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setSwallowTouches(bool swallow);
    // The item held down now, or null.
    MenuItemImage* getSelectedItem() const { return selected_.get(); }

    void onExit() override;

  private:
    // The top-most enabled, visible item whose world box holds the point.
    std::shared_ptr<MenuItemImage> itemAt(Vec2 worldPoint) const;
    void select(std::shared_ptr<MenuItemImage> item);

    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch, bool cancelled);

    std::shared_ptr<TouchListener> listener_;
    std::shared_ptr<MenuItemImage> selected_;
    bool enabled_ = true;
    bool holding_ = false;
};

}  // namespace engine
