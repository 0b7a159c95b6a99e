/*
 * Checks what the event log stores and what it passes on. record() stamps an event with the time
 * last given to setTime(), stores it unless keeping is off, then hands it to the observer. Most
 * checks compare dumped JSON, so the order of fields and the form of numbers count as well.
 */
#include "engine/services/EventLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(EventLog, EventsCarryTheClockTimeThenKindThenFieldsInOrder) {
    EventLog log;
    // Recorded before any setTime(), so it carries time 0.
    log.record("exit");
    log.setTime(0.5);
    log.record("sound", {{"op", "play"}, {"file", "Tap.mp3"}, {"loop", false}, {"id", 1}});

    ASSERT_EQ(log.events().size(), 2u);
    EXPECT_EQ(log.events()[0].dump(), R"({"t": 0, "kind": "exit"})");
    EXPECT_EQ(
        log.events()[1].dump(),
        R"({"t": 0.5, "kind": "sound", "op": "play", "file": "Tap.mp3", "loop": false, "id": 1})");
}

TEST(EventLog, OfKindKeepsTheOrderAndClearEmpties) {
    EventLog log;
    log.record("music", {{"op", "play"}});
    log.record("sound", {{"op", "stopAll"}});
    log.record("music", {{"op", "stop"}});

    std::vector<Json> music = log.ofKind("music");
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0].get("op").asString(), "play");
    EXPECT_EQ(music[1].get("op").asString(), "stop");
    EXPECT_TRUE(log.ofKind("url").empty());

    log.clear();
    EXPECT_TRUE(log.events().empty());
}

// The observer sees each event once, after it is in the log, and may record
// in turn without invalidating what it was handed.
TEST(EventLog, ObserverSeesEachEventAfterItIsStoredAndMayRecord) {
    EventLog log;
    std::vector<std::string> seen;
    log.setObserver([&](const Json& event) {
        seen.push_back(event.dump());
        // Holds for nested events too, since each is stored before the observer hears of it.
        EXPECT_EQ(log.events().back().get("kind"), event.get("kind"));
        if (event.get("kind").asString() == "url") {
            // Each echo calls this observer again, and its kind ends the recursion. A hundred of
            // them make a growing store likely to move its elements, after which the event in hand
            // must still be readable.
            for (int i = 0; i < 100; ++i)
                log.record("echo");
            EXPECT_EQ(event.get("address").asString(), "https://example.org");
        }
    });
    log.record("url", {{"address", "https://example.org"}});

    // The url event and its 100 echoes.
    EXPECT_EQ(log.events().size(), 101u);
    ASSERT_EQ(seen.size(), 101u);
    EXPECT_EQ(seen[0], R"({"t": 0, "kind": "url", "address": "https://example.org"})");

    log.setObserver(nullptr);
    log.record("exit");
    EXPECT_EQ(seen.size(), 101u);
}

// A log that keeps nothing still shows every event to its observer whole.
TEST(EventLog, ALogThatKeepsNothingStillShowsEachEvent) {
    EventLog log;
    log.record("exit");
    // Switching keeping off also drops what was already stored.
    log.setKeeping(false);
    EXPECT_TRUE(log.events().empty());
    std::vector<std::string> seen;
    log.setObserver([&](const Json& event) { seen.push_back(event.dump()); });
    log.setTime(2);
    log.record("url", {{"address", "https://example.org"}});
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{R"({"t": 2, "kind": "url", "address": "https://example.org"})"}));
    // Keeping starts afresh: the url event recorded in between doesn't come back.
    log.setKeeping(true);
    log.record("exit");
    EXPECT_EQ(log.events().size(), 1u);
}

}  // namespace
}  // namespace engine
