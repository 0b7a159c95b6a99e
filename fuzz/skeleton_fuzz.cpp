// Skeleton files: whatever the reader accepts has a sound bone hierarchy.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/media/SkeletonData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto skeleton = engine::SkeletonData::parseJson(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!skeleton) return 0;
    for (const auto& bone : skeleton->bones)
        if (bone.parent >= static_cast<int>(skeleton->bones.size())) std::abort();
    return 0;
}
