#include "engine/media/EmojiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

struct EmojiFont::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~State() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

EmojiFont::EmojiFont(std::unique_ptr<State> state) : state_(std::move(state)) {}
EmojiFont::~EmojiFont() = default;

std::unique_ptr<EmojiFont> EmojiFont::open(const std::string& path) {
    auto state = std::make_unique<State>();
    if (FT_Init_FreeType(&state->library) != 0) {
        state->library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(state->library, path.c_str(), 0, &state->face) != 0) {
        state->face = nullptr;
        return nullptr;
    }
    if (!FT_HAS_COLOR(state->face) || state->face->num_fixed_sizes < 1) return nullptr;
    // The largest strike: scaling down keeps the most detail.
    int best = 0;
    for (int i = 1; i < state->face->num_fixed_sizes; ++i)
        if (state->face->available_sizes[i].height > state->face->available_sizes[best].height)
            best = i;
    if (FT_Select_Size(state->face, best) != 0) return nullptr;
    return std::unique_ptr<EmojiFont>(new EmojiFont(std::move(state)));
}

bool EmojiFont::hasGlyph(char32_t codePoint) const {
    return FT_Get_Char_Index(state_->face, codePoint) != 0;
}

std::optional<Image> EmojiFont::draw(char32_t codePoint, int width, int height) const {
    if (width <= 0 || height <= 0) return std::nullopt;
    FT_UInt index = FT_Get_Char_Index(state_->face, codePoint);
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(state_->face, index, FT_LOAD_COLOR) != 0) return std::nullopt;
    const FT_Bitmap& bitmap = state_->face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0 ||
        bitmap.pitch <= 0)
        return std::nullopt;
    const int sourceWidth = static_cast<int>(bitmap.width);
    const int sourceHeight = static_cast<int>(bitmap.rows);

    // Fit inside the picture, centred; each target pixel averages the source
    // pixels it covers (premultiplied, as FreeType gives them).
    const double scale = std::min(static_cast<double>(width) / sourceWidth,
                                  static_cast<double>(height) / sourceHeight);
    const int fitWidth = std::max(1, static_cast<int>(std::lround(sourceWidth * scale)));
    const int fitHeight = std::max(1, static_cast<int>(std::lround(sourceHeight * scale)));
    const int left = (width - fitWidth) / 2;
    const int top = (height - fitHeight) / 2;
    Image image(width, height);
    for (int y = 0; y < fitHeight; ++y) {
        const double sy0 = static_cast<double>(y) * sourceHeight / fitHeight;
        const double sy1 = static_cast<double>(y + 1) * sourceHeight / fitHeight;
        uint32_t* out = image.row(top + y) + left;
        for (int x = 0; x < fitWidth; ++x) {
            const double sx0 = static_cast<double>(x) * sourceWidth / fitWidth;
            const double sx1 = static_cast<double>(x + 1) * sourceWidth / fitWidth;
            double sum[4] = {0, 0, 0, 0};
            double area = 0;
            for (int sy = static_cast<int>(sy0); sy < sourceHeight && sy < sy1; ++sy) {
                const double wy = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
                const uint8_t* row = bitmap.buffer + static_cast<size_t>(sy) * bitmap.pitch;
                for (int sx = static_cast<int>(sx0); sx < sourceWidth && sx < sx1; ++sx) {
                    const double w =
                        wy * (std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0));
                    const uint8_t* p = row + static_cast<size_t>(sx) * 4;  // B, G, R, A
                    sum[0] += w * p[2];
                    sum[1] += w * p[1];
                    sum[2] += w * p[0];
                    sum[3] += w * p[3];
                    area += w;
                }
            }
            if (area <= 0) continue;
            auto channel = [&](int i) {
                return static_cast<uint8_t>(std::clamp(std::lround(sum[i] / area), 0L, 255L));
            };
            Color4B c{channel(0), channel(1), channel(2), channel(3)};
            c.r = std::min(c.r, c.a);
            c.g = std::min(c.g, c.a);
            c.b = std::min(c.b, c.a);
            out[x] = packPixel(c);
        }
    }
    return image;
}

}  // namespace engine
