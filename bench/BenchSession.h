#pragma once
// What the benchmarks that play the game share: a writable folder of their
// own, removed afterwards, and a game launched in it at a seed.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GameSession.h"

namespace bench {

struct BenchFolder {
    std::string path;
    BenchFolder() {
        char pattern[] = "/tmp/zestora-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (path != "/tmp") std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

inline std::unique_ptr<GameSession> launchAt(const BenchFolder& folder, uint64_t seed,
                                             engine::Size size = {1024, 768},
                                             bool keepEvents = true) {
    SessionOptions options;
    options.frameSize = size;
    options.keepEvents = keepEvents;
    options.seed = seed;
    options.writableFolder = folder.path;
    auto session = std::make_unique<GameSession>(options);
    session->launch();
    return session;
}

}  // namespace bench
