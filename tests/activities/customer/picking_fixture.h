#pragma once
// The three picking activities driven like a player: opened over a
// recording store stand-in (or the real store), the shopping list read from
// the scene, and every wanted good dragged from its shelf place into the
// basket mouth.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activities/customer/BillPayView.h"
#include "activities/customer/CandyPick.h"
#include "activities/customer/ItemPick.h"
#include "activities/customer/VegetablePick.h"
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"
#include "framework/HintAnimation.h"

namespace pickingtest {

using engine::Vec2;

inline constexpr engine::Size kTablet{1024, 768};
inline constexpr engine::Size kPhone{1920, 1080};

// One picking class as a test sees it.
struct PickingClass {
    const char* name;
    int slot;
    int code;
    int entries;
    int kinds;
    const char* goodPrefix;  // of the shelf pictures
    std::function<std::shared_ptr<ActivityLayer>()> create;
};

inline const std::vector<PickingClass>& pickingClasses() {
    static const std::vector<PickingClass> classes = {
        {"ItemPick", 1, kItemPick, 4, 10, "IR_Panel", [] { return ItemPick::create(); }},
        {"VegetablePick", 0, kVegetablePick, 4, 12, "VegRep_PanelVeg",
         [] { return VegetablePick::create(); }},
        {"CandyPick", 6, kCandyPick, 3, 8, "CV_Candy", [] { return CandyPick::create(); }},
    };
    return classes;
}

// The checkout and the three picking classes registered for a test; what
// their codes held before comes back after.
class ScopedPickingClasses {
  public:
    ScopedPickingClasses() {
        std::vector<ActivityEntry> entries = {
            {kBillPayView, "BillPayView", [] { return BillPayView::create(); }}};
        for (const PickingClass& c : pickingClasses())
            entries.push_back({c.code, c.name, c.create});
        for (ActivityEntry& entry : entries) {
            const ActivityEntry* before = ActivityRegistry::find(entry.code);
            previous_.emplace_back(entry.code,
                                   before ? std::optional<ActivityEntry>(*before) : std::nullopt);
            ActivityRegistry::add(std::move(entry));
        }
    }
    ~ScopedPickingClasses() {
        for (auto& [code, entry] : previous_) {
            if (entry)
                ActivityRegistry::add(std::move(*entry));
            else
                ActivityRegistry::remove(code);
        }
    }
    ScopedPickingClasses(const ScopedPickingClasses&) = delete;
    ScopedPickingClasses& operator=(const ScopedPickingClasses&) = delete;

  private:
    std::vector<std::pair<int, std::optional<ActivityEntry>>> previous_;
};

// One entry of the shopping list as shown.
struct ListEntry {
    int kind;
    int amount;
};

class PickingFixture : public kit::FrameworkFixture {
  protected:
    // What the checkout test leaves in GlobelBuyItem, to see it overwritten
    // (or, for candy, kept).
    static constexpr int kEarlierGoods[4] = {3, 7, 1, 10};

    // Launches with a stub store and opens the class over it with LevelTag
    // at its slot and its customer waiting.
    ActivityLayer* openOnStub(const PickingClass& c, engine::Size size = kTablet,
                              uint64_t seed = 1) {
        store_ = launchWithHost<kit::StubStore>(size, seed);
        return openOver(store_.get(), c);
    }
    ActivityLayer* openOver(engine::Node* store, const PickingClass& c) {
        LevelTag = c.slot;
        isBuyer[c.slot] = true;
        spName[c.slot] = "Girls_New";
        for (int i = 0; i < 4; ++i)
            GlobelBuyItem[i] = kEarlierGoods[i];
        auto layer = c.create();
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        openActivity(store, layer);
        step();
        clearEvents();
        return layer.get();
    }

    ActivityLayer* picking(const PickingClass& c) {
        return dynamic_cast<ActivityLayer*>(findByClass(c.name));
    }
    // A child of the activity layer (or of its shopping list) by name.
    static engine::Node* child(const engine::Node* layer, const std::string& name) {
        for (const auto& node : layer->getChildren()) {
            if (node->getName() == name) return node.get();
            if (node->getName() == "ShoppingList")
                if (engine::Node* found = child(node.get(), name)) return found;
        }
        return nullptr;
    }
    static engine::Node* shoppingList(const engine::Node* layer) {
        return child(layer, "ShoppingList");
    }
    // The shelf goods of the kind (named with it), in creation order.
    static std::vector<engine::Sprite*> goodsOf(const engine::Node* layer, int kind,
                                                bool visibleOnly = true) {
        std::vector<engine::Sprite*> out;
        for (const auto& node : layer->getChildren()) {
            auto* s = dynamic_cast<engine::Sprite*>(node.get());
            if (s && s->getName() == std::to_string(kind) && (s->isVisible() || !visibleOnly))
                out.push_back(s);
        }
        return out;
    }
    static std::vector<engine::Sprite*> allGoods(const engine::Node* layer) {
        std::vector<engine::Sprite*> out;
        for (int kind = 1; kind <= 12; ++kind)
            for (engine::Sprite* s : goodsOf(layer, kind, false))
                out.push_back(s);
        return out;
    }
    static int countNamed(const engine::Node* layer, const std::string& name) {
        int n = 0;
        for (const auto& node : layer->getChildren())
            n += node->getName() == name;
        return n;
    }
    // The list as shown: icon tags and amount texts.
    static std::vector<ListEntry> readList(const engine::Node* layer, int entries) {
        std::vector<ListEntry> list;
        for (int j = 0; j < entries; ++j) {
            engine::Node* icon = child(layer, "Icon" + std::to_string(j));
            auto* amount = dynamic_cast<engine::Label*>(child(layer, "Amount" + std::to_string(j)));
            if (!icon || !amount) return {};
            list.push_back({icon->getTag(), std::stoi(amount->getString())});
        }
        return list;
    }
    static std::string amountText(const engine::Node* layer, int entry) {
        auto* label = dynamic_cast<engine::Label*>(child(layer, "Amount" + std::to_string(entry)));
        return label ? label->getString() : "";
    }
    Vec2 mouthCentre(const engine::Node* layer) { return centreOf(child(layer, "BasketMouth")); }

    // Drags the first visible good of the kind into the basket mouth.
    void dropOne(const engine::Node* layer, int kind) {
        std::vector<engine::Sprite*> goods = goodsOf(layer, kind);
        ASSERT_FALSE(goods.empty()) << "no good of kind " << kind << " left";
        drag(centreOf(goods.front()), mouthCentre(layer), 0.2);
    }
    // A point of the screen on no shelf good.
    Vec2 emptySpot(const engine::Node* layer) {
        std::vector<engine::Sprite*> goods = allGoods(layer);
        for (float y = 650; y > 300; y -= 10)
            for (float x = 150; x < 900; x += 10) {
                bool free = true;
                for (engine::Sprite* g : goods)
                    free = free && !g->getWorldBoundingBox().containsPoint({x, y});
                if (free) return {x, y};
            }
        ADD_FAILURE() << "no empty spot";
        return {};
    }

    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> files;
        for (const engine::Json& e : events("sound", "play"))
            files.push_back(e.get("file").asString());
        return files;
    }
    int soundCount(const std::string& file) {
        int n = 0;
        for (const std::string& f : soundsPlayed())
            n += f == file;
        return n;
    }

    // Steps frames until the condition holds (at most `seconds`).
    bool waitUntil(const std::function<bool()>& done, double seconds = 10) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            step();
        }
        return done();
    }

    std::shared_ptr<kit::StubStore> store_;

  private:
    ScopedPickingClasses classes_;
};

}  // namespace pickingtest
