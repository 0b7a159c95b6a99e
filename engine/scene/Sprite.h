#pragma once
// Sprite: a node that shows a texture (an image file by name) at its
// content size, tinted by its colour and faded by its opacity.

#include <memory>
#include <string>

#include "engine/render/Rasterizer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite : public Node {
  public:
    // The image file is looked up through the search path; a missing file
    // shows its placeholder.
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture);
    bool init(const std::string& file);
    bool init(std::shared_ptr<Texture> texture);
    std::string className() const override { return "Sprite"; }

    void setTexture(const std::string& file);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // The file name the texture came from ("" for a program-made one).
    const std::string& getTextureName() const;

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    std::shared_ptr<Texture> texture_;
    BlendFunc blend_;
};

}  // namespace engine
