#pragma once
// ActivityLayer: the shape every activity layer shares (customer activities,
// manager tasks, fun-zone games). Each class gives its values in an
// ActivityTraits and builds its own scene in buildActivity(); the set-up
// order, the input switches, the unique random set, the hint overlay and
// the three PopView variants are written here once.
//
// Set-up order: SelectedLevel (customer and manager activities), the hint
// overlay at the class's overlay z-order, the unique random set drawn (when
// its count is above 0), buildActivity(), the phone-class x scale, the
// touch listener (on), EnableKeyback after 2 s.

#include <functional>
#include <memory>
#include <string>

#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "framework/UniqueRandomSet.h"

class HintAnimation;

// How an activity closes (its PopView variant).
enum class PopKind { Customer, Manager, FunZone };

struct ActivityTraits {
    int code = 0;          // SelectedLevel while it is open
    int overlayZ = 10000;  // z-order of its hint overlay
    int randomCount = 0;   // unique random set; count 0 = none
    int randomMinimum = 0;
    int randomMaximum = 0;
    PopKind pop = PopKind::Customer;
    bool shrinkOnPhone = true;  // own x scale 0.8 on the phone class
};

// Tag and z-order of an open activity layer in its screen.
inline constexpr int kActivityTag = 555;
inline constexpr int kActivityZ = 1000000000;

// What the store scene offers the activities that close into it.
class StoreScreenHost {
  public:
    virtual ~StoreScreenHost() = default;
    virtual void Checkbuyer() = 0;
    virtual void CheckManager() = 0;
    virtual void checkAd() = 0;
};

// What a level map offers the fun-zone games that close into it.
class LevelMapHost {
  public:
    virtual ~LevelMapHost() = default;
    virtual void TouchMethod(float delay) = 0;
    // The button that leads back to the store.
    virtual engine::Node* backButton() = 0;
};

class ActivityLayer : public engine::Layer {
  public:
    explicit ActivityLayer(ActivityTraits traits)
        : traits_(traits),
          randomSet_(traits.randomCount, traits.randomMinimum, traits.randomMaximum) {}
    bool init() override;
    // Input switches and code; classes add their own play state.
    engine::Json stateForDump() const override;

    void EnableTouch();
    void DisableTouch();
    // Touches off now, back on after delay seconds.
    void TouchMethod(float delay);
    void EnableKeyback();
    void DisableKeyback();

    void random() { randomSet_.random(); }
    void checkRandom() { randomSet_.checkRandom(); }
    void createRandom(int position) { randomSet_.createRandom(position); }
    UniqueRandomSet& randomSet() { return randomSet_; }

    // Closes the activity by its PopView variant.
    virtual void PopView();

    // Opens the next activity in this one's place: added to this layer's
    // parent as an open activity, and this layer removed without PopView.
    void handOverTo(const std::shared_ptr<ActivityLayer>& next);

    HintAnimation* hint() const { return hint_.get(); }
    const ActivityTraits& traits() const { return traits_; }
    engine::TouchListener* touchListener() const { return touchListener_.get(); }
    engine::KeyListener* keyListener() const { return keyListener_.get(); }

  protected:
    // The activity's own scene (between the overlay and the input).
    virtual bool buildActivity() = 0;
    virtual bool TouchBegan(const engine::Touch& touch);
    virtual void TouchMoved(const engine::Touch& touch);
    virtual void TouchEnded(const engine::Touch& touch);
    // The back key only switches this layer's key listener off; leaving is
    // offered by the hint overlay, which gets the same key.
    virtual void KeyReleased(engine::KeyCode key);

  private:
    void releasePicturesOnClose();

    ActivityTraits traits_;
    UniqueRandomSet randomSet_;
    std::shared_ptr<HintAnimation> hint_;
    std::shared_ptr<engine::TouchListener> touchListener_;
    std::shared_ptr<engine::KeyListener> keyListener_;
};

// Adds an activity layer to a screen the way every opener does: z-order
// 1000000000, tag 555, x scale 1.
void openActivity(engine::Node* screen, const std::shared_ptr<engine::Node>& activity);
