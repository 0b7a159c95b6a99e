#pragma once
// SaleBoard: the manager task of slot 2. The child makes the store's sale
// board: a toy chosen from the toy list goes on display beside a small
// board; tapped, the board zooms in and two lists slide in, six decoration
// categories and the six choices of the current one. A choice is applied
// to the board at once; in category 6 the choices are stickers dragged
// onto six places of the board. The back button zooms the board out again.
// Closing renders the display toy and the board into the picture file that
// the store's sale board then shows, and returns to the store 2 s later.
//
// Marks: the toy panel's opacity is 254 once the board hint was given or
// the board tapped (255 before); the choice panel's once the sticker hint
// was given. The task counts as done from the first choice applied.
//
// Names for the scene's readers: "Board", "DisplayToy", "Toy1".."Toy6",
// "Category1".."Category6", "Choice1".."Choice6", "Sticker1".."Sticker6",
// "StickerPlace1".."StickerPlace6", "BoardElement1".."BoardElement5",
// "ToyList", "CategoryList", "ChoiceList", "BackMenu" (tag 500), "DragGhost".
//
// Sections: set-up, lists, zoom, touches, closing.

#include <array>
#include <memory>

#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "framework/ActivityLayer.h"

namespace engine {
class ParticleSystem;
}

class SaleBoard : public ActivityLayer {
  public:
    static constexpr int kToys = 6;
    static constexpr int kCategories = 6;
    static constexpr int kChoices = 6;
    // Categories 1 to 5 have one board element each; category 6 has the
    // six sticker places.
    static constexpr int kStickerCategory = 6;
    static constexpr int kPatternCategory = 4;
    static constexpr int kElements = 11;
    // The dragged sticker index when no sticker is dragged.
    static constexpr int kNoSticker = 100;
    // Tag of the back menu while the board is zoomed in.
    static constexpr int kBackMenuTag = 500;
    static constexpr float kSmallBoardScale = 0.5f;
    static constexpr float kZoomedBoardScale = 1.0f;
    // From PopView to the return into the store.
    static constexpr float kCloseDelay = 2.0f;

    SaleBoard();
    static std::shared_ptr<SaleBoard> create();
    static std::shared_ptr<engine::Scene> createScene();
    std::string className() const override { return "SaleBoard"; }
    // {"category", "dragged", "zoomed", "closing", "pictureSaved"} beside the
    // shared fields.
    engine::Json stateForDump() const override;

    void MainItemSelect(engine::Button* sender, engine::Button::TouchEventType event);
    void BoardItemSelect(engine::Button* sender, engine::Button::TouchEventType event);
    void SubItemSelect(engine::Button* sender, engine::Button::TouchEventType event);
    void BoardZoomIn(bool zoomIn);
    void BackTapped(engine::MenuItemImage* sender);
    // Saves the picture now and returns to the store 2 s later; runs once,
    // and the layer takes no input from then on.
    void PopView() override;
    // While a sticker is dragged the choice list stays where it was.
    void update(float dt) override;

    int currentCategory() const { return category_; }
    bool isClosing() const { return closing_; }
    // Zoomed in and at rest, with the back menu: the lists take choices.
    bool isZoomed() const;

  protected:
    bool buildActivity() override;
    bool TouchBegan(const engine::Touch& touch) override;
    void TouchMoved(const engine::Touch& touch) override;
    void TouchEnded(const engine::Touch& touch) override;

  private:
    void createBoard();
    void createToyList();
    void createCategoryList();
    void createChoiceList();
    void createBackMenu();
    // A press the handlers act on: ended, not closing, the button at rest
    // and shown inside its list.
    bool acceptsPress(engine::Button* button, engine::Button::TouchEventType event,
                      const engine::ScrollView* list) const;
    // A choice button at scale 0 takes no touch: its zero-size box would
    // still hold the centre of the sticker standing on it.
    void setChoiceScale(int index, float scale);
    bool pickSticker(const engine::Touch& touch);
    void dropSticker();
    void pressBounce(engine::Node* node);
    // The small stars restarted there, with the success sound.
    void burstStars(engine::Vec2 layerPosition);

    // --- closing -------------------------------------------------------------------
    bool savePicture();
    void finishClose();

    std::shared_ptr<engine::Sprite> background_, toy_, board_, ghost_;
    std::array<std::shared_ptr<engine::Sprite>, kElements> elements_;
    std::shared_ptr<engine::Sprite> toyPanel_, categoryPanel_, choicePanel_;
    std::shared_ptr<engine::ScrollView> toyList_, categoryList_, choiceList_;
    std::array<std::shared_ptr<engine::Button>, kToys> toyButtons_;
    std::array<std::shared_ptr<engine::Button>, kCategories> categoryButtons_;
    std::array<std::shared_ptr<engine::Button>, kChoices> choiceButtons_;
    std::array<std::shared_ptr<engine::Sprite>, kChoices> stickers_;
    std::array<engine::Rect, kChoices> dropRects_;
    std::shared_ptr<engine::ParticleSystem> smallStars_;

    int category_ = 1;
    int dragged_ = kNoSticker;
    engine::Vec2 savedScroll_;
    bool closing_ = false;
    bool pictureSaved_ = false;
};
