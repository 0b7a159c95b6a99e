// The events that the audio and system services leave in the log: exact
// formats, effect ids, clamped volumes, what reaches a backend or presenter.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/services/AudioService.h"
#include "engine/services/EventLog.h"
#include "engine/services/SystemServices.h"

namespace engine {
namespace {

// One row of the event table. The call receives both services although a row uses just one of
// them, so that audio and system events can share a table and a loop.
struct ServiceCall {
    const char* name;
    std::function<void(AudioService&, SystemServices&)> call;
    // Compared as text, so the order of the keys and the way numbers and booleans are written are
    // part of what is checked.
    const char* expected;  // the event, as dumped
};

// A call must leave one event and no more. The rows cover the default arguments as well:
// playBackgroundMusic loops unless told otherwise, while playEffect plays once unless told
// otherwise.
TEST(ServiceEvents, EachCallRecordsExactlyItsEvent) {
    const std::vector<ServiceCall> table = {
        {"music play", [](AudioService& a, SystemServices&) { a.playBackgroundMusic("Main.mp3"); },
         R"({"t": 1.25, "kind": "music", "op": "play", "file": "Main.mp3", "loop": true})"},
        {"music play once",
         [](AudioService& a, SystemServices&) { a.playBackgroundMusic("Win.mp3", false); },
         R"({"t": 1.25, "kind": "music", "op": "play", "file": "Win.mp3", "loop": false})"},
        {"music stop", [](AudioService& a, SystemServices&) { a.stopBackgroundMusic(); },
         R"({"t": 1.25, "kind": "music", "op": "stop"})"},
        {"music pause", [](AudioService& a, SystemServices&) { a.pauseBackgroundMusic(); },
         R"({"t": 1.25, "kind": "music", "op": "pause"})"},
        {"music resume", [](AudioService& a, SystemServices&) { a.resumeBackgroundMusic(); },
         R"({"t": 1.25, "kind": "music", "op": "resume"})"},
        {"sound play", [](AudioService& a, SystemServices&) { a.playEffect("Tap.mp3"); },
         R"({"t": 1.25, "kind": "sound", "op": "play", "file": "Tap.mp3", "loop": false, "id": 1})"},
        {"sound play looping",
         [](AudioService& a, SystemServices&) { a.playEffect("Run.mp3", true); },
         R"({"t": 1.25, "kind": "sound", "op": "play", "file": "Run.mp3", "loop": true, "id": 1})"},
        {"sound stop", [](AudioService& a, SystemServices&) { a.stopEffect(7); },
         R"({"t": 1.25, "kind": "sound", "op": "stop", "id": 7})"},
        {"sound stopAll", [](AudioService& a, SystemServices&) { a.stopAllEffects(); },
         R"({"t": 1.25, "kind": "sound", "op": "stopAll"})"},
        {"sound pauseAll", [](AudioService& a, SystemServices&) { a.pauseAllEffects(); },
         R"({"t": 1.25, "kind": "sound", "op": "pauseAll"})"},
        {"sound resumeAll", [](AudioService& a, SystemServices&) { a.resumeAllEffects(); },
         R"({"t": 1.25, "kind": "sound", "op": "resumeAll"})"},
        {"music volume", [](AudioService& a, SystemServices&) { a.setBackgroundMusicVolume(0.5f); },
         R"({"t": 1.25, "kind": "volume", "op": "music", "value": 0.5})"},
        {"effects volume", [](AudioService& a, SystemServices&) { a.setEffectsVolume(0.25f); },
         R"({"t": 1.25, "kind": "volume", "op": "effects", "value": 0.25})"},
        {"message box",
         [](AudioService&, SystemServices& s) { s.messageBox("Ad is not ready.", "Alert"); },
         R"({"t": 1.25, "kind": "messageBox", "message": "Ad is not ready.", "title": "Alert"})"},
        {"url", [](AudioService&, SystemServices& s) { s.openUrl("https://example.org/rate"); },
         R"({"t": 1.25, "kind": "url", "address": "https://example.org/rate"})"},
        {"file saved",
         [](AudioService&, SystemServices& s) { s.fileSaved("Board.png", "/data/Board.png"); },
         R"({"t": 1.25, "kind": "file", "op": "saved", "name": "Board.png", "path": "/data/Board.png"})"},
        {"file save failed",
         [](AudioService&, SystemServices& s) { s.fileSaveFailed("Board.png", "/ro/Board.png"); },
         R"({"t": 1.25, "kind": "file", "op": "failed", "name": "Board.png", "path": "/ro/Board.png"})"},
    };
    for (const ServiceCall& row : table) {
        SCOPED_TRACE(row.name);
        // A new log and new services for each row keep the rows independent: both sound play rows
        // expect id 1, which would fail if the effect counter carried over from an earlier row.
        EventLog log;
        // The time is set before the call because the event carries the log's time at the moment
        // it is recorded. 1.25 has an exact binary form, so it prints without rounding noise.
        log.setTime(1.25);
        AudioService audio(log);
        SystemServices system(log);
        row.call(audio, system);
        // Stops the test here if nothing was logged, as the next line indexes the first event.
        ASSERT_EQ(log.events().size(), 1u);
        EXPECT_EQ(log.events()[0].dump(), row.expected);
    }
}

// Ids start at 1 and are not handed out again, even after the effect was stopped by id or with the
// rest. A caller that still holds an old id therefore cannot stop a newer effect by mistake.
TEST(ServiceEvents, EffectIdsCountUpInCallOrder) {
    EventLog log;
    AudioService audio(log);
    EXPECT_EQ(audio.playEffect("A.mp3"), 1);
    audio.stopEffect(1);
    audio.stopAllEffects();
    EXPECT_EQ(audio.playEffect("B.mp3", true), 2);
    EXPECT_EQ(audio.playEffect("A.mp3"), 3);

    // The log holds five sound events here, as the stop and the stopAll are of the same kind; only
    // the three plays are kept for comparison with the ids returned above.
    std::vector<Json> plays;
    for (const Json& event : log.ofKind("sound"))
        if (event.get("op").asString() == "play") plays.push_back(event);
    ASSERT_EQ(plays.size(), 3u);
    for (size_t i = 0; i < plays.size(); ++i)
        EXPECT_EQ(plays[i].get("id").asNumber(), static_cast<double>(i + 1));
}

// Volumes are held to the range 0 to 1 before they are stored and logged, so the getter and the
// event agree on the clamped value and not on the one given.
TEST(ServiceEvents, VolumesAreClampedInStateLogAndBackend) {
    struct Case {
        float given;
        float expected;
    };
    // Infinities go to the nearer end. NaN needs its own row because comparisons with it are
    // false, so a plain pair of range checks would let it through; it has to come out as silence.
    const std::vector<Case> table = {{-0.5f, 0},
                                     {0, 0},
                                     {0.75f, 0.75f},
                                     {1, 1},
                                     {3, 1},
                                     {std::numeric_limits<float>::infinity(), 1},
                                     {-std::numeric_limits<float>::infinity(), 0},
                                     {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& row : table) {
        SCOPED_TRACE(row.given);
        EventLog log;
        AudioService audio(log);
        audio.setBackgroundMusicVolume(row.given);
        audio.setEffectsVolume(row.given);
        // Exact comparison is fine here: 0, 0.75 and 1 are represented exactly both as float and
        // as the double in the log.
        EXPECT_EQ(audio.getBackgroundMusicVolume(), row.expected);
        EXPECT_EQ(audio.getEffectsVolume(), row.expected);
        for (const Json& event : log.ofKind("volume"))
            EXPECT_EQ(event.get("value").asNumber(), static_cast<double>(row.expected));
    }
}

// Walks the music through its states: nothing loaded, playing, paused, replaced and stopped.
// Paused music does not count as playing but keeps its file name, while stopped music loses it.
TEST(ServiceEvents, MusicPlaysUntilPausedOrStopped) {
    EventLog log;
    AudioService audio(log);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();  // nothing playing: a later resume must not start anything
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.playBackgroundMusic("Main.mp3");
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusicFile(), "Main.mp3");
    audio.playBackgroundMusic("Shop.mp3");  // a new track starts unpaused
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusicFile(), "Shop.mp3");
    // Stopping clears the file name as well as the playing state, which is why the resume below
    // has nothing to start again.
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.backgroundMusicFile(), "");
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

// Stands in for a sound device by writing each call as one line of text. Since music, effects and
// volumes go into the same list, comparing that list checks the order across them as well as the
// arguments.
class RecordingBackend : public AudioBackend {
  public:
    std::vector<std::string> calls;
    // The suffix appears only for looping playback, so a lost or inverted loop flag changes the
    // recorded line.
    void playMusic(const std::string& path, bool loop) override {
        calls.push_back("playMusic " + path + (loop ? " loop" : ""));
    }
    void stopMusic() override { calls.push_back("stopMusic"); }
    void pauseMusic() override { calls.push_back("pauseMusic"); }
    void resumeMusic() override { calls.push_back("resumeMusic"); }
    // std::to_string writes a float with six decimals, so 0.5 is recorded as 0.500000 in the
    // expected lists.
    void setMusicVolume(float v) override { calls.push_back("musicVolume " + std::to_string(v)); }
    void playEffect(int id, const std::string& path, bool loop) override {
        calls.push_back("playEffect " + std::to_string(id) + " " + path + (loop ? " loop" : ""));
    }
    void stopEffect(int id) override { calls.push_back("stopEffect " + std::to_string(id)); }
    void stopAllEffects() override { calls.push_back("stopAllEffects"); }
    void pauseAllEffects() override { calls.push_back("pauseAllEffects"); }
    void resumeAllEffects() override { calls.push_back("resumeAllEffects"); }
    void setEffectsVolume(float v) override {
        calls.push_back("effectsVolume " + std::to_string(v));
    }
};

// Follows one service before, during and after it has a backend. The log must be complete
// throughout, while the backend hears only what happens while it is attached, plus the current
// volumes at the start.
TEST(ServiceEvents, BackendGetsEveryCallWithResolvedPathsOrTheBareName) {
    EventLog log;
    AudioService audio(log);
    RecordingBackend backend;
    // This still takes id 1, so the first effect the backend hears has id 2. It is a one-shot, so
    // it is not replayed when the backend arrives.
    audio.playEffect("Before.mp3");  // no backend yet: only logged
    audio.setBackend(&backend);
    audio.playEffect("NoResolver.mp3");
    // An empty result means the name could not be resolved; the backend then gets the name as the
    // game gave it, as the line for Missing.mp3 shows.
    audio.setPathResolver([](const std::string& name) {
        return name == "Missing.mp3" ? std::string() : "/assets/Resources/" + name;
    });
    audio.playBackgroundMusic("Main.mp3");
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    // The backend must receive the clamped value: 2 arrives as 1.000000, and the -1 further down
    // as 0.000000.
    audio.setBackgroundMusicVolume(2);
    audio.playEffect("Missing.mp3", true);
    audio.stopEffect(3);
    audio.pauseAllEffects();
    audio.resumeAllEffects();
    audio.stopAllEffects();
    audio.setEffectsVolume(-1);
    audio.stopBackgroundMusic();
    // Null detaches the backend, so the effect that follows is logged but adds no line to the
    // expected calls.
    audio.setBackend(nullptr);
    audio.playEffect("After.mp3");

    const std::vector<std::string> expected = {
        "musicVolume 1.000000",  // brought up to date as it is set
        "effectsVolume 1.000000",
        "playEffect 2 NoResolver.mp3",
        "playMusic /assets/Resources/Main.mp3 loop",
        "pauseMusic",
        "resumeMusic",
        "musicVolume 1.000000",
        "playEffect 3 Missing.mp3 loop",
        "stopEffect 3",
        "pauseAllEffects",
        "resumeAllEffects",
        "stopAllEffects",
        "effectsVolume 0.000000",
        "stopMusic",
    };
    EXPECT_EQ(backend.calls, expected);
    // Twelve calls while attached, plus Before.mp3 and After.mp3. The two volumes sent by
    // setBackend are not events, so attaching a device leaves no trace in the log.
    EXPECT_EQ(log.events().size(), 14u);
    // The log names the file as the game gave it, not the resolved path.
    EXPECT_EQ(log.ofKind("music")[0].get("file").asString(), "Main.mp3");
}

// A device that opens after the game started hears what is still going on:
// the music where it is, the loops not stopped, at the volumes set.
TEST(ServiceEvents, ABackendSetLateHearsWhatIsStillPlaying) {
    // The whole state is built up with no backend present, so what the device hears later can only
    // come from what the service remembers.
    EventLog log;
    AudioService audio(log);
    audio.setPathResolver([](const std::string& name) { return "/r/" + name; });
    audio.setBackgroundMusicVolume(0.5f);
    // Not looping, yet it is still replayed to a late device: music is remembered until stopped,
    // unlike a one-shot effect.
    audio.playBackgroundMusic("Title.mp3", false);
    audio.pauseBackgroundMusic();
    audio.playEffect("Tap.mp3");                       // 1: over long ago
    int cleaning = audio.playEffect("Mop.mp3", true);  // 2: still looping
    int stopped = audio.playEffect("Hum.mp3", true);   // 3: stopped
    // Stopping a loop by id drops it from what is remembered, so only effect 2 remains to be
    // replayed.
    audio.stopEffect(stopped);
    audio.pauseAllEffects();

    RecordingBackend backend;
    audio.setBackend(&backend);
    // Order matters here: volumes come first so that nothing starts at the wrong level, and each
    // pause follows the play it applies to, since a device cannot pause what it has not been
    // given.
    const std::vector<std::string> expected = {
        "musicVolume 0.500000", "effectsVolume 1.000000",       "playMusic /r/Title.mp3",
        "pauseMusic",           "playEffect 2 /r/Mop.mp3 loop", "pauseAllEffects",
    };
    EXPECT_EQ(backend.calls, expected);
    EXPECT_EQ(cleaning, 2);

    // Stopped music and effects are not brought back by the next device.
    audio.stopBackgroundMusic();
    // This also ends the pause set by pauseAllEffects above: the next device gets no
    // pauseAllEffects line, only the volumes.
    audio.stopAllEffects();
    RecordingBackend next;
    audio.setBackend(&next);
    EXPECT_EQ(next.calls,
              (std::vector<std::string>{"musicVolume 0.500000", "effectsVolume 1.000000"}));
}

// A presenter may rely on the log already holding the event that led to it. The checks sit inside
// the callbacks because afterwards the order could no longer be seen.
TEST(ServiceEvents, PresentersRunAfterTheEventIsLogged) {
    EventLog log;
    SystemServices system(log);
    // The message is not kept for later either: setting the presenter below does not show it.
    system.messageBox("unseen", "none");  // no presenter: only logged

    std::vector<std::string> shown;
    system.setMessageBoxPresenter([&](const std::string& message, const std::string& title) {
        EXPECT_EQ(log.events().back().get("kind").asString(), "messageBox");
        shown.push_back(title + ": " + message);
    });
    system.setUrlOpener([&](const std::string& address) {
        EXPECT_EQ(log.events().back().get("kind").asString(), "url");
        shown.push_back("open " + address);
    });
    system.messageBox("Try again later.", "Alert");
    system.openUrl("https://example.org");
    // A saved file is only logged, so it adds a fourth event but nothing to the shown list.
    system.fileSaved("Board.png", "/data/Board.png");

    EXPECT_EQ(shown,
              (std::vector<std::string>{"Alert: Try again later.", "open https://example.org"}));
    EXPECT_EQ(log.events().size(), 4u);
}

}  // namespace
}  // namespace engine
