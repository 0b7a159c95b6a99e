#include "engine/services/SettingsStore.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/services/FileSystem.h"

namespace engine {

namespace fs = std::filesystem;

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

void SettingsStore::load() {
    std::error_code error;
    if (!fs::exists(filePath_, error)) return;

    std::optional<std::vector<uint8_t>> bytes = FileSystem::readBytes(filePath_);
    if (bytes) {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (auto values = parse(text)) {
            values_ = std::move(*values);
            return;
        }
    }
    // Not a store: start empty and keep its bytes aside (replacing an older
    // copy) before a flush can replace them. Moving it is best effort: a file
    // that cannot be moved still reads as empty.
    wasCorrupt_ = true;
    fs::rename(filePath_, filePath_ + ".corrupt", error);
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
    std::string text = toJson().dump();
    text += '\n';
    return FileSystem::writeFileAtomically(filePath_,
                                           std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace engine
