// A flush survives a power cut: the new store is written to a temporary
// file in the same folder, synced, renamed over the old one, and the folder
// synced so the rename itself is on disk. The test binary stands between the
// engine and the system's fsync and rename to see the calls in order.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/FileSystem.h"
#include "engine/services/SettingsStore.h"
#include "kit/TempFolder.h"

namespace {

// What the engine asked of the system while a test watched.
struct Calls {
    bool watching = false;
    std::vector<std::string> log;  // "fsync PATH", "rename FROM TO"
};
Calls& calls() {
    static Calls c;
    return c;
}

std::string pathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    if (calls().watching) calls().log.push_back("fsync " + pathOfDescriptor(fd));
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    if (calls().watching)
        calls().log.push_back(std::string("rename ") + from + " " + (to ? to : ""));
    return next(from, to);
}

namespace {

TEST(FlushDurability, TheStoreGoesThroughASyncedTemporaryFileAndASyncedFolder) {
    kit::TempFolder folder;
    const std::string folderPath = std::filesystem::canonical(folder.path()).string();
    const std::string file = folderPath + "/settings.json";
    engine::SettingsStore store(file);
    store.setInt("Day", 4);

    calls() = Calls{true, {}};
    ASSERT_TRUE(store.flush());
    calls().watching = false;
    const std::vector<std::string> log = calls().log;

    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    // 1. the temporary file, synced before it takes the store's name
    const std::string prefix = "fsync " + file;
    ASSERT_EQ(log[0].rfind(prefix, 0), 0u) << log[0];
    const std::string temporary = log[0].substr(6);
    EXPECT_TRUE(engine::FileSystem::isTemporaryFileName(
        std::filesystem::path(temporary).filename().string()))
        << temporary;
    // 2. renamed over the store, never written in place
    EXPECT_EQ(log[1], "rename " + temporary + " " + file);
    // 3. the folder, so that the rename is kept too
    EXPECT_EQ(log[2], "fsync " + folderPath);

    engine::SettingsStore reread(file);
    EXPECT_EQ(reread.getInt("Day"), 4);
}

}  // namespace
