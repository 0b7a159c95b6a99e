// Texture atlas files.
#include <cstdint>
#include <string_view>

#include "engine/media/Atlas.h"

// Feeds the raw bytes to the atlas parser; only a crash counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Atlas::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
