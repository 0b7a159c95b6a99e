#pragma once
// A node in a running scene, stepped frame by frame the way the director
// steps it, with a frame counter that call backs can record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace actiontest {

inline constexpr float kFrame = 1.0f / 60;

class ActionFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = engine::Scene::create();
        scene_->setRunning(true);
        node_ = engine::Node::create();
        scene_->addChild(node_);
    }

    // Steps the node n frames of dt seconds.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            ++frame_;
            node_->stepTimers(dt);
        }
    }

    // A call back that records the frame it runs in.
    std::shared_ptr<engine::CallBack> recordFrame(std::vector<int>& into) {
        return engine::CallBack::create([this, &into] { into.push_back(frame_); });
    }

    int running() const { return node_->getNumberOfRunningActions(); }

    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<engine::Node> node_;
    int frame_ = 0;
};

}  // namespace actiontest
