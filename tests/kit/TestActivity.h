#pragma once
// A small activity for tests: an ActivityLayer with one visible sprite in
// the middle of the screen, the touches it receives recorded in its own
// coordinates, and complete() that finishes it the way a real activity does
// (its slot flag cleared by its kind, then the next button shown).
//
//   kit::ScopedTestActivity guard(kItemPick, {.pop = PopKind::Customer});
//   auto activity = guard.create();              // or through the registry
//   openActivity(screen, activity);
//
// ScopedTestActivity registers the class for a code in ActivityRegistry for
// the test's lifetime and puts back what the code held before.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Globals.h"
#include "engine/base/Types.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/ActivityRegistry.h"
#include "framework/HintAnimation.h"

namespace kit {

inline constexpr const char* kTestActivityTexture = "TestActivity.png";
inline constexpr engine::Vec2 kTestActivitySpritePosition{512, 384};

class TestActivity : public ActivityLayer {
  public:
    explicit TestActivity(ActivityTraits traits) : ActivityLayer(traits) {}

    // Null when set-up fails, like every create().
    static std::shared_ptr<TestActivity> create(ActivityTraits traits) {
        auto layer = std::make_shared<TestActivity>(traits);
        if (!layer->init()) return nullptr;
        return layer;
    }

    std::string className() const override { return "TestActivity"; }

    engine::Sprite* sprite() const { return sprite_.get(); }

    // Touch points in the activity's coordinates, in order of arrival.
    const std::vector<engine::Vec2>& touchesBegan() const { return began_; }
    const std::vector<engine::Vec2>& touchesMoved() const { return moved_; }
    const std::vector<engine::Vec2>& touchesEnded() const { return ended_; }
    int keyReleases() const { return keyReleases_; }
    int popViewCount() const { return popViews_; }

    // The activity's task is done: its customer or manager flag for
    // LevelTag is cleared (nothing for a fun-zone game) and the overlay
    // shows its next button.
    void complete() {
        if (traits().pop == PopKind::Customer) isBuyer[LevelTag] = false;
        if (traits().pop == PopKind::Manager) isDanger[LevelTag] = false;
        if (hint()) hint()->ShowNextButton();
    }

    void PopView() override {
        ++popViews_;
        ActivityLayer::PopView();
    }

  protected:
    bool buildActivity() override {
        sprite_ = engine::Sprite::create(kTestActivityTexture);
        if (!sprite_) return false;
        sprite_->setPosition(kTestActivitySpritePosition);
        addChild(sprite_);
        return true;
    }

    bool TouchBegan(const engine::Touch& touch) override {
        began_.push_back(convertToNodeSpace(touch.getLocation()));
        return true;
    }
    void TouchMoved(const engine::Touch& touch) override {
        moved_.push_back(convertToNodeSpace(touch.getLocation()));
    }
    void TouchEnded(const engine::Touch& touch) override {
        ended_.push_back(convertToNodeSpace(touch.getLocation()));
    }
    void KeyReleased(engine::KeyCode key) override {
        ++keyReleases_;
        ActivityLayer::KeyReleased(key);
    }

  private:
    std::shared_ptr<engine::Sprite> sprite_;
    std::vector<engine::Vec2> began_, moved_, ended_;
    int keyReleases_ = 0;
    int popViews_ = 0;
};

// Registers TestActivity for a code for the lifetime of the guard; the
// traits's code is set to that code. On destruction the code's former entry
// (a real class, or none) is restored.
class ScopedTestActivity {
  public:
    ScopedTestActivity(int code, ActivityTraits traits = {}) : code_(code), traits_(traits) {
        traits_.code = code;
        if (const ActivityEntry* previous = ActivityRegistry::find(code)) previous_ = *previous;
        ActivityTraits made = traits_;
        ActivityRegistry::add({code, "TestActivity", [made]() -> std::shared_ptr<ActivityLayer> {
                                   return TestActivity::create(made);
                               }});
    }
    ~ScopedTestActivity() {
        if (previous_)
            ActivityRegistry::add(std::move(*previous_));
        else
            ActivityRegistry::remove(code_);
    }
    ScopedTestActivity(const ScopedTestActivity&) = delete;
    ScopedTestActivity& operator=(const ScopedTestActivity&) = delete;

    // A new test activity of the guarded code.
    std::shared_ptr<TestActivity> create() const { return TestActivity::create(traits_); }
    const ActivityTraits& traits() const { return traits_; }
    int code() const { return code_; }

  private:
    int code_;
    ActivityTraits traits_;
    std::optional<ActivityEntry> previous_;
};

}  // namespace kit
