#pragma once
// LevelMapBase: what the two fun-zone level maps share. A map lies over the
// store scene as an open activity (tag 555); its four game icons stand for
// the fun-zone codes 15 to 18 and open their game over the map; its back
// button removes the map, which uncovers the store scene as it was. Each
// page gives its values in a LevelMapLayout and adds its own icon
// decorations through decorateIcon().
//
// Touch rules: nothing reacts while a game (a tag-555 child) is open or the
// touch listener is off (leaving, opening, the second after a game closes).
// Hit tests use the sprites' boxes, closed on all sides: an icon at scale 0
// holds only its centre point, an icon at opacity 0 its full box.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"

namespace engine {
class Skeleton;
}

struct LevelMapIcon {
    const char* file;
    engine::Vec2 position;
    float scale;
    uint8_t opacity;
};

// One walking character: where it starts, when and how far it walks in.
struct LevelMapWalker {
    engine::Vec2 start;
    float delay;
    engine::Vec2 walk;
    float seconds;
    engine::Vec2 scale;  // a negative x mirrors it (facing left)
};

struct LevelMapLayout {
    const char* background;
    LevelMapIcon icons[4];
    // The back button (and its glow) before the screen-class shift: moved
    // iWidth towards the edge it sits at (-1 left, +1 right).
    engine::Vec2 backButtonPosition;
    int backButtonEdge;
    bool backButtonMirrored;
    // The sway's first leg; the second leg moves back.
    engine::Vec2 swayStep;
    float glowScale;
    // The store badge's x offset from the centre of the glow's content.
    float badgeOffsetX;
    // Skeleton names to shuffle; walker i plays entry i.
    std::span<const char* const> characters;
    std::span<const LevelMapWalker> walkers;
};

class LevelMapBase : public engine::Layer, public LevelMapHost {
  public:
    static constexpr int kIconCount = 4;
    // Icon index i opens the game of code kFirstGameCode + i.
    static constexpr int kFirstGameCode = 15;

    explicit LevelMapBase(const LevelMapLayout& layout) : layout_(layout) {}
    bool init() override;
    engine::Json stateForDump() const override;

    void EnableTouch();
    void DisableTouch();
    // Touches off now, back on after delay seconds (a game closing: 1 s).
    void TouchMethod(float delay) override;
    void EnableKeyback();
    void DisableKeyback();
    engine::Node* backButton() override;
    // Opens the game of the code in SelectedLevel over this map; a code
    // without a registered class opens nothing.
    void OpenLevels();

    engine::Sprite* icon(int index) const;
    engine::TouchListener* touchListener() const { return touchListener_.get(); }
    engine::KeyListener* keyListener() const { return keyListener_.get(); }

  protected:
    // The page's own look of an icon, right after the icon is created.
    virtual void decorateIcon(int /*index*/, engine::Sprite& /*icon*/) {}
    // The shuffled character names, before the characters are made.
    virtual void onCharactersChosen(const std::vector<std::string>& /*names*/) {}

  private:
    void createBackButton();
    void createWalkers();
    bool onTouchBegan(const engine::Touch& touch);
    void onKeyReleased(engine::KeyCode key);
    void tapBackButton();
    void tapIcon(int index);

    const LevelMapLayout& layout_;
    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Sprite> icons_[kIconCount];
    std::shared_ptr<engine::Sprite> backButton_, backGlow_;
    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
};

// The idle loop the maps' characters fall into once they have walked in:
// "Idle", then every 2 s one more "Idle_EB" (one draw in three) or "Idle".
void runLevelMapIdleCycle(engine::Skeleton* character);
