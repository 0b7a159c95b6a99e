// The sale board played as a child plays it: a toy from the toy list, a tap
// on the board, one choice of a board category, the sticker category found
// by scrolling the category list and one sticker dragged onto its place,
// then back to the toys, where the next button shows.
#include <string>

#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "kit/DaySolver.h"

namespace kit {

using engine::Node;
using engine::Vec2;

namespace {

constexpr int kButtons = 6;
constexpr int kStickerCategory = 6;
// A press bounce runs half a second; a list scrolls to its top in as long.
constexpr double kBounceSeconds = 0.55;
constexpr double kListSettleSeconds = 0.6;
// The choice list stays held for a second after a sticker drop.
constexpr double kHoldSeconds = 1.1;

bool centreInside(const Node* node, const Node* list) {
    engine::Rect box = node->getWorldBoundingBox();
    return node->getScaleX() != 0 &&
           list->getWorldBoundingBox().containsPoint({box.midX(), box.midY()});
}

bool listAtRest(const Node* list) {
    auto* view = dynamic_cast<const engine::ScrollView*>(list);
    return view && list->getNumberOfRunningActions() == 0 && !view->isAutoScrolling() &&
           !view->isDragging();
}

}  // namespace

std::string DaySolver::solveSaleBoard(const Node* layer) {
    Node* toyList = findByName("ToyList");
    Node* categoryList = findByName("CategoryList");
    Node* choiceList = findByName("ChoiceList");
    Node* board = findByName("Board");
    if (!toyList || !categoryList || !choiceList || !board) return "no lists or no board";
    float width = session_.engine().director().getWinSize().width;
    // The first of the list's buttons (prefix 1 to 6) that the list shows
    // and that passes the test.
    auto shownButton = [&](const char* prefix, Node* list,
                           const std::function<bool(const Node&)>& wanted) -> Node* {
        for (int k = 1; k <= kButtons; ++k) {
            Node* button = findByName(prefix + std::to_string(k));
            if (button && centreInside(button, list) && wanted(*button)) return button;
        }
        return nullptr;
    };
    auto any = [](const Node&) { return true; };

    // A toy on display.
    if (!waitUntil(
            [&] { return listAtRest(toyList) && toyList->getWorldBoundingBox().midX() < width; },
            3))
        return "the toy list never settles";
    Node* toy = shownButton("Toy", toyList, any);
    if (!toy) return "no toy shown in the list";
    tapNode(toy);
    wait(kBounceSeconds);

    // The board zoomed in with both lists.
    tapNode(board);
    if (!waitUntil(
            [&] {
                return layer->stateForDump().get("zoomed").asBool() && listAtRest(categoryList) &&
                       listAtRest(choiceList);
            },
            3))
        return "the board does not zoom in";

    // One board category and one of its choices.
    int current = static_cast<int>(layer->stateForDump().get("category").asNumber());
    Node* category = shownButton("Category", categoryList, [&](const Node& n) {
        return n.getTag() != current && n.getTag() != kStickerCategory;
    });
    if (!category) return "no board category shown";
    tapNode(category);
    wait(kListSettleSeconds);
    Node* choice = shownButton("Choice", choiceList, any);
    if (!choice) return "no choice shown";
    tapNode(choice);
    wait(kBounceSeconds);

    // The sticker category lies further down the category list.
    engine::Rect listBox = categoryList->getWorldBoundingBox();
    dragBetween({listBox.midX(), listBox.minY() + 40}, {listBox.midX(), listBox.maxY() - 40}, 20);
    if (!waitUntil([&] { return listAtRest(categoryList); }, 2))
        return "the category list never settles";
    Node* stickers = shownButton("Category", categoryList,
                                 [](const Node& n) { return n.getTag() == kStickerCategory; });
    if (!stickers) return "the sticker category never shows";
    tapNode(stickers);
    wait(kListSettleSeconds);
    Node* sticker = shownButton("Sticker", choiceList, any);
    if (!sticker) return "no sticker shown";
    int number = std::stoi(sticker->getName().substr(std::string("Sticker").size()));
    auto* place = dynamic_cast<engine::Sprite*>(
        findByName("StickerPlace" + std::to_string(number % kButtons + 1)));
    if (!place) return "no sticker place";
    // Onto another place than its own, so the place visibly changes.
    dragBetween(centreOf(sticker), centreOf(place));
    if (place->getTextureName() != "SB_BoardItem6" + std::to_string(number) + ".png")
        return "the sticker does not stick";
    wait(kHoldSeconds);

    // Back to the toys.
    Node* back = findByName("BackMenu");
    if (!back || back->getChildren().empty()) return "no back menu";
    tapNode(back->getChildren().front().get());
    return {};
}

}  // namespace kit
