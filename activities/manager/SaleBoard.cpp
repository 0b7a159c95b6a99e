/*
 * Lets the player pick a toy and decorate a board, then saves a picture of both on the way out.
 * The board is either small, beside the toy list, or zoomed, beside the category and choice lists;
 * BoardZoomIn switches between the two, and isZoomed guards what may change the board. category_
 * decides what the choice list shows and whether SubItemSelect or a sticker drag acts. A drag runs
 * from pickSticker through TouchMoved to dropSticker, while update holds the list still. PopView
 * sets closing_, which shuts out further play, and finishClose leaves after a delay.
 */
#include "activities/manager/SaleBoard.h"

#include <cstdio>
#include <string>

#include "app/AppConfig.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"
#include "engine/Engine.h"
#include "engine/actions/Actions.h"
#include "engine/media/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "framework/HintAnimation.h"
#include "store/LevelScreen.h"

using namespace engine;

namespace {
// --- layout ------------------------------------------------------------------
constexpr Vec2 kToyPosition{233.15f, 389.14f};
constexpr Vec2 kSmallBoardPosition{666.11f, 333.37f};
constexpr Vec2 kZoomedBoardPosition{428.35f, 334.83f};
// On the board.
constexpr Vec2 kHeaderPosition{430.28f, 660.18f};
constexpr int kHeaderZ = 2;
// A place on the board in the board's own coordinates, with its z-order among the other elements.
// The order of the table matters: createBoard, SubItemSelect and dropSticker find an element by
// its index.
struct ElementPlace {
    Vec2 position;
    int z;
};
// Board elements 1 to 5 (categories 1 to 5), then sticker places 1 to 6.
constexpr ElementPlace kElementPlaces[SaleBoard::kElements] = {
    {{238.02f, 692.47f}, 3}, {{425.88f, 663.12f}, 2}, {{308.46f, 476.72f}, 0},
    {{308.46f, 476.72f}, 0}, {{308.46f, 476.72f}, 0}, {{130, 440}, 0},
    {{306, 440}, 0},         {{482, 440}, 0},         {{130, 264}, 0},
    {{306, 264}, 0},         {{482, 264}, 0},
};
// Elements 0 to 4 belong to categories 1 to 5, and from 5 on come the sticker places: drop
// rectangle 2 leads to element 5 + 2 = 7, which is sticker place 3.
constexpr int kFirstStickerPlace = 5;
// Drop rectangle k of sticker place k, in the layer's coordinates; they
// match the places on the zoomed board.
constexpr Rect kDropRects[SaleBoard::kChoices] = {
    {105, 260, 135, 155}, {286, 260, 135, 155}, {460, 260, 135, 155},
    {105, 95, 135, 155},  {286, 95, 135, 155},  {460, 95, 135, 155},
};
// Where the drag ghost rests between drags, outside every drop rectangle.
constexpr Vec2 kParked{10000, 10000};
constexpr int kGhostZ = 100;
constexpr int kStarsZ = 100;
constexpr int kBackMenuZ = 100;
constexpr float kPhoneStretchX = 1.26f;

// Panels (centred) and lists (lower-left corner) in their shown places,
// before the phone class moves them iWidth out; they start one window
// width further right.
constexpr Vec2 kToyPanelPosition{939, 384};
constexpr Vec2 kToyListPosition{855, 155};
constexpr Vec2 kCategoryPanelPosition{942, 384};
constexpr Vec2 kCategoryListPosition{855, 115};
constexpr Vec2 kChoicePanelPosition{774, 384};
constexpr Vec2 kChoiceListPosition{690, 155};
// The visible part of a list: panel height less this; its content: panel
// height times that.
constexpr float kToyListTrim = 115, kToyContentFactor = 1.08f;
constexpr float kCategoryListTrim = 35, kCategoryContentFactor = 1.35f;
// Button k (1 to 6) of a list stands at y = first + step * (k - 1).
constexpr float kToyFirstY = 58, kToyStepY = 100;
// The step is negative, so this list runs downwards: category 1 stands at 683 and category 6 at
// 683 - 5 * 125 = 58. The toy and choice lists run the other way, from 58 up to 558.
constexpr float kCategoryFirstY = 683, kCategoryStepY = -125;
constexpr float kToyButtonScale = 0.2f;
constexpr int kCircleZ = -1;
// The scale of the choice buttons while category c is current (index
// c - 1); in category 6 the scale of the stickers.
constexpr float kCategoryScales[SaleBoard::kCategories] = {0.25f, 0.35f, 0.1f, 0.65f, 0.1f, 0.45f};
// A sticker is picked only between these layer heights.
constexpr float kPickLowY = 153, kPickHighY = 613;
constexpr Vec2 kBackButtonPosition{40, 730};
constexpr Vec2 kStickerHintFrom{800, 508}, kStickerHintTo{226, 269};

// --- timings -----------------------------------------------------------------
constexpr float kJumpSeconds = 0.01f;
constexpr float kToysInDelay = 0.2f, kToysInSeconds = 0.5f, kToysTopDelay = 0.6f,
                kToysTopSeconds = 0.5f;
constexpr float kBoardZoomSeconds = 0.5f;
constexpr float kPanelSlideSeconds = 0.3f;
constexpr float kListsTopDelay = 0.4f, kListsTopSeconds = 0.5f;
constexpr float kChoiceSlideDelay = 0.15f;
constexpr float kToysBackSeconds = 0.5f, kToysBackTopDelay = 0.52f, kToysBackTopSeconds = 0.3f;
constexpr float kChoicesTopDelay = 0.2f, kChoicesTopSeconds = 0.3f;
constexpr float kHintSeconds = 1.0f;
constexpr float kHoldAfterDrop = 1.0f;
// Press bounce: squash, stretch, rest.
constexpr float kBounceSquashSeconds = 0.15f, kBounceStretchSeconds = 0.2f,
                kBounceRestSeconds = 0.15f;
constexpr float kBounceWide = 1.1f, kBounceNarrow = 0.85f;

// --- files -------------------------------------------------------------------
constexpr const char* kBackgroundFile = "VegRep_Bg.jpg";
constexpr const char* kBoardFile = "SB_Bord.png";
constexpr const char* kHeaderFile = "SB_BoardSticker.png";
constexpr const char* kToyPanelFile = "CommonPanel1.png";
constexpr const char* kCategoryPanelFile = "CommonPanel2.png";
constexpr const char* kCircleFile = "CommonCircle.png";
constexpr const char* kBackFile = "Common_Prev.png";
constexpr const char* kSmallStarsFile = "smallstarexpor.plist";
constexpr const char* kTapSound = "TapSound.mp3";
constexpr const char* kSuccessSound = "successparticle.mp3";

// The opacity of a panel doubles as a once-only mark for a hint: the toy panel for the board hint,
// the choice panel for the sticker hint. The step from 255 to 254 is too small to see.
constexpr uint8_t kMarkUnused = 255, kMarkUsed = 254;
constexpr int kSlotCount = 10;
// Shared by dropSticker, which schedules the end of the hold, and by pickSticker and
// BoardItemSelect, which cancel it.
constexpr const char* kStopHoldKey = "stopHold";

// The second number is passed even when the pattern has one %d, which is allowed: printf functions
// ignore surplus arguments. A name over 39 characters would be cut.
std::string numbered(const char* pattern, int first, int second = 0) {
    char name[40];
    std::snprintf(name, sizeof name, pattern, first, second);
    return name;
}
std::string toyFile(int k) {
    return numbered("SB_Toy%d.png", k);
}
// Category and choice are written without a separator, so category 2 with choice 5 gives
// SB_BoardItem25.png. This stays unambiguous only while both have one digit.
std::string boardItemFile(int category, int choice) {
    return numbered("SB_BoardItem%d%d.png", category, choice);
}
std::string patternIconFile(int choice) {
    return numbered("SB_PatternIcon%d.png", choice);
}

AudioService& audio() {
    return Engine::current()->audio();
}
float windowWidth() {
    return Engine::current()->director().getWinSize().width;
}
float edge() {
    return static_cast<float>(iWidth);
}
// Points at the flag of the current slot, which is true while its task is still to be done, or is
// null when LevelTag is outside 0 to 9. Callers must test for null first.
bool* pendingFlag() {
    return LevelTag >= 0 && LevelTag < kSlotCount ? &isDanger[LevelTag] : nullptr;
}
// Scale 0 is how buttons and stickers in the choice list are hidden, so a node without size must
// not react to touches.
bool hasSize(const Node* node) {
    return node->getScaleX() != 0 && node->getScaleY() != 0;
}
}  // namespace

SaleBoard::SaleBoard()
    : ActivityLayer({.code = kSaleBoard,
                     .overlayZ = 1000,
                     .randomCount = 0,
                     .randomMinimum = 0,
                     .randomMaximum = 0,
                     .pop = PopKind::Manager,
                     .shrinkOnPhone = true}) {
    for (int k = 0; k < kChoices; ++k)
        dropRects_[k] = kDropRects[k];
}

std::shared_ptr<SaleBoard> SaleBoard::create() {
    return makeNode<SaleBoard>();
}

std::shared_ptr<Scene> SaleBoard::createScene() {
    return sceneWith(create());
}

Json SaleBoard::stateForDump() const {
    Json state = ActivityLayer::stateForDump();
    state["category"] = category_;
    state["dragged"] = dragged_;
    state["zoomed"] = isZoomed();
    state["closing"] = closing_;
    state["pictureSaved"] = pictureSaved_;
    return state;
}

// The scale alone is not enough: the board must be at rest and the back menu in place. BoardZoomIn
// adds that menu in its last step, so the category and choice lists react only once the panels
// have arrived.
bool SaleBoard::isZoomed() const {
    return board_ && board_->getScaleX() == kZoomedBoardScale &&
           board_->getNumberOfRunningActions() == 0 && getChildByTag(kBackMenuTag) != nullptr;
}

// --- set-up ----------------------------------------------------------------------

bool SaleBoard::buildActivity() {
    // The toy list must come before the other two, which take their button column, and in one case
    // their content size, from toyList_ and toyPanel_.
    createBoard();
    createToyList();
    createCategoryList();
    createChoiceList();
    smallStars_ = ParticleSystem::create(kSmallStarsFile);
    // Without the particle file the task still runs; burstStars then only plays its sound.
    if (smallStars_) {
        smallStars_->stopSystem();
        addChild(smallStars_, kStarsZ);
    }
    if (isIphone) background_->setScaleX(kPhoneStretchX);
    return true;
}

void SaleBoard::createBoard() {
    background_ = createBackground(this, kBackgroundFile);
    // Until a toy is chosen, the last toy of the list is on show.
    toy_ = createSprite(this, toyFile(kToys), kToyPosition);
    toy_->setName("DisplayToy");
    board_ = createSprite(this, kBoardFile, kSmallBoardPosition);
    board_->setScale(kSmallBoardScale);
    board_->setName("Board");
    // The header and the elements are children of the board, so they zoom with it and are drawn
    // with it into the saved picture.
    createSprite(board_.get(), kHeaderFile, kHeaderPosition, kHeaderZ);
    for (int i = 0; i < kElements; ++i) {
        bool sticker = i >= kFirstStickerPlace;
        // Turns the index into a category and a choice. Index 1 is category 2, shown with its last
        // choice; index 7 is a sticker place with choice 7 - 5 + 1 = 3, so the six places start
        // with six different stickers.
        int category = sticker ? kStickerCategory : i + 1;
        int choice = sticker ? i - kFirstStickerPlace + 1 : kChoices;
        const ElementPlace& place = kElementPlaces[i];
        elements_[i] =
            createSprite(board_.get(), boardItemFile(category, choice), place.position, place.z);
        elements_[i]->setName(sticker ? "StickerPlace" + std::to_string(choice)
                                      : "BoardElement" + std::to_string(category));
    }
    // The ghost belongs to the layer and not to the choice list, so the list's view does not clip
    // it on its way to the board.
    ghost_ = createSprite(this, boardItemFile(kStickerCategory, kChoices), kParked, kGhostZ);
    ghost_->setName("DragGhost");
}

namespace {
// A vertical list that bounces, has no scroll bar and lets its touches
// through to the layer, with its content laid out from the top.
std::shared_ptr<ScrollView> makeList(Node* parent, Vec2 position, Size view, Size content,
                                     const char* name) {
    auto list = ScrollView::create();
    list->setDirection(ScrollView::Direction::Vertical);
    // The content size is the visible window of the list; the inner container holds the buttons
    // and is what scrolls behind it.
    list->setContentSize(view);
    list->setInnerContainerSize(content);
    list->setBounceEnabled(true);
    list->setScrollBarEnabled(false);
    list->setSwallowTouches(false);
    list->setPosition(position);
    list->setName(name);
    parent->addChild(list);
    return list;
}

std::shared_ptr<Button> makeButton(const std::string& file, Vec2 position, float scale, int tag,
                                   const std::string& name) {
    auto button = Button::create(file);
    // pressBounce animates the scale itself, and the button's own press effect would change it at
    // the same time.
    button->setPressedActionEnabled(false);
    button->setPosition(position);
    button->setScale(scale);
    // The tag carries the number of the entry, counted from 1, and the select methods read it
    // back.
    button->setTag(tag);
    button->setName(name);
    // A drag that starts on a button still scrolls its list.
    button->setSwallowTouches(false);
    return button;
}
}  // namespace

void SaleBoard::createToyList() {
    float w = windowWidth();
    // Starts one window width to the right of its shown place. With a window of 1024 and iWidth 0
    // the panel is made at 939 + 1024 = 1963 and slides back to 939.
    toyPanel_ = createSprite(this, kToyPanelFile, kToyPanelPosition + Vec2{w + edge(), 0});
    Size panel = toyPanel_->getContentSize();
    toyList_ = makeList(this, kToyListPosition + Vec2{w + edge(), 0},
                        {panel.width, panel.height - kToyListTrim},
                        {panel.width, panel.height * kToyContentFactor}, "ToyList");
    // The jump to the bottom happens off screen, so that the later scroll to the top runs through
    // the whole content in view.
    toyList_->scrollToBottom(kJumpSeconds, false);
    // The slide starts at 0.2 s and ends at 0.7 s; the scroll to the top follows at 0.2 + 0.6 =
    // 0.8 s, when the list is standing still.
    runAction(Sequence::create({
        DelayTime::create(kToysInDelay),
        CallBack::create([this, w] {
            toyPanel_->runAction(MoveBy::create(kToysInSeconds, {-w, 0}));
            toyList_->runAction(MoveBy::create(kToysInSeconds, {-w, 0}));
        }),
        DelayTime::create(kToysTopDelay),
        CallBack::create([this] { toyList_->scrollToTop(kToysTopSeconds, false); }),
    }));

    float x = toyList_->getContentSize().width / 2;
    for (int k = 1; k <= kToys; ++k) {
        auto button = makeButton(toyFile(k), {x, kToyFirstY + kToyStepY * (k - 1)}, kToyButtonScale,
                                 k, "Toy" + std::to_string(k));
        button->addTouchEventListener([this](Button* sender, Button::TouchEventType event) {
            MainItemSelect(sender, event);
        });
        toyList_->addChild(button);
        toyButtons_[k - 1] = button;
    }
}

void SaleBoard::createCategoryList() {
    float w = windowWidth();
    categoryPanel_ =
        createSprite(this, kCategoryPanelFile, kCategoryPanelPosition + Vec2{w + edge(), 0});
    Size panel = categoryPanel_->getContentSize();
    categoryList_ = makeList(this, kCategoryListPosition + Vec2{w + edge(), 0},
                             {panel.width, panel.height - kCategoryListTrim},
                             {panel.width, panel.height * kCategoryContentFactor}, "CategoryList");
    // The buttons take the middle of the toy list as their column, so toyList_ has to exist by
    // now.
    float x = toyList_->getContentSize().width / 2;
    for (int k = 1; k <= kCategories; ++k) {
        auto button = makeButton(numbered("SB_MainBoard%d.png", k),
                                 {x, kCategoryFirstY + kCategoryStepY * (k - 1)}, 1, k,
                                 "Category" + std::to_string(k));
        Size size = button->getContentSize();
        createSprite(button.get(), kCircleFile, Vec2{size.width / 2, size.height / 2}, kCircleZ);
        button->addTouchEventListener([this](Button* sender, Button::TouchEventType event) {
            BoardItemSelect(sender, event);
        });
        categoryList_->addChild(button);
        categoryButtons_[k - 1] = button;
    }
}

void SaleBoard::createChoiceList() {
    float w = windowWidth();
    choicePanel_ = createSprite(this, kToyPanelFile, kChoicePanelPosition + Vec2{w + edge(), 0});
    Size panel = choicePanel_->getContentSize();
    Size toyPanel = toyPanel_->getContentSize();
    // The view is measured on the choice panel and the content on the toy panel; both use the same
    // picture, so the sizes agree.
    choiceList_ = makeList(this, kChoiceListPosition + Vec2{w + edge(), 0},
                           {panel.width, panel.height - kToyListTrim},
                           {toyPanel.width, toyPanel.height * kToyContentFactor}, "ChoiceList");
    float x = toyList_->getContentSize().width / 2;
    for (int k = 1; k <= kChoices; ++k) {
        Vec2 at{x, kToyFirstY + kToyStepY * (k - 1)};
        // The buttons start with the pictures and the scale of category 1, and BoardItemSelect
        // changes both later.
        auto button = makeButton(boardItemFile(1, k), at, kCategoryScales[0], k,
                                 "Choice" + std::to_string(k));
        button->addTouchEventListener(
            [this](Button* sender, Button::TouchEventType event) { SubItemSelect(sender, event); });
        choiceList_->addChild(button);
        choiceButtons_[k - 1] = button;

        // Each sticker shares its place with a choice button, and BoardItemSelect gives a size to
        // one of the two. Stickers are plain sprites because pickSticker drags them from the
        // layer's own touches.
        auto sticker = Sprite::create(boardItemFile(kStickerCategory, k));
        sticker->setPosition(at);
        sticker->setScale(0);
        sticker->setName("Sticker" + std::to_string(k));
        choiceList_->addChild(sticker);
        stickers_[k - 1] = sticker;
    }
}

void SaleBoard::createBackMenu() {
    // Removing a menu left from before keeps a single one under this tag, which isZoomed,
    // BackTapped and PopView rely on.
    removeChildByTag(kBackMenuTag);
    auto item = MenuItemImage::create(kBackFile, kBackFile,
                                      [this](MenuItemImage* sender) { BackTapped(sender); });
    // Subtracting iWidth moves the button outwards to the left, as adding it moves the panels to
    // the right.
    item->setPosition(kBackButtonPosition - Vec2{edge(), 0});
    item->setScale(1);
    auto menu = Menu::create({item});
    menu->setPosition(0, 0);
    menu->setName("BackMenu");
    addChild(menu, kBackMenuZ, kBackMenuTag);
}

// --- shared play ---------------------------------------------------------------------

void SaleBoard::pressBounce(Node* node) {
    // Takes the present scale as the resting one, so it must start from rest. A button at 0.2 goes
    // to 0.22 by 0.17, then 0.17 by 0.22, then back to 0.2, in 0.5 s altogether. acceptsPress
    // refuses a button that is still moving, and pickSticker resets the scale first.
    float sx = node->getScaleX(), sy = node->getScaleY();
    node->runAction(Sequence::create({
        EaseBounceOut::create(
            ScaleTo::create(kBounceSquashSeconds, sx * kBounceWide, sy * kBounceNarrow)),
        EaseBounceIn::create(
            ScaleTo::create(kBounceStretchSeconds, sx * kBounceNarrow, sy * kBounceWide)),
        EaseBounceOut::create(ScaleTo::create(kBounceRestSeconds, sx, sy)),
    }));
}

void SaleBoard::burstStars(Vec2 layerPosition) {
    if (smallStars_) {
        smallStars_->setPosition(layerPosition);
        smallStars_->resetSystem();
    }
    audio().playEffect(kSuccessSound);
}

bool SaleBoard::acceptsPress(Button* button, Button::TouchEventType event,
                             const ScrollView* list) const {
    // A press counts when the finger lifts, and not at all once closing has begun.
    if (event != Button::TouchEventType::Ended || closing_ || !button) return false;
    // A tap during the button's bounce is ignored.
    if (button->getNumberOfRunningActions() != 0) return false;
    // A finger that scrolled the list lifted on the button: no press.
    if (list->isDragging()) return false;
    // A button scrolled out of its list's view is clipped away: not there.
    Rect box = button->getWorldBoundingBox();
    // The centre of the button decides, so one that is cut off by less than half still counts.
    // World boxes are compared because the button moves with the inner container and the list does
    // not.
    return list->getWorldBoundingBox().containsPoint({box.midX(), box.midY()});
}

void SaleBoard::setChoiceScale(int index, float scale) {
    Button* button = choiceButtons_[index].get();
    button->setScale(scale);
    // A button at scale 0 is also disabled, so the hidden buttons do not take presses while the
    // stickers lie in their places.
    button->setEnabled(scale != 0);
}

// --- lists -------------------------------------------------------------------------------

void SaleBoard::MainItemSelect(Button* sender, Button::TouchEventType event) {
    if (!acceptsPress(sender, event, toyList_.get())) return;
    int k = sender->getTag();
    // The tag goes into a file name, so a number outside the list must stop here.
    if (k < 1 || k > kToys) return;
    audio().playEffect(kTapSound);
    pressBounce(sender);
    toy_->setTexture(toyFile(k));
    burstStars(toy_->getPosition());
    // The board hint once, at the first toy chosen before the board is tapped.
    if (toyPanel_->getOpacity() == kMarkUnused) {
        toyPanel_->setOpacity(kMarkUsed);
        hint()->BlinkHint(board_->getPosition(), 0);
    }
}

void SaleBoard::BoardItemSelect(Button* sender, Button::TouchEventType event) {
    if (!acceptsPress(sender, event, categoryList_.get()) || !isZoomed()) return;
    int n = sender->getTag();
    // Choosing the current category again does nothing, so the list keeps its scroll position.
    if (n < 1 || n > kCategories || n == category_) return;
    category_ = n;
    audio().playEffect(kTapSound);
    pressBounce(sender);
    // A hold left from the last sticker drop would keep the list from
    // scrolling to its top.
    unschedule(kStopHoldKey);
    unscheduleUpdate();

    float scale = kCategoryScales[n - 1];
    for (int i = 0; i < kChoices; ++i) {
        // A choice button caught in mid-bounce would otherwise end at the scale of the category
        // just left.
        choiceButtons_[i]->stopAllActions();
        setChoiceScale(i, scale);
        // A sticker still bouncing would otherwise come back to its size.
        stickers_[i]->stopAllActions();
        stickers_[i]->setScale(0);
        // Every button got the new scale above, so for stickers it must be taken away again. Any
        // other category leaves the stickers at 0.
        if (n == kStickerCategory) {
            setChoiceScale(i, 0);
            stickers_[i]->setScale(scale);
        } else if (n == kPatternCategory) {
            choiceButtons_[i]->loadTextures(patternIconFile(i + 1));
        } else {
            choiceButtons_[i]->loadTextures(boardItemFile(n, i + 1));
        }
    }
    // The sticker hint once, the first time category 6 is chosen.
    if (n == kStickerCategory && choicePanel_->getOpacity() == kMarkUnused) {
        choicePanel_->setOpacity(kMarkUsed);
        hint()->OneWayHint(kStickerHintFrom, kStickerHintTo, 0, kHintSeconds, 0);
    }
    // Jumps to the end and scrolls up after 0.2 s, so the new choices pass by once and the list
    // ends at its top.
    choiceList_->scrollToBottom(kJumpSeconds, false);
    scheduleOnce([this] { choiceList_->scrollToTop(kChoicesTopSeconds, false); }, kChoicesTopDelay,
                 "choicesTop");
}

void SaleBoard::SubItemSelect(Button* sender, Button::TouchEventType event) {
    if (!acceptsPress(sender, event, choiceList_.get()) || !isZoomed()) return;
    int j = sender->getTag();
    int n = category_;
    // Stickers are dragged and not tapped, so their category is refused here. This also keeps n -
    // 1 within the five elements that a tap can change.
    if (j < 1 || j > kChoices || n == kStickerCategory || !hasSize(sender)) return;
    // Applying a choice marks the slot's task as done; BackTapped reads the same flag to decide on
    // the next button.
    if (bool* pending = pendingFlag()) *pending = false;
    audio().playEffect(kTapSound);
    pressBounce(sender);
    hint()->HideHint();
    // Category 4 shows pattern icons but applies its board items.
    Sprite* element = elements_[n - 1].get();
    // Category 2 with choice 5 puts SB_BoardItem25.png on elements_[1].
    element->setTexture(boardItemFile(n, j));
    // The element's position is in board coordinates. Going through world space takes in the zoom
    // and position of the board, so the stars burst on the element itself.
    burstStars(convertToNodeSpace(board_->convertToWorldSpace(element->getPosition())));
}

// --- zoom --------------------------------------------------------------------------------

void SaleBoard::BoardZoomIn(bool zoomIn) {
    // The panels move by relative steps of one window width, so each zoom in has to be undone by
    // exactly one zoom out, or they end up in the wrong place. TouchBegan and BackTapped therefore
    // check the board's scale and that it is at rest before calling.
    float w = windowWidth();
    if (zoomIn) {
        board_->runAction(Spawn::create({
            ScaleTo::create(kBoardZoomSeconds, kZoomedBoardScale),
            MoveTo::create(kBoardZoomSeconds, kZoomedBoardPosition),
        }));
        toyPanel_->runAction(MoveBy::create(kPanelSlideSeconds, {w, 0}));
        toyList_->runAction(MoveBy::create(kPanelSlideSeconds, {w, 0}));

        // Scrolled to the bottom before it slides in; 0.3 + 0.4 = 0.7 s after the tap it scrolls
        // to the top.
        categoryList_->scrollToBottom(kJumpSeconds, false);
        categoryPanel_->runAction(MoveBy::create(kPanelSlideSeconds, {-w, 0}));
        categoryList_->runAction(Sequence::create({
            MoveBy::create(kPanelSlideSeconds, {-w, 0}),
            DelayTime::create(kListsTopDelay),
            CallBack::create([this] { categoryList_->scrollToTop(kListsTopSeconds, false); }),
        }));

        choiceList_->scrollToBottom(kJumpSeconds, false);
        choicePanel_->runAction(Sequence::create({
            DelayTime::create(kChoiceSlideDelay),
            MoveBy::create(kPanelSlideSeconds, {-w, 0}),
        }));
        // The last step comes after 0.15 + 0.3 + 0.4 = 0.85 s, later than the 0.5 s zoom, so the
        // board is at rest by the time the back menu appears.
        choiceList_->runAction(Sequence::create({
            DelayTime::create(kChoiceSlideDelay),
            MoveBy::create(kPanelSlideSeconds, {-w, 0}),
            DelayTime::create(kListsTopDelay),
            CallBack::create([this] {
                choiceList_->scrollToTop(kListsTopSeconds, false);
                // If closing began during the slide, no new menu may appear that could still be
                // tapped.
                if (closing_) return;
                // The back menu takes the previous button's place.
                createBackMenu();
                // Hidden by scale and not removed, since BackTapped brings it back with scale 1.
                hint()->previousButton()->setScale(0);
            }),
        }));
        return;
    }

    // The way back mirrors the way in: the toy list comes in from the right and the other two
    // lists leave to the right. The toy list scrolls to its top after 0.5 + 0.52 = 1.02 s.
    board_->runAction(Spawn::create({
        ScaleTo::create(kBoardZoomSeconds, kSmallBoardScale),
        MoveTo::create(kBoardZoomSeconds, kSmallBoardPosition),
    }));
    toyList_->scrollToBottom(kJumpSeconds, false);
    toyPanel_->runAction(MoveBy::create(kToysBackSeconds, {-w, 0}));
    toyList_->runAction(Sequence::create({
        MoveBy::create(kToysBackSeconds, {-w, 0}),
        DelayTime::create(kToysBackTopDelay),
        CallBack::create([this] { toyList_->scrollToTop(kToysBackTopSeconds, false); }),
    }));
    // The casts give the panels and lists one common pointer type, which the braced list in a
    // range-based for needs.
    for (Node* node :
         {static_cast<Node*>(categoryPanel_.get()), static_cast<Node*>(categoryList_.get()),
          static_cast<Node*>(choicePanel_.get()), static_cast<Node*>(choiceList_.get())})
        node->runAction(MoveBy::create(kPanelSlideSeconds, {w, 0}));
}

void SaleBoard::BackTapped(MenuItemImage* /*sender*/) {
    // A second zoom out would shift the panels once too often, and one during a drag would move
    // the board away from under the sticker.
    if (closing_ || board_->getScaleX() != kZoomedBoardScale ||
        board_->getNumberOfRunningActions() != 0 || dragged_ != kNoSticker)
        return;
    audio().playEffect(kTapSound);
    hint()->HideHint();
    BoardZoomIn(false);
    // Without the menu isZoomed turns false at once, so presses on the departing lists have no
    // effect.
    removeChildByTag(kBackMenuTag);
    hint()->previousButton()->setScale(1);
    // The next button shows only if the slot's flag has been cleared, which SubItemSelect does.
    // With LevelTag out of range there is no flag and the button is not shown here.
    bool* pending = pendingFlag();
    if (pending && !*pending) hint()->ShowNextButton();
}

// --- touches -----------------------------------------------------------------------------

bool SaleBoard::TouchBegan(const Touch& touch) {
    if (closing_) return true;
    Vec2 point = convertToNodeSpace(touch.getLocation());
    // The board opens only from its small resting state; a tap during the zoom goes on to
    // pickSticker, which refuses it because isZoomed is false.
    if (board_->getBoundingBox().containsPoint(point) && board_->getScaleX() == kSmallBoardScale &&
        board_->getNumberOfRunningActions() == 0) {
        hint()->HideHint();
        audio().playEffect(kTapSound);
        BoardZoomIn(true);
        // Once the board has been opened its hint is no longer needed, so MainItemSelect must find
        // it used.
        toyPanel_->setOpacity(kMarkUsed);
        return true;
    }
    pickSticker(touch);
    return true;
}

bool SaleBoard::pickSticker(const Touch& touch) {
    // One sticker at a time: a second touch during a drag must not replace dragged_ or the saved
    // scroll position.
    if (category_ != kStickerCategory || dragged_ != kNoSticker || !isZoomed()) return false;
    Vec2 layerPoint = convertToNodeSpace(touch.getLocation());
    // Both limits are exclusive, so a touch at exactly 153 or 613 picks nothing.
    if (layerPoint.y <= kPickLowY || layerPoint.y >= kPickHighY) return false;
    // Only where the list shows its content.
    if (!choiceList_->getWorldBoundingBox().containsPoint(touch.getLocation())) return false;
    // The stickers lie in the inner container, so the point is converted through it; this takes in
    // how far the list is scrolled.
    Vec2 inList = choiceList_->getInnerContainer()->convertToNodeSpace(touch.getLocation());
    for (int i = 0; i < kChoices; ++i) {
        Sprite* sticker = stickers_[i].get();
        if (!hasSize(sticker) || !sticker->getBoundingBox().containsPoint(inList)) continue;
        hint()->HideHint();
        audio().playEffect(kTapSound);
        // From its resting size, so bounces never pile up.
        sticker->stopAllActions();
        sticker->setScale(kCategoryScales[kStickerCategory - 1]);
        pressBounce(sticker);
        // Counted from 0, while the sticker files count from 1, hence the + 1 wherever a picture
        // is loaded.
        dragged_ = i;
        ghost_->setTexture(boardItemFile(kStickerCategory, i + 1));
        // The list stays still while the sticker is dragged.
        savedScroll_ = choiceList_->getInnerContainerPosition();
        choiceList_->setTouchEnabled(false);
        // The release timer of an earlier drop may still be running and would end the hold in the
        // middle of this drag.
        unschedule(kStopHoldKey);
        scheduleUpdate();
        return true;
    }
    return false;
}

void SaleBoard::TouchMoved(const Touch& touch) {
    if (dragged_ == kNoSticker || closing_) return;
    ghost_->setPosition(convertToNodeSpace(touch.getLocation()));
}

void SaleBoard::TouchEnded(const Touch& /*touch*/) {
    if (dragged_ == kNoSticker) return;
    dropSticker();
}

void SaleBoard::dropSticker() {
    // The ghost moves only in TouchMoved. After a tap without a drag it is still parked, so no
    // rectangle matches and the board stays as it is.
    Vec2 at = ghost_->getPosition();
    for (int k = 0; k < kChoices && !closing_; ++k) {
        // The rectangles do not overlap, so one match is enough. A ghost at (300, 300) lies in
        // rectangle 1, which spans x 286 to 421 and y 260 to 415, and changes sticker place 2.
        if (!dropRects_[k].containsPoint(at)) continue;
        elements_[kFirstStickerPlace + k]->setTexture(
            boardItemFile(kStickerCategory, dragged_ + 1));
        burstStars({dropRects_[k].midX(), dropRects_[k].midY()});
        break;
    }
    // The list's spring-back after the release must not move it either.
    scheduleOnce([this] { unscheduleUpdate(); }, kHoldAfterDrop, kStopHoldKey);
    ghost_->setPosition(kParked);
    dragged_ = kNoSticker;
    // The list takes touches again at once, but update holds its position until the timer runs
    // out, 1 s after the drop.
    choiceList_->setTouchEnabled(true);
}

void SaleBoard::update(float /*dt*/) {
    // Runs each frame from the pick until the hold ends and undoes whatever scrolling the list has
    // done since.
    choiceList_->setInnerContainerPosition(savedScroll_);
}

// --- closing -------------------------------------------------------------------------------

void SaleBoard::PopView() {
    // Once: a second tap on the next button or a late leave confirmation
    // during the delay must not return into the store a second time.
    if (closing_ || !getParent()) return;
    closing_ = true;
    DisableTouch();
    DisableKeyback();
    // A pending timer under this key could switch the back key on again during the closing delay.
    unschedule("enableKeyback");
    // The hint overlay has listeners and a timer of its own, which have to be stopped separately
    // from the layer's.
    if (HintAnimation* overlay = hint()) {
        if (overlay->touchListener()) overlay->touchListener()->setEnabled(false);
        if (overlay->keyListener()) overlay->keyListener()->setEnabled(false);
        overlay->unschedule("enableKeyback");
    }
    // When the board is not zoomed there is no menu, and the cast gives null.
    if (auto* menu = dynamic_cast<Menu*>(getChildByTag(kBackMenuTag))) menu->setEnabled(false);
    // A sticker in the air is dropped without being placed, so the ghost is away before the
    // picture is taken.
    if (dragged_ != kNoSticker) {
        ghost_->setPosition(kParked);
        dragged_ = kNoSticker;
    }

    // No cached copy of an older picture survives.
    TextureCache& textures = Engine::current()->textures();
    textures.removeAllTextures();
    textures.removeUnusedTextures();
    // The result is kept for finishClose, which runs only after the delay.
    pictureSaved_ = savePicture();

    // On the layer, so it goes if the layer goes first.
    runAction(Sequence::create({
        DelayTime::create(kCloseDelay),
        CallBack::create([this] { finishClose(); }),
    }));
}

bool SaleBoard::savePicture() {
    Size win = Engine::current()->director().getWinSize();
    auto picture = RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height));
    // Without a render target the task still closes, only without a new picture.
    if (!picture) return false;
    picture->setPosition(win.width / 2, win.height / 2);

    // The toy and the board as this layer lays them out, without the
    // screen's horizontal shrink of the phone class.
    float scaleX = getScaleX();
    // The a of the transform is the layer's horizontal scale including its parents'. At 0.8 on the
    // layer and 0.8 in the world the layer is set to 0.8 / 0.8 = 1; under a parent of 0.5 it would
    // be 0.8 / 0.4 = 2, which again gives 1 in the world. A world scale of 0 cannot be divided by
    // and leaves the layer as it is.
    float worldScaleX = nodeToWorldTransform().a;
    if (worldScaleX != 0) setScaleX(scaleX / worldScaleX);
    picture->beginWithClear({0, 0, 0, 0});
    // Only these two are drawn, on a transparent ground, so background, lists and stars stay out
    // of the picture. Where they overlap, the board covers the toy.
    picture->render(toy_.get());
    picture->render(board_.get());
    picture->end();
    // Put back before returning, so the changed scale lasts only for this drawing.
    setScaleX(scaleX);

    // Failure is recorded in the event log; the store keeps its picture.
    return picture->saveToFile(kSharePictureName, true);
}

void SaleBoard::finishClose() {
    // The parent is a LevelScreen only when the task was opened over the store; otherwise the cast
    // gives null and there is nobody to tell. After a failed save the store is not told either.
    if (pictureSaved_)
        if (auto* store = dynamic_cast<LevelScreen*>(getParent())) store->ShowSaleBoardPicture();
    // Calls the base version by name, because this class's own PopView would return at once now
    // that closing_ is set.
    ActivityLayer::PopView();
}
