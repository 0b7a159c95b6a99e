#pragma once
// The test kit: launches the game headless at a chosen device size and seed
// with a fresh writable folder, steps the clock, taps, drags and presses
// back at design points, finds nodes and reads the event log.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Json.h"
#include "engine/scene/Node.h"
#include "kit/TempFolder.h"

namespace kit {

class GameFixture : public ::testing::Test {
  protected:
    // Starts a new session with the fixture's data folder (fresh per test
    // unless a test launches again to see what a later run keeps).
    void launch(engine::Size framePixels = {1024, 768}, uint64_t seed = 1);
    // Ends the running session and launches again with the same folder.
    void relaunch(engine::Size framePixels = {1024, 768}, uint64_t seed = 1);
    void TearDown() override;

    GameSession& session() { return *session_; }
    engine::Engine& engine() { return session_->engine(); }
    const std::string& dataFolder() const { return data_.path(); }

    void wait(double seconds) { session_->wait(seconds); }
    void step(int frames = 1);
    void tap(float x, float y) { session_->tap({x, y}); }
    void tap(engine::Vec2 p) { session_->tap(p); }
    // Taps the centre of the node's box on the screen.
    void tapNode(const engine::Node* node);
    void drag(engine::Vec2 from, engine::Vec2 to, double seconds) {
        session_->drag(from, to, seconds);
    }
    void back() { session_->back(); }

    // Nodes of the running scene, in drawing order.
    std::vector<engine::Node*> findAll(const std::function<bool(const engine::Node&)>& match);
    engine::Node* findFirst(const std::function<bool(const engine::Node&)>& match);
    engine::Node* findByTexture(const std::string& texture);
    std::vector<engine::Node*> findAllByTexture(const std::string& texture);
    engine::Node* findByText(const std::string& text);
    engine::Node* findByTag(int tag);
    engine::Node* findByName(const std::string& name);
    engine::Node* findByClass(const std::string& className);
    static engine::Vec2 centreOf(const engine::Node* node);

    // Events of the kind (and op, when given) in order.
    std::vector<engine::Json> events(const std::string& kind, const std::string& op = "");
    size_t countEvents(const std::string& kind, const std::string& op = "") {
        return events(kind, op).size();
    }
    void clearEvents();
    std::string sceneName();

  private:
    TempFolder data_;
    std::unique_ptr<GameSession> session_;
};

}  // namespace kit
