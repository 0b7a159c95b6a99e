// The placeholder manifest.
#include <cstdint>
#include <string_view>

#include "engine/media/Placeholders.h"

// Feeds the raw bytes to the manifest parser and ignores whatever result it gives back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::PlaceholderManifest::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
