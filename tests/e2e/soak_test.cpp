// The soak in CI: a slice of seeds on each screen class, every one of them
// free of faults and together reaching every built screen; and the script a
// soak records, replayed in the headless runner, reaching the very same
// state.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/base/Json.h"
#include "kit/Soak.h"
#include "kit/TempFolder.h"

namespace {

using kit::Soak;
using kit::SoakOptions;
using kit::SoakResult;

constexpr int kSliceSeeds = 10;
constexpr int kSliceEvents = 4000;

void soakSlice(engine::Size size) {
    std::set<std::string> reached;
    for (uint64_t seed = 1; seed <= kSliceSeeds; ++seed) {
        kit::TempFolder data;
        SoakOptions options;
        options.seed = seed;
        options.events = kSliceEvents;
        options.size = size;
        options.dataFolder = data.path();
        Soak soak(options);
        SoakResult result = soak.run();
        EXPECT_EQ(result.fault, "")
            << "seed " << seed << " (zestora-soak --first-seed " << seed << " --seeds 1 --events "
            << kSliceEvents << " --size WxH --out DIR keeps its script)";
        reached.insert(result.reached.begin(), result.reached.end());
    }
    for (const std::string& screen : Soak::reachableScreens())
        EXPECT_TRUE(reached.count(screen))
            << screen << " never reached on " << size.width << "x" << size.height;
}

TEST(SoakTest, SliceOnThePhoneClass) {
    soakSlice({1920, 1080});
}

TEST(SoakTest, SliceOnTheTabletClass) {
    soakSlice({1024, 768});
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
    std::string soakDump = soak.session().dump().dump();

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
    EXPECT_EQ(replayDump, soakDump);
}

}  // namespace
