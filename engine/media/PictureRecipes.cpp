/*
 * Turns a text table of recipes into pictures drawn at a requested size for a picture name.
 * Parsing cuts the text into lines and fields and keeps the recipes that pass their style's
 * checks, so the drawing code can index colours, labels and code points without testing them
 * again. A lookup gives the recipe and the family number found in the name, and the book picks a
 * drawing routine by style. The routines describe shapes as signed distances in pixels, negative
 * inside, and one filler turns these into premultiplied pixels. The fonts are opened at the first
 * picture that needs them, and the outcome is remembered.
 */
#include "engine/media/PictureRecipes.h"

// Sections:
//   [1] Reading the table
//   [2] Finding a name's recipe
//   [3] Drawing: shapes as distance fields, blended with soft edges
//   [4] Symbols of the buttons
//   [5] Styles
//   [6] The picture book

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/media/EmojiFont.h"
#include "engine/media/Placeholders.h"
#include "engine/media/TinyFont.h"
#include "engine/render/FontRenderer.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// [1] Reading the table

struct NamedColor {
    std::string_view name;
    Color4B color;
};

// One palette for every drawn picture, so screens look of a piece.
constexpr std::array<NamedColor, 16> kPalette{{
    {"red", {226, 74, 68, 255}},
    {"orange", {244, 146, 52, 255}},
    {"yellow", {248, 206, 70, 255}},
    {"green", {92, 184, 92, 255}},
    {"teal", {48, 170, 160, 255}},
    {"blue", {66, 138, 222, 255}},
    {"purple", {142, 98, 204, 255}},
    {"pink", {236, 120, 170, 255}},
    {"brown", {150, 98, 60, 255}},
    {"wood", {196, 140, 86, 255}},
    {"cream", {246, 232, 204, 255}},
    {"grey", {150, 156, 166, 255}},
    {"steel", {110, 124, 142, 255}},
    {"white", {248, 248, 246, 255}},
    {"dark", {52, 56, 70, 255}},
    {"black", {0, 0, 0, 255}},
}};

// The names a button line may use. symbolField draws the cross for a name it has no branch for, so
// a name added here needs a branch there as well, or its button looks like "close".
constexpr std::array<std::string_view, 15> kSymbols{
    "play", "next", "prev", "home",  "sound-on", "sound-off", "share", "rate",
    "more", "done", "go",   "reset", "replay",   "info",      "close"};

// Styles that take a single colour. drawMatch hands them to drawShape from its last branch, so a
// name added here needs no dispatch of its own, but without a branch in drawShape it looks like
// "panel", the bare shaded box.
constexpr std::array<std::string_view, 6> kShapeStyles{"panel",   "board", "table",
                                                       "machine", "disc",  "plain"};
// drawScene tests for "outdoor" and "counter" and draws the tiled floor for what is left.
constexpr std::array<std::string_view, 3> kScenes{"floor", "counter", "outdoor"};

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The newline is absent because parse has already cut the text there. The carriage return counts
// as blank, so a table with CRLF line ends gives the same fields as one with plain newlines.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Fields separated by blanks; a field that starts with '"' runs to the next
// '"'. A comment starts with '#' first on the line or with a '#' standing
// alone, so that "#a0b0c0" is a colour; std::nullopt for an unterminated
// quote.
std::optional<std::vector<std::string>> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            // The '#' test below sees the first character of a field alone. After a name,
            // "#a0b0c0" is a field and "# note" ends the line, while a '#' in the middle of a word
            // is an ordinary character.
            ++i;
        } else if (line[i] == '#' &&
                   (fields.empty() || i + 1 == line.size() || isBlank(line[i + 1]))) {
            break;
        } else if (line[i] == '"') {
            // Quotes let a field hold blanks or be empty: "" gives an empty field, which the
            // styles must refuse themselves. There is no escape, so a quoted field cannot contain
            // a quote.
            size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            fields.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // An unquoted field ends at a blank and nowhere else; a quote inside it stays part of
            // the text.
            size_t end = i;
            while (end < line.size() && !isBlank(line[end]))
                ++end;
            fields.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return fields;
}

// Palette names are tried first, then hex digits. Returns no value for any other text, which lets
// readRecipe use one call both to test a field and to read it.
std::optional<Color4B> parseColor(std::string_view text) {
    for (const NamedColor& named : kPalette)
        if (named.name == text) return named.color;
    // #rrggbb, or #rrggbbaa for a see-through colour (a dimmer, the night).
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    uint32_t value = 0;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data() + 1, last, value, 16);
    // from_chars stops quietly at the first character that is not a hex digit, so the end must be
    // checked too: "#12345g" would otherwise pass as 0x12345. Eight digits just fill the 32 bits,
    // so the value cannot overflow.
    if (error != std::errc() || end != last) return std::nullopt;
    // Brings the short form to the layout of the long one with full alpha: a0b0c0 becomes
    // a0b0c0ff, and the shifts below take the bytes from the top down as red, green, blue and
    // alpha.
    if (text.size() == 7) value = value << 8 | 0xff;
    return Color4B{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// Reads hex with or without the prefix, so "U+1F34E" and "1F34E" both give 127822. Zero, text with
// trailing characters and values above the last Unicode code point are refused.
std::optional<char32_t> parseCodePoint(std::string_view text) {
    if (text.starts_with("U+") || text.starts_with("u+")) text.remove_prefix(2);
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 0x10FFFF)
        return std::nullopt;
    return static_cast<char32_t>(value);
}

bool isFamily(std::string_view pattern) {
    return pattern.find("%d") != std::string_view::npos;
}

// A name, or a name with one "%d" and no other '%'.
bool validPattern(std::string_view pattern) {
    // substr stops at the end of the text, so a '%' in last place compares as "%" and fails.
    // "fruit_%d.png" passes; "50%" and "%d_%d" do not.
    if (pattern.empty()) return false;
    size_t percent = pattern.find('%');
    if (percent == std::string_view::npos) return true;
    return pattern.substr(percent, 2) == "%d" &&
           pattern.find('%', percent + 1) == std::string_view::npos;
}

// Why the line cannot be read; empty when it makes the recipe.
std::string readRecipe(const std::vector<std::string>& fields, PictureRecipe& recipe) {
    // The recipe is filled in while the checks run, so after a returned problem it may be half
    // written and must be dropped, as parse does.
    if (fields.size() < 2) return "no style";
    recipe.pattern = fields[0];
    recipe.style = fields[1];
    recipe.arguments.assign(fields.begin() + 2, fields.end());
    if (!validPattern(recipe.pattern)) return "a name may hold one %d and no other %";
    const auto& args = recipe.arguments;
    // Stores the colour as well as testing it, which is why the conditions below call it for its
    // side effect. The size check guards the index, so it may be called before the number of
    // arguments is known to be right.
    auto colorAt = [&](size_t i) -> bool {
        if (i >= args.size()) return false;
        auto color = parseColor(args[i]);
        if (color) recipe.color = *color;
        return color.has_value();
    };
    // The count is tested first in these conditions, and || stops there, so args[1] is not read
    // from a list that is too short.
    if (recipe.style == "button") {
        if (args.size() != 2 || !colorAt(0) || !oneOf(kSymbols, args[1]))
            return "button takes a colour and a known symbol";
    } else if (recipe.style == "emoji") {
        // At least one code point is required here and in "tile", because drawMatch reads
        // codePoints[0] without a check.
        if (args.empty()) return "emoji takes code points";
        for (const std::string& arg : args) {
            auto code = parseCodePoint(arg);
            if (!code) return "not a code point: " + arg;
            recipe.codePoints.push_back(*code);
        }
    } else if (recipe.style == "tile") {
        if (args.size() < 2 || !colorAt(0)) return "tile takes a colour and code points";
        for (size_t i = 1; i < args.size(); ++i) {
            auto code = parseCodePoint(args[i]);
            if (!code) return "not a code point: " + args[i];
            recipe.codePoints.push_back(*code);
        }
    } else if (recipe.style == "key") {
        // The labels stay in arguments behind the colour, so label N is arguments[N]; drawMatch
        // relies on this layout.
        if (args.size() < 2 || !colorAt(0)) return "key takes a colour and labels";
        for (size_t i = 1; i < args.size(); ++i)
            if (args[i].empty() || args[i].size() > 4) return "a key label is 1 to 4 characters";
    } else if (recipe.style == "silhouette" || recipe.style == "same") {
        // Both names must be families or neither. drawMatch puts the matched number into the other
        // name's "%d", and a plain name has no number of its own to pass on.
        if (args.size() != 1 || !validPattern(args[0]) ||
            isFamily(args[0]) != isFamily(recipe.pattern))
            return recipe.style + " takes one picture name, a family for a family";
    } else if (oneOf(kShapeStyles, recipe.style)) {
        if (args.size() != 1 || !colorAt(0)) return recipe.style + " takes a colour";
    } else if (recipe.style == "scene") {
        // The kind comes before the colour here, unlike the other styles, so arguments[0] is the
        // kind when the scene is drawn.
        if (args.size() != 2 || !oneOf(kScenes, args[0]) || !colorAt(1))
            return "scene takes floor, counter or outdoor and a colour";
    } else if (recipe.style == "sign") {
        if (args.size() != 2 || !colorAt(0) || args[1].empty() || args[1].size() > 24)
            return "sign takes a colour and its words (1 to 24 characters)";
    } else {
        return "unknown style " + recipe.style;
    }
    return {};
}

}  // namespace

// Bad lines are left out and the rest of the table still loads. messages may be null when the
// caller does not want the reasons. Recipes keep the order of the text, which decides between
// overlapping families in find.
PictureRecipes PictureRecipes::parse(std::string_view text, std::vector<std::string>* messages) {
    PictureRecipes table;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        std::string_view line = text.substr(
            start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        // Without a newline the start moves to the end of the text and the loop stops after this
        // line. For "a\nb" the start goes 0, 2, 3, and a newline at the very end of the text adds
        // no empty line.
        start = newline == std::string_view::npos ? text.size() : newline + 1;
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // one a text editor shows.
        ++lineNumber;
        auto fields = splitFields(line);
        std::string problem;
        if (!fields) {
            problem = "unterminated quote";
        } else if (fields->empty()) {
            continue;
        } else if ((*fields)[0] == "emoji-font") {
            // A later line with the same keyword replaces the earlier path. The keyword is tested
            // before the recipes, so "emoji-font" and "sign-font" cannot serve as picture names.
            if (fields->size() == 2)
                table.emojiFontPath_ = (*fields)[1];
            else
                problem = "emoji-font takes one path";
        } else if ((*fields)[0] == "sign-font") {
            if (fields->size() == 2)
                table.signFontPath_ = (*fields)[1];
            else
                problem = "sign-font takes one path";
        } else {
            PictureRecipe recipe;
            problem = readRecipe(*fields, recipe);
            if (problem.empty()) table.recipes_.push_back(std::move(recipe));
        }
        if (!problem.empty() && messages) {
            // Cuts the quoted line to 120 bytes so that one bad line cannot flood the log, then
            // drops the blanks at its end, among them the carriage return of a CRLF file.
            std::string shown(line.substr(0, 120));
            while (!shown.empty() && isBlank(shown.back()))
                shown.pop_back();
            messages->push_back("line " + std::to_string(lineNumber) + " skipped (" + problem +
                                "): " + shown);
        }
    }
    return table;
}

PictureRecipes PictureRecipes::loadFile(const std::string& path) {
    // A recipe table is a few kilobytes; anything far larger is not one.
    constexpr std::uintmax_t largestFile = 4u << 20;
    std::error_code error;
    // A path that is not a regular file gives an empty table without a message, so running without
    // a table is a normal case. A file over 4 MiB, or one whose size cannot be read, is reported
    // instead.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > largestFile) {
        std::fprintf(stderr, "zestora: %s is not a recipe table; pictures stay boxes\n",
                     path.c_str());
        return {};
    }
    // Opened as binary so that the bytes reach parse unchanged on every platform; splitFields
    // deals with the carriage returns.
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> messages;
    PictureRecipes table = parse(text, &messages);
    for (const std::string& message : messages)
        std::fprintf(stderr, "zestora: %s %s\n", path.c_str(), message.c_str());
    return table;
}

// ---------------------------------------------------------------------------
// [2] Finding a name's recipe

namespace {

// The family member's number when name fits pattern (one or more digits in
// place of "%d"); std::nullopt otherwise.
std::optional<int> matchPattern(std::string_view pattern, std::string_view name) {
    // "fruit_%d.png" against "fruit_12.png" leaves the prefix "fruit_", the suffix ".png" and the
    // digits "12", which give 12. A plain pattern gives 0 on an exact match, the same value as a
    // family member numbered 0, so callers treat both as "the first".
    size_t percent = pattern.find("%d");
    if (percent == std::string_view::npos)
        return pattern == name ? std::optional<int>(0) : std::nullopt;
    std::string_view prefix = pattern.substr(0, percent);
    std::string_view suffix = pattern.substr(percent + 2);
    // The name must be longer than both ends together. This demands at least one digit and keeps
    // the ends from sharing characters: for the pattern "a%da" the name "a" starts and ends
    // correctly, yet has no room for a number.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Six digits keep the number at 999999 or below, so the sum in the loop cannot overflow an
    // int.
    if (digits.size() > 6) return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The reverse of matchPattern, except that leading zeros are lost: "a_07" matches as 7 and is
// filled in as "a_7". A plain name comes back unchanged.
std::string fillPattern(std::string_view pattern, int number) {
    std::string name(pattern);
    size_t percent = name.find("%d");
    if (percent != std::string::npos) name.replace(percent, 2, std::to_string(number));
    return name;
}

}  // namespace

// Plain names win over families wherever they stand in the table, and among families the first in
// the table wins. The match points into recipes_, so it is valid as long as this table lives and
// its list is not changed.
std::optional<PictureRecipes::Match> PictureRecipes::find(const std::string& name) const {
    auto lookUp = [this](std::string_view key) -> std::optional<Match> {
        for (const PictureRecipe& recipe : recipes_)
            if (!isFamily(recipe.pattern) && recipe.pattern == key) return Match{&recipe, 0};
        for (const PictureRecipe& recipe : recipes_)
            if (auto number = matchPattern(recipe.pattern, key)) return Match{&recipe, *number};
        return std::nullopt;
    };
    // The whole name goes first, so a recipe written with its folder beats one for the bare file
    // name. "ui/apple_3.png" is looked up as it is and then as "apple_3.png".
    if (auto match = lookUp(name)) return match;
    size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    return lookUp(std::string_view(name).substr(slash + 1));
}

// ---------------------------------------------------------------------------
// [3] Drawing: shapes as distance fields, blended with soft edges

namespace {

// A point or a vector, with y pointing down as in the image. The unit is a pixel in the bodies and
// half the side of the square in symbolField.
struct P {
    double x, y;
};
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
P operator*(P a, double s) {
    return {a.x * s, a.y * s};
}
double dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
double length(P a) {
    return std::sqrt(dot(a, a));
}

double sdCircle(P p, P c, double r) {
    return length(p - c) - r;
}

// half is half the width and height. For a 20 by 10 box at the origin with radius 2, the point
// (12, 0) gives q = (4, -3), so the result is 4 + 0 - 2 = 2 pixels outside. The centre gives q =
// (-8, -3) and -3 - 2 = -5.
double sdBox(P p, P c, P half, double radius) {
    // A radius beyond the shorter half would push the straight sides past the centre; capped, the
    // box becomes a capsule.
    radius = std::min({radius, half.x, half.y});
    P q{std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius};
    P outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
}

// width is the full thickness and the ends are round. From (0, 0) to (10, 0) with width 4, the
// point (13, 4) projects to h = 1.3, which is clamped to 1, so it lies 5 from the end and 3
// outside. The tiny floor on the divisor makes a segment of zero length a disc instead of dividing
// zero by zero.
double sdSegment(P p, P a, P b, double width) {
    P pa = p - a;
    P ba = b - a;
    double h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-12), 0.0, 1.0);
    return length(pa - ba * h) - width / 2;
}

// Any simple polygon: distance to the nearest edge, negative inside.
double sdPolygon(P p, const P* v, size_t count) {
    // Squared distances are compared in the loop and one root is taken at the end. The corners may
    // run either way round, but neighbouring ones must differ, since the squared edge length is a
    // divisor, and count must be at least 1.
    double d = dot(p - v[0], p - v[0]);
    double sign = 1;
    for (size_t i = 0, j = count - 1; i < count; j = i, ++i) {
        P e = v[j] - v[i];
        P w = p - v[i];
        P b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        d = std::min(d, dot(b, b));
        // The sign flips at each edge that a horizontal ray from p crosses, so an odd number of
        // crossings means inside. One end of the edge is tested with >= and the other with <,
        // which makes a corner shared by two edges count once and not twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}
double sdPolygon(P p, std::initializer_list<P> v) {
    return sdPolygon(p, v.begin(), v.size());
}

// A ring of the given width between two angles (radians, y down), ends round.
double sdArc(P p, P c, double r, double width, double from, double to) {
    P q = p - c;
    double angle = std::atan2(q.y, q.x);
    auto inside = [&](double a) {
        // Measures the angle from the start of the arc, wrapped to one turn; the added 4 pi keeps
        // fmod away from negative input for the angles used here. From -0.8 to 0.8, the angle 0
        // gives 0.8, within the sweep of 1.6, while -1 wraps to about 6.08 and is outside.
        double t = std::fmod(a - from + 4 * std::numbers::pi, 2 * std::numbers::pi);
        return t <= to - from;
    };
    if (inside(angle)) return std::abs(length(q) - r) - width / 2;
    // Beyond the sweep the nearest part of the ring is one of its two ends, and measuring to those
    // points gives the round caps.
    P a{c.x + r * std::cos(from), c.y + r * std::sin(from)};
    P b{c.x + r * std::cos(to), c.y + r * std::sin(to)};
    return std::min(length(p - a), length(p - b)) - width / 2;
}

// Moves the alpha as well as the colours. The channels are subtracted as ints, so a falling
// channel works: 200 towards 100 at 0.25 gives 175.
Color4B mix(Color4B a, Color4B b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}
// The white carries the alpha of c, so mix leaves the translucency alone and changes the colour
// only; darker does the same with black.
Color4B lighter(Color4B c, double t) {
    return mix(c, {255, 255, 255, c.a}, t);
}
Color4B darker(Color4B c, double t) {
    return mix(c, {0, 0, 0, c.a}, t);
}

// std::lround for 0 <= v < 2^31 without the library call: the fraction
// v - floor(v) is exact in floating point, so this rounds halves up as
// lround does.
uint32_t roundHalfUp(double v) {
    const uint32_t whole = static_cast<uint32_t>(v);
    return whole + (v - whole >= 0.5 ? 1u : 0u);
}

// Source-over of a straight colour at the given alpha (its own alpha times
// the coverage, 0..255) onto one premultiplied pixel.
uint32_t blendPixel(uint32_t pixel, Color4B color, uint32_t alpha) {
    // The new colour is straight and is multiplied by alpha here, while the pixel is already
    // premultiplied and is just scaled by what remains. At alpha 255 nothing of the old pixel is
    // left.
    Color4B dst = unpackPixel(pixel);
    const uint32_t keep = 255 - alpha;
    auto channel = [&](uint8_t src, uint8_t d) {
        return static_cast<uint8_t>(divideBy255(src * alpha) + divideBy255(d * keep));
    };
    return packPixel({channel(color.r, dst.r), channel(color.g, dst.g), channel(color.b, dst.b),
                      static_cast<uint8_t>(alpha + divideBy255(dst.a * keep))});
}

void blend(uint32_t& pixel, Color4B color, double coverage) {
    const uint32_t alpha = roundHalfUp(color.a * coverage);
    if (alpha != 0) pixel = blendPixel(pixel, color, alpha);
}

// Pixels [x0, x1) x [y0, y1) that a shape may touch.
struct Bounds {
    // The default upper limits lie far beyond an image, so they mean no restriction once fillField
    // has clipped them.
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
};
Bounds around(P centre, double radius) {
    return {static_cast<int>(std::floor(centre.x - radius - 1)),
            static_cast<int>(std::floor(centre.y - radius - 1)),
            static_cast<int>(std::ceil(centre.x + radius + 1)),
            static_cast<int>(std::ceil(centre.y + radius + 1))};
}

// Fills where field(p) < 0, the edge softened over one pixel; shade(y)
// gives the colour of each row.
//
// Every field here is a distance (or a bound made of distances by min, max,
// offsets and uniform scaling), so it changes by at most one per pixel: a
// pixel at distance d from the edge vouches for the |d| - 0.5 pixels after
// it along the row, which are then all covered or all clear. Only pixels
// near an edge evaluate the field; the rest are filled (or passed) as runs,
// with the same pixels as evaluating everywhere.
template <typename Field, typename Shade>
void fillField(Image& image, const Field& field, const Shade& shade, Bounds bounds = {}) {
    // Keeps a run's far end clear of the rounding in a field's arithmetic.
    constexpr double slack = 1e-6;
    // Clipping here is what keeps the writes below inside the image, so callers may pass shapes
    // and bounds that reach past its edges.
    const int x0 = std::max(0, bounds.x0), x1 = std::min(image.width(), bounds.x1);
    const int y0 = std::max(0, bounds.y0), y1 = std::min(image.height(), bounds.y1);
    for (int y = y0; y < y1; ++y) {
        const Color4B color = shade(y);
        // Opaque colours are stored as they are (premultiplied is the same).
        const uint32_t solid = packPixel(color);
        uint32_t* row = image.row(y);
        // A translucent run blends onto mostly equal pixels: the last result
        // is kept.
        uint32_t lastUnder = 0, lastOver = color.a == 0 ? 0 : blendPixel(0, color, color.a);
        int x = x0;
        while (x < x1) {
            // The field is sampled at the middle of the pixel, hence the 0.5.
            const double d = field(P{x + 0.5, y + 0.5});
            const double reach = std::abs(d) - 0.5 - slack;
            if (!(reach >= 0)) {  // near the edge (or not a number)
                // Coverage falls from 1 at half a pixel inside to 0 at half a pixel outside, with
                // 0.5 on the edge itself. A distance that is not a number fails both tests below,
                // so the pixel keeps its value and the row still moves on.
                double coverage = std::clamp(0.5 - d, 0.0, 1.0);
                if (coverage >= 1 && color.a == 255)
                    row[x] = solid;
                else if (coverage > 0)
                    blend(row[x], color, coverage);
                ++x;
                continue;
            }
            // At a distance of 5.2 the reach is just under 4.7, so the run is this pixel and the 4
            // after it. The comparison with the rest of the row comes first, so that a huge
            // distance is not cast to int.
            const int end = reach >= x1 - x ? x1 : x + 1 + static_cast<int>(reach);
            if (d < 0 && color.a == 255) {
                fillPixels(row + x, size_t(end - x), solid);
            } else if (d < 0 && color.a != 0) {
                // The run lies wholly inside the shape, so the colour's own alpha applies in full.
                // A clear run matches neither branch and is stepped over.
                for (int i = x; i < end; ++i) {
                    if (row[i] != lastUnder) {
                        lastUnder = row[i];
                        lastOver = blendPixel(lastUnder, color, color.a);
                    }
                    row[i] = lastOver;
                }
            }
            x = end;
        }
    }
}

template <typename Field>
void fillField(Image& image, const Field& field, Color4B color, Bounds bounds = {}) {
    // One colour for the whole shape, passed on as a shade that ignores the row.
    fillField(
        image, field, [color](int) { return color; }, bounds);
}

// The shading every drawn body shares: a soft drop shadow, a darker rim and
// a face lit from above.
template <typename Field>
void drawShadedBody(Image& image, const Field& body, Color4B base, double unit) {
    // The three fills must keep this order: shadow, then the whole body in the dark shade, then
    // the face shrunk by rim, which leaves a dark ring visible. For a unit of 100 the rim is 3.5
    // pixels and the shadow drops by 4; the minimum of 1 keeps both visible on small pictures.
    const double rim = std::max(1.0, unit * 0.035);
    const double drop = std::max(1.0, unit * 0.04);
    // Sampling the body drop pixels higher moves the shape down by that much.
    fillField(
        image,
        [&](P p) {
            return body(P{p.x, p.y - drop});
        },
        Color4B{0, 0, 0, 70});
    fillField(image, body, darker(base, 0.35));
    const double top = 0, bottom = std::max(1, image.height());
    // Adding rim to the distance pulls the edge inwards. The light follows the height of the image
    // and not of the body: a third lighter or so at row 0, the plain base colour at the bottom.
    fillField(
        image, [&](P p) { return body(p) + rim; },
        [&](int y) { return mix(lighter(base, 0.3), base, (y - top) / bottom); });
}

// ---------------------------------------------------------------------------
// [4] Symbols of the buttons

// The symbol in a square of side 2 centred on the origin (y down); the
// distance is in those units.
double symbolField(std::string_view symbol, P p) {
    // Parts are joined with min, which takes the nearest one. The results stay true distances
    // outside the shapes or bounds on them, as fillField needs.
    auto arrow = [](P q) {
        return std::min(sdSegment(q, {-0.65, 0}, {0.2, 0}, 0.34),
                        sdPolygon(q, {{0.05, -0.6}, {0.7, 0}, {0.05, 0.6}}));
    };
    auto speaker = [](P q) {
        return std::min(sdBox(q, {-0.55, 0}, {0.17, 0.22}, 0.04),
                        sdPolygon(q, {{-0.45, -0.22}, {-0.05, -0.6}, {-0.05, 0.6}, {-0.45, 0.22}}));
    };
    // A circular arrow: the ring runs clockwise from the head round to just
    // short of it.
    auto turn = [](P q) {
        // With y down a growing angle turns clockwise. The ring covers 1.8 pi from -45 degrees and
        // leaves a gap of 36 degrees before the head. The head is a triangle with its base across
        // the ring, 0.3 to either side, and its tip 0.38 along the ring into that gap.
        constexpr double pi = std::numbers::pi;
        const double head = -0.25 * pi;
        double d = sdArc(q, {0, 0}, 0.55, 0.2, head, 1.55 * pi);
        P e{0.55 * std::cos(head), 0.55 * std::sin(head)};
        P radial{std::cos(head), std::sin(head)};
        P along{std::sin(head), -std::cos(head)};
        return std::min(d, sdPolygon(q, {e + radial * 0.3, e + along * 0.38, e - radial * 0.3}));
    };
    if (symbol == "play") return sdPolygon(p, {{-0.42, -0.62}, {0.62, 0}, {-0.42, 0.62}});
    if (symbol == "next" || symbol == "go") return arrow(p);
    // Mirroring the point mirrors the picture, so both arrows share one shape.
    if (symbol == "prev") return arrow(P{-p.x, p.y});
    if (symbol == "home") {
        double house = std::min(sdPolygon(p, {{-0.8, -0.02}, {0, -0.72}, {0.8, -0.02}}),
                                sdBox(p, {0, 0.3}, {0.5, 0.36}, 0.03));
        // max with a negated distance cuts the door out of the house, so the button's outline
        // shows through the opening.
        return std::max(house, -sdBox(p, {0, 0.45}, {0.14, 0.22}, 0.02));
    }
    if (symbol == "sound-on")
        return std::min({speaker(p), sdArc(p, {-0.05, 0}, 0.32, 0.13, -0.8, 0.8),
                         sdArc(p, {-0.05, 0}, 0.6, 0.13, -0.8, 0.8)});
    if (symbol == "sound-off")
        return std::min({speaker(p), sdSegment(p, {0.15, -0.3}, {0.7, 0.3}, 0.16),
                         sdSegment(p, {0.15, 0.3}, {0.7, -0.3}, 0.16)});
    if (symbol == "share") {
        P a{0.45, -0.5}, b{-0.45, 0}, c{0.45, 0.5};
        return std::min({sdCircle(p, a, 0.22), sdCircle(p, b, 0.22), sdCircle(p, c, 0.22),
                         sdSegment(p, a, b, 0.12), sdSegment(p, b, c, 0.12)});
    }
    if (symbol == "rate") {
        // The points are built once and kept. They lie 36 degrees apart from the top, at radius
        // 0.78 and 0.33 in turn. The shift of 0.06 centres the star by its height: the top is then
        // at -0.72 and the two feet at about 0.69.
        static const std::array<P, 10> star = [] {
            std::array<P, 10> points{};
            for (size_t i = 0; i < points.size(); ++i) {
                double angle =
                    -std::numbers::pi / 2 + static_cast<double>(i) * std::numbers::pi / 5;
                double r = i % 2 == 0 ? 0.78 : 0.33;
                points[i] = {r * std::cos(angle), r * std::sin(angle) + 0.06};
            }
            return points;
        }();
        return sdPolygon(p, star.data(), star.size());
    }
    if (symbol == "more")
        return std::min({sdCircle(p, {-0.55, 0}, 0.19), sdCircle(p, {0, 0}, 0.19),
                         sdCircle(p, {0.55, 0}, 0.19)});
    if (symbol == "done")
        return std::min(sdSegment(p, {-0.6, 0.02}, {-0.18, 0.45}, 0.26),
                        sdSegment(p, {-0.18, 0.45}, {0.62, -0.5}, 0.26));
    if (symbol == "reset") return turn(p);
    if (symbol == "replay")
        return std::min(turn(p), sdPolygon(p, {{-0.16, -0.24}, {0.24, 0}, {-0.16, 0.24}}));
    if (symbol == "info")
        return std::min(sdCircle(p, {0, -0.5}, 0.15), sdSegment(p, {0, -0.12}, {0, 0.58}, 0.26));
    // close
    return std::min(sdSegment(p, {-0.5, -0.5}, {0.5, 0.5}, 0.24),
                    sdSegment(p, {-0.5, 0.5}, {0.5, -0.5}, 0.24));
}

// ---------------------------------------------------------------------------
// [5] Styles

void drawButton(Image& image, Color4B base, std::string_view symbol) {
    const double w = image.width(), h = image.height();
    const double unit = std::min(w, h);
    const double margin = std::max(1.0, unit * 0.06);
    // The body sits a little above the middle to leave room for the shadow below it.
    const P centre{w / 2, (h - margin * 0.5) / 2};
    const P half{w / 2 - margin, h / 2 - margin};
    // Nearly square buttons become ellipses and longer ones rounded boxes: 100 by 90 is round, 130
    // by 100 is not.
    const bool round = w / h > 0.8 && w / h < 1.25;
    auto body = [&](P p) {
        if (round) {
            // Scaling by the shorter half keeps the change at one per pixel or less, the condition
            // fillField's runs depend on. With halves of 50 and 40, a point 60 to the side gives
            // 0.2 * 40 = 8, less than the true 10, which merely shortens a run.
            P q = p - centre;
            return (length(P{q.x / half.x, q.y / half.y}) - 1) * std::min(half.x, half.y);
        }
        return sdBox(p, centre, half, std::min(half.x, half.y) * 0.6);
    };
    drawShadedBody(image, body, base, unit);
    const double side = std::min(half.x, half.y) * 1.2;  // the symbol's square
    // The point is scaled down to symbol units and the distance back up to pixels. Without the
    // second step the soft edge would have the wrong width and the runs the wrong length.
    auto symbolAt = [&](P p) {
        return symbolField(symbol,
                           P{(p.x - centre.x) / (side / 2), (p.y - centre.y) / (side / 2)}) *
               (side / 2);
    };
    const double outline = std::max(1.0, unit * 0.03);
    const Bounds square = around(centre, side / 2 + outline + 1);
    // The same symbol grown by outline is drawn dark first, and the white one on top leaves a
    // border. The bounds above include that growth.
    fillField(
        image, [&](P p) { return symbolAt(p) - outline; }, darker(base, 0.5), square);
    fillField(image, symbolAt, Color4B{255, 255, 255, 255}, square);
}

// Premultiplied source-over of over onto image, its top left at (left, top);
// what falls outside is cut.
void blendOver(Image& image, const Image& over, int left, int top) {
    // Starting at -top or -left skips the part that would lie before the image: with left -3 the
    // first source column used is 3, and it lands in column 0.
    for (int y = std::max(0, -top); y < over.height() && y + top < image.height(); ++y) {
        uint32_t* row = image.row(y + top);
        const uint32_t* source = over.row(y);
        for (int x = std::max(0, -left); x < over.width() && x + left < image.width(); ++x) {
            Color4B c = unpackPixel(source[x]);
            if (c.a == 0) continue;
            Color4B d = unpackPixel(row[x + left]);
            const uint32_t keep = 255u - c.a;
            // Both sides are premultiplied, so the source is added as it stands, unlike in
            // blendPixel.
            row[x + left] = packPixel({static_cast<uint8_t>(c.r + divideBy255(d.r * keep)),
                                       static_cast<uint8_t>(c.g + divideBy255(d.g * keep)),
                                       static_cast<uint8_t>(c.b + divideBy255(d.b * keep)),
                                       static_cast<uint8_t>(c.a + divideBy255(d.a * keep))});
        }
    }
}

// A keypad key: the button's body with its label (a digit or a short word
// that the player reads, never a file name) in the pixel font.
void drawKey(Image& image, Color4B base, std::string_view label) {
    const double w = image.width(), h = image.height();
    const double unit = std::min(w, h);
    const double margin = std::max(1.0, unit * 0.06);
    const P centre{w / 2, (h - margin * 0.5) / 2};
    const P half{w / 2 - margin, h / 2 - margin};
    drawShadedBody(
        image, [&](P p) { return sdBox(p, centre, half, std::min(half.x, half.y) * 0.35); }, base,
        unit);
    // An empty label leaves a blank key; this is what a family member beyond the last label gets.
    if (label.empty()) return;
    // The largest whole scale at which the label fits within 75% of the body's width and 65% of
    // its height. It does not go below 1, so on a very small key the label may reach past the
    // body, and a zero text width does not divide.
    const int scale = std::max(
        1, std::min(static_cast<int>(half.x * 1.5) / std::max(1, tinyFontTextWidth(label, 1)),
                    static_cast<int>(half.y * 1.3) / tinyFontGlyphHeight));
    const int left = static_cast<int>(centre.x) - tinyFontTextWidth(label, scale) / 2;
    const int top = static_cast<int>(centre.y) - tinyFontGlyphHeight * scale / 2;
    drawTinyFontText(image, left + 1, top + 1, label, scale, darker(base, 0.5));
    drawTinyFontText(image, left, top, label, scale, Color4B{255, 255, 255, 255});
}

void drawShape(Image& image, std::string_view style, Color4B base) {
    const double w = image.width(), h = image.height();
    const double unit = std::min(w, h);
    const double margin = std::max(1.0, unit * 0.04);
    const P centre{w / 2, h / 2 - margin / 2};
    // The floor of 0.5 keeps the halves positive when the margins would use up a tiny picture.
    const P half{std::max(0.5, w / 2 - margin), std::max(0.5, h / 2 - margin)};
    // Covers the whole box to its corners, without margin, shadow or rim.
    if (style == "plain") {
        image.fill(base);
        return;
    }
    if (style == "disc") {
        drawShadedBody(
            image,
            [&](P p) {
                P q = p - centre;
                return (length(P{q.x / half.x, q.y / half.y}) - 1) * std::min(half.x, half.y);
            },
            base, unit);
        return;
    }
    const double radius = unit * 0.12;
    auto body = [&](P p) { return sdBox(p, centre, half, radius); };
    drawShadedBody(image, body, base, unit);
    if (style == "board") {
        // A second, smaller box in a darker shade leaves a frame of the body around it.
        const double inset = unit * 0.12;
        fillField(
            image,
            [&](P p) {
                return sdBox(p, centre, {half.x - inset, half.y - inset}, radius * 0.6);
            },
            darker(base, 0.18));
    } else if (style == "table") {
        // The top is seen from above, the front edge in shadow.
        const double front = centre.y + half.y * 0.35;
        // max keeps what lies both inside the body's face and below the front line. The body is
        // shrunk by the same amount as the rim in drawShadedBody, so the rim stays visible around
        // the shaded part.
        fillField(
            image,
            [&](P p) { return std::max(body(p) + std::max(1.0, unit * 0.035), front - p.y); },
            darker(base, 0.22));
        fillField(
            image,
            [&](P p) {
                return sdSegment(p, {centre.x - half.x, front}, {centre.x + half.x, front},
                                 std::max(1.0, unit * 0.02));
            },
            lighter(base, 0.35));
    } else if (style == "machine") {
        const P screen{centre.x, centre.y - half.y * 0.4};
        fillField(
            image,
            [&](P p) {
                return sdBox(p, screen, {half.x * 0.7, half.y * 0.3}, radius * 0.5);
            },
            Color4B{40, 52, 66, 255});
        for (int i = -1; i <= 1; ++i)
            fillField(
                image,
                [&](P p) {
                    return sdCircle(p, {centre.x + i * half.x * 0.45, centre.y + half.y * 0.5},
                                    unit * 0.08);
                },
                i == 0 ? Color4B{92, 184, 92, 255} : Color4B{226, 74, 68, 255});
    }
}

void drawScene(Image& image, std::string_view kind, Color4B base) {
    const int w = image.width(), h = image.height();
    if (kind == "outdoor") {
        // Integer arithmetic, so 100 rows give 68 of sky. Both gradients divide by at least 1,
        // which matters when an image is so low that one of the parts has no height.
        const int horizon = h * 68 / 100;
        for (int y = 0; y < h; ++y) {
            Color4B color = y < horizon
                                ? mix({120, 186, 236, 255}, {206, 232, 248, 255},
                                      static_cast<double>(y) / std::max(1, horizon))
                                : mix(base, darker(base, 0.25),
                                      static_cast<double>(y - horizon) / std::max(1, h - horizon));
            fillPixels(image.row(y), size_t(w), packPixel(color));
        }
        const double unit = std::min(w, h);
        for (P cloud : {P{0.2, 0.18}, P{0.7, 0.12}}) {
            P c{cloud.x * w, cloud.y * h};
            // The three circles are filled as one shape, since separate translucent fills would
            // show where they overlap. The furthest one reaches 0.12 of unit from c, so bounds of
            // 0.14 hold the whole cloud.
            fillField(
                image,
                [&](P p) {
                    return std::min({sdCircle(p, c, unit * 0.06),
                                     sdCircle(p, c + P{unit * 0.07, unit * 0.01}, unit * 0.05),
                                     sdCircle(p, c - P{unit * 0.07, -unit * 0.015}, unit * 0.045)});
                },
                Color4B{255, 255, 255, 230}, around(c, unit * 0.14));
        }
        return;
    }
    // A wall with soft stripes above a tiled floor, or a counter in front.
    const int floorTop = kind == "counter" ? h * 70 / 100 : h * 64 / 100;
    const Color4B wallA = lighter(base, 0.35), wallB = lighter(base, 0.25);
    // At least 2, so that a narrow image does not divide by zero below; a width of 480 gives
    // stripes of 20 pixels.
    const int stripe = std::max(2, w / 24);
    for (int y = 0; y < floorTop; ++y) {
        uint32_t* row = image.row(y);
        for (int x = 0; x < w; ++x)
            row[x] = packPixel((x / stripe) % 2 == 0 ? wallA : wallB);
    }
    if (kind == "counter") {
        const Color4B wood{196, 140, 86, 255};
        // The first rows of the counter are a light strip that marks its front edge, and the
        // gradient underneath starts from the same wood colour.
        const int lip = std::max(2, h / 40);
        for (int y = floorTop; y < h; ++y) {
            Color4B color =
                y < floorTop + lip
                    ? lighter(wood, 0.3)
                    : mix(wood, darker(wood, 0.35),
                          static_cast<double>(y - floorTop) / std::max(1, h - floorTop));
            fillPixels(image.row(y), size_t(w), packPixel(color));
        }
        return;
    }
    const Color4B tileA{226, 208, 178, 255}, tileB{200, 180, 150, 255};
    // A width of 480 gives tiles 40 wide and 40 / 2 + 1 = 21 high; the added 1 also keeps the row
    // divisor above zero. Rows are counted from floorTop, so the pattern starts with a full tile,
    // its top covered by the skirting strip.
    const int tile = std::max(2, w / 12);
    const int skirting = std::max(1, h / 60);
    for (int y = floorTop; y < h; ++y) {
        uint32_t* row = image.row(y);
        for (int x = 0; x < w; ++x) {
            bool even = ((x / tile) + ((y - floorTop) / (tile / 2 + 1))) % 2 == 0;
            row[x] = packPixel(y < floorTop + skirting ? darker(base, 0.3) : even ? tileA : tileB);
        }
    }
}

// A kind drawn without its emoji: a disc in the kind's own hue that shows its
// number as dots, which read the same on a flipped sprite.
Image drawNumberedKind(int number, int width, int height) {
    Image image(width, height);
    // Steps by the golden ratio spread neighbouring numbers around the colour wheel. Number 1
    // gives 0.618 * 6 = 3.71, so sector 3 and the blue (60, 110, 230); number 2 gives 1.42 in
    // sector 1, a green. The number must not be negative, because the sector is an index.
    double hue = std::fmod(number / std::numbers::phi, 1.0) * 6;
    int sector = static_cast<int>(hue) % 6;
    double f = hue - std::floor(hue);
    auto c = [](double v) { return static_cast<uint8_t>(std::lround(60 + v * 170)); };
    const std::array<Color4B, 6> wheel{{{c(1), c(f), c(0), 255},
                                        {c(1 - f), c(1), c(0), 255},
                                        {c(0), c(1), c(f), 255},
                                        {c(0), c(1 - f), c(1), 255},
                                        {c(f), c(0), c(1), 255},
                                        {c(1), c(0), c(1 - f), 255}}};
    drawShape(image, "disc", wheel[static_cast<size_t>(sector)]);
    // Beyond 36 the dots stop growing in number, and the hue alone tells the kinds apart.
    const int dots = std::clamp(number, 1, 36);
    // The grid is as square as the count permits: 5 dots take 3 columns and 2 rows, 7 take 3 and
    // 3. It fills up to 60% of the box either way and is centred as a full grid, so a short last
    // row stays at the left.
    const int columns = static_cast<int>(std::ceil(std::sqrt(dots)));
    const int rows = (dots + columns - 1) / columns;
    const double cell = std::min(width * 0.6 / columns, height * 0.6 / rows);
    const P origin{width / 2.0 - cell * columns / 2, height / 2.0 - cell * rows / 2};
    for (int i = 0; i < dots; ++i) {
        P centre = origin + P{(i % columns + 0.5) * cell, (i / columns + 0.5) * cell};
        fillField(
            image, [&](P p) { return sdCircle(p, centre, cell * 0.32); },
            Color4B{255, 255, 255, 255}, around(centre, cell * 0.32));
    }
    return image;
}

}  // namespace

// ---------------------------------------------------------------------------
// [6] The picture book

PictureBook::PictureBook(PictureRecipes recipes) : recipes_(std::move(recipes)) {}
PictureBook::~PictureBook() = default;

// The flag is set before the attempt, so a failure is reported once and not tried again for each
// picture. Callers must be ready for null, which sends them to the numbered shapes.
const EmojiFont* PictureBook::emojiFont() const {
    if (!emojiTried_) {
        emojiTried_ = true;
        const std::string& path = recipes_.emojiFontPath();
        if (!path.empty()) emoji_ = EmojiFont::open(path);
        if (!emoji_)
            std::fprintf(stderr,
                         "zestora: no colour emoji font at \"%s\"; goods are drawn as numbered "
                         "shapes\n",
                         path.c_str());
    }
    return emoji_.get();
}

// May open the font and print the message itself, if nothing has been drawn with it yet.
bool PictureBook::hasEmojiFont() const {
    return emojiFont() != nullptr;
}

// number matters just for the fallback, which is used without a font and also when drawInto
// reports failure for this code point. The fallback starts from a new image, so nothing of a
// failed attempt is left in it. The margin is a sixteenth of the shorter side: 48 gives 3 and a
// box of 42.
Image PictureBook::drawEmoji(char32_t codePoint, int number, int width, int height) const {
    const int margin = std::max(0, std::min(width, height) / 16);
    if (const EmojiFont* font = emojiFont()) {
        Image image(width, height);
        if (font->drawInto(codePoint, image, margin, margin, width - 2 * margin,
                           height - 2 * margin))
            return image;
    }
    return drawNumberedKind(number, width, height);
}

Image PictureBook::drawMatch(const PictureRecipes::Match& match, int width, int height,
                             int depth) const {
    const PictureRecipe& recipe = *match.recipe;
    if (recipe.style == "emoji" || recipe.style == "tile") {
        // Members count from 1: with three code points, number 2 shows the second, and number 5
        // gets the numbered shape for 5. parse has made sure that there is at least one.
        const size_t count = recipe.codePoints.size();
        const int number = match.number;
        Image image;
        // A plain name, or a family of one code point (the frames of one
        // animated picture), shows the first.
        if (number == 0 || count == 1)
            image = drawEmoji(recipe.codePoints[0], 1, width, height);
        else if (number >= 1 && static_cast<size_t>(number) <= count)
            image = drawEmoji(recipe.codePoints[static_cast<size_t>(number) - 1], number, width,
                              height);
        else  // more kinds than code points: still one picture per kind
            image = drawNumberedKind(number, width, height);
        if (recipe.style == "emoji") return image;
        // A tile covers its whole box: the emoji on an opaque card.
        Image tile(width, height);
        tile.fill(darker(recipe.color, 0.25));
        const int rim = std::max(1, std::min(width, height) / 40);
        // The width test belongs to the loop condition because the run length is cast to an
        // unsigned type: at width 1 it would be -1 and wrap to a huge count. Such a tile keeps the
        // dark fill.
        for (int y = rim; y < height - rim && width > 2 * rim; ++y)
            fillPixels(tile.row(y) + rim, size_t(width - 2 * rim),
                       packPixel(lighter(recipe.color, 0.2)));
        blendOver(tile, image, 0, 0);
        return tile;
    }
    if (recipe.style == "silhouette" || recipe.style == "same") {
        // A chain of references ends; one that loops or leads nowhere draws
        // the kind's numbered shape.
        auto other = depth < 4 ? recipes_.find(fillPattern(recipe.arguments[0], match.number))
                               : std::nullopt;
        // The depth ends loops without remembering the names visited: two recipes that name each
        // other are followed four times and then give the numbered shape. A plain name has number
        // 0, which is raised to 1 to draw one dot.
        Image image = other ? drawMatch(*other, width, height, depth + 1)
                            : drawNumberedKind(std::max(1, match.number), width, height);
        if (recipe.style == "same") return image;
        // Keeps the outline and fills it with one dark shade.
        const Color4B shade{44, 48, 62, 255};
        for (int y = 0; y < image.height(); ++y) {
            uint32_t* row = image.row(y);
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t own = unpackPixel(row[x]).a;
                // Scales the alpha so that opaque becomes 210 and soft edges stay soft. A pixel
                // with alpha 1 would round down to 0, so it is held at 1 and the outline keeps its
                // extent.
                const uint32_t alpha = own == 0 ? 0 : std::max(1u, own * 210 / 255);
                row[x] = packPixel({static_cast<uint8_t>(divideBy255(shade.r * alpha)),
                                    static_cast<uint8_t>(divideBy255(shade.g * alpha)),
                                    static_cast<uint8_t>(divideBy255(shade.b * alpha)),
                                    static_cast<uint8_t>(alpha)});
            }
        }
        return image;
    }
    Image image(width, height);
    if (recipe.style == "key") {
        // Family member N shows the Nth label (a plain name the first).
        const size_t labels = recipe.arguments.size() - 1;
        // arguments[0] is the colour, hence the offset of 1 when the label is read. For "key blue
        // 1 2 3" member 3 has index 2 and shows arguments[3]; member 4 is past the labels and gets
        // a blank key.
        const size_t index = match.number == 0 ? 0 : static_cast<size_t>(match.number) - 1;
        drawKey(image, recipe.color, index < labels ? recipe.arguments[index + 1] : "");
    } else if (recipe.style == "sign") {
        // The board must be drawn first, as the words are blended on top of it.
        drawShape(image, "board", recipe.color);
        drawSignWords(image, recipe.color, recipe.arguments[1]);
    } else if (recipe.style == "button")
        drawButton(image, recipe.color, recipe.arguments[1]);
    else if (recipe.style == "scene")
        drawScene(image, recipe.arguments[0], recipe.color);
    else
        drawShape(image, recipe.style, recipe.color);
    return image;
}

// A sign's words, white with a dark rim, as large as the board's face
// takes them: in the sign font, or without it in the pixel font.
void PictureBook::drawSignWords(Image& image, Color4B base, const std::string& words) const {
    const int w = image.width(), h = image.height();
    // The part of the board the words may cover, less than the face that drawShape leaves inside
    // its frame.
    const double roomWidth = w * 0.78, roomHeight = h * 0.56;
    // As with the emoji font, one attempt and at most one message per book. A null signFonts_
    // afterwards means the pixel font.
    if (!signFontTried_) {
        signFontTried_ = true;
        const std::string& path = recipes_.signFontPath();
        std::error_code missing;
        if (!path.empty() && std::filesystem::is_regular_file(path, missing))
            signFonts_ = std::make_unique<FontLibrary>();
        else
            std::fprintf(stderr, "zestora: no sign font at \"%s\"; signs use the pixel font\n",
                         path.c_str());
    }
    if (signFonts_) {
        TextStyle style;
        style.size = 100;
        style.outlineWidth = 7;
        style.outlineColor = darker(base, 0.55);
        // The words are measured once at size 100, outline included in the style, and scaled to
        // the room. On a 200 by 100 sign the room is 156 by 56, so words measuring 400 by 120 get
        // min(0.39, 0.467) = 0.39.
        const Size measured = signFonts_->measureText(recipes_.signFontPath(), words, style);
        // Guards the divisions, and text that measures as nothing falls through to the pixel font
        // below.
        if (measured.width > 0 && measured.height > 0) {
            const float scale = static_cast<float>(
                std::min(roomWidth / measured.width, roomHeight / measured.height));
            Image text = signFonts_->renderText(recipes_.signFontPath(), words, style, scale);
            // The offsets may be negative if the text comes out larger than the image; blendOver
            // then cuts both sides evenly.
            blendOver(image, text, (w - text.width()) / 2, (h - text.height()) / 2);
            return;
        }
    }
    // The pixel font grows in whole steps, so the result can be clearly smaller than the room, and
    // it stays at 1 even when long words do not fit.
    const int scale =
        std::max(1, std::min(static_cast<int>(roomWidth) / std::max(1, tinyFontTextWidth(words, 1)),
                             static_cast<int>(roomHeight) / tinyFontGlyphHeight));
    const int left = (w - tinyFontTextWidth(words, scale)) / 2;
    const int top = (h - tinyFontGlyphHeight * scale) / 2;
    // The dark copy is offset by scale, one dot of the enlarged font, and must come first so that
    // the white words cover it.
    drawTinyFontText(image, left + scale, top + scale, words, scale, darker(base, 0.55));
    drawTinyFontText(image, left, top, words, scale, Color4B{255, 255, 255, 255});
}

Image PictureBook::draw(const std::string& name, int width, int height) const {
    // Sizes of zero or less become 1, so the routines below can count on at least one pixel each
    // way.
    width = std::max(1, width);
    height = std::max(1, height);
    auto match = recipes_.find(name);
    // An unknown name gives an image of the requested size with nothing drawn on it; callers that
    // must tell the cases apart need to ask the recipes.
    if (!match) return Image(width, height);
    return drawMatch(*match, width, height, 0);
}

}  // namespace engine
