#pragma once
// The manager tasks driven through the test kit: opened over a stand-in
// store that records its calls (or over the real store scene), played with
// touches at positions read from the scene's node boxes.
//
// The solvers play a task to its end the way a child does: each piece is
// found by its picture, name, tag and z-order, and dragged from the centre
// of its box to the centre of its target's box.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "activities/manager/FireSafty.h"
#include "activities/manager/ItemReplacement.h"
#include "activities/manager/ToyView.h"
#include "activities/manager/VegetableReplacement.h"
#include "app/Globals.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityRegistry.h"
#include "framework/FrameworkFixture.h"
#include "framework/HintAnimation.h"

namespace managertest {

using engine::Sprite;
using engine::Vec2;

inline constexpr engine::Size kTablet{1024, 768};
inline constexpr engine::Size kPhone{1920, 1080};
inline constexpr int kFireSlot = 0, kVegetableSlot = 1, kItemSlot = 3;
inline constexpr int kToySlot = 5;

// Registers the three task classes for the fixture's lifetime and puts
// back what their codes held before.
class ScopedManagerTasks {
  public:
    ScopedManagerTasks();
    ~ScopedManagerTasks();
    ScopedManagerTasks(const ScopedManagerTasks&) = delete;
    ScopedManagerTasks& operator=(const ScopedManagerTasks&) = delete;

  private:
    std::vector<std::pair<int, std::optional<ActivityEntry>>> previous_;
};

// Everything a test can see of one sprite.
using SpriteLook = std::tuple<float, float, bool, int, std::string, float, float, int>;

class ManagerTaskFixture : public kit::FrameworkFixture {
  protected:
    // Launches with a stub store and opens the task over it with LevelTag
    // at slot and the slot pending.
    template <typename Task>
    Task* openOnStub(int slot, engine::Size size = kTablet, uint64_t seed = 1) {
        stub_ = launchWithHost<kit::StubStore>(size, seed);
        LevelTag = slot;
        isDanger[slot] = true;
        auto task = Task::create();
        openActivity(stub_.get(), task);
        return task.get();
    }
    kit::StubStore* stub() { return stub_.get(); }

    // Enters the real store scene from the title's play button.
    engine::Node* enterStore(engine::Size size, uint64_t seed = 1);

    // --- touches at design points --------------------------------------------------
    // Down at from, moves over frames frames along the line, up at to.
    void dragBetween(Vec2 from, Vec2 to, int frames = 12);
    // Down at from and moves to to, without lifting.
    void pressAndMove(Vec2 from, Vec2 to, int frames = 12);
    void lift(Vec2 at) {
        session().touchUp(at);
        step();
    }

    // --- reading the scene --------------------------------------------------------
    static std::vector<Sprite*> sprites(const engine::Node* layer,
                                        const std::function<bool(const Sprite&)>& match);
    static Sprite* sprite(const engine::Node* layer,
                          const std::function<bool(const Sprite&)>& match);
    static bool textureStarts(const Sprite& s, const std::string& prefix) {
        return s.getTextureName().rfind(prefix, 0) == 0;
    }
    static Vec2 centre(const engine::Node* node) { return centreOf(node); }
    // Position, visibility, opacity, picture, scale and tag of every sprite
    // of the layer, in order.
    static std::vector<SpriteLook> look(const engine::Node* layer);

  public:
    // --- solvers ---------------------------------------------------------------------
    // Tray goods still on the tray, in creation order.
    static std::vector<Sprite*> itemTrayGoods(const engine::Node* layer);
    static Sprite* itemSilhouette(const engine::Node* layer, const std::string& kind);
    void solveItemReplacement(const engine::Node* layer);
    // The counter silhouettes still to carry, and their tray places.
    static std::vector<Sprite*> counterSilhouettes(const engine::Node* layer);
    static Sprite* trayPlace(const engine::Node* layer, const std::string& kind);
    static std::vector<Sprite*> trayVegetables(const engine::Node* layer);
    static Sprite* emptyCounterPlace(const engine::Node* layer, const std::string& kind);
    void solveVegetablesToTray(const engine::Node* layer);
    void solveVegetablesToCounter(const engine::Node* layer);
    void solveVegetableReplacement(const engine::Node* layer);
    // Panel items still to place, and the outline of one.
    static std::vector<Sprite*> firePanelItems(const engine::Node* layer);
    static Sprite* fireOutline(const engine::Node* layer, const Sprite& panelItem);
    void solveFireSafty(const engine::Node* layer);
    void solveToyView(const engine::Node* layer);

  private:
    ScopedManagerTasks tasks_;
    std::shared_ptr<kit::StubStore> stub_;
};

}  // namespace managertest
