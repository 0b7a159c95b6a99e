/*
 * Plays whole game days through the day solver and, when a shots folder is given, documents the
 * run with screenshots and an HTML index. The shot taker hangs on the session's frame callback:
 * after a frame it compares the solver's screen name and the open activity with the last pair it
 * saw, and shoots once a new pair has held long enough. The run itself is driven by fault strings,
 * where an empty one means success and the first other one ends the play. The callback is removed
 * before the last pending shot is taken and the index written, so the list no longer changes by
 * then.
 */
#include "tools/runner/Autoplay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Globals.h"
#include "autoplay/DayPlayer.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/ActivityRegistry.h"

namespace runner {

namespace {

// A new screen is shot once its fade-in has settled.
constexpr int kShotDelayFrames = 45;

// One row of the index page. Rows stand in shooting order, and the number that starts the file
// name is the row's place counted from 1.
struct Shot {
    std::string file;  // inside the shots folder
    std::string screen;
    std::string activity;
    double time = 0;
};

// Works byte by byte, so UTF-8 text passes through unchanged: the four replaced characters are
// plain ASCII. The double quote is among them because the results also go into quoted attributes
// such as href and alt.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Watches every frame for a change of screen or activity and shoots it.
class ShotTaker {
  public:
    // Holds references to the session and the solver, so both must outlive this object.
    ShotTaker(GameSession& session, autoplay::DayPlayer& solver, std::string folder)
        : session_(session), solver_(solver), folder_(std::move(folder)) {}

    void afterFrame() {
        std::string screen = solver_.screenName();
        std::string activity = openActivity();
        if (screen != screen_ || activity != activity_) {
            // A screen that gives way before it settled is not shot: this
            // frame already shows what replaced it.
            screen_ = screen;
            activity_ = activity;
            pending_ = true;
            // Each change restarts the wait. A screen first seen at frame 100 is due at frame 145;
            // if another replaces it at frame 120, the due frame becomes 165 and only the second
            // is shot.
            due_ = session_.frame() + kShotDelayFrames;
        } else if (pending_ && session_.frame() >= due_) {
            take();
        }
    }

    // The last screen, even if the run ended before it settled.
    void finish() {
        if (pending_) take();
    }

    bool writeIndex() const {
        std::ofstream page(folder_ + "/index.html", std::ios::trunc);
        page << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                "<title>Zestora autoplay</title>\n<style>body{font-family:sans-serif}"
                "td{padding:4px 12px;vertical-align:top}img{width:320px}</style></head>\n"
                "<body><h1>Zestora autoplay</h1>\n<table>\n"
                "<tr><th>#</th><th>Screen</th><th>Activity</th><th>Game time</th>"
                "<th>Shot</th></tr>\n";
        for (size_t i = 0; i < shots_.size(); ++i) {
            const Shot& shot = shots_[i];
            char time[32];
            std::snprintf(time, sizeof time, "%.2f s", shot.time);
            page << "<tr><td>" << i + 1 << "</td><td>" << escapeHtml(shot.screen) << "</td><td>"
                 << escapeHtml(shot.activity) << "</td><td>" << time << "</td><td><a href=\""
                 << escapeHtml(shot.file) << "\"><img src=\"" << escapeHtml(shot.file)
                 << "\" alt=\"" << escapeHtml(shot.screen + " " + shot.activity)
                 << "\"></a></td></tr>\n";
        }
        page << "</table></body></html>\n";
        return static_cast<bool>(page);
    }

    size_t count() const { return shots_.size(); }
    bool failed() const { return failed_; }

  private:
    // The activity layer the child sees: found in the running scene (the
    // global that names it changes before a closing layer has gone).
    std::string openActivity() const {
        // Searches depth first with an explicit stack. The last child pushed is popped first, so
        // of two sibling activity layers the one later in the child list is reported. No match
        // gives an empty string, which stands for a screen without an activity.
        const engine::Scene* scene = session_.engine().director().getRunningScene();
        if (!scene) return {};
        std::string found;
        std::vector<const engine::Node*> stack = {scene};
        while (!stack.empty() && found.empty()) {
            const engine::Node* node = stack.back();
            stack.pop_back();
            if (activityClasses_.count(node->className())) found = node->className();
            for (const auto& child : node->getChildren())
                stack.push_back(child.get());
        }
        return found;
    }

    // The code range includes both ends, and codes without a registry entry are skipped.
    // Activities sharing a class name collapse into one entry of the set.
    static std::set<std::string> allActivityClasses() {
        std::set<std::string> names;
        for (int code = kFireSafty; code <= kFruitView; ++code)
            if (const ActivityEntry* entry = ActivityRegistry::find(code))
                names.insert(entry->className);
        return names;
    }

    // Clearing the pending flag first limits a screen to one shot until the next change. Coming
    // back to an earlier screen is a new change and gets a new number.
    void take() {
        pending_ = false;
        char number[16];
        std::snprintf(number, sizeof number, "%03zu", shots_.size() + 1);
        std::string file = std::string(number) + "-" + screen_ +
                           (activity_.empty() ? "" : "-" + activity_) + ".png";
        // A failed save is remembered but does not stop the run: the row is still added, so the
        // file numbers and the page rows stay in step.
        if (!session_.saveScreenshot(folder_ + "/" + file)) failed_ = true;
        shots_.push_back({file, screen_, activity_, session_.time()});
    }

    GameSession& session_;
    autoplay::DayPlayer& solver_;
    std::string folder_;
    // A starting value for the comparison: the first frame that reports another name counts as a
    // change and starts the wait.
    std::string screen_ = "-";
    std::string activity_;
    // Built once per shot taker, since the search consults it on every frame.
    const std::set<std::string> activityClasses_ = allActivityClasses();
    bool pending_ = false;
    uint64_t due_ = 0;
    bool failed_ = false;
    std::vector<Shot> shots_;
};

}  // namespace

int runAutoplay(GameSession& session, const AutoplayOptions& options) {
    autoplay::DayPlayer solver(session);
    // Declared after the solver it refers to, so it is destroyed first.
    std::unique_ptr<ShotTaker> shots;
    if (!options.shotsFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.shotsFolder, error);
        shots = std::make_unique<ShotTaker>(session, solver, options.shotsFolder);
        session.onFrame([&] { shots->afterFrame(); });
    }

    int status = 0;
    std::string fault = solver.enterStore();
    if (!fault.empty())
        std::fprintf(stderr, "autoplay: the store did not open: %s\n", fault.c_str());
    // Stops at the first fault: with 3 days asked for and a fault on day 2, day 3 is not started.
    // A store that did not open leaves no day played.
    for (int day = 1; day <= options.days && fault.empty(); ++day) {
        fault = solver.playStoreDay();
        if (fault.empty())
            std::printf("autoplay: day %d played to the next morning (game time %.1f s)\n", day,
                        session.time());
        else
            std::fprintf(stderr, "autoplay: day %d stopped: %s (scene %s, game time %.1f s)\n", day,
                         fault.c_str(), solver.screenName().c_str(), session.time());
    }
    if (!fault.empty()) status = 1;

    if (shots) {
        // The callback captures the local pointer by reference, so it must be gone before this
        // function returns.
        session.onFrame({});
        shots->finish();
        // The index is written after a faulty run too, to show how far it came. A picture or page
        // that fails to write turns the status to 1 even if all days were played.
        if (!shots->writeIndex() || shots->failed()) {
            std::fprintf(stderr, "autoplay: cannot write the screenshots to %s\n",
                         options.shotsFolder.c_str());
            return status ? status : 1;
        }
        std::printf("autoplay: %zu screenshots and their index: %s/index.html\n", shots->count(),
                    std::filesystem::absolute(options.shotsFolder).string().c_str());
    }
    std::fflush(stdout);
    return status;
}

}  // namespace runner
