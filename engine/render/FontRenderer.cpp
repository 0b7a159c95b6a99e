/*
 * Text is decoded to code points, each matched with a face and an advance, wrapped into lines and
 * measured in points; rendering repeats that layout, draws coverage masks at pixel size and
 * colours them at the end. The public calls share one cache of faces, which owns the FT_Face
 * pointers that glyphs borrow. Rendering changes a face's current size and its glyph slot, so
 * calls on one library must not overlap in time. Measuring reads unscaled metrics and does not
 * depend on the size an earlier render left behind. When no face is usable, the same path runs
 * with null faces and ends in drawn boxes.
 */
#include "engine/render/FontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Sections: UTF-8, style clean-up, faces, layout (glyphs, wrapping, lines),
// rasterising (glyph bitmaps, built-in boxes, composing), FontLibrary.
//
// Layout works in points from unscaled font units, so measureText and
// renderText agree at every pixel scale; only the glyph bitmaps are made at
// the pixel size.

namespace engine {

// --- UTF-8 ----------------------------------------------------------------------

std::u32string decodeUtf8(const std::string& utf8) {
    constexpr char32_t replacement = 0xFFFD;
    std::u32string out;
    out.reserve(utf8.size());
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        uint8_t lead = uint8_t(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length and the first payload bits; smallest is the
        // lowest code point that needs that length. A stray continuation byte matches none of the
        // patterns, leaves length at 0 and is rejected below.
        size_t length = 0;
        char32_t codePoint = 0, smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, codePoint = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, codePoint = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, codePoint = lead & 0x07, smallest = 0x10000;
        }
        // The length test comes first, so a sequence cut off by the end of the text is rejected
        // before the loop could read past it. For C3 A9 the payload starts as 3 and becomes 3 << 6
        // | 0x29, which is U+00E9.
        bool valid = length > 0 && size - i >= length;
        for (size_t k = 1; valid && k < length; ++k) {
            uint8_t next = uint8_t(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        valid = valid && codePoint >= smallest && codePoint <= 0x10FFFF &&
                !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
        if (valid) {
            out.push_back(codePoint);
            i += length;
        } else {
            out.push_back(replacement);
            // Moving on by one byte lets decoding resume at the next possible lead. C0 80 decodes
            // to 0, below its smallest of 0x80, and so gives two replacements, one for C0 and one
            // for the stray 80.
            ++i;
        }
    }
    return out;
}

namespace {

// --- style clean-up ---------------------------------------------------------------

// Largest side of a text image in pixels; longer text is cut off.
constexpr int maximumTextPixels = 4096;
constexpr double maximumFontSize = 2048;

// The style with every number made usable: NaN, negative or absurd values
// fall back to something that still renders.
struct CleanStyle {
    double size, outline, boldStrength, boxWidth, boxHeight;
};

// Runs before the comparisons in clean, because std::clamp would hand a NaN straight through.
double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A size of 0, below 0 or NaN becomes 12, and 5000 becomes 2048. The outline is limited by the
// cleaned size, so the size has to be settled first.
CleanStyle clean(const TextStyle& style) {
    CleanStyle c{};
    c.size = finiteOr(style.size, 12);
    c.size = c.size > 0 ? std::min(c.size, maximumFontSize) : 12;
    c.outline = std::clamp(finiteOr(style.outlineWidth, 0), 0.0, c.size);
    // About what a bold cut adds to the stems.
    c.boldStrength = style.bold ? c.size / 24 : 0;
    // A box side of 0 keeps its meaning of fitting the text, and negative sides join that case.
    c.boxWidth = std::clamp(finiteOr(style.dimensions.width, 0), 0.0, double(maximumTextPixels));
    c.boxHeight = std::clamp(finiteOr(style.dimensions.height, 0), 0.0, double(maximumTextPixels));
    return c;
}

// The small subtraction absorbs floating-point noise before rounding up: 10.0005 pixels stay 10,
// while 10.2 become 11.
int toPixels(double points, double scale) {
    double pixels = std::ceil(points * scale - 1e-3);
    return int(std::clamp(pixels, 0.0, double(maximumTextPixels)));
}

// --- layout -----------------------------------------------------------------------

// One glyph; a null face is a built-in box.
struct Glyph {
    // Borrowed from the FontLibrary::State cache; do not release it here.
    FT_Face face = nullptr;
    FT_UInt index = 0;
    char32_t codePoint = 0;
    // Includes the extra width of synthesised bold.
    double advance = 0;        // points
    // Kept apart from the advance so that wrapping can drop it when the glyph starts a line.
    double kerningBefore = 0;  // points, towards the previous glyph of the same face
    double x = 0;              // pen position in its line, points
};

struct Line {
    std::vector<Glyph> glyphs;
    // Trailing spaces count here unless wrapping ended the line, which affects centred and
    // right-aligned text.
    double width = 0;
};

struct Layout {
    std::vector<Line> lines;
    double ascent = 0, lineHeight = 0;
    // Box in points, and where the first line's top-left sits in it.
    double width = 0, height = 0;
    // innerWidth is the box width less the outline on both sides; lines are aligned within it.
    double textLeft = 0, textTop = 0, innerWidth = 0;
};

// Built-in boxes, in ems.
constexpr double boxAdvance = 0.6, boxAscent = 0.9, boxLineHeight = 1.2;

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

// Greedy wrapping of one paragraph: break at the last space that keeps the
// line inside the width; a word wider than the line breaks between letters.
void wrapParagraph(std::vector<Glyph>& glyphs, double wrapWidth, std::vector<Line>& lines) {
    // With advances of 6 and a width of 20, "ab cd" reaches 18 after the space, and c would end at
    // 24. The line therefore breaks at the space as "ab", 12 wide, and the next one starts at c.
    // An empty paragraph still passes through the loop once and yields an empty line, which keeps
    // blank lines in the text.
    const size_t count = glyphs.size();
    size_t start = 0;
    do {
        size_t end = count, breakAt = count;
        bool brokeAtSpace = false;
        double x = 0;
        for (size_t i = start; i < count; ++i) {
            double step = glyphs[i].advance + (i > start ? glyphs[i].kerningBefore : 0);
            bool space = isSpace(glyphs[i].codePoint);
            // Spaces may hang over the edge without causing a break. Requiring i > start leaves at
            // least one glyph on a line even when that glyph is wider than the box, so the loop
            // makes progress.
            if (wrapWidth > 0 && !space && i > start && x + step > wrapWidth + 1e-6) {
                brokeAtSpace = breakAt < count;
                end = brokeAtSpace ? breakAt : i;
                break;
            }
            if (space) breakAt = i;
            glyphs[i].x = x + (i > start ? glyphs[i].kerningBefore : 0);
            x += step;
        }
        // The glyphs are copied with x measured from this line's own start. A break at a space
        // leaves that space out, but earlier spaces of the same run remain and are trimmed from
        // the width below.
        Line line;
        line.glyphs.assign(glyphs.begin() + long(start), glyphs.begin() + long(end));
        // A broken line does not count the spaces it ends with.
        size_t last = line.glyphs.size();
        if (end < count) {
            while (last > 0 && isSpace(line.glyphs[last - 1].codePoint))
                --last;
        }
        line.width = last > 0 ? line.glyphs[last - 1].x + line.glyphs[last - 1].advance : 0;
        lines.push_back(std::move(line));
        start = end;
        // Skips the rest of the space run so the next line starts with a visible glyph. After a
        // break between letters nothing is skipped.
        if (brokeAtSpace) {
            while (start < count && isSpace(glyphs[start].codePoint))
                ++start;
        }
    } while (start < count);
}

// The share of the free space that goes before the text: with 40 points free, centring shifts by
// 20. If the text is larger than its box the free space is negative, and centred text sticks out
// equally on both sides.
double alignFactor(TextAlign a) {
    return a == TextAlign::Left ? 0 : a == TextAlign::Center ? 0.5 : 1;
}
double alignFactor(VerticalAlign a) {
    return a == VerticalAlign::Top ? 0 : a == VerticalAlign::Center ? 0.5 : 1;
}

// --- rasterising ------------------------------------------------------------------

// Coverage masks the glyphs are drawn into before colouring.
struct Canvas {
    int width = 0, height = 0;
    // Row by row, width * height bytes; outline stays empty when the style has no outline, and
    // compose tests for that.
    std::vector<uint8_t> fill, outline;

    void mark(std::vector<uint8_t>& mask, int x, int y, uint8_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& m = mask[size_t(y) * size_t(width) + size_t(x)];
        // Taking the maximum rather than the sum keeps overlapping neighbours, such as kerned
        // glyphs or touching strokes, from building up a darker seam.
        m = std::max(m, coverage);
    }
    void blit(std::vector<uint8_t>& mask, FT_Glyph glyph, int penX, int baseline) {
        if (glyph->format != FT_GLYPH_FORMAT_BITMAP) return;
        const FT_Bitmap& bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap;
        // The row arithmetic below needs one byte per pixel and rows stored from top to bottom,
        // which is what a positive pitch means.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch <= 0) return;
        int left = penX + reinterpret_cast<FT_BitmapGlyph>(glyph)->left;
        // FreeType measures top upwards from the baseline, while image rows count downwards, hence
        // the subtraction.
        int top = baseline - reinterpret_cast<FT_BitmapGlyph>(glyph)->top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const uint8_t* source = bitmap.buffer + size_t(row) * size_t(bitmap.pitch);
            for (unsigned column = 0; column < bitmap.width; ++column) {
                if (source[column]) mark(mask, left + int(column), top + int(row), source[column]);
            }
        }
    }
    void rectangle(int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                mark(fill, x, y, 255);
        }
    }
};

// Turns `glyph` into a bitmap at the sub-pixel pen offset and draws it;
// always releases the glyph.
void drawGlyphBitmap(Canvas& canvas, std::vector<uint8_t>& mask, FT_Glyph glyph, double penX,
                     int baseline) {
    // Splits the pen into a whole pixel and a fraction in 1/64 pixel: 10.25 gives 10 and 16. Using
    // floor keeps the fraction positive left of the image too, so -0.25 gives -1 and 48.
    double whole = std::floor(penX);
    FT_Vector origin{FT_Pos((penX - whole) * 64), 0};
    // On success the last argument frees the source glyph and the pointer then refers to the
    // bitmap; on failure it still refers to the source. Either way one release remains to be done
    // below.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        canvas.blit(mask, glyph, int(whole), baseline);
    }
    FT_Done_Glyph(glyph);
}

void drawGlyph(Canvas& canvas, const Glyph& g, double penX, int baseline, FT_Pos boldStrength,
               FT_Stroker stroker) {
    // Unhinted outlines keep their proportions, so they match the advances that layout took from
    // font units. Embedded bitmaps are refused because emboldening and stroking work on outlines.
    if (FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = g.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
    // Grows the outline to the right and up by the strength; the advance
    // already includes it.
    if (boldStrength > 0) FT_Outline_Embolden(&slot->outline, boldStrength);
    // The slot is overwritten by the face's next load, so an independent glyph is taken from it.
    // This comes after emboldening, so that the border follows the bold shape.
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(slot, &glyph) != 0) return;
    if (stroker != nullptr) {
        // Stroking replaces the glyph it is given, so it works on a copy and the original remains
        // for the fill. The arguments 0 and 1 select the outside border and free the copied
        // source.
        FT_Glyph border = nullptr;
        if (FT_Glyph_Copy(glyph, &border) == 0) {
            FT_Glyph_StrokeBorder(&border, stroker, 0, 1);
            drawGlyphBitmap(canvas, canvas.outline, border, penX, baseline);
        }
    }
    drawGlyphBitmap(canvas, canvas.fill, glyph, penX, baseline);
}

// A hollow box standing on the baseline, for text without any font.
void drawBox(Canvas& canvas, double penX, int baseline, double emPixels) {
    // At 20 pixels per em and a pen at 0, the box spans columns 2 to 9 and 14 rows, with a stroke
    // of 1. The max and min calls keep at least one pixel at tiny sizes and stop the strokes from
    // leaving the box.
    int x0 = int(std::floor(penX + 0.1 * emPixels));
    int x1 = std::max(x0 + 1, int(std::floor(penX + 0.5 * emPixels)));
    int y0 = baseline - std::max(1, int(std::lround(0.7 * emPixels)));
    int y1 = baseline;
    int stroke = std::max(1, int(std::lround(0.06 * emPixels)));
    canvas.rectangle(x0, y0, x1, std::min(y1, y0 + stroke));
    canvas.rectangle(x0, std::max(y0, y1 - stroke), x1, y1);
    canvas.rectangle(x0, y0, std::min(x1, x0 + stroke), y1);
    canvas.rectangle(std::max(x0, x1 - stroke), y0, x1, y1);
}

// Scales alpha along with the colours, since the pixel is premultiplied and must stay so.
uint32_t scaleColor(Color4B premultiplied, uint32_t coverage) {
    return packPixel({uint8_t(divideBy255(premultiplied.r * coverage)),
                      uint8_t(divideBy255(premultiplied.g * coverage)),
                      uint8_t(divideBy255(premultiplied.b * coverage)),
                      uint8_t(divideBy255(premultiplied.a * coverage))});
}

// Fill over outline, each coloured by its coverage.
Image compose(const Canvas& canvas, Color4B fillColor, Color4B outlineColor) {
    Image image(canvas.width, canvas.height);
    Color4B fill = premultiply(fillColor), outline = premultiply(outlineColor);
    uint32_t* pixels = image.data();
    const size_t count = size_t(canvas.width) * size_t(canvas.height);
    for (size_t i = 0; i < count; ++i) {
        uint32_t top = canvas.fill[i] ? scaleColor(fill, canvas.fill[i]) : 0;
        uint32_t coverage = canvas.outline.empty() ? 0 : canvas.outline[i];
        if (coverage == 0) {
            pixels[i] = top;
            continue;
        }
        // Premultiplied source-over: the outline shows through by what the fill's alpha leaves
        // free. A white fill at alpha 128 over an opaque black outline keeps 127 of it, giving
        // grey 128 at alpha 255, so the smooth edge between fill and outline stays opaque.
        Color4B below = unpackPixel(scaleColor(outline, coverage));
        Color4B above = unpackPixel(top);
        uint32_t keep = 255u - above.a;
        pixels[i] = packPixel({uint8_t(above.r + divideBy255(below.r * keep)),
                               uint8_t(above.g + divideBy255(below.g * keep)),
                               uint8_t(above.b + divideBy255(below.b * keep)),
                               uint8_t(above.a + divideBy255(below.a * keep))});
    }
    return image;
}

}  // namespace

// --- FontLibrary ---------------------------------------------------------------------

struct FontLibrary::State {
    FT_Library library = nullptr;
    // A path that failed to load maps to null, so it is not retried per label.
    std::unordered_map<std::string, FT_Face> faces;
    std::vector<std::string> fallbacks;

    State() {
        // A null library makes face() answer null for every path, which leads to built-in boxes
        // instead of an error.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    // Faces go before the library, because FT_Done_FreeType also destroys the faces still open and
    // releasing them afterwards would touch freed memory.
    ~State() {
        for (auto& [path, face] : faces) {
            if (face != nullptr) FT_Done_Face(face);
        }
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // Returns a face that stays owned by the cache, or null. The same path yields the same
    // pointer, which chain relies on to drop duplicates.
    FT_Face face(const std::string& path) {
        if (library == nullptr || path.empty()) return nullptr;
        auto found = faces.find(path);
        if (found != faces.end()) return found->second;
        FT_Face loaded = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &loaded) != 0) loaded = nullptr;
        // Layout needs font units, so only scalable faces are usable.
        if (loaded != nullptr && (!FT_IS_SCALABLE(loaded) || loaded->units_per_EM == 0)) {
            FT_Done_Face(loaded);
            loaded = nullptr;
        }
        // The lookups in resolve pass Unicode code points, so the face has to use its Unicode
        // character map.
        if (loaded != nullptr) FT_Select_Charmap(loaded, FT_ENCODING_UNICODE);
        faces.emplace(path, loaded);
        return loaded;
    }

    // The requested face, then the fallbacks, each once.
    std::vector<FT_Face> chain(const std::string& path) {
        // Built afresh for each layout, so changed fallbacks apply at the next call; the cache
        // spares reopening the files.
        std::vector<FT_Face> result;
        auto add = [&](const std::string& p) {
            FT_Face f = face(p);
            if (f != nullptr && std::find(result.begin(), result.end(), f) == result.end()) {
                result.push_back(f);
            }
        };
        add(path);
        for (const std::string& p : fallbacks)
            add(p);
        return result;
    }

    // The first face in the chain that has the character; without any, the
    // first face's missing-glyph shape.
    static Glyph resolve(const std::vector<FT_Face>& faces, char32_t codePoint, double size) {
        Glyph g;
        g.codePoint = codePoint;
        if (faces.empty()) {
            g.advance = boxAdvance * size;
            return g;
        }
        // Index 0 is the missing-glyph shape, so the first face with index 0 stands unless a face
        // in the loop has the character.
        g.face = faces.front();
        for (FT_Face f : faces) {
            FT_UInt index = FT_Get_Char_Index(f, FT_ULong(codePoint));
            if (index != 0) {
                g.face = f;
                g.index = index;
                break;
            }
        }
        FT_Fixed advance = 0;
        // Without scaling the advance comes back in font units: 1024 units in a face of 2048 per
        // em at size 12 are 6 points. If the query fails the advance stays 0.
        if (FT_Get_Advance(g.face, g.index, FT_LOAD_NO_SCALE, &advance) == 0) {
            g.advance = double(advance) * size / g.face->units_per_EM;
        }
        return g;
    }

    Layout layout(const std::string& path, const std::string& utf8, const CleanStyle& style) {
        std::vector<FT_Face> faces = chain(path);
        Layout result;
        if (faces.empty()) {
            result.ascent = boxAscent * style.size;
            result.lineHeight = boxLineHeight * style.size;
        } else {
            // The first usable face sets the line metrics, even for lines whose glyphs come from
            // fallbacks, so line spacing stays even.
            FT_Face primary = faces.front();
            double unit = style.size / primary->units_per_EM;
            result.ascent = primary->ascender * unit;
            // The descender is negative, so the difference is the full extent. With an ascender of
            // 1900, a descender of -500 and a height of 2200, the line takes 2400 units and
            // neighbouring lines keep clear of each other.
            result.lineHeight =
                std::max<double>(primary->height, primary->ascender - primary->descender) * unit;
        }

        double wrapWidth = 0;
        // A wrap width of 0 means no wrapping, so a box narrower than its two outlines gets a tiny
        // positive width and breaks between glyphs instead of running on in one line.
        if (style.boxWidth > 0) wrapWidth = std::max(style.boxWidth - 2 * style.outline, 1e-3);
        std::u32string text = decodeUtf8(utf8);
        std::vector<Glyph> paragraph;
        auto endParagraph = [&] {
            wrapParagraph(paragraph, wrapWidth, result.lines);
            paragraph.clear();
        };
        if (!text.empty()) {
            for (char32_t c : text) {
                if (c == '\n') {
                    endParagraph();
                    continue;
                }
                if (c == '\t') c = ' ';
                // Drops control characters, carriage returns among them, so "\r\n" ends one line.
                // Newlines and tabs were handled before this test.
                if (c < 0x20 || c == 0x7F) continue;
                Glyph g = resolve(faces, c, style.size);
                g.advance += style.boldStrength;
                // Glyph indices belong to one face, so a pair from two faces has no kerning to
                // look up. Clearing the paragraph at a newline also prevents kerning across lines.
                if (!paragraph.empty() && paragraph.back().face == g.face && g.face != nullptr &&
                    FT_HAS_KERNING(g.face)) {
                    FT_Vector kerning{0, 0};
                    if (FT_Get_Kerning(g.face, paragraph.back().index, g.index, FT_KERNING_UNSCALED,
                                       &kerning) == 0) {
                        g.kerningBefore = double(kerning.x) * style.size / g.face->units_per_EM;
                    }
                }
                paragraph.push_back(g);
            }
            // Closes the text after the last newline, so "a\n" has two lines, the second empty.
            endParagraph();
        }

        double textWidth = 0;
        for (const Line& line : result.lines)
            textWidth = std::max(textWidth, line.width);
        double textHeight = double(result.lines.size()) * result.lineHeight;
        bool hasText = !result.lines.empty();
        // A given box side wins over the text's own size. Otherwise the outline is added on both
        // sides, and text without lines takes no space.
        result.width =
            style.boxWidth > 0 ? style.boxWidth : (hasText ? textWidth + 2 * style.outline : 0);
        result.height =
            style.boxHeight > 0 ? style.boxHeight : (hasText ? textHeight + 2 * style.outline : 0);
        result.innerWidth = result.width - 2 * style.outline;
        result.textLeft = style.outline;
        result.textTop = style.outline;
        return result;
    }
};

FontLibrary::FontLibrary() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because the unique_ptr has to delete it.
FontLibrary::~FontLibrary() = default;

// Opens no files; the paths are tried at the next layout. Faces already cached stay loaded.
void FontLibrary::setFallbackFonts(std::vector<std::string> paths) {
    state_->fallbacks = std::move(paths);
}

Size FontLibrary::measureText(const std::string& fontPath, const std::string& utf8,
                              const TextStyle& style) {
    Layout layout = state_->layout(fontPath, utf8, clean(style));
    return {float(layout.width), float(layout.height)};
}

Image FontLibrary::renderText(const std::string& fontPath, const std::string& utf8,
                              const TextStyle& style, float pixelScale) {
    CleanStyle cleaned = clean(style);
    // NaN, infinite, zero and negative scales become 1, and larger ones are limited to 64.
    double scale = std::isfinite(pixelScale) && pixelScale > 0 ? std::min(pixelScale, 64.f) : 1;
    Layout layout = state_->layout(fontPath, utf8, cleaned);

    Canvas canvas;
    canvas.width = toPixels(layout.width, scale);
    canvas.height = toPixels(layout.height, scale);
    if (canvas.width == 0 || canvas.height == 0) return Image(canvas.width, canvas.height);
    canvas.fill.assign(size_t(canvas.width) * size_t(canvas.height), 0);
    if (cleaned.outline > 0) canvas.outline.assign(canvas.fill.size(), 0);

    const double emPixels = cleaned.size * scale;
    // Faces are shared between calls with other sizes, so each face in use is sized again before
    // drawing. At 72 dpi a point equals a pixel: size 12 at scale 2 is 24 pixels, passed as 1536
    // in 1/64 units.
    std::vector<FT_Face> sized;
    for (const Line& line : layout.lines) {
        for (const Glyph& g : line.glyphs) {
            if (g.face == nullptr || std::find(sized.begin(), sized.end(), g.face) != sized.end()) {
                continue;
            }
            FT_Set_Char_Size(g.face, 0, FT_F26Dot6(emPixels * 64), 72, 72);
            sized.push_back(g.face);
        }
    }
    // One stroker serves the whole text. If it cannot be made it stays null, and the glyphs are
    // drawn without an outline.
    FT_Stroker stroker = nullptr;
    if (cleaned.outline > 0 && state_->library != nullptr &&
        FT_Stroker_New(state_->library, &stroker) == 0) {
        FT_Stroker_Set(stroker, FT_Fixed(cleaned.outline * scale * 64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    const FT_Pos boldStrength = FT_Pos(cleaned.boldStrength * scale * 64);

    double textHeight = double(layout.lines.size()) * layout.lineHeight;
    double innerHeight = layout.height - 2 * cleaned.outline;
    // In a box 100 high with an outline of 2 and two lines of 20, the inner height is 96 and 56
    // are free, so centring puts the top at 2 + 28 = 30.
    double top = layout.textTop + (innerHeight - textHeight) * alignFactor(style.verticalAlign);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        double left = layout.textLeft + (layout.innerWidth - line.width) * alignFactor(style.align);
        // Rounded to a whole pixel so the glyphs of a line share one row. With top 2, line height
        // 14.4, ascent 10.8 and scale 2, the second baseline is 54.4, drawn at 54.
        int baseline =
            int(std::lround((top + double(i) * layout.lineHeight + layout.ascent) * scale));
        for (const Glyph& g : line.glyphs) {
            // Stays fractional and is scaled from the position in points, so rounding errors do
            // not add up along the line.
            double penX = (left + g.x) * scale;
            if (g.face != nullptr) {
                drawGlyph(canvas, g, penX, baseline, boldStrength, stroker);
            } else if (!isSpace(g.codePoint)) {
                drawBox(canvas, penX, baseline, emPixels);
            }
        }
    }
    // The stroker belongs to the FreeType library and has to be released before it.
    if (stroker != nullptr) FT_Stroker_Done(stroker);
    return compose(canvas, style.color, style.outlineColor);
}

}  // namespace engine
