#include "engine/render/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2 kernels are compiled for x86-64 whatever the baseline and used only
// where the processor has it, with the fast paths on.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZESTORA_AVX2 1
#include <immintrin.h>
#endif

// Sections: pixel arithmetic, blending a row, tint, fast paths, command
// set-up, the three geometry paths (translation, axis-aligned scale, general
// affine), draw().
//
// Every path produces, per target row, a run of source pixels for a run of
// target pixels; tint and blending then work on whole runs. The paths only
// differ in how they find the run and which texels they read.

namespace engine {
namespace {

std::atomic<bool> fastPathsEnabled{true};

// --- pixel arithmetic -------------------------------------------------------
// Two channels at a time in one uint32 (R and B, G and A): each 16-bit lane
// holds a product of at most 255 * 255, so the rounding below cannot carry
// into the neighbouring lane.

constexpr uint32_t lowLanes = 0x00FF00FF;

// Every channel of p times f / 255, rounded.
inline uint32_t scalePixel(uint32_t p, uint32_t f) {
    uint32_t redBlue = (p & lowLanes) * f + 0x00800080;
    uint32_t greenAlpha = ((p >> 8) & lowLanes) * f + 0x00800080;
    redBlue = ((redBlue + ((redBlue >> 8) & lowLanes)) >> 8) & lowLanes;
    greenAlpha = (greenAlpha + ((greenAlpha >> 8) & lowLanes)) & ~lowLanes;
    return redBlue | greenAlpha;
}

// Channel-wise a + b, clamped to 255.
inline uint32_t addSaturated(uint32_t a, uint32_t b) {
    uint32_t redBlue = (a & lowLanes) + (b & lowLanes);
    uint32_t greenAlpha = ((a >> 8) & lowLanes) + ((b >> 8) & lowLanes);
    uint32_t overflow = redBlue & 0x01000100;
    redBlue = (redBlue | (overflow - (overflow >> 8))) & lowLanes;
    overflow = greenAlpha & 0x01000100;
    greenAlpha = (greenAlpha | (overflow - (overflow >> 8))) & lowLanes;
    return redBlue | greenAlpha << 8;
}

inline uint32_t alphaOf(uint32_t p) {
    return p >> 24;
}

// --- blending a row -----------------------------------------------------------

enum class BlendKernel { Copy, Over, Erase, Add, General };

BlendKernel kernelFor(BlendFunc f) {
    using F = BlendFactor;
    if (f.source == F::One && f.destination == F::Zero) return BlendKernel::Copy;
    if (f.source == F::One && f.destination == F::OneMinusSourceAlpha) return BlendKernel::Over;
    if (f.source == F::Zero && f.destination == F::OneMinusSourceAlpha) return BlendKernel::Erase;
    if (f.source == F::One && f.destination == F::One) return BlendKernel::Add;
    return BlendKernel::General;
}

// The factor (0..255) for one channel; channel 3 is alpha.
inline uint32_t factorValue(BlendFactor f, const uint8_t* s, const uint8_t* d, int channel) {
    switch (f) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 255;
        case BlendFactor::SourceColor:
            return s[channel];
        case BlendFactor::OneMinusSourceColor:
            return 255u - s[channel];
        case BlendFactor::SourceAlpha:
            return s[3];
        case BlendFactor::OneMinusSourceAlpha:
            return 255u - s[3];
        case BlendFactor::DestinationColor:
            return d[channel];
        case BlendFactor::OneMinusDestinationColor:
            return 255u - d[channel];
        case BlendFactor::DestinationAlpha:
            return d[3];
        case BlendFactor::OneMinusDestinationAlpha:
            return 255u - d[3];
    }
    return 0;
}

// Any factor pair, one channel at a time. Rounds the sum once, which gives
// the same results as the specialised kernels for their factor pairs.
void blendGeneral(uint32_t* target, const uint32_t* source, int count, BlendFunc f) {
    for (int i = 0; i < count; ++i) {
        uint8_t s[4], d[4], out[4];
        std::memcpy(s, &source[i], 4);
        std::memcpy(d, &target[i], 4);
        for (int c = 0; c < 4; ++c) {
            uint32_t sum =
                s[c] * factorValue(f.source, s, d, c) + d[c] * factorValue(f.destination, s, d, c);
            out[c] = uint8_t(std::min<uint32_t>(255, (sum + 127) / 255));
        }
        std::memcpy(&target[i], out, 4);
    }
}

#if defined(__SSE2__)
// Four pixels at a time, each channel widened to 16 bits. The same exact
// rounding as scalePixel, so both loops give identical results.

inline __m128i divideBy255Wide(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Every channel of four pixels times the per-pixel factor in the low 8 bits
// of each 32-bit lane of `factors`, divided by 255.
inline __m128i scaleWide(__m128i pixels, __m128i factors) {
    const __m128i zero = _mm_setzero_si128();
    factors = _mm_or_si128(factors, _mm_slli_epi32(factors, 16));
    __m128i low =
        _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(factors, factors));
    __m128i high =
        _mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(factors, factors));
    return _mm_packus_epi16(divideBy255Wide(low), divideBy255Wide(high));
}

inline __m128i inverseAlphaWide(__m128i pixels) {
    return _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(pixels, 24));
}

inline __m128i load(const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

// Eight pixels at a time where the processor has AVX2: the same arithmetic
// as the four-pixel loops (each 128-bit half unpacks and packs in place, so
// pixel order is kept). Each returns how many pixels it did; the callers
// finish the rest.
#if defined(ZESTORA_AVX2)
#define WIDE_KERNEL __attribute__((target("avx2"))) inline

bool processorHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

WIDE_KERNEL __m256i load8(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
WIDE_KERNEL void store8(uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// (y + (y >> 8)) >> 8 equals (y * 257) >> 16 for every 16-bit y, which
// is one multiply keeping the high half.
WIDE_KERNEL __m256i divideBy255x8(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
}
// Every channel times its 16-bit factor (low and high halves of the lanes).
WIDE_KERNEL __m256i scale8(__m256i pixels, __m256i lowFactors, __m256i highFactors) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), lowFactors);
    __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), highFactors);
    return _mm256_packus_epi16(divideBy255x8(low), divideBy255x8(high));
}

// target = source + target * inverse / 255 for sources that all have the
// alpha 255 - inverse (a solid colour when source is null).
WIDE_KERNEL int blendConstantOver8(uint32_t* target, const uint32_t* source, uint32_t color,
                                   int count, uint32_t inverse) {
    const __m256i factor = _mm256_set1_epi16(short(inverse));
    const __m256i solid = _mm256_set1_epi32(int(color));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = source ? load8(source + i) : solid;
        store8(target + i, _mm256_adds_epu8(s, scale8(load8(target + i), factor, factor)));
    }
    return i;
}

// Premultiplied over.
WIDE_KERNEL int blendOver8(uint32_t* target, const uint32_t* source, int count) {
    const __m256i full = _mm256_set1_epi16(255);
    // Each pixel's alpha byte spread over its four 16-bit channels.
    const __m256i lowAlpha =
        _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                         -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlpha = _mm256_add_epi8(lowAlpha, _mm256_set1_epi16(8));
    int i = 0;
    // Blocks that are all clear are skipped; the rest are blended whatever
    // they hold (an opaque pixel blends to itself): a branch per kind of
    // block costs more in mispredictions along sprite edges than it saves.
    for (; i + 8 <= count; i += 8) {
        __m256i s = load8(source + i);
        if (_mm256_testz_si256(s, s)) continue;
        __m256i low = _mm256_sub_epi16(full, _mm256_shuffle_epi8(s, lowAlpha));
        __m256i high = _mm256_sub_epi16(full, _mm256_shuffle_epi8(s, highAlpha));
        store8(target + i, _mm256_adds_epu8(s, scale8(load8(target + i), low, high)));
    }
    return i;
}

WIDE_KERNEL int tint8(uint32_t* out, const uint32_t* source, int count, uint32_t red,
                      uint32_t green, uint32_t blue, uint32_t alpha) {
    const __m256i factors = _mm256_set1_epi64x(int64_t(
        uint64_t(red) | uint64_t(green) << 16 | uint64_t(blue) << 32 | uint64_t(alpha) << 48));
    int i = 0;
    for (; i + 8 <= count; i += 8)
        store8(out + i, scale8(load8(source + i), factors, factors));
    return i;
}

// Integer magnification by 3 (mirrored when step is -1), from a texel
// boundary: eight texels make three blocks of eight pixels.
WIDE_KERNEL int triplicate8(uint32_t* __restrict out, int count, const uint32_t* __restrict row,
                            int64_t texel, int step) {
    __m256i first = _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2);
    __m256i second = _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5);
    __m256i third = _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7);
    if (step < 0) {
        const __m256i last = _mm256_set1_epi32(7);
        first = _mm256_sub_epi32(last, first);
        second = _mm256_sub_epi32(last, second);
        third = _mm256_sub_epi32(last, third);
    }
    int i = 0;
    for (; i + 24 <= count; i += 24, texel += step * 8) {
        __m256i p = load8(step > 0 ? row + texel : row + texel - 7);
        store8(out + i, _mm256_permutevar8x32_epi32(p, first));
        store8(out + i + 8, _mm256_permutevar8x32_epi32(p, second));
        store8(out + i + 16, _mm256_permutevar8x32_epi32(p, third));
    }
    return i;
}

// Integer magnification by 2 or 4 (mirrored when step is -1), from a
// texel boundary: eight pixels from 8 / factor texels per step.
WIDE_KERNEL int duplicate8(uint32_t* __restrict out, int count, const uint32_t* __restrict row,
                           int64_t texel, int factor, int step) {
    int perBlock = 8 / factor;
    __m256i index = factor == 2 ? _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)
                                : _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    if (step < 0) index = _mm256_sub_epi32(_mm256_set1_epi32(perBlock - 1), index);
    int i = 0;
    for (; i + 8 <= count; i += 8, texel += step * perBlock) {
        // The block's texels, ending at the current one when mirrored.
        const uint32_t* from = step > 0 ? row + texel : row + texel - (perBlock - 1);
        __m256i p =
            perBlock == 4
                ? _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)))
                : _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
        store8(out + i, _mm256_permutevar8x32_epi32(p, index));
    }
    return i;
}
// Texels of one row for a monotonic table of columns (any axis-aligned
// scale): where eight columns span at most sixteen texels, two loads and
// permutes give them. The loads stay inside the image row.
WIDE_KERNEL void gatherColumns8(uint32_t* __restrict out, const uint32_t* __restrict row,
                                const int32_t* texels, int count, int64_t rowLength) {
    const __m256i seven = _mm256_set1_epi32(7);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        int32_t low = std::min(texels[i], texels[i + 7]);
        int32_t high = std::max(texels[i], texels[i + 7]);
        __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        index = _mm256_sub_epi32(index, _mm256_set1_epi32(low));
        if (high - low <= 7 && low + 8 <= rowLength) {
            store8(out + i, _mm256_permutevar8x32_epi32(load8(row + low), index));
        } else if (high - low <= 15 && low + 16 <= rowLength) {
            // The permute reads the low three bits of each index.
            __m256i first = _mm256_permutevar8x32_epi32(load8(row + low), index);
            __m256i second = _mm256_permutevar8x32_epi32(load8(row + low + 8), index);
            __m256i fromSecond = _mm256_cmpgt_epi32(index, seven);
            store8(out + i, _mm256_blendv_epi8(first, second, fromSecond));
        } else {
            for (int k = i; k < i + 8; ++k)
                out[k] = row[texels[k]];
        }
    }
    for (; i < count; ++i)
        out[i] = row[texels[i]];
}
#undef WIDE_KERNEL
#else
bool processorHasAvx2() {
    return false;
}
#endif

// The eight-pixel kernels, when the fast paths are on.
inline bool wideKernels() {
    return processorHasAvx2() && fastPathsEnabled.load(std::memory_order_relaxed);
}

// Over, erase and add handle four pixels per step where SSE2 is there and
// finish (or do everything) one pixel at a time. Runs of fully transparent
// or fully opaque source pixels skip the arithmetic.
int blendOverWide([[maybe_unused]] uint32_t* target, [[maybe_unused]] const uint32_t* source,
                  [[maybe_unused]] int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i s = load(source + i);
        __m128i alpha = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            store(target + i, s);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) != 0xFFFF) {
            __m128i d = scaleWide(load(target + i), inverseAlphaWide(s));
            store(target + i, _mm_adds_epu8(s, d));
        }
    }
#endif
    return i;
}

int blendEraseWide([[maybe_unused]] uint32_t* target, [[maybe_unused]] const uint32_t* source,
                   [[maybe_unused]] int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        __m128i alpha = _mm_and_si128(load(source + i), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        store(target + i, scaleWide(load(target + i), inverseAlphaWide(alpha)));
    }
#endif
    return i;
}

int blendAddWide([[maybe_unused]] uint32_t* target, [[maybe_unused]] const uint32_t* source,
                 [[maybe_unused]] int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        store(target + i, _mm_adds_epu8(load(source + i), load(target + i)));
    }
#endif
    return i;
}

void blendRow(uint32_t* target, const uint32_t* source, int count, BlendKernel kernel,
              BlendFunc f) {
    switch (kernel) {
        case BlendKernel::Copy:
            std::memcpy(target, source, size_t(count) * 4);
            return;
        case BlendKernel::Over: {
            int done = 0;
#if defined(ZESTORA_AVX2)
            if (wideKernels()) done = blendOver8(target, source, count);
#endif
            done += blendOverWide(target + done, source + done, count - done);
            for (int i = done; i < count; ++i) {
                uint32_t s = source[i];
                uint32_t a = alphaOf(s);
                if (a == 255) {
                    target[i] = s;
                } else if (s != 0) {
                    target[i] = addSaturated(s, scalePixel(target[i], 255 - a));
                }
            }
            return;
        }
        case BlendKernel::Erase:
            for (int i = blendEraseWide(target, source, count); i < count; ++i) {
                uint32_t a = alphaOf(source[i]);
                if (a == 255) {
                    target[i] = 0;
                } else if (a != 0) {
                    target[i] = scalePixel(target[i], 255 - a);
                }
            }
            return;
        case BlendKernel::Add:
            for (int i = blendAddWide(target, source, count); i < count; ++i) {
                target[i] = addSaturated(source[i], target[i]);
            }
            return;
        case BlendKernel::General:
            blendGeneral(target, source, count, f);
            return;
    }
}

// --- tint ---------------------------------------------------------------------
// The tint colour scales r, g, b and the opacity scales all four channels of
// the premultiplied source, so a tinted texel stays a valid premultiplied
// value.

struct Tint {
    uint32_t red, green, blue, alpha;  // factors 0..255
    bool identity() const { return red == 255 && green == 255 && blue == 255 && alpha == 255; }
    bool uniform() const { return red == alpha && green == alpha && blue == alpha; }

    static Tint from(Color4B c) {
        return {divideBy255(c.r * c.a), divideBy255(c.g * c.a), divideBy255(c.b * c.a), c.a};
    }
    uint32_t apply(uint32_t p) const {
        Color4B c = unpackPixel(p);
        return packPixel({uint8_t(divideBy255(c.r * red)), uint8_t(divideBy255(c.g * green)),
                          uint8_t(divideBy255(c.b * blue)), uint8_t(divideBy255(c.a * alpha))});
    }
    // The premultiplied colour of a solid quad: the tint applied to white.
    uint32_t solidColor() const {
        return packPixel({uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)});
    }
};

void tintRow(uint32_t* out, const uint32_t* source, int count, const Tint& tint) {
    int i = 0;
#if defined(ZESTORA_AVX2)
    if (wideKernels()) {
        i = tint8(out, source, count, tint.red, tint.green, tint.blue, tint.alpha);
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i factors =
        _mm_setr_epi16(short(tint.red), short(tint.green), short(tint.blue), short(tint.alpha),
                       short(tint.red), short(tint.green), short(tint.blue), short(tint.alpha));
    for (; i + 4 <= count; i += 4) {
        __m128i p = load(source + i);
        __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factors);
        __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factors);
        store(out + i, _mm_packus_epi16(divideBy255Wide(low), divideBy255Wide(high)));
    }
#endif
    if (tint.uniform()) {
        for (; i < count; ++i)
            out[i] = scalePixel(source[i], tint.alpha);
    } else {
        for (; i < count; ++i)
            out[i] = tint.apply(source[i]);
    }
}

// --- fast paths ---------------------------------------------------------------
// Under "over" with no tint a source pixel of alpha 255 gives exactly itself
// and a pixel of all zeros leaves the target as it was, so a row is split
// into runs that are copied, skipped or blended. The blend of a pixel
// depends on that pixel alone, so blending a run gives what blending the
// whole row would.

enum class RunKind : uint8_t { Skip, Copy, Blend };

struct Run {
    int start = 0, count = 0;
    RunKind kind = RunKind::Blend;
};

inline RunKind blockKind(const uint32_t* p) {
#if defined(__SSE2__)
    __m128i s = load(p);
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xFFFF)
        return RunKind::Copy;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xFFFF) return RunKind::Skip;
    return RunKind::Blend;
#else
    if ((p[0] & p[1] & p[2] & p[3]) >> 24 == 255) return RunKind::Copy;
    if ((p[0] | p[1] | p[2] | p[3]) == 0) return RunKind::Skip;
    return RunKind::Blend;
#endif
}

// Runs in blocks of four pixels; a short tail is blended.
void findRuns(const uint32_t* row, int count, bool opaque, std::vector<Run>& runs) {
    runs.clear();
    if (opaque) {
        runs.push_back({0, count, RunKind::Copy});
        return;
    }
    auto add = [&](int start, int n, RunKind kind) {
        if (!runs.empty() && runs.back().kind == kind) {
            runs.back().count += n;
        } else {
            runs.push_back({start, n, kind});
        }
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        add(i, 4, blockKind(row + i));
    if (i < count) add(i, count - i, RunKind::Blend);
}

void writeRuns(uint32_t* target, const uint32_t* row, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.kind == RunKind::Copy) {
            std::memcpy(target + run.start, row + run.start, size_t(run.count) * 4);
        } else if (run.kind == RunKind::Blend) {
            blendRow(target + run.start, row + run.start, run.count, BlendKernel::Over,
                     BlendFunc::normal());
        }
    }
}

// What a row writes of one of a picture's kept runs (not a clear one).
RunKind kindOf(const Image::RowRuns::Run& run) {
    return run.kind == Image::RowRuns::Kind::Opaque ? RunKind::Copy : RunKind::Blend;
}

// Where each image column falls among a command's columns, whose texels
// are monotonic: before[t] is how many columns show a texel before t (at or
// after t when mirrored), for t from 0 to the image's width. Built once per
// command, so that a run's columns are two look-ups.
void columnsBefore(const int32_t* columnTexels, int count, int width, bool mirrored,
                   std::vector<int32_t>& before) {
    before.resize(size_t(width) + 1);
    int j = 0;
    if (mirrored) {
        for (int t = width; t >= 0; --t) {
            while (j < count && columnTexels[j] >= t)
                ++j;
            before[size_t(t)] = j;
        }
    } else {
        for (int t = 0; t <= width; ++t) {
            while (j < count && columnTexels[j] < t)
                ++j;
            before[size_t(t)] = j;
        }
    }
}

// The runs of image row y as runs of a sampled row of `count` columns that
// starts `skipped` columns into the command's (see columnsBefore): each
// image run covers one stretch of columns.
void mapRuns(const Image::RowRuns& table, int64_t y, const std::vector<int32_t>& before,
             bool mirrored, int64_t skipped, int count, std::vector<Run>& runs) {
    using Kind = Image::RowRuns::Kind;
    const uint32_t firstRun = table.first[size_t(y)], endRun = table.first[size_t(y) + 1];
    runs.resize(endRun - firstRun);
    Run* out = runs.data();
    auto column = [&](int32_t t) {
        return int(std::clamp<int64_t>(before[size_t(t)] - skipped, 0, count));
    };
    for (uint32_t i = firstRun; i < endRun; ++i) {
        const Image::RowRuns::Run& run = table.runs[i];
        if (run.kind == Kind::Clear) continue;
        const int32_t from = run.start, to = run.start + run.count;
        const int low = mirrored ? column(to) : column(from);
        const int high = mirrored ? column(from) : column(to);
        if (low >= high) continue;
        *out++ = {low, high - low, kindOf(run)};
    }
    runs.resize(size_t(out - runs.data()));
}

// The runs of texels [x, x + count) of image row y, as runs of a row that
// starts at texel x.
void clipRuns(const Image::RowRuns& table, int64_t y, int64_t x, int count,
              std::vector<Run>& runs) {
    using Kind = Image::RowRuns::Kind;
    const uint32_t firstRun = table.first[size_t(y)], endRun = table.first[size_t(y) + 1];
    runs.resize(endRun - firstRun);
    Run* out = runs.data();
    const int64_t end = x + count;
    for (uint32_t i = firstRun; i < endRun; ++i) {
        const Image::RowRuns::Run& run = table.runs[i];
        if (run.start >= end) break;
        int64_t from = std::max<int64_t>(x, run.start);
        int64_t to = std::min<int64_t>(end, int64_t(run.start) + run.count);
        if (from >= to || run.kind == Kind::Clear) continue;
        *out++ = {int(from - x), int(to - from), kindOf(run)};
    }
    runs.resize(size_t(out - runs.data()));
}

// "Over" of pixels that all have one alpha along a row: a solid colour
// (fades, coloured layers; source null) or an opaque picture at an opacity.
// The same arithmetic as blendRow with the one factor worked out once.
void blendConstantOver(uint32_t* target, const uint32_t* source, uint32_t color, int count) {
    uint32_t inverse = 255 - alphaOf(source ? (count > 0 ? source[0] : 0) : color);
    if (inverse == 0) {
        if (source)
            std::memcpy(target, source, size_t(count) * 4);
        else
            std::fill(target, target + count, color);
        return;
    }
    if (!source && color == 0) return;
    int i = 0;
#if defined(ZESTORA_AVX2)
    if (wideKernels()) i = blendConstantOver8(target, source, color, count, inverse);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(short(inverse));
    const __m128i solid = _mm_set1_epi32(int(color));
    for (; i + 4 <= count; i += 4) {
        __m128i d = load(target + i);
        __m128i low = divideBy255Wide(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), factor));
        __m128i high = divideBy255Wide(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), factor));
        store(target + i,
              _mm_adds_epu8(source ? load(source + i) : solid, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < count; ++i)
        target[i] = addSaturated(source ? source[i] : color, scalePixel(target[i], inverse));
}

// Columns where target pixel i takes texel first + step * ((i + phase) /
// factor): integer magnification, or its mirror, repeats every texel
// `factor` times.
struct Repeat {
    int factor = 0, phase = 0, step = 0;
    int32_t first = 0;
};

// The repeat that gives exactly these texels, if there is one.
std::optional<Repeat> repeatOf(const int32_t* texels, int count) {
    int change = 1;
    while (change < count && texels[change] == texels[0])
        ++change;
    if (change >= count) return std::nullopt;
    int step = texels[change] - texels[0];
    if (step != 1 && step != -1) return std::nullopt;
    int next = change + 1;
    while (next < count && texels[next] == texels[change])
        ++next;
    // Too few columns to tell the factor: the plain gather is as quick.
    if (next >= count) return std::nullopt;
    int factor = next - change;
    if (change > factor) return std::nullopt;
    Repeat repeat{factor, factor - change, step, texels[0]};
    for (int i = 0; i < count; ++i) {
        if (texels[i] != repeat.first + step * ((i + repeat.phase) / factor)) return std::nullopt;
    }
    return repeat;
}

// The texels of one row for the repeat's columns.
void duplicateTexels(uint32_t* __restrict out, int count, const uint32_t* __restrict row,
                     const Repeat& r) {
    if (r.factor == 1 && r.step == 1) {
        std::memcpy(out, row + r.first, size_t(count) * 4);
        return;
    }
    int i = 0;
    int64_t texel = r.first;
    int left = r.factor - r.phase;  // pixels still to take the current texel
    auto one = [&] {
        out[i++] = row[texel];
        if (--left == 0) {
            texel += r.step;
            left = r.factor;
        }
    };
#if defined(ZESTORA_AVX2)
    if (r.factor >= 2 && r.factor <= 4 && wideKernels()) {
        while (left < r.factor && i < count)
            one();
        int done = r.factor == 3 ? triplicate8(out + i, count - i, row, texel, r.step)
                                 : duplicate8(out + i, count - i, row, texel, r.factor, r.step);
        i += done;
        texel += r.step * (done / r.factor);
    }
#endif
#if defined(__SSE2__)
    if (r.factor == 2 && i == 0) {
        // Doubling, four texels to eight pixels; from an even texel boundary.
        if (r.phase == 1) {
            out[i++] = row[texel];
            texel += r.step;
        }
        if (r.step == 1) {
            for (; i + 8 <= count; i += 8, texel += 4) {
                __m128i p = load(row + texel);
                store(out + i, _mm_unpacklo_epi32(p, p));
                store(out + i + 4, _mm_unpackhi_epi32(p, p));
            }
        } else {
            for (; i + 8 <= count; i += 8, texel -= 4) {
                __m128i p = _mm_shuffle_epi32(load(row + texel - 3), _MM_SHUFFLE(0, 1, 2, 3));
                store(out + i, _mm_unpacklo_epi32(p, p));
                store(out + i + 4, _mm_unpackhi_epi32(p, p));
            }
        }
        left = 2;
    }
#endif
    while (i < count)
        one();
}

// The texels of one row for a table of columns.
void gatherColumns(uint32_t* __restrict out, const uint32_t* __restrict row, const int32_t* texels,
                   int count, [[maybe_unused]] int64_t rowLength) {
#if defined(ZESTORA_AVX2)
    if (wideKernels()) {
        gatherColumns8(out, row, texels, count, rowLength);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        out[i] = row[texels[i]];
}

// --- command set-up -------------------------------------------------------------

// Integer rectangle as half-open ranges; 64-bit so that sums of user
// supplied ints cannot overflow.
struct Bounds {
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty() const { return minX >= maxX || minY >= maxY; }
};

Bounds intersect(Bounds a, Bounds b) {
    return {std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX),
            std::min(a.maxY, b.maxY)};
}

Bounds boundsOf(const PixelRect& r) {
    return {r.x, r.y, int64_t(r.x) + r.width, int64_t(r.y) + r.height};
}

// Rows shared by every command one thread draws (one command draws at a
// time); they keep their storage between commands and frames.
struct Scratch {
    std::vector<uint32_t> tinted, sampled;
    std::vector<Run> runs;
    std::vector<Bounds> parts;
};

enum class Path : uint8_t { Translated, AxisAligned, General };

// Everything a geometry path needs, resolved once per command; the rows
// are then drawn in one or more ranges (see drawRows).
struct Setup {
    Image* target = nullptr;
    // Texels are read at image coordinates inside `texels`; null pixels
    // means a solid quad whose texels are all `solid`.
    const uint32_t* pixels = nullptr;
    const Image* image = nullptr;
    int64_t stride = 0;
    Bounds texels{};
    // Region origin in image coordinates: image = region + origin.
    double originX = 0, originY = 0;
    uint32_t solid = 0;
    bool sourceOpaque = false;
    // Target pixels that may be written: clip, target and the transformed
    // region's box.
    Bounds area{};
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Tint tint{};
    BlendKernel kernel = BlendKernel::Over;
    BlendFunc blend{};
    Path path = Path::General;
    // Axis-aligned scale only, resolved once: the texel of each target
    // column in [firstColumn, lastColumn) and its repeat, and the texel of
    // each target row in [firstRow, lastRow) (from the area's first row).
    std::vector<int32_t> columnTexels{};
    int64_t firstColumn = 0, lastColumn = 0;
    std::optional<Repeat> repeat{};
    std::vector<int32_t> rowTexels{};
    int64_t firstRow = 0, lastRow = 0;
    // Unscaled or axis-aligned translucent pictures drawn "over" untinted:
    // the picture's row runs (what to copy, skip or blend).
    const Image::RowRuns* imageRuns = nullptr;
    // With the row runs: the columns' texels decrease, and where each
    // image column falls among the columns (columnsBefore).
    bool mirrored = false;
    std::vector<int32_t> runColumns{};
    // Target pixels the command sets whatever they held (drawAll only;
    // empty when none are known).
    Bounds hides{};

    uint32_t* row(int64_t y) const { return target->data() + y * target->width(); }

    // Tints `count` source pixels (into the scratch row when needed) and
    // blends them into the target row at x.
    void emit(Scratch& scratch, int64_t y, int64_t x, const uint32_t* source, int count) const {
        if (count <= 0) return;
        if (!tint.identity()) {
            tintRow(scratch.tinted.data(), source, count, tint);
            source = scratch.tinted.data();
        }
        blendRow(row(y) + x, source, count, kernel, blend);
    }
};

// Pixel index range [first, last) whose centres lie in [low, high] (real
// target coordinates), widened by one pixel each side and clamped to
// [minimum, maximum). The callers test the exact edges themselves.
std::pair<int64_t, int64_t> candidatePixels(double low, double high, int64_t minimum,
                                            int64_t maximum) {
    double first = std::floor(low - 0.5) - 1;
    double last = std::ceil(high - 0.5) + 2;
    first = std::clamp(first, double(minimum), double(maximum));
    last = std::clamp(last, double(minimum), double(maximum));
    return {int64_t(first), int64_t(last)};
}

// --- translation only -------------------------------------------------------------
// Pixel X takes texel floor(X + 0.5 - tx) + originX = X + shift: one integer
// shift per axis, rows are copied or blended as runs.

struct Shift {
    int64_t x, y;
};

Shift translationShift(const Setup& s) {
    return {int64_t(std::floor(0.5 - s.tx + s.originX)),
            int64_t(std::floor(0.5 - s.ty + s.originY))};
}

// The target pixels a translated command covers.
Bounds translatedCover(const Setup& s, Shift shift) {
    Bounds covered{s.texels.minX - shift.x, s.texels.minY - shift.y, s.texels.maxX - shift.x,
                   s.texels.maxY - shift.y};
    return intersect(covered, s.area);
}

Bounds translatedCover(const Setup& s) {
    return translatedCover(s, translationShift(s));
}

void drawTranslated(const Setup& s, Bounds part, Scratch& scratch) {
    const Shift shift = translationShift(s);
    const int64_t shiftX = shift.x, shiftY = shift.y;
    Bounds area = intersect(translatedCover(s, shift), part);
    if (area.empty()) return;
    int count = int(area.maxX - area.minX);

    if (s.pixels == nullptr) {
        if (fastPathsEnabled.load(std::memory_order_relaxed) && s.kernel == BlendKernel::Over) {
            for (int64_t y = area.minY; y < area.maxY; ++y)
                blendConstantOver(s.row(y) + area.minX, nullptr, s.solid, count);
            return;
        }
        scratch.sampled.assign(size_t(count), s.solid);
        for (int64_t y = area.minY; y < area.maxY; ++y)
            s.emit(scratch, y, area.minX, scratch.sampled.data(), count);
        return;
    }
    bool copyRows = s.tint.identity() && (s.kernel == BlendKernel::Copy ||
                                          (s.kernel == BlendKernel::Over && s.sourceOpaque));
    for (int64_t y = area.minY; y < area.maxY; ++y) {
        const uint32_t* source = s.pixels + (y + shiftY) * s.stride + (area.minX + shiftX);
        if (s.imageRuns) {
            clipRuns(*s.imageRuns, y + shiftY, area.minX + shiftX, count, scratch.runs);
            writeRuns(s.row(y) + area.minX, source, scratch.runs);
        } else if (copyRows) {
            std::memcpy(s.row(y) + area.minX, source, size_t(count) * 4);
        } else {
            s.emit(scratch, y, area.minX, source, count);
        }
    }
}

// --- axis-aligned scale (and mirror) ---------------------------------------------
// x and y map independently: one texel column per target column and one
// texel row per target row, looked up in tables.

// Texel index per target pixel in [from, to) along one axis (into texel,
// from index 0), and the covered sub-range [first, last). Coverage along an
// axis is one interval because the mapping is monotonic.
void mapAxis(int64_t from, int64_t to, double scale, double offset, double origin, int64_t minTexel,
             int64_t maxTexel, std::vector<int32_t>& texel, int64_t& first, int64_t& last) {
    first = to;
    last = from;
    texel.resize(size_t(std::max<int64_t>(0, to - from)));
    for (int64_t p = from; p < to; ++p) {
        double u = (double(p) + 0.5 - offset) / scale + origin;
        if (!(u >= double(minTexel) && u < double(maxTexel))) continue;
        int64_t t = std::clamp(int64_t(std::floor(u)), minTexel, maxTexel - 1);
        texel[size_t(p - from)] = int32_t(t);
        first = std::min(first, p);
        last = std::max(last, p + 1);
    }
}

// The columns' texels and what follows from them, once per command.
void prepareAxisAligned(Setup& s) {
    mapAxis(s.area.minX, s.area.maxX, s.a, s.tx, s.originX, s.texels.minX, s.texels.maxX,
            s.columnTexels, s.firstColumn, s.lastColumn);
    if (s.firstColumn >= s.lastColumn) return;
    // Only the covered columns are kept.
    s.columnTexels.erase(s.columnTexels.begin(),
                         s.columnTexels.begin() + (s.firstColumn - s.area.minX));
    mapAxis(s.area.minY, s.area.maxY, s.d, s.ty, s.originY, s.texels.minY, s.texels.maxY,
            s.rowTexels, s.firstRow, s.lastRow);
    int count = int(s.lastColumn - s.firstColumn);
    if (fastPathsEnabled.load(std::memory_order_relaxed) && s.pixels != nullptr)
        s.repeat = repeatOf(s.columnTexels.data(), count);
    // The picture's runs are mapped to the target's columns once per texel
    // row.
    if (s.imageRuns) {
        s.mirrored = s.columnTexels[0] > s.columnTexels[size_t(count) - 1];
        columnsBefore(s.columnTexels.data(), count, s.image->width(), s.mirrored, s.runColumns);
    }
}

void drawAxisAligned(const Setup& s, Bounds part, Scratch& scratch) {
    const int64_t firstColumn = std::max(s.firstColumn, part.minX);
    const int64_t lastColumn = std::min(s.lastColumn, part.maxX);
    if (firstColumn >= lastColumn) return;
    const int64_t firstRow = std::max(s.firstRow, part.minY);
    const int64_t lastRow = std::min(s.lastRow, part.maxY);
    if (firstRow >= lastRow) return;
    const int count = int(lastColumn - firstColumn);
    const int64_t skipped = firstColumn - s.firstColumn;
    const int32_t* columnTexels = s.columnTexels.data() + skipped;
    std::optional<Repeat> repeat = s.repeat;
    if (repeat && skipped > 0) {
        // Column i of the part is column i + skipped of the whole.
        int64_t along = skipped + repeat->phase;
        repeat->first += int32_t(repeat->step * (along / repeat->factor));
        repeat->phase = int(along % repeat->factor);
    }
    const Image::RowRuns* imageRuns = s.imageRuns;

    bool fast = fastPathsEnabled.load(std::memory_order_relaxed);
    // The eight-pixel over copies and skips whole blocks itself, quicker
    // than splitting rows into runs first.
    bool useRuns = fast && !imageRuns && s.tint.identity() && s.kernel == BlendKernel::Over &&
                   !(s.pixels != nullptr && wideKernels());
    bool opaque = s.sourceOpaque;
    bool tintOnce = fast && s.pixels != nullptr && !s.tint.identity();
    // Opaque texels, untinted, replace the target: sampled straight into
    // the first target row of a texel row and copied from it to the rest.
    bool copyRows = fast && s.pixels != nullptr && opaque && s.tint.identity() &&
                    (s.kernel == BlendKernel::Over || s.kernel == BlendKernel::Copy);
    // Opaque texels at one opacity all have that alpha once tinted.
    bool constantAlpha = tintOnce && opaque && s.kernel == BlendKernel::Over;
    std::vector<Run>& runs = scratch.runs;
    std::vector<uint32_t>& sampled = scratch.sampled;
    // Pictures sample into it row by row; a solid quad's texels are its colour.
    if (s.pixels == nullptr) {
        sampled.assign(size_t(count), s.solid);
    } else if (!copyRows) {
        sampled.resize(size_t(count));
    }

    int64_t sampledRow = -1;
    const uint32_t* copiedRow = nullptr;
    for (int64_t y = firstRow; y < lastRow; ++y) {
        int64_t texelRow = s.rowTexels[size_t(y - s.area.minY)];
        uint32_t* out = s.row(y) + firstColumn;
        if (copyRows) {
            if (texelRow == sampledRow) {
                std::memcpy(out, copiedRow, size_t(count) * 4);
                continue;
            }
            const uint32_t* source = s.pixels + texelRow * s.stride;
            if (repeat) {
                duplicateTexels(out, count, source, *repeat);
            } else {
                gatherColumns(out, source, columnTexels, count, s.stride);
            }
            copiedRow = out;
            sampledRow = texelRow;
            continue;
        }
        // Magnified rows repeat: sample a texel row once.
        if (s.pixels != nullptr && texelRow != sampledRow) {
            const uint32_t* source = s.pixels + texelRow * s.stride;
            if (repeat) {
                duplicateTexels(sampled.data(), count, source, *repeat);
            } else {
                gatherColumns(sampled.data(), source, columnTexels, count, s.stride);
            }
            // Tinted once per texel row, not once per target row.
            if (tintOnce) tintRow(sampled.data(), sampled.data(), count, s.tint);
            if (useRuns) findRuns(sampled.data(), count, opaque, runs);
            if (imageRuns)
                mapRuns(*imageRuns, texelRow, s.runColumns, s.mirrored, skipped, count, runs);
            sampledRow = texelRow;
        }
        if (imageRuns) {
            writeRuns(out, sampled.data(), runs);
        } else if (useRuns && s.pixels == nullptr) {
            blendConstantOver(out, nullptr, s.solid, count);
        } else if (useRuns) {
            writeRuns(out, sampled.data(), runs);
        } else if (constantAlpha) {
            blendConstantOver(out, sampled.data(), 0, count);
        } else if (tintOnce) {
            blendRow(out, sampled.data(), count, s.kernel, s.blend);
        } else {
            s.emit(scratch, y, firstColumn, sampled.data(), count);
        }
    }
}

// --- general affine ---------------------------------------------------------------
// Per row, the covered span is solved from the inverse transform in double
// precision, then walked with 32.32 fixed-point texel coordinates. The span
// is trimmed with the same fixed-point values that the sampling loop uses,
// so the covered set and the texels read always agree.

constexpr double fixedOne = 4294967296.0;

// Rounds down, so a fixed-point value is negative exactly when v is.
int64_t toFixed(double v) {
    return int64_t(std::floor(std::clamp(v * fixedOne, -0x1p62, 0x1p62)));
}

// Narrows [low, high] to the real x where low <= slope * x + offset < high
// holds for [minimum, maximum); false when no x does.
bool constrain(double slope, double offset, double minimum, double maximum, double& low,
               double& high) {
    if (slope == 0) return offset >= minimum && offset < maximum;
    double first = (minimum - offset) / slope;
    double second = (maximum - offset) / slope;
    low = std::max(low, std::min(first, second));
    high = std::min(high, std::max(first, second));
    return low <= high;
}

// Texels along one line of the source, for a span already known to be
// inside (so u and v are never negative). The wide loop does the same
// integer arithmetic two pixels per register.
void gatherLine(uint32_t* __restrict out, int count, const uint32_t* __restrict pixels,
                int64_t stride, int64_t u, int64_t v, int64_t stepU, int64_t stepV) {
    int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i strides = _mm_set1_epi64x(stride);
    __m128i u01 = _mm_set_epi64x(u + stepU, u), v01 = _mm_set_epi64x(v + stepV, v);
    __m128i u23 = _mm_add_epi64(u01, _mm_set1_epi64x(2 * stepU));
    __m128i v23 = _mm_add_epi64(v01, _mm_set1_epi64x(2 * stepV));
    const __m128i stepU4 = _mm_set1_epi64x(4 * stepU), stepV4 = _mm_set1_epi64x(4 * stepV);
    for (; i + 4 <= count; i += 4) {
        __m128i index01 =
            _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(v01, 32), strides), _mm_srli_epi64(u01, 32));
        __m128i index23 =
            _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(v23, 32), strides), _mm_srli_epi64(u23, 32));
        out[i] = pixels[_mm_cvtsi128_si64(index01)];
        out[i + 1] = pixels[_mm_cvtsi128_si64(_mm_unpackhi_epi64(index01, index01))];
        out[i + 2] = pixels[_mm_cvtsi128_si64(index23)];
        out[i + 3] = pixels[_mm_cvtsi128_si64(_mm_unpackhi_epi64(index23, index23))];
        u01 = _mm_add_epi64(u01, stepU4), v01 = _mm_add_epi64(v01, stepV4);
        u23 = _mm_add_epi64(u23, stepU4), v23 = _mm_add_epi64(v23, stepV4);
    }
    u += int64_t(i) * stepU;
    v += int64_t(i) * stepV;
#endif
    for (; i < count; ++i) {
        out[i] = pixels[(v >> 32) * stride + (u >> 32)];
        u += stepU;
        v += stepV;
    }
}

void drawGeneral(const Setup& s, int64_t fromY, int64_t toY, Scratch& scratch) {
    double determinant = s.a * s.d - s.b * s.c;
    // Inverse, with the region origin folded in: target -> image coordinates.
    double ia = s.d / determinant, ib = -s.b / determinant;
    double ic = -s.c / determinant, id = s.a / determinant;
    double itx = (s.c * s.ty - s.d * s.tx) / determinant + s.originX;
    double ity = (s.b * s.tx - s.a * s.ty) / determinant + s.originY;
    // A texel step of more than 2^20 per pixel is a sprite shrunk far below
    // one pixel; refusing it keeps the fixed-point values in range.
    if (!(std::max({std::abs(ia), std::abs(ib), std::abs(ic), std::abs(id)}) < 0x1p20)) return;
    if (s.texels.maxX > (int64_t(1) << 30) || s.texels.maxY > (int64_t(1) << 30)) return;

    const int64_t minU = s.texels.minX << 32, maxU = s.texels.maxX << 32;
    const int64_t minV = s.texels.minY << 32, maxV = s.texels.maxY << 32;
    const int64_t stepU = std::llround(ia * fixedOne), stepV = std::llround(ib * fixedOne);
    auto inside = [&](int64_t u, int64_t v) {
        return u >= minU && u < maxU && v >= minV && v < maxV;
    };

    // A picture samples into the row; a solid quad's texels are its colour.
    std::vector<uint32_t>& sampled = scratch.sampled;
    if (s.pixels == nullptr) {
        sampled.assign(size_t(s.area.maxX - s.area.minX), s.solid);
    } else {
        sampled.resize(size_t(s.area.maxX - s.area.minX));
    }
    for (int64_t y = std::max(fromY, s.area.minY); y < std::min(toY, s.area.maxY); ++y) {
        double centerY = double(y) + 0.5;
        double rowU = ic * centerY + itx, rowV = id * centerY + ity;
        double low = double(s.area.minX), high = double(s.area.maxX);
        if (!constrain(ia, rowU, double(s.texels.minX), double(s.texels.maxX), low, high) ||
            !constrain(ib, rowV, double(s.texels.minY), double(s.texels.maxY), low, high)) {
            continue;
        }
        auto [first, last] = candidatePixels(low, high, s.area.minX, s.area.maxX);
        if (first >= last) continue;

        double startX = double(first) + 0.5;
        int64_t u = toFixed(ia * startX + rowU), v = toFixed(ib * startX + rowV);
        while (first < last && !inside(u, v)) {
            ++first;
            u += stepU;
            v += stepV;
        }
        if (first >= last) continue;
        int64_t endU = 0, endV = 0, steps = last - 1 - first;
        if (__builtin_mul_overflow(steps, stepU, &endU) ||
            __builtin_mul_overflow(steps, stepV, &endV) || __builtin_add_overflow(endU, u, &endU) ||
            __builtin_add_overflow(endV, v, &endV)) {
            continue;
        }
        while (last > first && !inside(endU, endV)) {
            --last;
            endU -= stepU;
            endV -= stepV;
        }
        int count = int(last - first);
        if (s.pixels != nullptr) {
            gatherLine(sampled.data(), count, s.pixels, s.stride, u, v, stepU, stepV);
        }
        s.emit(scratch, y, first, sampled.data(), count);
    }
}

bool allFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// Resolves everything about a command that does not depend on which rows
// are drawn. `image` is the command's image, or a copy of it when that is
// the target itself. False when the command draws nothing.
bool prepare(Setup& s, Image& target, const DrawCommand& command, const Image* image) {
    // Opacity 0 changes nothing whatever the blend.
    if (target.empty() || command.tint.a == 0) return false;
    const bool selfCopy = image != command.image;

    // A fresh set-up that keeps the storage of its tables.
    std::vector<int32_t> columns = std::move(s.columnTexels);
    std::vector<int32_t> rows = std::move(s.rowTexels);
    std::vector<int32_t> runColumns = std::move(s.runColumns);
    s = Setup{};
    s.columnTexels = std::move(columns);
    s.rowTexels = std::move(rows);
    s.runColumns = std::move(runColumns);
    s.target = &target;
    s.kernel = kernelFor(command.blend);
    s.blend = command.blend;
    s.tint = Tint::from(command.tint);
    Bounds region;
    if (image != nullptr) {
        if (image->empty()) return false;
        PixelRect source = command.source;
        if (source.width == 0) source = {0, 0, image->width(), image->height()};
        if (source.width <= 0 || source.height <= 0) return false;
        region = boundsOf(source);
        s.texels = intersect(region, {0, 0, image->width(), image->height()});
        s.pixels = image->data();
        s.image = image;
        s.stride = image->width();
        s.sourceOpaque = image->isOpaque();
    } else {
        if (command.source.width <= 0 || command.source.height <= 0) return false;
        // Larger than any target; keeps the texel coordinates small.
        constexpr int64_t largestQuad = int64_t(1) << 24;
        region = {0, 0, std::min<int64_t>(command.source.width, largestQuad),
                  std::min<int64_t>(command.source.height, largestQuad)};
        s.texels = region;
        s.solid = s.tint.solidColor();
        s.tint = {255, 255, 255, 255};
    }
    // Texels outside the known content are transparent black, which leaves
    // the target as it was under these kernels. Only the paths that map
    // each pixel on its own may skip them: the general one steps from each
    // row's first pixel. A target drawn into itself may have been drawn
    // into since the box was taken.
    bool skipsClear = s.kernel == BlendKernel::Over || s.kernel == BlendKernel::Erase ||
                      s.kernel == BlendKernel::Add;
    if (command.content && image != nullptr && !selfCopy && skipsClear &&
        command.transform.b == 0 && command.transform.c == 0 &&
        fastPathsEnabled.load(std::memory_order_relaxed)) {
        s.texels = intersect(s.texels, boundsOf(*command.content));
    }
    if (s.texels.empty()) return false;
    s.originX = double(region.minX);
    s.originY = double(region.minY);

    const Affine& t = command.transform;
    s.a = t.a, s.b = t.b, s.c = t.c, s.d = t.d, s.tx = t.tx, s.ty = t.ty;
    double determinant = s.a * s.d - s.b * s.c;
    if (!allFinite({s.a, s.b, s.c, s.d, s.tx, s.ty, determinant}) || determinant == 0) return false;

    // Box of the drawable texels in target space.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int corner = 0; corner < 4; ++corner) {
        double x = double((corner & 1) ? s.texels.maxX : s.texels.minX) - s.originX;
        double y = double((corner & 2) ? s.texels.maxY : s.texels.minY) - s.originY;
        double px = s.a * x + s.c * y + s.tx, py = s.b * x + s.d * y + s.ty;
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    if (!allFinite({minX, minY, maxX, maxY})) return false;

    Bounds clip = {0, 0, target.width(), target.height()};
    if (command.clip.width != 0) clip = intersect(clip, boundsOf(command.clip));
    auto [firstX, lastX] = candidatePixels(minX, maxX, clip.minX, clip.maxX);
    auto [firstY, lastY] = candidatePixels(minY, maxY, clip.minY, clip.maxY);
    s.area = {firstX, firstY, lastX, lastY};
    if (s.area.empty()) return false;

    if (s.b == 0 && s.c == 0) {
        // Opaque pictures are copied whole; a translucent one goes by its runs.
        if (fastPathsEnabled.load(std::memory_order_relaxed) && s.image && !s.sourceOpaque &&
            s.tint.identity() && s.kernel == BlendKernel::Over)
            s.imageRuns = s.image->rowRuns();
        if (s.a == 1 && s.d == 1) {
            s.path = Path::Translated;
        } else {
            s.path = Path::AxisAligned;
            prepareAxisAligned(s);
        }
    } else {
        s.path = Path::General;
    }
    return true;
}

// The pixels a prepared command replaces outright: an opaque (or copied)
// source at full opacity, unrotated. Where a later command does so, what an
// earlier one draws is never seen.
Bounds hiddenBy(const Setup& s) {
    if (!fastPathsEnabled.load(std::memory_order_relaxed)) return {};
    // A solid quad carries its opacity in its colour, a picture in its tint.
    bool opaque =
        s.pixels == nullptr ? alphaOf(s.solid) == 255 : s.sourceOpaque && s.tint.alpha == 255;
    if (s.kernel != BlendKernel::Copy && !(s.kernel == BlendKernel::Over && opaque)) return {};
    if (s.pixels != nullptr && s.tint.alpha != 255) return {};
    if (s.path == Path::Translated) return translatedCover(s);
    if (s.path != Path::AxisAligned || s.firstColumn >= s.lastColumn) return {};
    return {s.firstColumn, s.firstRow, s.lastColumn, s.lastRow};
}

PixelRect areaOf(const Setup& s) {
    return {int(s.area.minX), int(s.area.minY), int(s.area.maxX - s.area.minX),
            int(s.area.maxY - s.area.minY)};
}

// Draws the part of the prepared command inside `part`. Rows never depend
// on one another, and neither do the columns of the unrotated paths, so
// drawing a command in pieces gives the pixels drawing it whole would. The
// general path steps along each row from its first pixel: it takes whole
// rows (part's columns are ignored).
void drawPart(const Setup& s, Bounds part, Scratch& scratch) {
    part = intersect(part, s.area);
    if (part.empty()) return;
    scratch.tinted.resize(size_t(s.area.maxX - s.area.minX));
    switch (s.path) {
        case Path::Translated:
            drawTranslated(s, part, scratch);
            return;
        case Path::AxisAligned:
            drawAxisAligned(s, part, scratch);
            return;
        case Path::General:
            drawGeneral(s, part.minY, part.maxY, scratch);
            return;
    }
}

// Narrows what command `s` draws of one band to what the commands after it
// leave visible: `hidden` is a stretch of columns, across every row of the
// band, that later commands replace. False when nothing is left to draw.
bool visiblePart(const Setup& s, Bounds hidden, Bounds& part) {
    part = intersect(part, s.area);
    if (part.empty()) return false;
    if (hidden.empty()) return true;
    if (hidden.minX <= part.minX && hidden.maxX >= part.maxX) return false;
    // Whole rows only on the general path; elsewhere one end may be cut.
    if (s.path == Path::General) return true;
    if (hidden.minX <= part.minX && hidden.maxX > part.minX) part.minX = hidden.maxX;
    if (hidden.maxX >= part.maxX && hidden.minX < part.maxX) part.maxX = hidden.minX;
    return true;
}

// Each thread draws one command at a time with these.
thread_local Scratch threadScratch;
thread_local std::vector<Setup> threadSetups;

// Rows per band: about 256 KiB of target, which stays in the processor's
// cache while every command of the band is drawn into it.
constexpr int64_t kBandBytes = 256 * 1024;

}  // namespace

// --- draw ---------------------------------------------------------------------------

PixelRect draw(Image& target, const DrawCommand& command) {
    std::optional<Image> selfCopy;
    const Image* image = command.image;
    if (image == &target) {
        selfCopy = target;
        image = &*selfCopy;
    }
    if (threadSetups.empty()) threadSetups.emplace_back();
    Setup& s = threadSetups.front();
    if (!prepare(s, target, command, image)) return {};
    drawPart(s, s.area, threadScratch);
    return areaOf(s);
}

PixelRect drawAll(Image& target, std::span<const DrawCommand* const> commands) {
    int64_t minX = target.width(), minY = target.height(), maxX = 0, maxY = 0;
    auto grow = [&](const DrawCommand& command, PixelRect changed) {
        // With a source factor of zero a transparent black pixel stays so.
        if (changed.width <= 0 || command.blend.source == BlendFactor::Zero) return;
        minX = std::min<int64_t>(minX, changed.x);
        minY = std::min<int64_t>(minY, changed.y);
        maxX = std::max<int64_t>(maxX, int64_t(changed.x) + changed.width);
        maxY = std::max<int64_t>(maxY, int64_t(changed.y) + changed.height);
    };
    auto box = [&]() -> PixelRect {
        if (minX >= maxX || minY >= maxY) return {};
        return {int(minX), int(minY), int(maxX - minX), int(maxY - minY)};
    };

    const int64_t bandRows =
        std::max<int64_t>(8, kBandBytes / std::max<int64_t>(1, int64_t(target.width()) * 4));
    // A command that reads the target needs every earlier command drawn
    // everywhere first; a target of a band or two gains nothing.
    bool banded = fastPathsEnabled.load(std::memory_order_relaxed) &&
                  target.height() > 2 * bandRows &&
                  std::none_of(commands.begin(), commands.end(),
                               [&](const DrawCommand* c) { return c->image == &target; });
    if (!banded) {
        for (const DrawCommand* command : commands)
            grow(*command, draw(target, *command));
        return box();
    }

    std::vector<Setup>& setups = threadSetups;
    if (setups.size() < commands.size()) setups.resize(commands.size());
    size_t prepared = 0;
    for (const DrawCommand* command : commands) {
        Setup& s = setups[prepared];
        if (!prepare(s, target, *command, command->image)) continue;
        grow(*command, areaOf(s));
        s.hides = hiddenBy(s);
        ++prepared;
    }
    std::vector<Bounds>& parts = threadScratch.parts;
    parts.resize(prepared);
    for (int64_t top = 0; top < target.height(); top += bandRows) {
        const int64_t bottom = std::min<int64_t>(top + bandRows, target.height());
        // From the last command back: the columns that the commands after
        // each one replace across the whole band, kept as one stretch.
        Bounds hidden{};
        for (size_t i = prepared; i-- > 0;) {
            const Setup& s = setups[i];
            parts[i] = {0, top, target.width(), bottom};
            if (!visiblePart(s, hidden, parts[i])) parts[i] = {};
            const Bounds& h = s.hides;
            if (h.minY > top || h.maxY < bottom || h.empty()) continue;
            if (hidden.empty() || (h.minX <= hidden.maxX && h.maxX >= hidden.minX)) {
                hidden = hidden.empty() ? Bounds{h.minX, top, h.maxX, bottom}
                                        : Bounds{std::min(h.minX, hidden.minX), top,
                                                 std::max(h.maxX, hidden.maxX), bottom};
            } else if (h.maxX - h.minX > hidden.maxX - hidden.minX) {
                hidden = {h.minX, top, h.maxX, bottom};
            }
        }
        for (size_t i = 0; i < prepared; ++i) {
            if (!parts[i].empty()) drawPart(setups[i], parts[i], threadScratch);
        }
    }
    return box();
}

bool coversTarget(const Image& target, const DrawCommand& command) {
    if (!fastPathsEnabled.load(std::memory_order_relaxed)) return false;
    if (target.empty() || command.image == &target || command.tint.a != 255) return false;
    BlendKernel kernel = kernelFor(command.blend);
    const Image* image = command.image;
    if (kernel != BlendKernel::Copy &&
        !(kernel == BlendKernel::Over && (image == nullptr || image->isOpaque()))) {
        return false;
    }
    Bounds whole{0, 0, target.width(), target.height()};
    if (command.clip.width != 0) {
        Bounds clip = boundsOf(command.clip);
        if (clip.minX > 0 || clip.minY > 0 || clip.maxX < whole.maxX || clip.maxY < whole.maxY)
            return false;
    }
    const Affine& t = command.transform;
    if (t.b != 0 || t.c != 0 || !allFinite({t.a, t.d, t.tx, t.ty}) || t.a == 0 || t.d == 0)
        return false;

    Bounds region, texels;
    if (image != nullptr) {
        if (image->empty()) return false;
        PixelRect source = command.source;
        if (source.width == 0) source = {0, 0, image->width(), image->height()};
        if (source.width <= 0 || source.height <= 0) return false;
        region = boundsOf(source);
        texels = intersect(region, {0, 0, image->width(), image->height()});
    } else {
        if (command.source.width <= 0 || command.source.height <= 0) return false;
        region = texels = {0, 0, command.source.width, command.source.height};
    }
    if (texels.empty()) return false;
    // The same texel arithmetic as the drawing paths; the mapping is
    // monotonic, so the first and last pixel of each axis decide.
    auto axisCovered = [&](double scale, double offset, int64_t origin, int64_t minTexel,
                           int64_t maxTexel, int64_t pixels) {
        for (int64_t p : {int64_t(0), pixels - 1}) {
            if (t.a == 1 && t.d == 1) {
                int64_t texel = p + int64_t(std::floor(0.5 - offset + double(origin)));
                if (texel < minTexel || texel >= maxTexel) return false;
            } else {
                double u = (double(p) + 0.5 - offset) / scale + double(origin);
                if (!(u >= double(minTexel) && u < double(maxTexel))) return false;
            }
        }
        return true;
    };
    return axisCovered(t.a, t.tx, region.minX, texels.minX, texels.maxX, whole.maxX) &&
           axisCovered(t.d, t.ty, region.minY, texels.minY, texels.maxY, whole.maxY);
}

void setRasterizerFastPaths(bool enabled) {
    fastPathsEnabled.store(enabled);
}

bool rasterizerFastPaths() {
    return fastPathsEnabled.load();
}

void clear(Image& target, Color4B straightColor) {
    target.fill(straightColor);
}

}  // namespace engine
