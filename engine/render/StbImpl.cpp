// The one translation unit that compiles the stb image reader and writer.
// The engine decodes PNG and JPEG only; the writer is kept for tools and
// tests that need to produce JPEG data.

// No failure strings: stb would keep the last one in a global.
#define STBI_NO_FAILURE_STRINGS
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// Matches maximumImageDimension, so a hostile header cannot ask stb for
// gigabytes before the engine sees the size.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "engine/render/Image.h"
static_assert(engine::maximumImageDimension == STBI_MAX_DIMENSIONS);

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
