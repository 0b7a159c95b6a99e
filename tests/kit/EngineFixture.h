#pragma once
// A bare engine with a running scene, for tests of the engine alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "kit/TempFolder.h"

class EngineFixture : public ::testing::Test {
  protected:
    // The asset root the engine reads (placeholder manifest, "Resources").
    virtual std::string assetRoot() const { return ZESTORA_ASSET_ROOT; }
    void SetUp() override {
        engine::EngineOptions options;
        options.assetRoot = assetRoot();
        options.writableFolder = folder_.path();
        engine_ = std::make_unique<engine::Engine>(options);
        scene_ = engine::Scene::create();
        director().runWithScene(scene_);
    }
    void TearDown() override {
        scene_.reset();
        engine_.reset();
    }
    engine::Director& director() { return engine_->director(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            director().step(1.0 / 60);
    }

    kit::TempFolder folder_;
    std::unique_ptr<engine::Engine> engine_;
    std::shared_ptr<engine::Scene> scene_;
};
