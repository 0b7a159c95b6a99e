/*
 * Turns manifest text into tables keyed by name, and turns names into labelled pictures and sine
 * tones. loadFile passes its text to parse, which splits one line at a time, checks the numbers
 * and stores the entries it accepts; the const lookups then read those tables and fall back to
 * defaults. The generators do not consult the tables: the caller hands them the size or length.
 * Both generators start from the same name hash, so a change to it alters colours and pitches
 * together.
 */
#include "engine/media/Placeholders.h"

// Sections:
//   [1] Tokens and numbers of one manifest line
//   [2] Parsing the manifest
//   [3] Lookups
//   [4] Colours from names
//   [5] Placeholder pictures
//   [6] Placeholder tones

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>

#include "engine/media/TinyFont.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// [1] Tokens and numbers of one manifest line

bool isSeparator(char c) {
    // '\r' counts as a blank, so the carriage return of a Windows line ending does not stick to
    // the last field.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits a line into fields: separated by blanks, '#' starts a comment, a
// field that starts with '"' runs to the next '"'. std::nullopt for a line
// that cannot be read (an unterminated quote, or a quote glued to more text).
std::optional<std::vector<std::string>> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        if (isSeparator(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            size_t after = close + 1;
            // After a closing quote only a blank, a comment or the end of the line may follow. The
            // quotes themselves are dropped, so "" gives an empty field that parse has to check
            // for.
            if (after < line.size() && !isSeparator(line[after]) && line[after] != '#')
                return std::nullopt;
            fields.emplace_back(line.substr(i + 1, close - i - 1));
            i = after;
            continue;
        }
        size_t end = i;
        // An unquoted field also ends at '#': a#b yields the field a and the rest is comment. A
        // name with a blank or a '#' in it therefore needs quotes.
        while (end < line.size() && !isSeparator(line[end]) && line[end] != '#')
            ++end;
        fields.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// The whole field as a finite number, in any locale.
std::optional<float> parseNumber(const std::string& field) {
    float value = 0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so 12px would pass as 12 without the
    // check on stop. It also accepts inf and nan, which isfinite turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Both sides must lie above 0 and at most at maximumSize. One bad side rejects the pair, so no
// half-valid size gets into the tables.
std::optional<Size> parseSize(const std::string& width, const std::string& height) {
    auto w = parseNumber(width);
    auto h = parseNumber(height);
    auto valid = [](std::optional<float> v) {
        return v && *v > 0 && *v <= PlaceholderManifest::maximumSize;
    };
    if (!valid(w) || !valid(h)) return std::nullopt;
    return Size(*w, *h);
}

// Keeps the order of first appearance, which matters for font paths because earlier candidates
// come first. The search is linear, meant for short lists.
void appendUnique(std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::string_view lastComponent(std::string_view name) {
    size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Removes at most one suffix, so hero.json and hero.atlas share the key hero, while
// hero.atlas.json becomes hero.atlas. A name that is nothing but the suffix stays as it is, which
// avoids an empty key.
std::string skeletonKey(std::string_view name) {
    for (std::string_view suffix : {std::string_view(".json"), std::string_view(".atlas")}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    return std::string(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// [2] Parsing the manifest

PlaceholderManifest PlaceholderManifest::parse(std::string_view text) {
    PlaceholderManifest manifest;
    size_t start = 0;
    // The bound includes text.size() because the text after a final newline is still a line, if an
    // empty one. The last line sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t newline = text.find('\n', start);
        std::string_view line = text.substr(
            start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        start = newline == std::string_view::npos ? text.size() + 1 : newline + 1;

        auto parsed = splitFields(line);
        // An unreadable line, a blank one and one with a kind but no name all end here. Past this
        // point fields[0] and fields[1] exist; each kind checks for the further fields it reads.
        if (!parsed || parsed->size() < 2) continue;
        const std::vector<std::string>& fields = *parsed;
        const std::string& kind = fields[0];
        const std::string& name = fields[1];
        if (name.empty()) continue;

        if (kind == "image") {
            if (fields.size() < 4) continue;
            // The entry is written only once the size is valid, so a malformed later line leaves
            // the values of an earlier good one in place.
            if (auto size = parseSize(fields[2], fields[3])) manifest.images_[name] = *size;
        } else if (kind == "font") {
            std::vector<std::string> paths;
            for (size_t i = 2; i < fields.size(); ++i)
                if (!fields[i].empty()) appendUnique(paths, fields[i]);
            if (paths.empty()) continue;
            // The name * sets the fallback chain and replaces an earlier one as a whole; chains
            // from two lines are not merged.
            if (name == "*")
                manifest.fallbackFonts_ = std::move(paths);
            else
                manifest.fonts_[name] = std::move(paths);
        } else if (kind == "skeleton") {
            if (fields.size() < 4) continue;
            auto size = parseSize(fields[2], fields[3]);
            if (!size) continue;
            // After the size come names sorted by the last keyword seen: with anims idle run slots
            // head, idle and run become animations and head a slot. Since quotes are already gone,
            // a name spelled anims or slots cannot be listed. An empty name rejects the whole
            // line.
            SkeletonPlaceholder skeleton{*size, {}, {}};
            std::vector<std::string>* list = nullptr;
            bool valid = true;
            for (size_t i = 4; i < fields.size() && valid; ++i) {
                if (fields[i] == "anims")
                    list = &skeleton.animations;
                else if (fields[i] == "slots")
                    list = &skeleton.slots;
                else if (list && !fields[i].empty())
                    appendUnique(*list, fields[i]);
                else
                    valid = false;  // a name before "anims" or "slots"
            }
            // Stored only after the whole line has passed, and under the stripped key, so
            // skeleton() must strip its argument in the same way to find it.
            if (valid) manifest.skeletons_[skeletonKey(name)] = std::move(skeleton);
        } else if (kind == "particle") {
            if (fields.size() < 3) continue;
            // Every negative duration is folded into endlessParticle, so callers can compare with
            // that one value. Zero stays zero.
            if (auto duration = parseNumber(fields[2]))
                manifest.particles_[name] = *duration < 0 ? endlessParticle : *duration;
        } else if (kind == "sound") {
            if (fields.size() < 3) continue;
            auto seconds = parseNumber(fields[2]);
            // Lengths up to maximumSoundSeconds are kept as given, although makePlaceholderTone
            // cuts its output at 60 seconds: a sound listed with 90 reports 90 but gets a
            // 60-second tone.
            if (seconds && *seconds > 0 && *seconds <= maximumSoundSeconds)
                manifest.sounds_[name] = *seconds;
        }
        // Any other kind belongs to a later tool.
    }
    return manifest;
}

PlaceholderManifest PlaceholderManifest::loadFile(const std::string& path) {
    // A manifest is a few kilobytes; anything far larger is not one.
    constexpr std::uintmax_t largestFile = 16u << 20;
    std::error_code error;
    // The overloads that take an error code report failure through it instead of throwing, so a
    // missing path or a folder simply gives an empty manifest.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before reading, so an oversized file is never loaded into memory.
    if (error || size > largestFile) return {};
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return {};
    return parse(text);
}

// ---------------------------------------------------------------------------
// [3] Lookups

namespace {

// Tries the full name first, so an entry listed with its folder wins over one with the bare name.
// The fallback works in one direction only: a bare name does not find an entry that was listed
// with a folder. Returns map.end() when neither is there.
template <typename Map>
auto findEntry(const Map& map, const std::string& name) {
    auto it = map.find(name);
    if (it != map.end()) return it;
    std::string_view last = lastComponent(name);
    // Equal sizes mean that the name has no slash, so a second search would only repeat the first.
    if (last.size() == name.size()) return map.end();
    return map.find(std::string(last));
}

}  // namespace

Size PlaceholderManifest::imageSize(const std::string& name) const {
    auto it = findEntry(images_, name);
    return it == images_.end() ? defaultImageSize : it->second;
}

bool PlaceholderManifest::hasImage(const std::string& name) const {
    return findEntry(images_, name) != images_.end();
}

// The font's own list is already free of repeats from parsing, so only the fallback paths need
// checking against it.
std::vector<std::string> PlaceholderManifest::fontCandidates(const std::string& name) const {
    std::vector<std::string> candidates;
    auto it = findEntry(fonts_, name);
    if (it != fonts_.end()) candidates = it->second;
    for (const std::string& path : fallbackFonts_)
        appendUnique(candidates, path);
    return candidates;
}

std::vector<std::string> PlaceholderManifest::fallbackFonts() const {
    return fallbackFonts_;
}

// Does not go through findEntry because the keys carry no suffix: both the full name and its last
// component are stripped before the search. Resources/hero.json tries Resources/hero, then hero.
std::optional<SkeletonPlaceholder> PlaceholderManifest::skeleton(const std::string& name) const {
    auto it = skeletons_.find(skeletonKey(name));
    if (it == skeletons_.end()) it = skeletons_.find(skeletonKey(lastComponent(name)));
    if (it == skeletons_.end()) return std::nullopt;
    return it->second;
}

float PlaceholderManifest::particleDuration(const std::string& name) const {
    auto it = findEntry(particles_, name);
    return it == particles_.end() ? defaultParticleDuration : it->second;
}

float PlaceholderManifest::soundSeconds(const std::string& name) const {
    auto it = findEntry(sounds_, name);
    return it == sounds_.end() ? defaultSoundSeconds : it->second;
}

// ---------------------------------------------------------------------------
// [4] Colours from names

namespace {

// FNV-1a, 64 bit: stable across runs, platforms and standard libraries.
uint64_t hashName(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        // The cast makes bytes above 127 hash alike whether char is signed or not on the platform.
        // The multiplication below wraps modulo 2^64, which is well defined for unsigned values.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
// is at least 0 and always below 1.
double unitFraction(uint64_t bits) {
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// The hue of a name: names that share everything but their last number
// ("Fruit_7.png", "Fruit_8.png") start from the same hue and step round the
// wheel by the golden ratio of a turn per unit of that number.
double hueOfName(std::string_view name) {
    size_t end = name.find_last_of("0123456789");
    if (end == std::string_view::npos) return unitFraction(hashName(name));
    size_t begin = end;
    while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9')
        --begin;
    // The last six digits are plenty to tell neighbours apart.
    uint64_t number = 0;
    // Longer digit runs are read from their last six digits only, which also keeps number from
    // overflowing. The stem below leaves out the whole run.
    for (size_t i = (end + 1 - begin > 6 ? end - 5 : begin); i <= end; ++i)
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    std::string stem(name.substr(0, begin));
    stem.append(name.substr(end + 1));
    // For Fruit_7.png the stem is Fruit_.png and 7 / 1.618 is about 4.326, so the hue moves on by
    // 0.326 of a turn; 8 gives about 4.944, so 0.944. Only the fractional part counts, which the
    // next line keeps.
    double hue = unitFraction(hashName(stem)) + static_cast<double>(number) / std::numbers::phi;
    return hue - std::floor(hue);
}

Color4B colorFromHsv(double hue, double saturation, double value) {
    double h = (hue - std::floor(hue)) * 6;
    // A tiny negative hue can round to exactly 1 after the wrap and make h equal to 6. The clamp
    // keeps the table index valid, and with f = 1 the last sector gives the same red as hue 0.
    int sector = std::clamp(static_cast<int>(h), 0, 5);
    double f = h - sector;
    double p = value * (1 - saturation);
    double q = value * (1 - saturation * f);
    double t = value * (1 - saturation * (1 - f));
    // One row per sixth of the wheel. Hue 0.5 gives h = 3 and f = 0, so q equals value and the row
    // {p, q, value} is cyan.
    const double channels[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                                   {p, q, value}, {t, p, value}, {value, p, q}};
    auto channel = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
    const double* rgb = channels[sector];
    return {channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255};
}

Color4B darker(Color4B c) {
    // Scales to 55 percent, so 200 becomes 110. The product is computed as int and does not
    // overflow the byte.
    auto channel = [](uint8_t v) { return static_cast<uint8_t>(v * 11 / 20); };
    return {channel(c.r), channel(c.g), channel(c.b), 255};
}

// Relative brightness 0..255 (Rec. 709 weights).
double luminance(Color4B c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

}  // namespace

// ---------------------------------------------------------------------------
// [5] Placeholder pictures

namespace {

constexpr Color4B darkText{24, 24, 28, 255};
constexpr Color4B lightText{250, 250, 250, 255};
// Names longer than this are written cut short; they never fit anyway.
constexpr size_t longestLabel = 96;

int pixelCount(float points, float pixelScale) {
    double pixels = std::round(static_cast<double>(points) * pixelScale);
    if (!(pixels >= 1)) return 1;  // also NaN
    // The limit is applied while the value is still a double, because converting an infinite or
    // huge number to int would be undefined.
    return static_cast<int>(std::min<double>(pixels, maximumPlaceholderPixels));
}

bool isBreak(char c) {
    return c == '_' || c == '-' || c == '.' || c == ' ';
}

// Greedy wrap into lines of at most maxColumns characters, breaking after a
// '_', '-', '.' or ' ' where one falls in the line. Without hard breaks a
// piece longer than the line stays whole; with them it is cut.
std::vector<std::string_view> wrapLabel(std::string_view text, size_t maxColumns, bool hardBreaks) {
    // The lines are views into text, so its characters must outlive the result. maxColumns must be
    // at least 1: with hard breaks, 0 would take nothing and the loop would not advance.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty()) break;
        size_t take = text.size();
        if (take > maxColumns) {
            take = 0;
            // Looks backwards for the last break that fits, and the break character stays on its
            // line: Main_BG.jpg at 6 columns gives Main_ and BG.jpg.
            for (size_t i = maxColumns; i > 0 && take == 0; --i)
                if (isBreak(text[i - 1])) take = i;
            // With no break inside the limit, the line runs on to the next one and is longer than
            // maxColumns. largestWrap measures the real lines, so such a wrap just gets a smaller
            // scale.
            for (size_t i = maxColumns; i < text.size() && take == 0 && !hardBreaks; ++i)
                if (isBreak(text[i])) take = i + 1;
            if (take == 0) take = hardBreaks ? maxColumns : text.size();
        }
        std::string_view line = text.substr(0, take);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        // Advances by take, not by the trimmed length, so the spaces dropped at the end do not
        // come back on the next line.
        text.remove_prefix(take);
    }
    return lines;
}

// The lines point into the label text. A scale of 0 means that no wrap fitted.
struct LabelLayout {
    std::vector<std::string_view> lines;
    int scale = 0;
};

int64_t labelWidth(const std::vector<std::string_view>& lines) {
    size_t longest = 0;
    for (std::string_view line : lines)
        longest = std::max(longest, line.size());
    // The last character needs no gap after it, so one gap is taken off. The lines must not be
    // empty, since largestWrap divides by this width.
    return static_cast<int64_t>(longest) * tinyFontAdvance - (tinyFontAdvance - tinyFontGlyphWidth);
}

int64_t labelHeight(size_t lineCount) {
    return static_cast<int64_t>(lineCount) * tinyFontLineHeight -
           (tinyFontLineHeight - tinyFontGlyphHeight);
}

// Of all wraps, the one drawn at the largest integer scale (up to maxScale)
// inside the area; fewer lines win a tie. Scale 0 when none fits.
LabelLayout largestWrap(std::string_view text, int areaWidth, int areaHeight, int maxScale,
                        bool hardBreaks) {
    LabelLayout best;
    // Goes from the widest wrap to the narrowest; the strict comparison below lets the earlier
    // one, with fewer lines, keep a tie. An empty text skips the loop and leaves scale 0.
    for (size_t columns = text.size(); columns >= 1; --columns) {
        std::vector<std::string_view> lines = wrapLabel(text, columns, hardBreaks);
        if (lines.empty()) break;
        int64_t scale =
            std::min(areaWidth / labelWidth(lines), areaHeight / labelHeight(lines.size()));
        scale = std::min<int64_t>(scale, maxScale);
        if (scale > best.scale) {
            best.scale = static_cast<int>(scale);
            best.lines = std::move(lines);
        }
    }
    return best;
}

// Words are kept whole where that fits; otherwise they are cut, and when
// nothing fits at scale 1, the width takes as many characters per line as it
// can and the rest is clipped.
LabelLayout layoutLabel(std::string_view text, int areaWidth, int areaHeight, int maxScale) {
    LabelLayout layout = largestWrap(text, areaWidth, areaHeight, maxScale, false);
    if (layout.scale >= 1) return layout;
    layout = largestWrap(text, areaWidth, areaHeight, maxScale, true);
    if (layout.scale >= 1) return layout;
    // The most characters n for which n advances less the final gap still fit the area width. At
    // least 1, as wrapLabel needs.
    size_t columns = static_cast<size_t>(
        std::max(1, (areaWidth + tinyFontAdvance - tinyFontGlyphWidth) / tinyFontAdvance));
    layout.lines = wrapLabel(text, columns, true);
    layout.scale = 1;
    return layout;
}

void fillRect(Image& image, int left, int top, int width, int height, Color4B color) {
    // Clips the rectangle to the image before any pointer is formed, so parts outside are dropped.
    const int x0 = std::max(left, 0);
    const int x1 = std::min(left + width, image.width());
    const int y0 = std::max(top, 0);
    const int y1 = std::min(top + height, image.height());
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t packed = packPixel(color);  // opaque: premultiplied as it is
    for (int y = y0; y < y1; ++y)
        fillPixels(image.row(y) + x0, size_t(x1 - x0), packed);
}

}  // namespace

void fillPixels(uint32_t* first, size_t count, uint32_t pixel) {
    constexpr size_t kBlock = 64;
    uint32_t block[kBlock];
    std::fill(block, block + kBlock, pixel);
    size_t i = 0;
    // Copies whole blocks of 64 and leaves the remainder to the last fill: a count of 150 means
    // two blocks and 22 single pixels. A count of 0 writes nothing.
    for (; i + kBlock <= count; i += kBlock)
        std::memcpy(first + i, block, sizeof block);
    std::fill(first + i, first + count, pixel);
}

// Uses the same rounding and limits as makePlaceholderImage, which keeps the two in agreement; a
// change to one must go through pixelCount.
Size placeholderImageSize(Size size) {
    return {static_cast<float>(pixelCount(size.width, 1)),
            static_cast<float>(pixelCount(size.height, 1))};
}

Image makePlaceholderImage(const std::string& name, Size size, float pixelScale) {
    if (!(pixelScale > 0) || !std::isfinite(pixelScale)) pixelScale = 1;
    // The bounds also keep the sizes derived from the scale small: the border is at most 128
    // pixels and the text scale limit at most 384.
    pixelScale = std::clamp(pixelScale, 1.0f / 64, 64.0f);
    const int width = pixelCount(size.width, pixelScale);
    const int height = pixelCount(size.height, pixelScale);

    const uint64_t hash = hashName(name);
    // The shifts bring lower hash bits to the top, where unitFraction reads them, so saturation
    // (0.45 to 0.75) and value (0.70 to 0.95) vary separately. They use the full name, unlike the
    // hue, which treats the last number apart.
    const double saturation = 0.45 + 0.30 * unitFraction(hash << 20);
    const double value = 0.70 + 0.25 * unitFraction(hash << 40);
    const Color4B face = colorFromHsv(hueOfName(name), saturation, value);

    // The face, then the border round it: every pixel written once.
    Image image(width, height);
    const int border = std::max(1, static_cast<int>(std::lround(2 * pixelScale)));
    const int faceWidth = width - 2 * border, faceHeight = height - 2 * border;
    if (faceWidth > 0 && faceHeight > 0) {
        image.fill(face);
        // The strips go over the face colour, so they must come after the fill. The side strips
        // cover only the rows between the top and bottom ones.
        fillRect(image, 0, 0, width, border, darker(face));
        fillRect(image, 0, height - border, width, border, darker(face));
        fillRect(image, 0, border, border, faceHeight, darker(face));
        fillRect(image, width - border, border, border, faceHeight, darker(face));
    } else {
        // The picture is too small to have an inside, for example 4 pixels or less on one side at
        // scale 1, so it is all border colour.
        image.fill(darker(face));
    }

    // The label keeps one more border width clear of the frame.
    const int areaWidth = width - 4 * border;
    const int areaHeight = height - 4 * border;
    // Too small for a label: the picture goes back without text and without setShowsWriting. At
    // scale 1 the border is 2, so a side of 8 pixels ends here and one of 64 leaves 56.
    if (areaWidth <= 0 || areaHeight <= 0) return image;
    std::string_view label(name);
    if (label.size() > longestLabel) label = label.substr(0, longestLabel);
    const int maxScale = std::max(1, static_cast<int>(std::lround(6 * pixelScale)));
    LabelLayout layout = layoutLabel(label, areaWidth, areaHeight, maxScale);
    const Color4B ink = luminance(face) > 140 ? darkText : lightText;
    const int lineStep = tinyFontLineHeight * layout.scale;
    const int64_t textHeight = labelHeight(layout.lines.size()) * layout.scale;
    // Centres the block of lines vertically. When the text was forced in at scale 1 it can be
    // taller than the picture, and top is then negative.
    int top = static_cast<int>((height - textHeight) / 2);
    for (std::string_view line : layout.lines) {
        int left = (width - tinyFontTextWidth(line, layout.scale)) / 2;
        drawTinyFontText(image, left, top, line, layout.scale, ink);
        top += lineStep;
    }
    image.setShowsWriting(true);
    return image;
}

// ---------------------------------------------------------------------------
// [6] Placeholder tones

namespace {

// 12 bytes for RIFF, its size and WAVE, 24 for the format chunk and 8 for the head of the data
// chunk.
constexpr size_t waveHeaderBytes = 44;

// Writes little-endian values and four-letter tags into a byte buffer of
// known size, from a moving position.
class ByteWriter {
  public:
    // Holds a reference and does not grow or check the buffer: the vector must outlive the writer
    // and already have room for everything written.
    explicit ByteWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // The array of 5 is four letters and the terminator, which is not written.
    void tag(const char (&text)[5]) {
        for (int i = 0; i < 4; ++i)
            bytes_[position_++] = static_cast<uint8_t>(text[i]);
    }
    void number(uint32_t value, int byteCount) {
        for (int i = 0; i < byteCount; ++i)
            bytes_[position_++] = static_cast<uint8_t>(value >> (8 * i));
    }

  private:
    std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

}  // namespace

std::vector<uint8_t> makePlaceholderTone(const std::string& name, float seconds, int sampleRate) {
    constexpr float longestTone = 60;
    constexpr double amplitude = 0.3 * 32767;
    constexpr double fadeSeconds = 0.01;
    sampleRate = std::clamp(sampleRate, 8000, 192000);
    if (!(seconds > 0)) seconds = 0;  // also NaN
    seconds = std::min(seconds, longestTone);
    // At most 60 seconds at 192000 samples, which is 11,520,000 samples or 23,040,000 bytes, so
    // the 32-bit sizes cannot overflow.
    const uint32_t sampleCount =
        static_cast<uint32_t>(std::lround(static_cast<double>(seconds) * sampleRate));
    const uint32_t dataBytes = sampleCount * 2;

    // Two octaves of semitones upwards from A3.
    const int semitone = static_cast<int>(hashName(name) % 25);
    // The semitone runs from 0 to 24: 12 gives 440 Hz and 24 gives 880 Hz.
    const double frequency = 220.0 * std::exp2(semitone / 12.0);
    // Normally 10 ms, or 220.5 samples at 22050. A very short tone uses half its length so that
    // the two ramps meet, and the minimum of 1 avoids dividing by zero.
    const double fadeSamples = std::max(1.0, std::min(fadeSeconds * sampleRate, sampleCount / 2.0));

    std::vector<uint8_t> bytes(waveHeaderBytes + dataBytes);
    ByteWriter writer(bytes);
    writer.tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data. For
    // 0.2 seconds at 22050 that is 36 + 8820 = 8856.
    writer.number(36 + dataBytes, 4);
    writer.tag("WAVE");
    writer.tag("fmt ");
    writer.number(16, 4);  // size of the format chunk
    writer.number(1, 2);   // PCM
    writer.number(1, 2);   // mono
    writer.number(static_cast<uint32_t>(sampleRate), 4);
    writer.number(static_cast<uint32_t>(sampleRate) * 2, 4);  // bytes per second
    writer.number(2, 2);                                      // bytes per frame
    writer.number(16, 2);                                     // bits per sample
    writer.tag("data");
    writer.number(dataBytes, 4);
    for (uint32_t i = 0; i < sampleCount; ++i) {
        // The smallest of full level, rise and fall. The first and last samples come out as 0, and
        // i stays below sampleCount, so the unsigned subtraction cannot wrap.
        double envelope = std::min({1.0, i / fadeSamples, (sampleCount - 1 - i) / fadeSamples});
        double phase = 2 * std::numbers::pi * frequency * i / sampleRate;
        auto sample = static_cast<int16_t>(std::lround(amplitude * envelope * std::sin(phase)));
        // Going through uint16_t keeps the two's complement bits of negative samples, which is how
        // 16-bit PCM stores them.
        writer.number(static_cast<uint16_t>(sample), 2);
    }
    return bytes;
}

}  // namespace engine
