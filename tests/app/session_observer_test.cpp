// A session's input observer hears every input as the runner's script line
// that gives it again, and every frame stepped, so a recording replays.
#include <string>
#include <vector>

#include "kit/GameFixture.h"

namespace {

// Keeps what a session reports to its observer as one flat list, with "frame" standing for each
// step, so that the order of inputs and frames can be compared in one go. The test gives one input
// after another and checks the list against the script lines expected.
class Recorder : public SessionInputObserver {
  public:
    void inputGiven(const std::string& line) override { lines.push_back(line); }
    void frameStepped() override { lines.push_back("frame"); }
    std::vector<std::string> lines;
};

class SessionObserverTest : public kit::GameFixture {};

TEST_F(SessionObserverTest, EveryInputArrivesAsItsScriptLine) {
    launch();
    Recorder recorder;
    // Attached after launch(), so the list starts with the tap.
    session().setInputObserver(&recorder);
    session().tap({100.5f, 0.1f});
    // Two frames long, so the drag passes its halfway point: move 15 30, frame, move 30 60, then
    // up with no frame between.
    session().drag({0, 0}, {30, 60}, 2.0 / 60);
    session().back();
    session().enterBackground();
    session().enterForeground();
    session().answerAlert(-2);
    session().setRewardedAdAvailable(false);
    session().setRewardedAdAvailable(true);
    session().deliverAdReward();
    session().holdFullScreenAds();
    session().closeFullScreenAd();
    session().setAdsOnline(false);
    session().wait(1.0 / 60);
    // The recorder is a local that dies before the fixture's session is torn down. The tap that
    // follows must add no line.
    session().setInputObserver(nullptr);
    session().tap({1, 1});
    std::vector<std::string> expected = {
        "down 100.5 0.1", "frame",      "up 100.5 0.1", "down 0 0",   "frame",
        "move 15 30",     "frame",      "move 30 60",   "up 30 60",   "back",
        "background",     "foreground", "alert -2",     "ad missing", "ad ready",
        "ad reward",      "ad hold",    "ad close",     "ad offline", "frame",
    };
    EXPECT_EQ(recorder.lines, expected);
}

}  // namespace
