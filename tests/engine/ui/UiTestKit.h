#pragma once
// A real engine on a temporary asset root, with a running scene, for the
// widget tests. The manifest gives the test images known sizes; a few solid
// PNG files stand in for real art where pixels are counted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/input/EventListener.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace uitest {

inline constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kRobotoBlack =
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Black.ttf";
inline constexpr double kFrame = 1.0 / 60;

inline std::string makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zestora-ui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

// Writes the asset root before the engine reads it.
inline std::string prepareAssetRoot(const std::string& root) {
    std::filesystem::create_directories(root + "/assets");
    std::ofstream manifest(root + "/assets/placeholders.txt");
    manifest << "image normal.png 100 50\n"
                "image pressed.png 100 50\n"
                "image disabled.png 100 50\n"
                "image item.png 80 40\n"
                "image tall.png 200 600\n"
                "font Roboto-Black.ttf "
             << kRobotoBlack << "\nfont * " << kDejaVu << "\n";
    manifest.close();
    // Opaque solid pictures whose pixels the tests count.
    auto solid = [&](const std::string& name, int w, int h, engine::Color4B c) {
        engine::Image image(w, h);
        image.fill(c);
        engine::savePng(image, root + "/assets/" + name);
    };
    solid("bar.png", 100, 20, {255, 0, 0, 255});
    solid("disc.png", 40, 40, {0, 255, 0, 255});
    solid("white.png", 300, 300, {255, 255, 255, 255});
    return root + "/assets";
}

class UiTest : public ::testing::Test {
  protected:
    UiTest()
        : root_(makeTemporaryFolder()),
          engine_(engine::EngineOptions{prepareAssetRoot(root_), root_ + "/data"}) {
        scene_ = engine::Scene::create();
        director().runWithScene(scene_);
    }
    ~UiTest() override {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    engine::Director& director() { return engine_.director(); }
    const std::string& assetRoot() const { return engine_.options().assetRoot; }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            director().step(kFrame);
    }
    void tap(engine::Vec2 p) {
        director().touchBegan(p);
        step();
        director().touchEnded(p);
        step();
    }
    // Start, a move every frame along the line, end.
    void drag(engine::Vec2 from, engine::Vec2 to, int moves = 10) {
        director().touchBegan(from);
        for (int i = 1; i <= moves; ++i) {
            step();
            director().touchMoved(from + (to - from) * (float(i) / moves));
        }
        step();
        director().touchEnded(to);
    }
    // The screen at one pixel per design point.
    engine::Image render() {
        engine::Image image(1024, 768);
        director().render(image);
        return image;
    }

    // A full-screen listener under everything that records the touches that
    // reach it.
    struct Backstop {
        int began = 0;
    };
    std::shared_ptr<Backstop> addBackstop() {
        auto backstop = std::make_shared<Backstop>();
        auto listener = engine::TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [backstop](const engine::Touch&) {
            ++backstop->began;
            return true;
        };
        scene_->addEventListener(listener);
        return backstop;
    }

    std::string root_;
    engine::Engine engine_;
    std::shared_ptr<engine::Scene> scene_;
};

// Pixel (x, y) of the design point grid (y up) in a 1024 x 768 screen image.
inline engine::Color4B screenPixel(const engine::Image& image, int x, int yUp) {
    return image.straightPixel(x, 767 - yUp);
}

}  // namespace uitest
