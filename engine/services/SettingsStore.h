#pragma once
// SettingsStore: the game's persistent key-value store of bools and ints,
// kept as a small JSON object in the writable folder. A missing key reads as
// the fallback (false / 0). Whatever the file holds, the game never fails on
// it; what happens to the file depends on why it cannot be used:
// - it cannot be read (no permission, an I/O error): the file is kept as it
//   is, the store runs on its defaults in memory and never writes over it;
// - it was read but is not a store (not valid, or larger than
//   maximumFileSize): it is set aside under a name of its own
//   ("<file>.corrupt", then "<file>.corrupt-2", ...; an earlier copy is
//   never replaced) and the store starts empty.
// Either case is reported once, on standard error, when the file is loaded.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Json.h"

namespace engine {

class SettingsStore {
  public:
    // A store is a handful of keys; anything larger is not one and is not
    // read into memory.
    static constexpr size_t maximumFileSize = size_t(1) << 20;

    // Loads the file at once; a missing file is an empty store.
    explicit SettingsStore(std::string filePath);

    // A key that holds the other type reads as the fallback.
    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    void setBool(const std::string& key, bool value) { values_[key] = value; }
    void setInt(const std::string& key, int value) { values_[key] = value; }

    // Writes the store atomically (see FileSystem::writeFileAtomically),
    // creating a missing folder. On failure returns false; the values in
    // memory stay as they are. Writes nothing (false) while the file found at
    // start is still in place unread (see wasUnreadable).
    bool flush();
    // The file read at start was not a store and was set aside (to
    // setAsidePath(), or left in place when it could not be moved).
    bool wasCorrupt() const { return wasCorrupt_; }
    // The file found at start could not be read; it is kept as it is.
    bool wasUnreadable() const { return wasUnreadable_; }
    // Where the file that was not a store now is; "" when none was moved.
    const std::string& setAsidePath() const { return setAsidePath_; }
    // {"key": value, ...} in key order.
    Json toJson() const;
    const std::string& filePath() const { return filePath_; }

    // Parses a store document; nullopt unless it is an object whose values
    // are all bools or whole numbers in int range.
    static std::optional<std::map<std::string, std::variant<bool, int>>> parse(
        std::string_view text);

  private:
    void load();
    void setAside();

    std::string filePath_;
    std::map<std::string, std::variant<bool, int>> values_;
    bool wasCorrupt_ = false;
    bool wasUnreadable_ = false;
    // The file at filePath_ must not be replaced: it could not be read, or
    // it is not a store and could not be set aside.
    bool keepFile_ = false;
    std::string setAsidePath_;
};

}  // namespace engine
