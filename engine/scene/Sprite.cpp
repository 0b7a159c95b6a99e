/*
 * A sprite gets its texture by file name from the engine's texture store or directly from the
 * caller, both routes ending in the pointer form of setTexture, and draw queues that texture's
 * image stretched to the content size.
 */
#include "engine/scene/Sprite.h"

#include "engine/Engine.h"
#include "engine/render/RenderQueue.h"

namespace engine {

namespace {
// getTextureName returns a reference, so the no-texture case needs a string that outlives the
// call.
const std::string kNoName;
}

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    return makeNode<Sprite>(file);
}

std::shared_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture) {
    return makeNode<Sprite>(std::move(texture));
}

bool Sprite::init(const std::string& file) {
    Engine* engine = Engine::current();
    if (!engine) return false;
    setTexture(engine->textures().get(file));
    return true;
}

bool Sprite::init(std::shared_ptr<Texture> texture) {
    if (!texture) return false;
    setTexture(std::move(texture));
    return true;
}

void Sprite::setTexture(const std::string& file) {
    if (Engine* engine = Engine::current()) setTexture(engine->textures().get(file));
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    // A null texture changes nothing: the sprite keeps its previous texture and size.
    if (!texture) return;
    texture_ = std::move(texture);
    // Read through texture_ because the parameter was moved from. This overwrites any size set
    // earlier, so a custom size must be set after the texture.
    setContentSize(texture_->size());
}

const std::string& Sprite::getTextureName() const {
    return texture_ ? texture_->name() : kNoName;
}

void Sprite::draw(RenderQueue& queue, const Affine& transform) {
    if (!texture_ || getOpacity() == 0) return;
    DrawCommand command;
    // Borrowed: the sprite holds its texture, and a texture keeps its image,
    // until the frame's queue is flushed (see Node::draw).
    command.image = texture_->image().get();
    command.transform =
        transform * imageToContent(contentSize_.width, contentSize_.height, isFlippedX());
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    command.blend = blend_;
    queue.add(getGlobalZOrder(), command);
}

}  // namespace engine
