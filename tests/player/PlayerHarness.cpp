/*
 * Drives a DesktopPlayer frame by frame with pointer events, and checks its recordings by
 * replaying them in a separate runner process. Input is given in design points, converted to
 * window pixels and followed by as many frames as the caller asks for. A replay runs the script in
 * a temporary folder and reads back a JSON dump. Folder paths are masked in dumps so that two runs
 * can be compared, and the comparison names the first place where they differ.
 */
#include "player/PlayerHarness.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

using engine::Json;
using engine::Vec2;

// The player gets the address of record_ and the path of folder_. Both are declared before
// player_, so they are destroyed after it. The launch happens here, so callers start with a
// running player.
HeadlessPlayer::HeadlessPlayer(Setup setup) : setup_(setup) {
    DesktopPlayer::Options options;
    options.session.frameSize = setup_.device;
    options.session.seed = setup_.seed;
    options.session.writableFolder = folder_.path();
    options.offline = setup_.offline;
    player_ = std::make_unique<DesktopPlayer>(options, setup_.record ? &record_ : nullptr);
    player_->launch();
}

void HeadlessPlayer::frames(int count) {
    for (int i = 0; i < count; ++i)
        player_->stepFrame();
}

// Scales a design point to the window and flips y, which grows downwards there. In an 800x600
// window (516, 410) becomes about (403.1, 279.7).
Vec2 HeadlessPlayer::windowPoint(Vec2 design) const {
    return {design.x * setup_.window.width / 1024, (1 - design.y / 768) * setup_.window.height};
}

// The held frames run between press and release; with 0 both would arrive before the next frame.
// No frame runs after the release, so a caller who wants its effect must step further.
void HeadlessPlayer::click(Vec2 design, int heldFrames) {
    player_->pointerDown(windowPoint(design), setup_.window);
    frames(heldFrames);
    player_->pointerUp(windowPoint(design), setup_.window);
}

void HeadlessPlayer::drag(Vec2 from, Vec2 to, int movingFrames) {
    player_->pointerDown(windowPoint(from), setup_.window);
    for (int i = 1; i <= movingFrames; ++i) {
        // The fraction runs from 1/n to 1, so four frames give 0.25, 0.5, 0.75 and 1, and the last
        // move is already at the end point before the release.
        float f = static_cast<float>(i) / static_cast<float>(movingFrames);
        player_->pointerMove(windowPoint(from + (to - from) * f), setup_.window);
        frames(1);
    }
    player_->pointerUp(windowPoint(to), setup_.window);
}

std::optional<Vec2> HeadlessPlayer::panelButton(const std::string& text) const {
    if (shell().panels().empty()) return std::nullopt;
    // Only the last panel in the list is searched, and the text must match exactly.
    for (const auto& button : shell().panels().back().buttons)
        if (button.text == text) return Vec2{button.box.midX(), button.box.midY()};
    return std::nullopt;
}

// True means that the button was found and clicked, not that the click had an effect.
bool HeadlessPlayer::clickPanelButton(const std::string& text) {
    std::optional<Vec2> centre = panelButton(text);
    if (!centre) return false;
    click(*centre);
    return true;
}

std::optional<Json> replayInRunner(const std::string& script, uint64_t seed, engine::Size device,
                                   std::string& error, const std::string& afterScript) {
    std::string runner = ZESTORA_RUNNER_PATH;
    if (runner.empty()) {
        error = "the runner is not built";
        return std::nullopt;
    }
    TemporaryFolder folder;
    std::string scriptPath = folder / "session.script";
    std::string dumpPath = folder / "replay.json";
    // The dump command comes last so that it shows the state after both scripts. The parts are
    // joined as they are, so a script that isn't empty must end with a newline.
    writeWholeFile(scriptPath, script + afterScript + "dump " + dumpPath + "\n");
    ChildProcess::Setup setup;
    setup.arguments = {runner,
                       "--seed",
                       std::to_string(seed),
                       "--size",
                       std::to_string(static_cast<int>(device.width)) + "x" +
                           std::to_string(static_cast<int>(device.height)),
                       "--data",
                       folder / "data",
                       scriptPath};
    setup.outputPath = folder / "runner.log";
    std::optional<ChildProcess> process = ChildProcess::start(setup, error);
    if (!process) return std::nullopt;
    std::optional<int> status = process->waitForExit(240);
    // An empty status, meaning the time ran out, also differs from 0, so timeouts and failing
    // exits both end here. On return the process is destroyed before the folder, so a runner still
    // at work is stopped before its files are removed.
    if (status != 0) {
        error = "the runner failed (" + (status ? std::to_string(*status) : "timeout") +
                "): " + readWholeFile(folder / "runner.log");
        return std::nullopt;
    }
    std::optional<Json> dump = Json::parse(readWholeFile(dumpPath));
    if (!dump) {
        error = "the runner wrote no dump";
        return std::nullopt;
    }
    return withoutFolder(*dump, folder / "data");
}

namespace {
// Builds a changed copy by walking arrays and objects down to their strings. Object keys are kept
// as they are.
Json replaceInStrings(const Json& value, const std::string& text, const std::string& by) {
    if (value.isString()) {
        std::string s = value.asString();
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text cannot loop. An empty text is skipped because it would match at every position.
        for (size_t at = s.find(text); !text.empty() && at != std::string::npos;
             at = s.find(text, at + by.size()))
            s.replace(at, text.size(), by);
        return Json(s);
    }
    if (value.isArray()) {
        Json out = Json::array();
        for (const Json& item : value.asArray())
            out.push(replaceInStrings(item, text, by));
        return out;
    }
    if (value.isObject()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.asObject())
            out[key] = replaceInStrings(item, text, by);
        return out;
    }
    return value;
}
}  // namespace

Json withoutFolder(const Json& dump, const std::string& folder) {
    return replaceInStrings(dump, folder, "<data>");
}

// Walks both values together and builds a path such as "/a/0/b" on the way down. An empty result
// means equal, which is how each level knows whether to go on.
std::string firstDifference(const Json& expected, const Json& actual, const std::string& where) {
    if (expected == actual) return "";
    if (expected.isObject() && actual.isObject()) {
        for (const auto& [key, item] : expected.asObject()) {
            const Json* other = actual.find(key);
            if (!other) return where + "/" + key + " is missing";
            std::string inner = firstDifference(item, *other, where + "/" + key);
            if (!inner.empty()) return inner;
        }
        // Every expected key was found with an equal value, so what remains is a key that only the
        // actual object has.
        return where + " has other keys";
    }
    if (expected.isArray() && actual.isArray()) {
        const auto& a = expected.asArray();
        const auto& b = actual.asArray();
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            std::string inner = firstDifference(a[i], b[i], where + "/" + std::to_string(i));
            if (!inner.empty()) return inner;
        }
        // Reached only when the shared items are equal: [1, 2] against [1, 2, 3] gives "2 items,
        // not 3".
        return where + ": " + std::to_string(a.size()) + " items, not " + std::to_string(b.size());
    }
    return where + ": " + expected.dump() + " != " + actual.dump();
}

std::vector<std::string> commandLines(const std::string& recording) {
    std::vector<std::string> lines;
    std::istringstream in(recording);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}
