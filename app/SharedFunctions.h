#pragma once
// Shared functions with which every screen places its sprites and switches
// scenes.

#include <memory>
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// A sprite of the image at scale 1, at z-order 0, centred in the window.
std::shared_ptr<engine::Sprite> createBackground(engine::Node* parent, const std::string& file);
// A sprite of the image at scale 1, at z-order 0, centred on the position.
std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             engine::Vec2 position);
std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             engine::Vec2 position, float scale);
// A negative x scale mirrors the sprite.
std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             engine::Vec2 position, float scaleX, float scaleY);
std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             engine::Vec2 position, int zOrder);
// A new scene holding the layer (nothing when the layer's set-up failed):
// every screen's and activity's createScene.
std::shared_ptr<engine::Scene> sceneWith(const std::shared_ptr<engine::Node>& layer);
// Replaces the running scene through a fade of 0.25 seconds.
void ReplaceScene(std::shared_ptr<engine::Scene> scene);

inline constexpr float kSceneFadeSeconds = 0.25f;
