#pragma once
// FileSystem: where assets are looked up (the search path under the asset
// root) and where the game may write (the writable folder). Nothing here
// throws: a missing or unreadable file is an empty result.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FileSystem {
  public:
    // The writable folder is created if it is missing.
    FileSystem(std::string assetRoot, std::string writableFolder);

    const std::string& assetRoot() const { return assetRoot_; }
    // A folder relative to the asset root (or absolute), e.g. "Resources".
    // Folders are searched in the order added, then the root itself; adding
    // one twice keeps its first place.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // Full path of an existing regular file for the name, or "". An absolute
    // name that exists is returned as is. A relative name is looked up once
    // (until a search path is added): the asset folders are the installed
    // game's and do not change while it runs, and most names a screen asks
    // for have no file at all.
    std::string fullPathForFilename(const std::string& name) const;
    // nullopt if the file cannot be read.
    std::optional<std::vector<uint8_t>> readFile(const std::string& fullPath) const {
        return readBytes(fullPath);
    }
    std::optional<std::string> readText(const std::string& fullPath) const;

    const std::string& writableFolder() const { return writableFolder_; }
    // writableFolder + "/" + name (just the name when the folder is "").
    std::string writablePath(const std::string& fileName) const;

    // The whole content of a regular file; nullopt if it cannot be read.
    static std::optional<std::vector<uint8_t>> readBytes(const std::string& path);

    // Writes a new file beside the target (creating the folder if missing),
    // syncs it and renames it over the target, so a crash leaves either the
    // old file or the new one, never a half-written one. On failure the
    // target is untouched, no temporary file is left and the result is false.
    static bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

    // A process killed between writing a temporary file and renaming it
    // leaves the temporary behind. At start-up nothing is being written, so
    // every regular file directly in the writable folder that is named as
    // writeFileAtomically names its temporaries ("<name>.tmp-" and six
    // letters or digits) is removed. Nothing else is touched, and nothing
    // when there is no writable folder. Returns how many were removed.
    size_t removeStaleTemporaryFiles() const;
    static bool isTemporaryFileName(const std::string& name);

  private:
    std::string assetRoot_;
    std::string writableFolder_;
    std::vector<std::string> searchPaths_;  // resolved against the asset root
    mutable std::mutex foundMutex_;
    mutable std::unordered_map<std::string, std::string> found_;  // name -> full path or ""
};

}  // namespace engine
