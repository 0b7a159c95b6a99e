// The JSON reader: whatever it accepts must print and read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/base/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto value = engine::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    auto back = engine::Json::parse(value->dump());
    if (!back || !(*back == *value)) std::abort();
    return 0;
}
