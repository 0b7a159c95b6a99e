/*
 * Creates sprites, attaches them to a parent, and wraps layers in scenes for the director to run.
 * The sprite functions share one helper and differ in the position, scale and z-order they pass to
 * it. The window size and the scene switch come from the current engine, so those two functions
 * need one to be running.
 */
#include "app/SharedFunctions.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

using engine::Vec2;

namespace {
std::shared_ptr<engine::Sprite> placeSprite(engine::Node* parent, const std::string& file,
                                            Vec2 position, float scaleX, float scaleY, int z) {
    auto sprite = engine::Sprite::create(file);
    // Nothing has been attached yet, so the parent is unchanged; callers get null and must test
    // for it.
    if (!sprite) return nullptr;
    sprite->setScale(scaleX, scaleY);
    sprite->setPosition(position);
    // Without a parent, z goes unused and the returned pointer is the caller's to keep.
    if (parent) parent->addChild(sprite, z);
    return sprite;
}
}  // namespace

std::shared_ptr<engine::Sprite> createBackground(engine::Node* parent, const std::string& file) {
    engine::Size win = engine::Engine::current()->director().getWinSize();
    return placeSprite(parent, file, {win.width / 2, win.height / 2}, 1, 1, 0);
}

std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             Vec2 position) {
    return placeSprite(parent, file, position, 1, 1, 0);
}

std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             Vec2 position, float scale) {
    return placeSprite(parent, file, position, scale, scale, 0);
}

std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             Vec2 position, float scaleX, float scaleY) {
    return placeSprite(parent, file, position, scaleX, scaleY, 0);
}

// The type of the last argument picks the overload: 2 sets the z-order here, while 2.0f doubles
// the size.
std::shared_ptr<engine::Sprite> createSprite(engine::Node* parent, const std::string& file,
                                             Vec2 position, int zOrder) {
    return placeSprite(parent, file, position, 1, 1, zOrder);
}

std::shared_ptr<engine::Scene> sceneWith(const std::shared_ptr<engine::Node>& layer) {
    auto scene = engine::Scene::create();
    if (layer) scene->addChild(layer);
    return scene;
}

void ReplaceScene(std::shared_ptr<engine::Scene> scene) {
    engine::Engine::current()->director().replaceScene(std::move(scene), kSceneFadeSeconds);
}
