/*
 * Keeps an off-screen image that nodes are drawn into and that is itself drawn like a sprite.
 * render() visits a subtree into a queue of its own and flushes it at once, so the pixels are
 * there when it returns. Alongside the image goes a box around what may be drawn: clearing resets
 * it, render() widens it, and draw() hands it to the frame's queue with the image.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Director.h"
#include "engine/services/FileSystem.h"
#include "engine/services/SystemServices.h"

namespace engine {

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
    return makeNode<RenderTexture>(width, height);
}

bool RenderTexture::init(int width, int height) {
    // Both sides must lie in 1 to 16384. A refused size leaves image_ unset, and the other methods
    // use it without a check.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    image_ = std::make_shared<Image>(width, height);
    content_ = PixelRect{};
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    return true;
}

void RenderTexture::begin() {
    drawing_ = true;
}

void RenderTexture::beginWithClear(Color4B straightColor) {
    clear(straightColor);
    begin();
}

void RenderTexture::clear(Color4B straightColor) {
    engine::clear(*image_, straightColor);
    // Clearing to alpha 0 leaves nothing drawn, hence the empty box. With any other alpha every
    // pixel counts, so the box becomes unknown and render() stops widening it until the next
    // transparent clear.
    if (straightColor.a == 0)
        content_ = PixelRect{};
    else
        content_.reset();
}

void RenderTexture::render(Node* node) {
    Engine* engine = Engine::current();
    if (!node || !engine) return;
    RenderQueue queue;
    Size size{static_cast<float>(image_->width()), static_cast<float>(image_->height())};
    Affine toPixels = engine->director().designToPixel(size);
    Node* parent = node->getParent();
    // visit() is given the parent's transform, so the node lands where it stands in the world even
    // though the visit starts in the middle of the tree.
    Affine parentToWorld = parent ? parent->nodeToWorldTransform() : Affine::identity();
    node->visit(queue, toPixels * parentToWorld);
    PixelRect drawn = queue.flush(*image_);
    if (content_ && drawn.width > 0) {
        if (content_->width <= 0) {
            content_ = drawn;
        } else {
            // The smallest box around both: {10, 10, 20, 20} and {25, 5, 10, 10} give {10, 5, 25,
            // 25}.
            int minX = std::min(content_->x, drawn.x), minY = std::min(content_->y, drawn.y);
            int maxX = std::max(content_->x + content_->width, drawn.x + drawn.width);
            int maxY = std::max(content_->y + content_->height, drawn.y + drawn.height);
            content_ = PixelRect{minX, minY, maxX - minX, maxY - minY};
        }
    }
}

void RenderTexture::end() {
    drawing_ = false;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool withAlpha,
                               SavedCallback callback) {
    Engine* engine = Engine::current();
    if (!engine) return false;
    std::string path = engine->files().writablePath(fileName);
    bool ok;
    if (withAlpha) {
        ok = savePng(*image_, path);
    } else {
        // Alpha is forced to 255 on a copy, so the image keeps its own alpha for later drawing.
        Image opaque = *image_;
        uint32_t* p = opaque.data();
        for (size_t i = 0, n = size_t(opaque.width()) * opaque.height(); i < n; ++i)
            p[i] |= 0xFF000000u;
        ok = savePng(opaque, path);
    }
    if (ok)
        engine->system().fileSaved(fileName, path);
    else
        engine->system().fileSaveFailed(fileName, path);
    // The callback is posted for success and failure alike and never runs inside this call.
    // Without a current engine the early return drops it.
    if (callback) {
        // Keep the texture alive until its call back has run.
        auto self = std::static_pointer_cast<RenderTexture>(shared_from_this());
        std::string reported = ok ? path : std::string();
        engine->director().postToMainThread(
            [self, reported, cb = std::move(callback)] { cb(self.get(), reported); });
    }
    return ok;
}

void RenderTexture::draw(RenderQueue& queue, const Affine& transform) {
    if (getOpacity() == 0) return;
    DrawCommand command;
    command.image = image_.get();
    command.transform =
        transform * imageToContent(contentSize_.width, contentSize_.height, isFlippedX());
    Color3B c = getColor();
    command.tint = {c.r, c.g, c.b, getOpacity()};
    command.content = content_;
    // The image is drawn as it is at flush time; a copy keeps drawing stable
    // when the texture is drawn into later in the same frame.
    queue.add(getGlobalZOrder(), command, image_);
}

}  // namespace engine
