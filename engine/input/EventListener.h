#pragma once
// Input listeners. A listener belongs to a node and receives events only
// while that node is in the running scene and the listener is enabled.
//
// Touch: one touch at a time. Listeners are asked in scene-graph order, the
// node drawn on top first. A listener that returns true from onTouchBegan
// claims the touch and receives its moves and its end; a swallowing
// listener that claims the touch keeps it from the listeners below.
// A touch that the system cancels reaches onTouchCancelled, or onTouchEnded
// when no cancel handler is set, so nothing stays held.
//
// Keys: every enabled key listener receives each key release.

#include <functional>
#include <memory>

#include "engine/base/Types.h"

namespace engine {

class Node;

struct Touch {
    Vec2 location;          // design points
    Vec2 previousLocation;  // design points
    Vec2 startLocation;     // design points
    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previousLocation; }
    Vec2 getStartLocation() const { return startLocation; }
};

enum class KeyCode {
    None = 0,
    Back = 6,  // the Android back key (Escape or Backspace on a desktop)
    Menu = 15,
    Enter = 35,
    Space = 59,
};

class EventListener {
  public:
    virtual ~EventListener() = default;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }
    void attach(Node* node) { node_ = node; }

  private:
    bool enabled_ = true;
    Node* node_ = nullptr;
};

class TouchListener : public EventListener {
  public:
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

  private:
    bool swallow_ = false;
};

class KeyListener : public EventListener {
  public:
    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
};

}  // namespace engine
