/*
 * Checks how settings get to disk and back, and what happens when the file is bad, unreadable or
 * blocked. Values live in memory and reach the file only through flush(), so tests flush one store
 * and open another on the same path to see what was kept. The constructor sorts what it finds into
 * three cases: a valid store is loaded, a bad one is moved aside, and one that cannot be read
 * stays put and blocks later flushes. In the last two cases the store starts empty and remains
 * usable in memory.
 */
#include "engine/services/SettingsStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/TempFolder.h"

namespace engine {
namespace {

using kit::readBytes;
using TemporaryFolder = kit::TempFolder;
using kit::writeBytes;

TEST(SettingsStore, ValuesSurviveAFlushAndAReload) {
    TemporaryFolder folder;
    const std::string path = folder.file("settings.json");
    {
        SettingsStore store(path);
        EXPECT_FALSE(store.wasCorrupt());
        EXPECT_FALSE(store.getBool("FirstTime"));
        EXPECT_EQ(store.getInt("Day"), 0);
        EXPECT_EQ(store.getInt("Day", 5), 5);
        store.setBool("FirstTime", true);
        store.setInt("Day", 1);
        store.setInt("Day", 2);
        // The lowest int is written as a subtraction because 2147483648 does not fit an int, so
        // negating it would not be an int expression.
        store.setInt("Lowest", -2147483647 - 1);
        store.setInt("UnlockLevel", 2147483647);
        ASSERT_TRUE(store.flush());
    }
    // Keys are written in alphabetical order, not in the order they were set, and Day holds only
    // its last value. The closing newline belongs to the file; toJson().dump() below has none.
    EXPECT_EQ(readBytes(path),
              "{\"Day\": 2, \"FirstTime\": true, \"Lowest\": -2147483648, "
              "\"UnlockLevel\": 2147483647}\n");

    SettingsStore reloaded(path);
    EXPECT_FALSE(reloaded.wasCorrupt());
    EXPECT_TRUE(reloaded.getBool("FirstTime"));
    EXPECT_EQ(reloaded.getInt("Day"), 2);
    EXPECT_EQ(reloaded.getInt("Lowest"), -2147483647 - 1);
    EXPECT_EQ(reloaded.getInt("UnlockLevel"), 2147483647);
    EXPECT_EQ(reloaded.toJson().dump(),
              R"({"Day": 2, "FirstTime": true, "Lowest": -2147483648, "UnlockLevel": 2147483647})");
}

// Types are not converted: Day is 3, yet getBool gives false or true depending solely on the
// fallback passed in.
TEST(SettingsStore, AKeyReadAsTheOtherTypeGivesTheFallback) {
    TemporaryFolder folder;
    SettingsStore store(folder.file("settings.json"));
    store.setInt("Day", 3);
    store.setBool("FirstTime", true);
    EXPECT_FALSE(store.getBool("Day"));
    EXPECT_TRUE(store.getBool("Day", true));
    EXPECT_EQ(store.getInt("FirstTime", -1), -1);
    store.setBool("Day", false);  // a key may change type
    EXPECT_EQ(store.getInt("Day", 9), 9);
}

TEST(SettingsStore, FlushCreatesAMissingFolderAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    const std::string path = folder.file("nested/deeper/settings.json");
    SettingsStore store(path);
    store.setInt("Day", 4);
    ASSERT_TRUE(store.flush());
    // The second flush has an existing file to replace, where the first had to create both
    // folders.
    store.setInt("Day", 5);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(SettingsStore(path).getInt("Day"), 5);
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("nested/deeper")))
        EXPECT_EQ(entry.path().filename(), "settings.json");
}

TEST(SettingsStore, AFailedFlushReturnsFalseAndKeepsTheValues) {
    TemporaryFolder folder;
    // A folder cannot be created under a regular file, and a file cannot be
    // renamed over a folder: both fail whatever the user's rights are.
    writeBytes(folder.file("blocker"), "x");
    SettingsStore underFile(folder.file("blocker/settings.json"));
    SettingsStore overFolder(folder.file("occupied.json"));
    // Made only after the store was constructed. A folder already there at construction would be
    // set aside, and the flush would then succeed.
    std::filesystem::create_directory(folder.file("occupied.json"));
    for (SettingsStore* store : {&underFile, &overFolder}) {
        SCOPED_TRACE(store->filePath());
        store->setInt("Day", 7);
        store->setBool("FirstTime", true);
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(store->getInt("Day"), 7);
        EXPECT_TRUE(store->getBool("FirstTime"));
    }
    // The failed flushes must not leave temporary files behind either, so just the two obstacles
    // remain.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"blocker", "occupied.json"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("occupied.json")));

    // Once the way is clear the same store writes its values.
    std::filesystem::remove(folder.file("occupied.json"));
    // The values set before the failure are still in memory, so a retry needs no new calls to
    // setInt or setBool.
    ASSERT_TRUE(overFolder.flush());
    EXPECT_EQ(SettingsStore(folder.file("occupied.json")).getInt("Day"), 7);
}

// One wrong value is enough to reject the whole file; nothing is salvaged from it. The bytes are
// moved, not deleted, and an earlier copy is never replaced.
TEST(SettingsStore, AFileThatIsNotAStoreIsSetAsideBesideEarlierCopies) {
    // Valid JSON, but past the cap: never read whole.
    std::string oversized = R"({"Day": 3})";
    // Trailing spaces keep the JSON valid, so the size alone can be the reason for refusing it.
    oversized.resize(SettingsStore::maximumFileSize + 1, ' ');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The binary row passes its length, 12, because the bytes include zeros at which a plain C
    // string would end. The beyond int row is one above the largest int.
    const std::vector<Case> table = {
        {"empty file", ""},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12)},
        {"truncated", R"({"Day": 3, "FirstTi)"},
        {"array", R"([{"Day": 3}])"},
        {"number", "42"},
        {"string value", R"({"Day": "3"})"},
        {"null value", R"({"FirstTime": null})"},
        {"nested value", R"({"Day": {"value": 3}})"},
        {"fraction", R"({"Day": 2.5})"},
        {"beyond int", R"({"Day": 2147483648})"},
        {"trailing garbage", R"({"Day": 3} x)"},
        {"larger than the cap", oversized},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const std::string path = folder.file("settings.json");
        // With the plain name already taken, the store has to move on to the suffix -2.
        writeBytes(path + ".corrupt", "an older copy");
        writeBytes(path, row.bytes);

        SettingsStore store(path);
        EXPECT_TRUE(store.wasCorrupt());
        EXPECT_FALSE(store.wasUnreadable());
        EXPECT_EQ(store.toJson().dump(), "{}");
        EXPECT_EQ(store.getInt("Day"), 0);
        // The bad file is moved during construction, so the name is free before the first flush.
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(store.setAsidePath(), path + ".corrupt-2");
        EXPECT_EQ(readBytes(path + ".corrupt-2"), row.bytes);
        EXPECT_EQ(readBytes(path + ".corrupt"), "an older copy");

        store.setInt("Day", 1);
        ASSERT_TRUE(store.flush());
        SettingsStore reloaded(path);
        EXPECT_FALSE(reloaded.wasCorrupt());
        EXPECT_EQ(reloaded.getInt("Day"), 1);

        // The next bad file takes the next free name.
        writeBytes(path, "not a store");
        EXPECT_EQ(SettingsStore(path).setAsidePath(), path + ".corrupt-3");
        EXPECT_EQ(readBytes(path + ".corrupt-2"), row.bytes);
        // No settings.json is left, because the last bad file was moved aside and nothing was
        // flushed after it.
        EXPECT_EQ(folder.entries(),
                  (std::vector<std::string>{"settings.json.corrupt", "settings.json.corrupt-2",
                                            "settings.json.corrupt-3"}));
    }
}

// The limit is inclusive: exactly maximumFileSize bytes load, and one more is refused in the test
// above.
TEST(SettingsStore, AStoreOfExactlyTheCapIsRead) {
    TemporaryFolder folder;
    const std::string path = folder.file("settings.json");
    std::string bytes = R"({"Day": 3})";
    bytes.resize(SettingsStore::maximumFileSize, ' ');
    writeBytes(path, bytes);
    SettingsStore store(path);
    EXPECT_FALSE(store.wasCorrupt());
    EXPECT_EQ(store.getInt("Day"), 3);
}

// A store that is there but cannot be read holds the player's progress: it
// is kept as it is and never written over, and the store runs on defaults.
TEST(SettingsStore, AFileThatCannotBeReadIsKeptAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const std::vector<Case> table = {
        // open() fails.
        {"a loop of links", [](const std::string& path) { fs::create_symlink(path, path); }},
        // open() succeeds and read() fails with an I/O error.
        {"a read error",
         [](const std::string& path) { fs::create_symlink("/proc/self/mem", path); }},
        // Root reads whatever the rights say; the rows above hold for anyone.
        {"no right to read",
         [](const std::string& path) {
             writeBytes(path, R"({"Day": 9})");
             fs::permissions(path, fs::perms::none);
         }},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        // Root can read the file despite its permissions, so this row would not produce the
        // failure it needs.
        if (std::string(row.name) == "no right to read" && ::geteuid() == 0) continue;
        TemporaryFolder folder;
        const std::string path = folder.file("settings.json");
        row.make(path);
        // symlink_status looks at the link itself. Following it would fail on the loop and would
        // report the target of the other link.
        auto before = fs::symlink_status(path);

        // Capturing starts before the constructor so that the message is caught whether it comes
        // from there or from a flush. The second flush is there to show that it is not repeated.
        testing::internal::CaptureStderr();
        SettingsStore store(path);
        EXPECT_TRUE(store.wasUnreadable());
        EXPECT_FALSE(store.wasCorrupt());
        EXPECT_EQ(store.getInt("Day"), 0);
        store.setInt("Day", 1);
        EXPECT_FALSE(store.flush());
        EXPECT_FALSE(store.flush());
        EXPECT_EQ(store.getInt("Day"), 1);
        std::string said = testing::internal::GetCapturedStderr();

        // Said once, naming the file.
        EXPECT_EQ(said.find("cannot read"), said.rfind("cannot read")) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        // Neither a set-aside copy nor a temporary file may appear beside the original.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.json"});
        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
        if (before.type() == fs::file_type::regular) {
            // The right to read is given back only so that the test can compare the bytes.
            fs::permissions(path, fs::perms::owner_read);
            EXPECT_EQ(readBytes(path), R"({"Day": 9})");
        }
    }
}

// A folder counts as corrupt, not unreadable, so it is moved out of the way and the flush can
// create a regular file under its name.
TEST(SettingsStore, AFolderInPlaceOfTheFileIsSetAsideToo) {
    TemporaryFolder folder;
    const std::string path = folder.file("settings.json");
    std::filesystem::create_directory(path);
    SettingsStore store(path);
    EXPECT_TRUE(store.wasCorrupt());
    EXPECT_FALSE(store.wasUnreadable());
    EXPECT_TRUE(std::filesystem::is_directory(path + ".corrupt"));
    store.setBool("FirstTime", true);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(SettingsStore(path).getBool("FirstTime"));
}

}  // namespace
}  // namespace engine
