#pragma once
// SettingsStore: the game's persistent key-value store of bools and ints,
// kept as a small JSON object in the writable folder. A missing key reads as
// the fallback (false / 0). A file that cannot be read as a store is treated
// as empty and moved aside to "<file>.corrupt", so the game never fails on it
// and its bytes are kept for a look later.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Json.h"

namespace engine {

class SettingsStore {
  public:
    // Loads the file at once; a missing file is an empty store.
    explicit SettingsStore(std::string filePath);

    // A key that holds the other type reads as the fallback.
    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    void setBool(const std::string& key, bool value) { values_[key] = value; }
    void setInt(const std::string& key, int value) { values_[key] = value; }

    // Writes the store atomically (see FileSystem::writeFileAtomically),
    // creating a missing folder. On failure returns false; the values in
    // memory stay as they are.
    bool flush();
    // The file read at start could not be read as a store; it was set aside
    // as "<file>.corrupt" (when it could be moved).
    bool wasCorrupt() const { return wasCorrupt_; }
    // {"key": value, ...} in key order.
    Json toJson() const;
    const std::string& filePath() const { return filePath_; }

    // Parses a store document; nullopt unless it is an object whose values
    // are all bools or whole numbers in int range.
    static std::optional<std::map<std::string, std::variant<bool, int>>> parse(
        std::string_view text);

  private:
    void load();

    std::string filePath_;
    std::map<std::string, std::variant<bool, int>> values_;
    bool wasCorrupt_ = false;
};

}  // namespace engine
