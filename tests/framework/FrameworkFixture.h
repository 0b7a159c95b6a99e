#pragma once
// A headless session whose running scene is a stand-in host: a store that
// records what its activities report back, or a level map with a back
// button and its own touch switch. Test activities open on it the way the
// real screens open theirs.

#include <memory>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/ActivityLayer.h"
#include "framework/HintAnimation.h"
#include "kit/GameFixture.h"
#include "kit/TestActivity.h"

namespace kit {

// Stands in for the store scene: records its calls in order.
class StubStore : public engine::Layer, public StoreScreenHost {
  public:
    std::string className() const override { return "StubStore"; }
    void Checkbuyer() override { calls.push_back("Checkbuyer"); }
    void CheckManager() override { calls.push_back("CheckManager"); }
    void checkAd() override { calls.push_back("checkAd"); }
    std::vector<std::string> calls;
};

// Stands in for a level map: a back button and a touch listener that
// TouchMethod switches off for the given time.
class StubMap : public engine::Layer, public LevelMapHost {
  public:
    std::string className() const override { return "StubMap"; }
    bool init() override {
        if (!Layer::init()) return false;
        back_ = engine::Sprite::create("LevelBack.png");
        back_->setPosition(60, 700);
        back_->setScale(0.5f);
        addChild(back_);
        touches_ = engine::TouchListener::create();
        touches_->onTouchBegan = [](const engine::Touch&) { return true; };
        addEventListener(touches_);
        return true;
    }
    void TouchMethod(float delay) override {
        delays.push_back(delay);
        touches_->setEnabled(false);
        scheduleOnce([this] { touches_->setEnabled(true); }, delay, "touchMethod");
    }
    engine::Node* backButton() override { return back_.get(); }
    bool touchesEnabled() const { return touches_->isEnabled(); }
    std::vector<float> delays;

  private:
    std::shared_ptr<engine::Sprite> back_;
    std::shared_ptr<engine::TouchListener> touches_;
};

class FrameworkFixture : public GameFixture {
  protected:
    static constexpr engine::Size kTablet{1024, 768};
    static constexpr engine::Size kPhone{1920, 1080};

    // Launches and makes the host the running scene (the title screen goes,
    // with its own listeners). Clears the launch's events.
    template <typename Host>
    std::shared_ptr<Host> launchWithHost(engine::Size size = kTablet, uint64_t seed = 1) {
        launch(size, seed);
        auto host = engine::makeNode<Host>();
        auto scene = engine::Scene::create();
        scene->addChild(host);
        engine().director().replaceScene(scene);
        step();
        clearEvents();
        return host;
    }

    // Makes a test activity of the code and opens it on the host. Fun-zone
    // games get SelectedLevel from their map before they are made.
    std::shared_ptr<TestActivity> open(engine::Node* host, int code, PopKind pop) {
        ActivityTraits traits;
        traits.code = code;
        traits.pop = pop;
        return open(host, traits);
    }
    std::shared_ptr<TestActivity> open(engine::Node* host, ActivityTraits traits) {
        if (traits.pop == PopKind::FunZone) SelectedLevel = traits.code;
        auto activity = TestActivity::create(traits);
        openActivity(host, activity);
        return activity;
    }
};

}  // namespace kit
