#include "engine/services/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/services/FileSystem.h"

namespace engine {

SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath)) {
    load();
}

std::optional<std::map<std::string, std::variant<bool, int>>> SettingsStore::parse(
    std::string_view text) {
    std::optional<Json> document = Json::parse(text);
    if (!document || !document->isObject()) return std::nullopt;
    std::map<std::string, std::variant<bool, int>> values;
    for (const auto& [key, value] : document->asObject()) {
        if (value.isBool()) {
            values[key] = value.asBool();
        } else if (value.isNumber()) {
            double number = value.asNumber();
            if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
                number > std::numeric_limits<int>::max())
                return std::nullopt;
            values[key] = static_cast<int>(number);
        } else {
            return std::nullopt;
        }
    }
    return values;
}

namespace {

enum class ReadOutcome { Missing, Read, Unreadable, NotAStore };

// More than this many copies set aside means something keeps breaking the
// store; the file is then kept in place rather than numbered on for ever.
constexpr int maximumSetAsideCopies = 1000;

// Reads the whole store file, at most SettingsStore::maximumFileSize bytes.
// A folder, a device or a file above the cap is not a store; a failure to
// open or read it (other than its absence) is Unreadable, with errno's value
// in *error.
ReadOutcome readStoreFile(const std::string& path, std::string* text, int* error) {
    // Non-blocking, so that a pipe in the file's place cannot hang the
    // start; it is rejected below as not a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return (errno == ENOENT || errno == ENOTDIR) ? ReadOutcome::Missing
                                                     : ReadOutcome::Unreadable;
    }
    struct stat info {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &info) != 0) {
        *error = errno;
        outcome = ReadOutcome::Unreadable;
    } else if (!S_ISREG(info.st_mode) ||
               uint64_t(info.st_size) > uint64_t(SettingsStore::maximumFileSize)) {
        outcome = ReadOutcome::NotAStore;
    } else {
        // The size may change under us: read to the end, but never past the
        // cap.
        std::array<char, 64 * 1024> chunk;
        for (;;) {
            ssize_t count = ::read(fd, chunk.data(), chunk.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                *error = errno;
                outcome = ReadOutcome::Unreadable;
                break;
            }
            if (count == 0) break;
            text->append(chunk.data(), size_t(count));
            if (text->size() > SettingsStore::maximumFileSize) {
                outcome = ReadOutcome::NotAStore;
                break;
            }
        }
    }
    ::close(fd);
    return outcome;
}

bool pathIsFree(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

void SettingsStore::load() {
    std::string text;
    int error = 0;
    switch (readStoreFile(filePath_, &text, &error)) {
        case ReadOutcome::Missing:
            return;
        case ReadOutcome::Unreadable:
            // Most likely passing (an I/O error, rights being fixed): the
            // player's progress is in there, so it is neither moved nor
            // written over.
            wasUnreadable_ = true;
            keepFile_ = true;
            std::fprintf(stderr,
                         "settings: cannot read %s (%s); running on defaults, the file is kept "
                         "and not written\n",
                         filePath_.c_str(), std::strerror(error));
            return;
        case ReadOutcome::Read:
            if (auto values = parse(text)) {
                values_ = std::move(*values);
                return;
            }
            break;
        case ReadOutcome::NotAStore:
            break;
    }
    wasCorrupt_ = true;
    setAside();
}

// Keeps a file that is not a store for a look later, before a flush can
// replace it, under the first free name: an earlier copy is never replaced.
void SettingsStore::setAside() {
    for (int copy = 1; copy <= maximumSetAsideCopies; ++copy) {
        std::string candidate = filePath_ + ".corrupt";
        if (copy > 1) candidate += "-" + std::to_string(copy);
        if (!pathIsFree(candidate)) continue;
        if (std::rename(filePath_.c_str(), candidate.c_str()) != 0) break;
        setAsidePath_ = std::move(candidate);
        std::fprintf(stderr, "settings: %s is not a valid store; set aside as %s\n",
                     filePath_.c_str(), setAsidePath_.c_str());
        return;
    }
    keepFile_ = true;
    std::fprintf(stderr,
                 "settings: %s is not a valid store and cannot be set aside; running on "
                 "defaults, the file is kept and not written\n",
                 filePath_.c_str());
}

bool SettingsStore::getBool(const std::string& key, bool fallback) const {
    auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const bool* value = std::get_if<bool>(&found->second);
    return value ? *value : fallback;
}

int SettingsStore::getInt(const std::string& key, int fallback) const {
    auto found = values_.find(key);
    if (found == values_.end()) return fallback;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : fallback;
}

Json SettingsStore::toJson() const {
    Json::Object members;
    members.reserve(values_.size());
    for (const auto& [key, value] : values_)
        std::visit([&](auto v) { members.emplace_back(key, Json(v)); }, value);
    return Json(std::move(members));
}

bool SettingsStore::flush() {
    if (keepFile_) return false;
    std::string text = toJson().dump();
    text += '\n';
    return FileSystem::writeFileAtomically(filePath_,
                                           std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace engine
