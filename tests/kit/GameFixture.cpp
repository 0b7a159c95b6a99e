/*
 * Runs a game session for a test and searches what it shows. The session pointer is null until
 * launch creates it, so stepping, tapping, searching and reading events all need a launch first.
 * The node finders come down to findAll, which walks the running scene afresh on each call; the
 * single-node ones give the first match or null. They return raw pointers that own nothing, so
 * look a node up again once the scene may have changed.
 */
#include "kit/GameFixture.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/EventLog.h"
#include "engine/ui/Label.h"

namespace kit {

void GameFixture::launch(engine::Size framePixels, uint64_t seed) {
    // The old session is destroyed before the new one is built; assigning alone would construct
    // the second while the first still held the same folder.
    session_.reset();
    SessionOptions options;
    options.frameSize = framePixels;
    options.seed = seed;
    options.writableFolder = data_.path();
    session_ = std::make_unique<GameSession>(options);
    // A failed assertion returns from this function only, so the calling test carries on unless it
    // checks for the failure.
    ASSERT_TRUE(session_->launch());
}

void GameFixture::relaunch(engine::Size framePixels, uint64_t seed) {
    launch(framePixels, seed);
}

void GameFixture::TearDown() {
    session_.reset();
}

void GameFixture::step(int frames) {
    for (int i = 0; i < frames; ++i)
        session_->stepFrame();
}

void GameFixture::tapNode(const engine::Node* node) {
    // Stops here on a failed search, since centreOf dereferences the node unchecked.
    ASSERT_NE(node, nullptr);
    tap(centreOf(node));
}

namespace {
void collect(engine::Node* node, const std::function<bool(const engine::Node&)>& match,
             std::vector<engine::Node*>& out) {
    // A parent is listed before its children, so a search can also return the scene itself.
    if (match(*node)) out.push_back(node);
    for (engine::Node* child : node->sortedChildren())
        collect(child, match, out);
}
}  // namespace

std::vector<engine::Node*> GameFixture::findAll(
    const std::function<bool(const engine::Node&)>& match) {
    std::vector<engine::Node*> out;
    // With no running scene the result is simply empty.
    if (auto* scene = engine().director().getRunningScene()) collect(scene, match, out);
    return out;
}

engine::Node* GameFixture::findFirst(const std::function<bool(const engine::Node&)>& match) {
    auto all = findAll(match);
    return all.empty() ? nullptr : all.front();
}

std::vector<engine::Node*> GameFixture::findAllByTexture(const std::string& texture) {
    return findAll([&](const engine::Node& n) {
        auto* sprite = dynamic_cast<const engine::Sprite*>(&n);
        // The cast also accepts classes derived from Sprite; the name must match exactly.
        return sprite && sprite->getTextureName() == texture;
    });
}

engine::Node* GameFixture::findByTexture(const std::string& texture) {
    auto all = findAllByTexture(texture);
    return all.empty() ? nullptr : all.front();
}

engine::Node* GameFixture::findByText(const std::string& text) {
    return findFirst([&](const engine::Node& n) {
        auto* label = dynamic_cast<const engine::Label*>(&n);
        return label && label->getString() == text;
    });
}

engine::Node* GameFixture::findByTag(int tag) {
    return findFirst([&](const engine::Node& n) { return n.getTag() == tag; });
}

engine::Node* GameFixture::findByName(const std::string& name) {
    return findFirst([&](const engine::Node& n) { return n.getName() == name; });
}

engine::Node* GameFixture::findByClass(const std::string& className) {
    return findFirst([&](const engine::Node& n) { return n.className() == className; });
}

engine::Vec2 GameFixture::centreOf(const engine::Node* node) {
    engine::Rect box = node->getWorldBoundingBox();
    return {box.midX(), box.midY()};
}

std::vector<engine::Json> GameFixture::events(const std::string& kind, const std::string& op) {
    std::vector<engine::Json> out;
    for (auto& e : engine().events().events())
        if (e.get("kind").asString() == kind && (op.empty() || e.get("op").asString() == op))
            out.push_back(e);
    return out;
}

void GameFixture::clearEvents() {
    engine().events().clear();
}

std::string GameFixture::sceneName() {
    return session_->dump().get("scene").asString();
}

}  // namespace kit
