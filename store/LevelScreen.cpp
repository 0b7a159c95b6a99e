#include "store/LevelScreen.h"

#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "app/SharedFunctions.h"

using namespace engine;

namespace {
// The background is stretched on the phone class, where the scene itself
// shrinks horizontally.
constexpr float kPhoneBackgroundScaleX = 1.26f;
}  // namespace

std::shared_ptr<Scene> LevelScreen::createScene() {
    auto scene = Scene::create();
    if (auto layer = LevelScreen::create()) scene->addChild(layer);
    return scene;
}

std::shared_ptr<LevelScreen> LevelScreen::create() { return makeNode<LevelScreen>(); }

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    adPlugin().hide("home");
    adPlugin().show("top_banner");
    auto background = createBackground(this, "Level_BG.png");
    if (isIphone) background->setScaleX(kPhoneBackgroundScaleX);
    return true;
}
