#pragma once
// An engine whose asset root is the effect fixtures (with their own
// placeholder manifest), a running scene, and helpers to step frames and to
// draw a node into a picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "kit/EngineFixture.h"
#include "kit/TempFolder.h"

namespace fxtest {

inline const std::string fixtureFolder = std::string(ZESTORA_TEST_FIXTURES) + "/fx";

class FxFixture : public EngineFixture {
  protected:
    std::string assetRoot() const override { return fixtureFolder; }

    // The node drawn alone into a transparent picture of w x h pixels,
    // one pixel per point, design origin at the bottom-left.
    static engine::Image render(engine::Node& node, int width, int height) {
        engine::Image target(width, height);
        engine::RenderQueue queue;
        node.visit(queue, engine::Affine{1, 0, 0, -1, 0, static_cast<float>(height)});
        queue.flush(target);
        return target;
    }
    // The pixel under design point (x, y) of a picture from render().
    static engine::Color4B at(const engine::Image& image, float x, float y) {
        return image.straightPixel(static_cast<int>(x), image.height() - 1 - static_cast<int>(y));
    }
    // A file in this test's own folder (an absolute path).
    std::string writeFile(const std::string& name, const std::string& bytes) {
        kit::writeBytes(folder_.file(name), bytes);
        return folder_.file(name);
    }
};

}  // namespace fxtest
