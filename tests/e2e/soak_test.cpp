// The soak in CI: a slice of seeds on each screen class, every one of them
// free of faults and together reaching every built screen; and the script a
// soak records, replayed in the headless runner, reaching the very same
// state.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "app/Globals.h"
#include "engine/base/Json.h"
#include "framework/ActivityRegistry.h"
#include "kit/Soak.h"
#include "kit/TempFolder.h"
#include "kit/TestActivity.h"

namespace {

using kit::Soak;
using kit::SoakOptions;
using kit::SoakResult;

constexpr int kSliceSeeds = 10;
constexpr int kSliceEvents = 3000;

// Where a failing seed's script goes: ZESTORA_SOAK_OUT, else a folder under
// the system temp folder.
std::string failureFolder() {
    const char* named = std::getenv("ZESTORA_SOAK_OUT");
    auto folder = named && *named ? std::filesystem::path(named)
                                  : std::filesystem::temp_directory_path() / "zestora-soak";
    std::filesystem::create_directories(folder);
    return folder.string();
}

void soakSlice(engine::Size size) {
    std::set<std::string> reached;
    std::string sizeText = std::to_string(static_cast<int>(size.width)) + "x" +
                           std::to_string(static_cast<int>(size.height));
    for (uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
        kit::TempFolder data;
        std::ostringstream script;
        SoakOptions options;
        options.seed = seed;
        options.events = kSliceEvents;
        options.size = size;
        options.dataFolder = data.path();
        options.script = &script;
        Soak soak(options);
        SoakResult result = soak.run();
        if (!result.fault.empty()) {
            std::string path =
                failureFolder() + "/soak-" + sizeText + "-seed" + std::to_string(seed) + ".txt";
            std::ofstream(path) << script.str();
            ADD_FAILURE() << "seed " << seed << " on " << sizeText << ": " << result.fault
                          << "\nscript: " << path;
        }
        reached.insert(result.reached.begin(), result.reached.end());
    }
    for (const std::string& screen : Soak::reachableScreens())
        EXPECT_TRUE(reached.count(screen)) << screen << " never reached on " << sizeText;
}

TEST(SoakTest, SliceOnThePhoneClass) {
    soakSlice({1920, 1080});
}

TEST(SoakTest, SliceOnTheTabletClass) {
    soakSlice({1024, 768});
}

// A fun-zone game that forgets to clear SelectedLevel when it closes.
class ForgetfulGame : public kit::TestActivity {
  public:
    using TestActivity::TestActivity;
    std::string className() const override { return "ForgetfulGame"; }
    void PopView() override { removeFromParent(); }
};

TEST(SoakTest, FindsAGameThatLeavesItsCodeBehind) {
    std::optional<ActivityEntry> previous;
    if (const ActivityEntry* entry = ActivityRegistry::find(kFruitView)) previous = *entry;
    ActivityRegistry::add({kFruitView, "ForgetfulGame", []() -> std::shared_ptr<ActivityLayer> {
                               ActivityTraits traits;
                               traits.code = kFruitView;
                               traits.pop = PopKind::FunZone;
                               auto game = std::make_shared<ForgetfulGame>(traits);
                               return game->init() ? game : nullptr;
                           }});
    kit::TempFolder data;
    SoakOptions options;
    options.events = 4000;
    options.dataFolder = data.path();
    SoakResult result = Soak(options).run();
    if (previous)
        ActivityRegistry::add(*previous);
    else
        ActivityRegistry::remove(kFruitView);
    EXPECT_TRUE(result.reached.count("ForgetfulGame"));
    EXPECT_NE(result.fault.find("SelectedLevel 18 names no open activity"), std::string::npos)
        << result.fault;
}

// The dump with the text and box of the store clock's time label left out:
// that label shows the device's local time, which the runner reads as the
// game does.
engine::Json withoutLocalTime(const engine::Json& value) {
    if (value.isArray()) {
        engine::Json out = engine::Json::array();
        for (const engine::Json& each : value.asArray())
            out.push(withoutLocalTime(each));
        return out;
    }
    if (!value.isObject()) return value;
    bool timeLabel = value.get("name").asString() == "TimeLabel";
    engine::Json out = engine::Json::object();
    for (const auto& [key, member] : value.asObject())
        out.appendMember(key, timeLabel && (key == "text" || key == "box")
                                  ? engine::Json()
                                  : withoutLocalTime(member));
    return out;
}

TEST(SoakTest, RecordedScriptReplaysToTheSameDump) {
    std::string runner = ZESTORA_RUNNER_PATH;
    if (runner.empty()) GTEST_SKIP() << "no runner in this build";
    kit::TempFolder folder;
    // The runner gets the same data folder, fresh again, so that the paths
    // of saved files come out the same.
    std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    std::ostringstream script;
    SoakOptions options;
    options.seed = 7;
    options.events = 2500;
    options.size = {1920, 1080};
    options.dataFolder = data;
    options.script = &script;
    Soak soak(options);
    SoakResult result = soak.run();
    ASSERT_EQ(result.fault, "");
    ASSERT_GT(result.randomEvents, 0);
    engine::Json soakDump = soak.session().dump();

    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::string scriptPath = folder.file("soak.txt"), dumpPath = folder.file("replay.json");
    {
        std::ofstream out(scriptPath);
        out << script.str() << "dump " << dumpPath << "\n";
    }
    std::string command = runner + " --size 1920x1080 --seed 7 --data " + data + " " + scriptPath;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dumpPath);
    std::string replayDump;
    std::getline(in, replayDump);
    std::optional<engine::Json> replay = engine::Json::parse(replayDump);
    ASSERT_TRUE(replay.has_value());
    std::string expected = withoutLocalTime(soakDump).dump();
    std::string replayed = withoutLocalTime(*replay).dump();
    size_t differ =
        std::mismatch(expected.begin(), expected.end(), replayed.begin(), replayed.end()).first -
        expected.begin();
    size_t from = differ > 200 ? differ - 200 : 0;
    EXPECT_TRUE(replayed == expected)
        << "first difference at " << differ << ":\nsoak   " << expected.substr(from, 400)
        << "\nreplay " << replayed.substr(from, 400);
}

}  // namespace
