// Launch: screen classes, first-run settings, a corrupt store, background.
#include <filesystem>
#include <fstream>

#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "engine/media/Placeholders.h"
#include "engine/scene/Director.h"
#include "engine/services/AudioService.h"
#include "engine/services/SettingsStore.h"
#include "kit/GameFixture.h"
#include "kit/TempFolder.h"

namespace {

class LaunchTest : public kit::GameFixture {};

TEST_F(LaunchTest, ScreenClassFollowsTheDeviceSize) {
    struct Case {
        float w, h;
        bool phone;
    };
    const Case cases[] = {
        {1024, 600, false}, {2048, 1536, false}, {1536, 2048, false}, {2048, 1024, false},
        {1024, 768, false}, {1920, 1080, true},  {1280, 800, true},   {2560, 1600, true},
    };
    for (const auto& c : cases) {
        launch({c.w, c.h});
        auto globals = session().dump().get("globals");
        SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
        EXPECT_EQ(globals.get("isIphone").asBool(), c.phone);
        EXPECT_EQ(globals.get("iWidth").asNumber(), c.phone ? 132 : 0);
        EXPECT_FLOAT_EQ(globals.get("BtnX").asNumber(), c.phone ? 0.8f : 1.0f);
        // The design area is the same on every device.
        EXPECT_EQ(engine().director().getWinSize(), (engine::Size{1024, 768}));
    }
}

TEST_F(LaunchTest, FirstRunStoresDayOneAndLaterRunsKeepWhatIsStored) {
    launch();
    auto settings = session().dump().get("settings");
    EXPECT_TRUE(settings.get("FirstTime").asBool());
    EXPECT_EQ(settings.get("Day").asNumber(), 1);
    EXPECT_EQ(sceneName(), "MainScreen");

    engine().settings().setInt("Day", 7);
    engine().settings().flush();
    relaunch();
    EXPECT_EQ(engine().settings().getInt("Day"), 7);
    EXPECT_TRUE(engine().settings().getBool("FirstTime"));
}

TEST_F(LaunchTest, AStoreThatIsNotValidIsSetAsideAndTheFirstRunSetUpRuns) {
    const std::string contents[] = {"", std::string("\x00\xff\x13garbage", 10), "{\"Day\": 4,"};
    const std::string path = dataFolder() + "/settings.json";
    const std::string keptAs[] = {path + ".corrupt", path + ".corrupt-2", path + ".corrupt-3"};
    for (const auto& bytes : contents) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        launch();
        EXPECT_TRUE(engine().settings().getBool("FirstTime"));
        EXPECT_EQ(engine().settings().getInt("Day"), 1);
        EXPECT_TRUE(session().isRunning());
    }
    // Each bad store is kept; a later one never replaces an earlier copy.
    for (size_t i = 0; i < std::size(contents); ++i) {
        std::ifstream kept(keptAs[i], std::ios::binary);
        std::string keptBytes((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_EQ(keptBytes, contents[i]) << keptAs[i];
    }
}

// A store that cannot be read (here a loop of links: open fails for anyone)
// may hold days of play: the game runs on the first-run values in memory and
// never writes over it.
TEST_F(LaunchTest, AStoreThatCannotBeReadIsKeptAndTheGameRunsOnDefaults) {
    const std::string path = dataFolder() + "/settings.json";
    std::filesystem::create_symlink(path, path);
    launch();
    EXPECT_TRUE(engine().settings().wasUnreadable());
    EXPECT_TRUE(engine().settings().getBool("FirstTime"));
    EXPECT_EQ(engine().settings().getInt("Day"), 1);
    EXPECT_FALSE(engine().settings().flush());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
}

// A run killed while it saved the settings or the sharing picture leaves a
// temporary file; the next launch removes it before it reads anything.
TEST_F(LaunchTest, LaunchSweepsTemporaryFilesLeftByAKilledRun) {
    const std::string stale[] = {"settings.json.tmp-a1B2c3", "Zestora.png.tmp-ZZ9zz9"};
    for (const auto& name : stale)
        std::ofstream(dataFolder() + "/" + name) << "half written";
    std::ofstream(dataFolder() + "/notes.txt") << "not the game's";
    launch();
    for (const auto& name : stale)
        EXPECT_FALSE(std::filesystem::exists(dataFolder() + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(dataFolder() + "/notes.txt"));
    EXPECT_TRUE(engine().settings().getBool("FirstTime"));
}

TEST_F(LaunchTest, BackgroundPausesTheEngineAndAllSoundAndKeepsVolumes) {
    launch();
    music = false;
    engine().audio().setBackgroundMusicVolume(0);
    engine().audio().setEffectsVolume(0);
    wait(1);
    session().enterBackground();
    EXPECT_TRUE(engine().director().isPaused());
    EXPECT_EQ(countEvents("music", "pause"), 1u);
    EXPECT_EQ(countEvents("sound", "pauseAll"), 1u);

    session().enterForeground();
    EXPECT_FALSE(engine().director().isPaused());
    EXPECT_EQ(countEvents("music", "resume"), 1u);
    EXPECT_EQ(countEvents("sound", "resumeAll"), 1u);
    EXPECT_EQ(engine().audio().getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(engine().audio().getEffectsVolume(), 0.0f);
}

TEST_F(LaunchTest, PausedTimersDoNotAdvance) {
    launch();
    session().enterBackground();
    wait(3);
    // The title music is scheduled 0.5 s after set-up: nothing while paused.
    EXPECT_EQ(countEvents("music", "play"), 0u);
    session().enterForeground();
    wait(0.6);
    EXPECT_EQ(countEvents("music", "play"), 1u);
}

TEST_F(LaunchTest, AdListenerReactsToTheNetworksEvents) {
    launch();
    auto* network = simulatedAdNetwork();
    ASSERT_NE(network, nullptr);
    // A rewarded video watched to the end marks the reward.
    session().deliverAdReward();
    EXPECT_TRUE(isCheck);
    // A full-screen ad that closes is loaded again.
    network->setFullScreenSeconds(-1);
    adPlugin().show("gameover");
    EXPECT_EQ(countEvents("ad", "showFull"), 1u);
    network->closeFullScreen();
    auto caches = events("ad", "cache");
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(caches[0].get("placement").asString(), "gameover");
}

}  // namespace

// A real asset pack without the manifest keeps the project's sizes.
TEST(AssetRoot, AnAssetPackWithoutAManifestKeepsTheProjectsPlaceholderSizes) {
    kit::TempFolder pack;
    std::filesystem::create_directories(pack.path() + "/Resources");
    SessionOptions options;
    options.assetRoot = pack.path();
    options.writableFolder = pack.path();
    GameSession session(options);
    EXPECT_EQ(session.engine().placeholders().imageSize("Main_BG.jpg"), (engine::Size{1024, 768}));

    std::ofstream(pack.path() + "/placeholders.txt") << "image Main_BG.jpg 10 20\n";
    GameSession own(options);
    EXPECT_EQ(own.engine().placeholders().imageSize("Main_BG.jpg"), (engine::Size{10, 20}));
}
