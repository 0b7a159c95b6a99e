#include "engine/media/EmojiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace engine {

constexpr unsigned kLargestGlyphSide = 4096;

// A decoded colour bitmap: premultiplied RGBA as FreeType gives it.
struct EmojiFont::Glyph {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint64_t lastUse = 0;
    size_t bytes() const { return pixels.size() * sizeof(uint32_t); }
};

struct EmojiFont::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    size_t budget = kDefaultGlyphBudgetBytes;
    size_t keptBytes = 0;
    uint64_t uses = 0;
    std::map<char32_t, std::unique_ptr<Glyph>> kept;
    // A glyph larger than the whole budget, held only for the draw at hand.
    std::unique_ptr<Glyph> passing;
    ~State() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

EmojiFont::EmojiFont(std::unique_ptr<State> state) : state_(std::move(state)) {}
EmojiFont::~EmojiFont() = default;

std::unique_ptr<EmojiFont> EmojiFont::open(const std::string& path, size_t glyphBudgetBytes) {
    auto state = std::make_unique<State>();
    state->budget = glyphBudgetBytes;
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

size_t EmojiFont::keptGlyphBytes() const {
    return state_->keptBytes;
}

// Valid until the next call.
const EmojiFont::Glyph* EmojiFont::glyph(char32_t codePoint) const {
    State& state = *state_;
    state.passing.reset();
    auto found = state.kept.find(codePoint);
    if (found != state.kept.end()) {
        found->second->lastUse = ++state.uses;
        return found->second.get();
    }
    FT_UInt index = FT_Get_Char_Index(state.face, codePoint);
    if (index == 0) return nullptr;
    if (FT_Load_Glyph(state.face, index, FT_LOAD_COLOR) != 0) return nullptr;
    const FT_Bitmap& bitmap = state.face->glyph->bitmap;
    // A colour strike is a few hundred pixels a side; the resampling's whole
    // number sums are exact up to far beyond kLargestGlyphSide.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0 ||
        bitmap.pitch <= 0 || bitmap.width > kLargestGlyphSide || bitmap.rows > kLargestGlyphSide)
        return nullptr;
    auto glyph = std::make_unique<Glyph>();
    glyph->width = static_cast<int>(bitmap.width);
    glyph->height = static_cast<int>(bitmap.rows);
    glyph->pixels.resize(size_t(glyph->width) * size_t(glyph->height));
    for (int y = 0; y < glyph->height; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch;
        uint32_t* out = glyph->pixels.data() + size_t(y) * size_t(glyph->width);
        for (int x = 0; x < glyph->width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 4;  // B, G, R, A
            out[x] = packPixel({p[2], p[1], p[0], p[3]});
        }
    }
    glyph->lastUse = ++state.uses;
    // The least recently drawn glyphs make room; one larger than the whole
    // budget is not kept at all.
    while (state.keptBytes + glyph->bytes() > state.budget && !state.kept.empty()) {
        auto oldest = std::min_element(state.kept.begin(), state.kept.end(), [](auto& a, auto& b) {
            return a.second->lastUse < b.second->lastUse;
        });
        state.keptBytes -= oldest->second->bytes();
        state.kept.erase(oldest);
    }
    if (glyph->bytes() > state.budget) {
        state.passing = std::move(glyph);
        return state.passing.get();
    }
    state.keptBytes += glyph->bytes();
    return state.kept.emplace(codePoint, std::move(glyph)).first->second.get();
}

namespace {

// Which source pixels each target pixel of one axis covers, and by how much:
// as the plain average takes it (a length in source pixels) and exactly (in
// parts of 1/target of a source pixel; a target pixel is `source` parts).
struct Spans {
    std::vector<int> first, count;
    std::vector<size_t> offset;
    std::vector<double> weight;
    std::vector<uint32_t> part;
    int widest = 0;
};

Spans spansOf(int target, int source) {
    Spans spans;
    spans.first.resize(size_t(target));
    spans.count.resize(size_t(target));
    spans.offset.resize(size_t(target));
    const int64_t t64 = target, s64 = source;
    for (int t = 0; t < target; ++t) {
        const double s0 = static_cast<double>(t) * source / target;
        const double s1 = static_cast<double>(t + 1) * source / target;
        const int64_t begin = t * s64, end = (t + 1) * s64;  // in parts
        const size_t offset = spans.weight.size();
        int s = static_cast<int>(begin / t64);
        spans.first[size_t(t)] = s;
        for (; s < source && s * t64 < end; ++s) {
            spans.weight.push_back(std::min<double>(s + 1, s1) - std::max<double>(s, s0));
            spans.part.push_back(
                static_cast<uint32_t>(std::min(end, (s + 1) * t64) - std::max(begin, s * t64)));
        }
        spans.count[size_t(t)] = static_cast<int>(spans.weight.size() - offset);
        spans.offset[size_t(t)] = offset;
        spans.widest = std::max(spans.widest, spans.count[size_t(t)]);
    }
    return spans;
}

uint32_t finishPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return packPixel({static_cast<uint8_t>(std::min(r, a)), static_cast<uint8_t>(std::min(g, a)),
                      static_cast<uint8_t>(std::min(b, a)), static_cast<uint8_t>(a)});
}
uint32_t finishPixel(uint32_t raw) {
    const Color4B p = unpackPixel(raw);
    return finishPixel(p.r, p.g, p.b, p.a);
}

// A target pixel as the plain area average: the source pixels it covers
// weighted by the area of each that it covers, each channel rounded to the
// nearest. The exact sums below give the same pixels; only where a channel
// falls exactly on a half does this decide.
uint32_t averagePixel(const uint32_t* source, int sourceWidth, const Spans& xs, const Spans& ys,
                      int x, int y) {
    double sum[4] = {0, 0, 0, 0};
    double area = 0;
    const size_t ux = size_t(x), uy = size_t(y);
    for (int j = 0; j < ys.count[uy]; ++j) {
        const double wy = ys.weight[ys.offset[uy] + size_t(j)];
        const uint32_t* row = source + size_t(ys.first[uy] + j) * size_t(sourceWidth);
        for (int i = 0; i < xs.count[ux]; ++i) {
            const double w = wy * xs.weight[xs.offset[ux] + size_t(i)];
            const Color4B p = unpackPixel(row[xs.first[ux] + i]);
            sum[0] += w * p.r;
            sum[1] += w * p.g;
            sum[2] += w * p.b;
            sum[3] += w * p.a;
            area += w;
        }
    }
    if (area <= 0) return 0;
    auto channel = [&](int i) {
        return static_cast<uint32_t>(std::clamp(std::lround(sum[i] / area), 0L, 255L));
    };
    return finishPixel(channel(0), channel(1), channel(2), channel(3));
}

// value / divisor rounded to the nearest (0..255), for value at most 255
// divisor; false when it lies exactly on a half. The nearest is
// floor((2 value + divisor) / (2 divisor)), on a half exactly when that
// division leaves nothing; the division is a multiplication by the rounded
// up reciprocal 2^64 / (2 divisor), exact for every numerator below
// 2^64 / (2 divisor) (far above 511 divisor for any glyph).
struct Quotient {
    uint64_t divisor;
    uint64_t twice;
    uint64_t reciprocal;
    explicit Quotient(uint64_t d)
        : divisor(d), twice(2 * d), reciprocal(~uint64_t(0) / twice + 1) {}
    bool round(uint64_t value, uint32_t& out) const {
        const uint64_t numerator = 2 * value + divisor;
        const uint64_t nearest =
            static_cast<uint64_t>((static_cast<unsigned __int128>(numerator) * reciprocal) >> 64);
        if (nearest * twice == numerator) return false;
        out = static_cast<uint32_t>(std::min<uint64_t>(nearest, 255));
        return true;
    }
    bool round(const uint64_t* sums, uint32_t& pixel) const {
        uint32_t c[4];
        for (int i = 0; i < 4; ++i)
            if (!round(sums[i], c[i])) return false;
        pixel = finishPixel(c[0], c[1], c[2], c[3]);
        return true;
    }
};

// No source pixel is this: marks a target pixel whose source pixels differ.
constexpr uint64_t kMixed = uint64_t(1) << 32;

}  // namespace

bool EmojiFont::drawInto(char32_t codePoint, Image& image, int left, int top, int width,
                         int height) const {
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left > image.width() - width ||
        top > image.height() - height)
        return false;
    const Glyph* glyph = this->glyph(codePoint);
    if (!glyph) return false;
    const int sourceWidth = glyph->width;
    const int sourceHeight = glyph->height;
    const uint32_t* source = glyph->pixels.data();

    // Fit inside the box, centred; each target pixel averages the source
    // pixels it covers (premultiplied, as FreeType gives them).
    const double scale = std::min(static_cast<double>(width) / sourceWidth,
                                  static_cast<double>(height) / sourceHeight);
    const int fitWidth = std::max(1, static_cast<int>(std::lround(sourceWidth * scale)));
    const int fitHeight = std::max(1, static_cast<int>(std::lround(sourceHeight * scale)));
    left += (width - fitWidth) / 2;
    top += (height - fitHeight) / 2;
    const Spans xs = spansOf(fitWidth, sourceWidth);
    const Spans ys = spansOf(fitHeight, sourceHeight);
    const Quotient alongRow{uint64_t(sourceWidth)};
    const Quotient whole{uint64_t(sourceWidth) * uint64_t(sourceHeight)};

    // Separable, in whole numbers: each source row is first summed along x
    // into the target's columns (kept for the target rows that cover it),
    // then the rows a target row covers are summed. A target pixel over
    // source pixels all alike (most of an emoji: its clear surround, its
    // flat colours) is that pixel. A target row within one source row is
    // that row's sums rounded, the same for every such target row.
    struct Line {
        int row = -1;
        std::vector<uint64_t> sums;   // 4 a column
        std::vector<uint64_t> alike;  // the column's one source pixel, or kMixed
    };
    std::vector<Line> ring(size_t(ys.widest));
    for (Line& line : ring) {
        line.sums.resize(size_t(fitWidth) * 4);
        line.alike.resize(size_t(fitWidth));
    }
    auto sumsOf = [&](int sy) -> const Line& {
        Line& line = ring[size_t(sy % ys.widest)];
        if (line.row == sy) return line;
        line.row = sy;
        const uint32_t* row = source + size_t(sy) * size_t(sourceWidth);
        for (int x = 0; x < fitWidth; ++x) {
            const size_t ux = size_t(x);
            const uint32_t* from = row + xs.first[ux];
            const uint32_t* part = xs.part.data() + xs.offset[ux];
            uint64_t* sums = line.sums.data() + ux * 4;
            uint64_t r = 0, g = 0, b = 0, a = 0;
            bool alike = true;
            for (int i = 0; i < xs.count[ux]; ++i) {
                const uint32_t p = from[i];
                alike = alike && p == from[0];
                r += uint64_t(part[i]) * (p & 0xFF);
                g += uint64_t(part[i]) * ((p >> 8) & 0xFF);
                b += uint64_t(part[i]) * ((p >> 16) & 0xFF);
                a += uint64_t(part[i]) * (p >> 24);
            }
            sums[0] = r;
            sums[1] = g;
            sums[2] = b;
            sums[3] = a;
            line.alike[ux] = alike ? from[0] : kMixed;
        }
        return line;
    };

    std::vector<uint32_t> single(size_t(fitWidth), 0);  // a single source row, rounded
    std::vector<int> undecided;                         // its pixels on a half
    int singleRow = -1;
    std::vector<const Line*> lines(size_t(ys.widest));
    std::vector<uint64_t> sums(4);
    for (int y = 0; y < fitHeight; ++y) {
        uint32_t* out = image.row(top + y) + left;
        const int first = ys.first[size_t(y)];
        const int count = ys.count[size_t(y)];
        if (count == 1) {
            if (singleRow != first) {
                singleRow = first;
                undecided.clear();
                const Line& line = sumsOf(first);
                for (int x = 0; x < fitWidth; ++x) {
                    const size_t ux = size_t(x);
                    if (line.alike[ux] != kMixed)
                        single[ux] = finishPixel(static_cast<uint32_t>(line.alike[ux]));
                    else if (!alongRow.round(line.sums.data() + ux * 4, single[ux]))
                        undecided.push_back(x);
                }
            }
            std::memcpy(out, single.data(), size_t(fitWidth) * sizeof(uint32_t));
            for (int x : undecided)
                out[x] = averagePixel(source, sourceWidth, xs, ys, x, y);
            continue;
        }
        const uint32_t* part = ys.part.data() + ys.offset[size_t(y)];
        for (int j = 0; j < count; ++j)
            lines[size_t(j)] = &sumsOf(first + j);
        for (int x = 0; x < fitWidth; ++x) {
            const size_t ux = size_t(x);
            const uint64_t alike = lines[0]->alike[ux];
            bool flat = alike != kMixed;
            for (int j = 1; j < count && flat; ++j)
                flat = lines[size_t(j)]->alike[ux] == alike;
            if (flat) {
                out[x] = finishPixel(static_cast<uint32_t>(alike));
                continue;
            }
            sums[0] = sums[1] = sums[2] = sums[3] = 0;
            for (int j = 0; j < count; ++j) {
                const uint64_t* from = lines[size_t(j)]->sums.data() + ux * 4;
                for (int c = 0; c < 4; ++c)
                    sums[size_t(c)] += part[j] * from[c];
            }
            uint32_t pixel = 0;
            out[x] = whole.round(sums.data(), pixel)
                         ? pixel
                         : averagePixel(source, sourceWidth, xs, ys, x, y);
        }
    }
    return true;
}

std::optional<Image> EmojiFont::draw(char32_t codePoint, int width, int height) const {
    if (width <= 0 || height <= 0) return std::nullopt;
    Image image(width, height);
    if (!drawInto(codePoint, image, 0, 0, width, height)) return std::nullopt;
    return image;
}

}  // namespace engine
