/*
 * Drives the manager tasks for the tests and reads their scenes. The registry entries of three
 * tasks are swapped in while a fixture lives; a task is then played with touches spread over
 * frames, and its pieces are found by filtering the layer's direct children. The finders all go
 * through one filter and keep no state, so they show the scene as it is at the call. Playing a
 * task to its end is left to the day solver, whose returned text must be empty.
 */
#include "activities/manager/ManagerTaskFixture.h"

#include <cstdio>

#include "engine/scene/Director.h"
#include "kit/DaySolver.h"

namespace managertest {

namespace {
constexpr Vec2 kPlayButton{516, 410};
// On the tray: left of the parking place off screen.
constexpr float kOnTrayX = 1000;
// Both the item task and the vegetable task mark silhouettes with this tag, so the finders add
// name, visibility or z-order to tell them apart.
constexpr int kSilhouetteTag = 420;
}  // namespace

ScopedManagerTasks::ScopedManagerTasks() {
    const ActivityEntry entries[] = {
        {kItemReplacement, "ItemReplacement", [] { return ItemReplacement::create(); }},
        {kVegetableReplacement, "VegetableReplacement",
         [] { return VegetableReplacement::create(); }},
        {kFireSafty, "FireSafty", [] { return FireSafty::create(); }},
    };
    for (const ActivityEntry& entry : entries) {
        const ActivityEntry* before = ActivityRegistry::find(entry.code);
        // The old entry is copied before the new one is added, since afterwards the code would
        // already lead to the new one. An empty optional records that the code was free.
        previous_.emplace_back(entry.code,
                               before ? std::optional<ActivityEntry>(*before) : std::nullopt);
        ActivityRegistry::add(entry);
    }
}

// Codes that had an entry get it back and codes that were free are removed, so nothing leaks into
// the next test.
ScopedManagerTasks::~ScopedManagerTasks() {
    for (auto& [code, entry] : previous_) {
        if (entry)
            ActivityRegistry::add(std::move(*entry));
        else
            ActivityRegistry::remove(code);
    }
}

engine::Node* ManagerTaskFixture::enterStore(engine::Size size, uint64_t seed) {
    launch(size, seed);
    wait(2);
    tap(kPlayButton);
    // Gives up after 120 frames, two seconds, without an assertion; the caller judges the node
    // that is returned.
    for (int frame = 0; frame < 120 && sceneName() != "LevelScreen"; ++frame)
        step();
    // The scene fade blocks input while it runs.
    wait(0.5);
    return findByClass("LevelScreen");
}

void ManagerTaskFixture::pressAndMove(Vec2 from, Vec2 to, int frames) {
    session().touchDown(from);
    // Counting from 1 makes the last fraction exactly 1, so the finger ends on the target: with 12
    // frames the first move covers 1/12 of the way. With 0 frames it would stay at the start.
    for (int i = 1; i <= frames; ++i) {
        step();
        float f = static_cast<float>(i) / static_cast<float>(frames);
        session().touchMove(from + (to - from) * f);
    }
}

// The last move already lies on the target, so the release happens where the finger is.
void ManagerTaskFixture::dragBetween(Vec2 from, Vec2 to, int frames) {
    pressAndMove(from, to, frames);
    lift(to);
}

// Looks at direct children only, in their order, and skips those that are not sprites. The layer
// keeps ownership of what is returned.
std::vector<Sprite*> ManagerTaskFixture::sprites(const engine::Node* layer,
                                                 const std::function<bool(const Sprite&)>& match) {
    std::vector<Sprite*> out;
    for (const auto& child : layer->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get()); s && match(*s)) out.push_back(s);
    return out;
}

// The first match in child order, or null when nothing matches.
Sprite* ManagerTaskFixture::sprite(const engine::Node* layer,
                                   const std::function<bool(const Sprite&)>& match) {
    auto all = sprites(layer, match);
    return all.empty() ? nullptr : all.front();
}

// Takes hidden sprites too, so comparing two results with == shows whether anything in the layer
// changed.
std::vector<SpriteLook> ManagerTaskFixture::look(const engine::Node* layer) {
    std::vector<SpriteLook> out;
    for (Sprite* s : sprites(layer, [](const Sprite&) { return true; }))
        out.emplace_back(s->getPositionX(), s->getPositionY(), s->isVisible(), s->getOpacity(),
                         s->getTextureName(), s->getScaleX(), s->getScaleY(), s->getTag());
    return out;
}

// --- item replacement ---------------------------------------------------------------

std::vector<Sprite*> ManagerTaskFixture::itemTrayGoods(const engine::Node* layer) {
    return sprites(layer, [](const Sprite& s) {
        return s.getLocalZOrder() == 10 && textureStarts(s, "IR_Panel") &&
               s.getPositionX() < kOnTrayX;
    });
}

Sprite* ManagerTaskFixture::itemSilhouette(const engine::Node* layer, const std::string& kind) {
    return sprite(layer, [&](const Sprite& s) {
        return s.getTag() == kSilhouetteTag && s.getName() == kind;
    });
}

void ManagerTaskFixture::solveItemReplacement(const engine::Node* layer) {
    // The solver's text is empty on success; otherwise the failed comparison prints it.
    EXPECT_EQ(kit::DaySolver(session()).solveItemReplacement(layer), "");
}

// --- vegetable replacement ------------------------------------------------------------

std::vector<Sprite*> ManagerTaskFixture::counterSilhouettes(const engine::Node* layer) {
    // A visible silhouette is still to be carried; emptyCounterPlace looks for the hidden ones
    // with the same tag.
    return sprites(layer, [](const Sprite& s) {
        return s.getTag() == kSilhouetteTag && s.isVisible() && s.getLocalZOrder() == 0;
    });
}

Sprite* ManagerTaskFixture::trayPlace(const engine::Node* layer, const std::string& kind) {
    return sprite(layer, [&](const Sprite& s) {
        return s.getLocalZOrder() == 10 && textureStarts(s, "VegRep_ShadowVeg") &&
               s.getName() == kind;
    });
}

std::vector<Sprite*> ManagerTaskFixture::trayVegetables(const engine::Node* layer) {
    return sprites(layer, [](const Sprite& s) {
        return s.getLocalZOrder() == 10 && textureStarts(s, "VegRep_PanelVeg");
    });
}

Sprite* ManagerTaskFixture::emptyCounterPlace(const engine::Node* layer, const std::string& kind) {
    // The place is found although its silhouette is hidden, because the node stays in the layer
    // and keeps its name.
    return sprite(layer, [&](const Sprite& s) {
        return s.getTag() == kSilhouetteTag && !s.isVisible() && s.getName() == kind;
    });
}

void ManagerTaskFixture::solveVegetablesToTray(const engine::Node* layer) {
    EXPECT_EQ(kit::DaySolver(session()).solveVegetablesToTray(layer), "");
}

void ManagerTaskFixture::solveVegetablesToCounter(const engine::Node* layer) {
    EXPECT_EQ(kit::DaySolver(session()).solveVegetablesToCounter(layer), "");
}

void ManagerTaskFixture::solveVegetableReplacement(const engine::Node* layer) {
    EXPECT_EQ(kit::DaySolver(session()).solveVegetableReplacement(layer), "");
}

// --- fire safety --------------------------------------------------------------------------

std::vector<Sprite*> ManagerTaskFixture::firePanelItems(const engine::Node* layer) {
    return sprites(layer, [](const Sprite& s) { return textureStarts(s, "Fire_Panel"); });
}

Sprite* ManagerTaskFixture::fireOutline(const engine::Node* layer, const Sprite& panelItem) {
    int item = 0;
    // The number in the picture's name links a piece to its outline: Fire_Panel3 leads to
    // Fire_Puzzel3.png. With no number to read, item stays 0.
    std::sscanf(panelItem.getTextureName().c_str(), "Fire_Panel%d", &item);
    std::string outline = "Fire_Puzzel" + std::to_string(item) + ".png";
    return sprite(layer, [&](const Sprite& s) { return s.getTextureName() == outline; });
}

void ManagerTaskFixture::solveFireSafty(const engine::Node* layer) {
    EXPECT_EQ(kit::DaySolver(session()).solveFireSafty(layer), "");
}

// --- toy repair -----------------------------------------------------------------------------

void ManagerTaskFixture::solveToyView(const engine::Node* layer) {
    EXPECT_EQ(kit::DaySolver(session()).solveToy(layer), "");
}

}  // namespace managertest
