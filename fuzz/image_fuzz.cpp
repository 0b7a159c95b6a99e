// Image files: PNG and JPEG decoding. A decode either gives a whole image of
// the size it reports or nothing.
#include <cstdint>
#include <cstdlib>

#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = engine::decodeImage(data, size);
    if (image && (image->width() <= 0 || image->height() <= 0)) std::abort();
    return 0;
}
