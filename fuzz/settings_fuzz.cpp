// The settings store's file.
#include <cstdint>
#include <string_view>

#include "engine/services/SettingsStore.h"

// Feeds the raw bytes to the settings parser; the parsed result itself is not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::SettingsStore::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
