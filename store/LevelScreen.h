#pragma once
// LevelScreen: the scene of one store day. For now it shows the store's
// background; the day's play is built on it next.

#include <memory>

#include "engine/scene/Scene.h"

class LevelScreen : public engine::Layer {
public:
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<LevelScreen> create();
    bool init() override;
    std::string className() const override { return "LevelScreen"; }
};
