#pragma once
// Scene: the root of a tree that the director runs. Layer: a full-window
// node that screens and activities derive from.

#include <memory>

#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
  public:
    static std::shared_ptr<Scene> create();
    bool init() override;
    std::string className() const override { return "Scene"; }
    // The director marks the running scene's tree as running.
    void setRunning(bool running);
};

class Layer : public Node {
  public:
    static std::shared_ptr<Layer> create();
    bool init() override;
    std::string className() const override { return "Layer"; }
};

// A layer filled with one colour (the fade overlay, dimming panels).
class LayerColor : public Layer {
  public:
    static std::shared_ptr<LayerColor> create(Color4B color);
    static std::shared_ptr<LayerColor> create(Color4B color, Size size);
    bool init(Color4B color, Size size);
    std::string className() const override { return "LayerColor"; }
    void draw(RenderQueue& queue, const Affine& transform) override;
};

}  // namespace engine
