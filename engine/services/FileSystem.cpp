#include "engine/services/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Joins without normalising, so the caller sees the folders it gave.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Asset names whose look-up is kept (see fullPathForFilename).
constexpr size_t kMostNamesKept = 4096;

constexpr const char* temporarySuffix = ".tmp-";
// mkstemp replaces XXXXXX with letters and digits.
constexpr size_t temporaryUniqueLength = 6;

// Makes the rename itself durable. A folder that cannot be synced does not
// undo a rename that has happened, so failures here are ignored.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileSystem::FileSystem(std::string assetRoot, std::string writableFolder)
    : assetRoot_(std::move(assetRoot)), writableFolder_(std::move(writableFolder)) {
    if (!writableFolder_.empty()) {
        std::error_code error;
        fs::create_directories(writableFolder_, error);
    }
}

void FileSystem::addSearchPath(const std::string& path) {
    std::string folder = fs::path(path).is_absolute() ? path : joinPath(assetRoot_, path);
    if (std::find(searchPaths_.begin(), searchPaths_.end(), folder) == searchPaths_.end())
        searchPaths_.push_back(std::move(folder));
    std::lock_guard lock(foundMutex_);
    found_.clear();
}

std::string FileSystem::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (fs::path(name).is_absolute()) return isRegularFile(name) ? name : "";
    std::lock_guard lock(foundMutex_);
    if (auto it = found_.find(name); it != found_.end()) return it->second;
    std::string path;
    for (const std::string& folder : searchPaths_) {
        std::string candidate = joinPath(folder, name);
        if (isRegularFile(candidate)) {
            path = std::move(candidate);
            break;
        }
    }
    if (path.empty()) {
        std::string candidate = joinPath(assetRoot_, name);
        if (isRegularFile(candidate)) path = std::move(candidate);
    }
    // The game asks for a few hundred names; anything asking for far more
    // starts over rather than growing without bound.
    if (found_.size() >= kMostNamesKept) found_.clear();
    return found_.emplace(name, std::move(path)).first->second;
}

std::optional<std::vector<uint8_t>> FileSystem::readBytes(const std::string& path) {
    if (path.empty() || !isRegularFile(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> FileSystem::readText(const std::string& fullPath) const {
    auto bytes = readFile(fullPath);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string FileSystem::writablePath(const std::string& fileName) const {
    // No folder means the working folder, never the file-system root.
    if (writableFolder_.empty()) return fileName;
    return writableFolder_ + "/" + fileName;
}

bool FileSystem::writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) return false;
    const fs::path target(path);
    const fs::path folder = target.parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);

    // The temporary file sits in the target's folder: a rename is only
    // atomic within one file system. Its name is the one that
    // removeStaleTemporaryFiles looks for.
    std::string temporary = path + temporarySuffix + "XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    // mkstemp creates the file private to its owner; a saved picture must be
    // readable by the platform's share sheet as well.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool FileSystem::isTemporaryFileName(const std::string& name) {
    const size_t suffixLength = std::strlen(temporarySuffix);
    // A stem, the suffix, the unique part.
    if (name.size() <= suffixLength + temporaryUniqueLength) return false;
    const size_t unique = name.size() - temporaryUniqueLength;
    if (name.compare(unique - suffixLength, suffixLength, temporarySuffix) != 0) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(unique), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

size_t FileSystem::removeStaleTemporaryFiles() const {
    if (writableFolder_.empty()) return 0;
    size_t removed = 0;
    std::error_code error;
    fs::directory_iterator entries(writableFolder_, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        // Links are never followed: a temporary file is always a plain file.
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
        if (!isTemporaryFileName(entry.path().filename().string())) continue;
        if (fs::remove(entry.path(), ignored)) ++removed;
    }
    return removed;
}

}  // namespace engine
