/*
 * Scenes and layers take the director's window size and a (0, 0) anchor in init, and a LayerColor
 * queues one tinted rectangle per draw from the colour, opacity and size held in its node.
 */
#include "engine/scene/Scene.h"

#include "engine/Engine.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Director.h"

namespace engine {

std::shared_ptr<Scene> Scene::create() {
    return makeNode<Scene>();
}

bool Scene::init() {
    // Without a current engine the content size is left alone and init still succeeds.
    if (Engine* engine = Engine::current()) setContentSize(engine->director().getWinSize());
    setAnchorPoint({0, 0});
    return true;
}

void Scene::setRunning(bool running) {
    setRunningRecursive(running);
}

std::shared_ptr<Layer> Layer::create() {
    return makeNode<Layer>();
}

bool Layer::init() {
    if (Engine* engine = Engine::current()) setContentSize(engine->director().getWinSize());
    setAnchorPoint({0, 0});
    return true;
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B color) {
    Size size{1024, 768};
    if (Engine* engine = Engine::current()) size = engine->director().getWinSize();
    return create(color, size);
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B color, Size size) {
    return makeNode<LayerColor>(color, size);
}

bool LayerColor::init(Color4B color, Size size) {
    // Layer::init sizes the node to the window, so it must run before setContentSize; the other
    // way round a 200 by 100 panel would become window-sized.
    Layer::init();
    setContentSize(size);
    setColor({color.r, color.g, color.b});
    // Alpha lives on as the node's opacity, which draw reads back, so a later setOpacity fades the
    // fill.
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(RenderQueue& queue, const Affine& transform) {
    DrawCommand command;
    command.source = {0, 0, static_cast<int>(contentSize_.width),
                      static_cast<int>(contentSize_.height)};
    command.transform = transform * imageToContent(contentSize_.width, contentSize_.height, false);
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    queue.add(getGlobalZOrder(), command);
}

}  // namespace engine
