// Sections: [1] the figure table, [2] drawing helpers, [3] building the
// skeleton of each kind, [4] the animations, [5] drawing the page.
#include "engine/media/PlaceholderFigures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/media/EmojiFont.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// [1] The figure table

constexpr char32_t kDefaultSunEmoji = 0x1F31E;   // sun with face
// Stands in on the drawn page when the look's emoji is 0, which is what a line without a code
// point leaves unless the look's own default differs. The first palm variant uses it; later
// variants are drawn as shapes and take no emoji.
constexpr char32_t kDefaultHandEmoji = 0x1F446;  // finger pointing up
// Heads of figures without a table line, picked by a hash of the name.
constexpr std::array<char32_t, 7> kPersonEmoji{0x1F467, 0x1F466, 0x1F469, 0x1F468,
                                               0x1F9D1, 0x1F474, 0x1F9D2};
// Read in three ways: by hash for names without a table line, by hash again as the fallback for
// colour 0, and in order by variantShirt to dress body variants. Entries may be added, but a new
// length changes the modulo and so the colours that unlisted names get.
constexpr std::array<Color4B, 8> kShirts{{{229, 82, 122, 255},
                                          {66, 133, 222, 255},
                                          {76, 175, 80, 255},
                                          {255, 167, 38, 255},
                                          {149, 95, 204, 255},
                                          {38, 166, 154, 255},
                                          {239, 83, 80, 255},
                                          {255, 213, 79, 255}}};
constexpr std::array<Color4B, 4> kTrousers{
    {{59, 91, 165, 255}, {69, 69, 79, 255}, {121, 85, 72, 255}, {40, 120, 110, 255}}};
constexpr std::array<Color4B, 4> kSkins{
    {{255, 214, 170, 255}, {241, 194, 150, 255}, {198, 134, 92, 255}, {141, 85, 54, 255}}};
constexpr std::array<Color4B, 4> kHair{
    {{92, 58, 33, 255}, {40, 32, 28, 255}, {222, 178, 90, 255}, {170, 70, 40, 255}}};
// Indexed by the body's variant number modulo the length, so a car without colours in the table
// still gets a different paint for each of its first three variants.
constexpr std::array<Color4B, 3> kCars{
    {{226, 64, 58, 255}, {58, 122, 226, 255}, {250, 196, 40, 255}}};
// The skin of a colour emoji face without a tone: hands match it.
constexpr Color4B kEmojiSkin{255, 200, 61, 255};
constexpr Color4B kOutline{60, 45, 40, 255};

// The 32-bit FNV-1a hash: xor a byte in, multiply, and let the unsigned product wrap. std::hash
// may differ between libraries, while this gives a name the same look on each platform and run.
// The cast to uint8_t matters for bytes above 127: a signed char would be sign-extended and change
// the upper bits.
uint32_t hashName(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Splits on spaces, tabs and carriage returns, so Windows line ends leave no stray character in
// the last field. "Ann person 1F467 #e5527a # note" gives four fields: the colour's '#' has a
// character after it, the lone '#' ends the line. Blank and comment lines give an empty list,
// which parse skips.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        // A comment starts with '#' first on the line or standing alone, so
        // that colours may start with it.
        const bool alone = i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t';
        // The bounds test has to come first: trailing blanks leave i at line.size(), where line[i]
        // may not be read. The expression for alone above is guarded in the same way by its own
        // first test.
        if (i >= line.size() || (line[i] == '#' && (fields.empty() || alone))) break;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

// Wants '#' and six more characters, and leaves the digits to the skeleton's colour reader, which
// gives floats. Rounding instead of truncating brings the byte back: e5 is 229, and 229/255 times
// 255 may come out just under 229. Alpha is fixed at 255, so table colours are opaque.
std::optional<Color4B> parseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    auto colour = parseSkeletonColor(std::string_view(text).substr(1));
    if (!colour) return std::nullopt;
    auto byte = [](float unit) { return static_cast<uint8_t>(std::lround(unit * 255)); };
    return Color4B{byte(colour->r), byte(colour->g), byte(colour->b), 255};
}

// Six hexadecimal digits fit easily in 32 bits, so the length test also rules out overflow. Zero
// is refused because drawEmoji and drawRegion read a code of 0 as "no emoji set".
std::optional<char32_t> parseCodePoint(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    // Hexadecimal digits only: no sign, no prefix, nothing after them.
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    // from_chars stops quietly at the first character it can't use, so the end position must be
    // compared too: "0x1F" reads the 0 and stops at the x, and "1F46G" would otherwise pass as
    // 1F46.
    if (error != std::errc() || stop != end) return std::nullopt;
    if (value == 0 || value > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(value);
}

// "HH:MM" on a 24-hour clock -> minutes after midnight.
std::optional<int> parseTime(const std::string& text) {
    // Accepts one or two digits before the colon and exactly two after it. "7:05" has its colon at
    // 1 and size 4, a difference of 3, and gives 7 * 60 + 5 = 425; "7:5" is refused. A second
    // colon fails the digit test in the loop.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return std::nullopt;
    int hours = 0, minutes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == colon) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        int& part = i < colon ? hours : minutes;
        part = part * 10 + (text[i] - '0');
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

// The problem with one line, or "" when it reads.
std::string readLine(const std::vector<std::string>& fields, std::string& name, FigureLook& look) {
    // Fills look while it reads, so after a problem look may be half filled; parse stores it only
    // when the returned text is empty. Fields 0 and 1 are the name and the kind, and each count
    // below includes them.
    if (fields.size() < 2) return "a figure needs a name and a kind";
    name = fields[0];
    const std::string& kind = fields[1];
    size_t colourFrom = 2;
    if (kind == "person") {
        look.kind = FigureKind::Person;
        // Exactly seven: name, kind, emoji and four colours. The fixed count matters because
        // drawRegion finds shirt, trousers, skin and hair by their positions 0 to 3 in the colour
        // list.
        if (fields.size() != 7) return "person takes EMOJI SHIRT TROUSERS SKIN HAIR";
    } else if (kind == "sun") {
        look.kind = FigureKind::Sun;
        if (fields.size() > 3) return "sun takes at most an emoji";
    } else if (kind == "hand") {
        look.kind = FigureKind::Hand;
        if (fields.size() > 4) return "hand takes at most an emoji and a sleeve colour";
    } else if (kind == "car") {
        // No upper limit here: each further colour paints one more body variant, in the order of
        // the slots.
        look.kind = FigureKind::Car;
    } else if (kind == "clock") {
        look.kind = FigureKind::Clock;
    } else {
        return "unknown figure kind \"" + kind + "\"";
    }
    // Clocks are read apart from the rest because they take no emoji and may end in a time, which
    // has to be cut off before the remaining fields are read as colours.
    if (look.kind == FigureKind::Clock) {
        size_t end = fields.size();
        // At least four fields are needed for name, kind, "at" and time. "Tick clock #e2403a at
        // 7:05" has five; taking two off leaves end at 3, so one colour is read from index 2.
        if (end >= 4 && fields[end - 2] == "at") {
            auto time = parseTime(fields[end - 1]);
            if (!time) return "\"" + fields[end - 1] + "\" is no HH:MM time";
            look.minutes = *time;
            end -= 2;
        }
        if (end > 4) return "clock takes at most two colours and a time";
        for (size_t i = 2; i < end; ++i) {
            auto colour = parseColour(fields[i]);
            if (!colour) return "\"" + fields[i] + "\" is no #rrggbb colour";
            look.colours.push_back(*colour);
        }
        return "";
    }
    // A person has passed its exact count, so its emoji is present; a sun or a hand may stop after
    // the kind and then keeps the look's default emoji. When an emoji is read, the colours start
    // one field later.
    if (look.kind != FigureKind::Car && fields.size() > 2) {
        auto code = parseCodePoint(fields[2]);
        if (!code) return "\"" + fields[2] + "\" is no code point";
        look.emoji = *code;
        colourFrom = 3;
    }
    for (size_t i = colourFrom; i < fields.size(); ++i) {
        auto colour = parseColour(fields[i]);
        if (!colour) return "\"" + fields[i] + "\" is no #rrggbb colour";
        look.colours.push_back(*colour);
    }
    return "";
}

// ---------------------------------------------------------------------------
// [2] Drawing helpers: shapes as signed distance fields (negative inside),
// covered by how far the pixel centre lies inside, in region coordinates
// (x right, y down, in pixels).

struct P {
    float x = 0, y = 0;
};

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float sdCircle(P p, P centre, float radius) {
    return length(p.x - centre.x, p.y - centre.y) - radius;
}

// A rectangle with rounded corners; the shape's constants are worked out
// once, not per pixel.
struct RoundRectField {
    float cx, cy, hx, hy, radius;
    RoundRectField(float left, float top, float right, float bottom, float r) {
        // The radius is limited to half the shorter side, which keeps hx and hy from going
        // negative. A 10 x 4 box asked for radius 3 gets 2, with hx 3 and hy 0: a pill. Callers
        // can thus pass a generous radius for parts of unknown size.
        radius = std::max(0.0f, std::min({r, (right - left) / 2, (bottom - top) / 2}));
        cx = (left + right) / 2;
        cy = (top + bottom) / 2;
        hx = (right - left) / 2 - radius;
        hy = (bottom - top) / 2 - radius;
    }
    float operator()(P p) const {
        // Measures from an inner rectangle shrunk by the radius. Outside it the length of the
        // positive parts gives round corners; inside it the larger, negative part takes over. At
        // the centre of that 10 x 4 box qx is -3 and qy is 0, so the result is -2: two pixels
        // inside the nearest edge.
        const float qx = std::fabs(p.x - cx) - hx, qy = std::fabs(p.y - cy) - hy;
        return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
               radius;
    }
};

// A segment with round ends, `width` thick.
float sdCapsule(P p, P a, P b, float width) {
    // Projects the point on the line from a to b and clamps the position to the segment, which is
    // what rounds the ends. When a and b coincide, along is 0 and t stays 0, giving a plain circle
    // instead of a division by zero. Half the width is taken off because width is the full
    // thickness.
    const float bx = b.x - a.x, by = b.y - a.y;
    const float along = bx * bx + by * by;
    float t = along > 0 ? ((p.x - a.x) * bx + (p.y - a.y) * by) / along : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return length(p.x - a.x - bx * t, p.y - a.y - by * t) - width / 2;
}

// Factors under 1 darken and factors over 1 lighten up to the clamp at 255. Alpha is left alone,
// so a shaded opaque colour stays opaque and keeps fill's quick path.
Color4B scaled(Color4B c, float factor) {
    auto channel = [factor](uint8_t v) {
        return static_cast<uint8_t>(std::clamp(std::lround(v * factor), 0L, 255L));
    };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// t is 0 for a and 1 for b, and must stay in that range since nothing is clamped. The difference
// is taken in int, so going from a bright channel to a dark one works: 200 to 100 at 0.55 gives
// 145.
Color4B mixed(Color4B a, Color4B b, float t) {
    auto channel = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

// One region of the page being drawn.
class Canvas {
  public:
    // Keeps a reference to the page, which must outlive the canvas. The rectangle must lie within
    // the page, since only positions within the rectangle are checked when drawing; packPage sees
    // to that for the figure's regions.
    Canvas(Image& page, PixelRect rect) : page_(page), rect_(rect) {}
    float width() const { return static_cast<float>(rect_.width); }
    float height() const { return static_cast<float>(rect_.height); }

    // Fills the shape (within the given box) with a colour shaded from
    // `light` at the box's top to `light * shadeBottom` at its bottom.
    template <typename Field>
    void fill(Field field, Color4B colour, float left, float top, float right, float bottom,
              float shadeBottom = 1) {
        // The box is widened by one pixel because a soft edge reaches half a pixel past the shape,
        // then clipped to the region so that a part can't paint on its neighbour in the page. The
        // box also cuts the shape: a field reaching further than this is not drawn there.
        const int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
        const int x1 = std::min(rect_.width, static_cast<int>(std::ceil(right)) + 1);
        const int y1 = std::min(rect_.height, static_cast<int>(std::ceil(bottom)) + 1);
        // At least 1, so that a box with no height causes no division by zero in the shading
        // below.
        const float span = std::max(1.0f, bottom - top);
        for (int y = y0; y < y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            const float t = std::clamp((py - top) / span, 0.0f, 1.0f);
            // The shade depends on the row alone and is worked out once per row. With shadeBottom
            // 0.8, a row halfway down the box has t = 0.5 and is multiplied by 0.9.
            const Color4B shaded =
                shadeBottom == 1 ? colour : scaled(colour, 1 + (shadeBottom - 1) * t);
            // Inside an opaque shape the pixel is the colour itself; only
            // the edge is blended.
            const uint32_t solid = shaded.a == 255 ? packPixel(shaded) : 0;
            uint32_t* row = page_.row(rect_.y + y) + rect_.x;
            for (int x = x0; x < x1; ++x) {
                // The field is sampled at the pixel's centre. A centre exactly on the edge gets
                // coverage 0.5, one half a pixel or more inside gets full coverage, and one half a
                // pixel outside gets none, so the edge is about one pixel soft at any size.
                const float coverage = 0.5f - field(P{static_cast<float>(x) + 0.5f, py});
                if (coverage <= 0) continue;
                if (coverage >= 1 && solid)
                    row[x] = solid;
                else
                    blend(row[x], shaded, std::min(coverage, 1.0f));
            }
        }
    }
    void circle(P centre, float radius, Color4B colour, float shadeBottom = 1) {
        fill([&](P p) { return sdCircle(p, centre, radius); }, colour, centre.x - radius,
             centre.y - radius, centre.x + radius, centre.y + radius, shadeBottom);
    }
    void roundRect(float left, float top, float right, float bottom, float radius, Color4B colour,
                   float shadeBottom = 1) {
        fill(RoundRectField(left, top, right, bottom, radius), colour, left, top, right, bottom,
             shadeBottom);
    }
    // The box is padded by the whole width though the shape reaches only half of it past the end
    // points. This costs a few empty pixels and can't clip the round ends.
    void capsule(P a, P b, float width, Color4B colour) {
        fill([&](P p) { return sdCapsule(p, a, b, width); }, colour, std::min(a.x, b.x) - width,
             std::min(a.y, b.y) - width, std::max(a.x, b.x) + width, std::max(a.y, b.y) + width);
    }
    // A picture laid over the region at (left, top).
    void image(const Image& picture, int left, int top) {
        // Each target pixel is checked against the region, so a picture that is larger than the
        // region or placed partly outside it is cut off. Its pixels go to over() unchanged and
        // therefore have to be premultiplied already.
        for (int y = 0; y < picture.height(); ++y) {
            const int ty = top + y;
            if (ty < 0 || ty >= rect_.height) continue;
            uint32_t* row = page_.row(rect_.y + ty) + rect_.x;
            const uint32_t* source = picture.row(y);
            for (int x = 0; x < picture.width(); ++x) {
                const int tx = left + x;
                if (tx < 0 || tx >= rect_.width) continue;
                over(row[tx], source[x]);
            }
        }
    }

  private:
    static void blend(uint32_t& target, Color4B straight, float coverage) {
        // Turns a straight colour into a premultiplied pixel, with edge coverage acting as extra
        // transparency. An opaque channel of 226 at coverage 0.5 becomes 113 with alpha 128.
        // Adding 0.5 before the cast rounds to the nearest value.
        const float alpha = straight.a / 255.0f * coverage;
        auto pre = [alpha](uint8_t v) { return static_cast<uint8_t>(v * alpha + 0.5f); };
        over(target, packPixel({pre(straight.r), pre(straight.g), pre(straight.b),
                                static_cast<uint8_t>(alpha * 255 + 0.5f)}));
    }
    // Premultiplied source over premultiplied target.
    static void over(uint32_t& target, uint32_t sourcePixel) {
        // Adds the source to what the source's alpha leaves of the target. Source and target are
        // rounded separately, so their sum could pass 255 and wrap in the byte; the min prevents
        // that. A fully transparent source leaves the target as it is.
        const Color4B s = unpackPixel(sourcePixel);
        if (s.a == 0) return;
        const Color4B d = unpackPixel(target);
        const uint32_t keep = 255u - s.a;
        auto channel = [keep](uint8_t sv, uint8_t dv) {
            return static_cast<uint8_t>(std::min(255u, sv + divideBy255(dv * keep)));
        };
        target =
            packPixel({channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), channel(s.a, d.a)});
    }

    Image& page_;
    PixelRect rect_;
};

// A smiling face on a disc filling the canvas: the head or the sun without
// the emoji font.
void drawFace(Canvas& canvas, Color4B skin, std::optional<Color4B> hair) {
    // Sizes hang on r, 0.46 of the shorter side, so the face stays round and keeps a small margin
    // in an oblong region. The layers go from back to front: disc, hair, eyes, mouth.
    const float w = canvas.width(), h = canvas.height();
    const float r = std::min(w, h) * 0.46f;
    const P c{w / 2, h / 2};
    canvas.circle(c, r, skin, 0.85f);
    if (hair) {
        // Hair is the part of a slightly larger disc above this line. The maximum of two distance
        // fields is their intersection, and with y pointing down p.y - line is negative above the
        // line. The factor 1.02 lets the hair cover the skin's soft edge.
        const float line = c.y - r * 0.25f;
        canvas.fill([&](P p) { return std::max(sdCircle(p, c, r * 1.02f), p.y - line); }, *hair,
                    c.x - r, c.y - r, c.x + r, line);
    }
    const Color4B eye{45, 35, 35, 255};
    canvas.circle({c.x - r * 0.35f, c.y + r * 0.05f}, r * 0.1f, eye);
    canvas.circle({c.x + r * 0.35f, c.y + r * 0.05f}, r * 0.1f, eye);
    const P mouth{c.x, c.y + r * 0.2f};
    const float mouthR = r * 0.38f, lip = std::max(1.0f, r * 0.08f);
    canvas.fill(
        [&](P p) {
            // The absolute value turns the circle into a ring, lip pixels thick, and the second
            // term keeps only its lower part, which reads as a smile. For a 100 x 100 canvas r is
            // 46, the mouth's centre is at y 59.2 and its radius 17.5, and the ring shows below
            // about y 65.3.
            return std::max(std::fabs(sdCircle(p, mouth, mouthR)) - lip / 2,
                            mouth.y + mouthR * 0.35f - p.y);
        },
        eye, c.x - r, mouth.y, c.x + r, mouth.y + mouthR + lip);
}

// The emoji over the whole canvas; false when it could not be drawn.
bool drawEmoji(Canvas& canvas, const EmojiFont* font, char32_t code) {
    // Each path that returns false does so before painting, so callers can draw their own shapes
    // next without clearing the canvas.
    if (!font || code == 0) return false;
    auto glyph =
        font->draw(code, static_cast<int>(canvas.width()), static_cast<int>(canvas.height()));
    if (!glyph) return false;
    canvas.image(*glyph, 0, 0);
    return true;
}

// ---------------------------------------------------------------------------
// [4] Animation helpers: keys at fractions of the animation's length.

struct Key {
    // at runs from 0 to 1 over the animation. The meaning of x and y depends on the timeline:
    // degrees in x for Rotate, an offset in pixels for Translate, factors for Scale, where rest is
    // 1, 1 and not 0, 0.
    float at, x, y;
};

// Converts the fractions to seconds and keeps the keys in the order given, so callers have to list
// them with rising times.
BoneTimeline timeline(int bone, BoneTimelineKind kind, std::initializer_list<Key> keys) {
    BoneTimeline line;
    line.bone = bone;
    line.kind = kind;
    for (const Key& key : keys)
        line.keys.push_back({key.at * placeholderAnimationSeconds, key.x, key.y, false});
    return line;
}

// Changes ASCII letters only, so the bytes of UTF-8 names pass untouched and the result doesn't
// depend on the locale.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// [1] The figure table

FigureTable FigureTable::parse(std::string_view text, std::vector<std::string>* messages) {
    FigureTable table;
    size_t lineNumber = 0;
    size_t start = 0;
    // The <= lets an empty text, or the end after a final newline, pass through once as an empty
    // line, which yields no fields and no message.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Counted before blank and comment lines are dropped, so that the number in a message is
        // the one an editor shows.
        ++lineNumber;
        start = end + 1;
        auto fields = splitFields(line);
        if (!fields.empty()) {
            std::string name;
            FigureLook look;
            // name and look are fresh for each line, so nothing carries over from a failed one.
            // Storing by name means that a later line for the same name replaces the earlier.
            std::string problem = readLine(fields, name, look);
            if (problem.empty())
                table.looks_[name] = std::move(look);
            else if (messages)
                messages->push_back("figure table line " + std::to_string(lineNumber) + " (" +
                                    std::string(line) + "): " + problem);
        }
        if (end == text.size()) break;
    }
    return table;
}

FigureLook FigureTable::look(const std::string& name) const {
    if (auto found = looks_.find(name); found != looks_.end()) return found->second;
    // Each choice uses a different stretch of the hash, so shirt and hair don't change in step.
    // Hash 0x12345 gives head 1, shirt 4, trousers 3, skin 2 and hair 1. The colours must be
    // listed in the order drawRegion reads them. The kind is left at its default.
    const uint32_t hash = hashName(name);
    FigureLook look;
    look.emoji = kPersonEmoji[hash % kPersonEmoji.size()];
    look.colours = {kShirts[(hash >> 4) % kShirts.size()],
                    kTrousers[(hash >> 8) % kTrousers.size()], kSkins[(hash >> 12) % kSkins.size()],
                    kHair[(hash >> 16) % kHair.size()]};
    return look;
}

// ---------------------------------------------------------------------------
// [3] Building the skeleton

PlaceholderFigure::PlaceholderFigure(const std::string& name, const FigureLook& look, Size size,
                                     const std::vector<std::string>& slots,
                                     const std::vector<std::string>& animations)
    : name_(name), look_(look) {
    // Sides are raised to at least 1 so that the proportions computed from them stay positive even
    // for a figure with an empty box.
    size_ = {std::max(1.0f, size.width), std::max(1.0f, size.height)};
    data_.skin.name = "default";
    // Root has to be the first bone: the build functions pass a literal 0 as parent, and the
    // fallback animation moves bone 0.
    const int root = bone("root", -1, 0, 0);
    // The invisible frame: the setup pose's box is the manifest's box.
    part("", root, region(Piece::Frame, 0, 1, 1), 0, size_.height / 2, size_.width, size_.height,
         0);
    // Named slots are variants of the main part; one nameless one without.
    std::vector<std::string> variants;
    // Empty names and repeats are dropped while the first appearance keeps its place, because the
    // position becomes the variant number that picks colours and car bodies. {"b", "", "a", "b"}
    // gives b as variant 0 and a as variant 1.
    for (const std::string& slot : slots)
        if (!slot.empty() && std::find(variants.begin(), variants.end(), slot) == variants.end())
            variants.push_back(slot);
    // Guarantees one variant, so the loops over variants in the build functions add the main part
    // even for a figure with no named slots.
    if (variants.empty()) variants.push_back("");
    switch (look_.kind) {
        case FigureKind::Person:
            buildPerson(size_, variants);
            break;
        case FigureKind::Sun:
            buildSun(size_, variants);
            break;
        case FigureKind::Car:
            buildCar(size_, variants);
            break;
        case FigureKind::Hand:
            buildHand(size_, variants);
            break;
        case FigureKind::Clock:
            buildClock(size_, variants);
            break;
    }
    // The order is fixed: packing needs the complete list of regions from the build step, and the
    // animations look up bones by name, so the bones must exist. Regions added after this call
    // would have no place on the page.
    packPage();
    addAnimations(animations);
}

// Returns the new bone's index for use as a parent or by part(). A parent is thus created before
// its children and has a lower index. x and y are offsets from the parent with y pointing up,
// unlike the drawing code.
int PlaceholderFigure::bone(const std::string& name, int parent, float x, float y) {
    data_.bones.push_back({name, parent, 0, x, y, 0, 1, 1});
    return static_cast<int>(data_.bones.size()) - 1;
}

// The same piece and variant share one region, so both legs, both arms and both wheels reuse a
// single drawing. The size counts on the first call only; later sizes for the same pair are
// ignored. Names are numbered by the list's length, which keeps them unique.
std::string PlaceholderFigure::region(Piece piece, int variant, float width, float height) {
    for (const Region& r : regions_)
        if (r.piece == piece && r.variant == variant) return r.name;
    Region r;
    r.name = "part" + std::to_string(regions_.size());
    r.piece = piece;
    r.variant = variant;
    // Rounded, and at least one pixel, so that a thin part of a tiny figure still has something to
    // sample. The attachment keeps the exact size, so rounding affects the picture's sharpness and
    // not the layout.
    r.rect.width = std::max(1, static_cast<int>(std::lround(width)));
    r.rect.height = std::max(1, static_cast<int>(std::lround(height)));
    regions_.push_back(r);
    return r.name;
}

void PlaceholderFigure::part(const std::string& slotName, int boneIndex,
                             const std::string& regionName, float x, float y, float width,
                             float height, float shade) {
    // x and y place the part's centre relative to the bone. The name doubles as the attachment's
    // and the region's, which ties the slot, the skin and the atlas entry together.
    SlotData slot;
    slot.name = slotName;
    slot.bone = boneIndex;
    slot.attachment = regionName;
    RegionAttachmentData attachment;
    attachment.name = regionName;
    attachment.region = regionName;
    attachment.x = x;
    attachment.y = y;
    attachment.width = width;
    attachment.height = height;
    // Shade 0 is the frame: never drawn.
    if (shade == 0)
        attachment.color.a = 0;
    else
        attachment.color = {shade, shade, shade, 1};
    // One slot and one skin entry are added per call, so the two lists stay in step by index.
    // Callers add parts from back to front.
    data_.slots.push_back(std::move(slot));
    data_.skin.slots.push_back({std::move(attachment)});
}

void PlaceholderFigure::buildPerson(Size size, const std::vector<std::string>& variants) {
    const float W = size.width, H = size.height;
    const float legLength = 0.3f * H;
    // Limited by the width as well as the height, so the head of a narrow figure stays within its
    // box.
    const float headSize = std::min(0.4f * H, 0.9f * W);
    const float sink = 0.04f * H;  // the torso's foot overlaps the legs
    // What the other parts leave of the height. The head's centre sits 0.42 of its size above the
    // neck, so its top is at 0.92. For 100 x 200: legs 60, head 80, sink 8, torso 199 - 60 + 8 -
    // 73.6 = 73.4, and 60 - 8 + 73.4 + 73.6 is 199, just inside the box.
    const float torsoHeight = std::max(0.1f * H, H * 0.995f - legLength + sink - 0.92f * headSize);
    const float torsoWidth = std::min(0.46f * W, 1.2f * torsoHeight);
    const float armWidth = 0.24f * torsoWidth, armLength = 0.95f * torsoHeight;
    const float legWidth = 0.3f * torsoWidth, footLength = 1.7f * legWidth;

    // Torso and legs hang on the hip, and head and arms on the torso, so a bobbing hip carries the
    // whole body while a swaying torso leaves the legs standing. The legs' bones sit at their
    // upper ends, the joints they swing about.
    const int hip = bone("hip", 0, 0, legLength);
    const int torso = bone("torso", hip, 0, -sink);
    const int head = bone("head", torso, 0, torsoHeight);
    const float shoulderX = torsoWidth / 2 + armWidth * 0.3f,
                shoulderY = torsoHeight - armWidth * 0.5f;
    const int armBack = bone("armBack", torso, -shoulderX, shoulderY);
    const int armFront = bone("armFront", torso, shoulderX, shoulderY);
    const int legBack = bone("legBack", hip, -0.22f * torsoWidth, 0);
    const int legFront = bone("legFront", hip, 0.22f * torsoWidth, 0);

    // The shoe points forward (+x): the figure faces right unmirrored.
    const std::string leg = region(Piece::Leg, 0, footLength, legLength);
    // The leg fills the left part of a region widened for the shoe, so the region is shifted to
    // put the leg, not the region, over the joint. With legWidth 10 the region is 17 wide and
    // moves by 3.5: its left edge is at -5 and the leg spans -5 to 5.
    const float legX = (footLength - legWidth) / 2;
    part("", legBack, leg, legX, -legLength / 2, footLength, legLength, 0.82f);
    part("", legFront, leg, legX, -legLength / 2, footLength, legLength);
    const std::string arm = region(Piece::Arm, 0, armWidth, armLength);
    // Lets the arm reach half its width above the bone, so it turns about the middle of its
    // rounded shoulder and not about its upper edge.
    const float armY = -armLength / 2 + armWidth / 2;
    part("", armBack, arm, 0, armY, armWidth, armLength, 0.82f);
    for (size_t v = 0; v < variants.size(); ++v)
        part(variants[v], torso, region(Piece::Torso, static_cast<int>(v), torsoWidth, torsoHeight),
             0, torsoHeight / 2, torsoWidth, torsoHeight);
    part("", head, region(Piece::Head, 0, headSize, headSize), 0, headSize * 0.42f, headSize,
         headSize);
    // Added last so that the front arm passes over torso and head when raised. It shares the back
    // arm's region but is not darkened, which sets the two apart.
    part("", armFront, arm, 0, armY, armWidth, armLength);
}

void PlaceholderFigure::buildSun(Size size, const std::vector<std::string>& variants) {
    const float side = std::min(size.width, size.height);
    // Rays and face have bones of their own under a shared one: the rays can turn while the face
    // stays upright, and moving the shared bone carries both.
    const int sun = bone("sun", 0, 0, size.height / 2);
    const int rays = bone("rays", sun, 0, 0);
    const int face = bone("face", sun, 0, 0);
    part("", rays, region(Piece::SunRays, 0, side, side), 0, 0, side, side);
    const float faceSize = side * 0.62f;
    for (size_t v = 0; v < variants.size(); ++v)
        part(variants[v], face, region(Piece::SunFace, static_cast<int>(v), faceSize, faceSize), 0,
             0, faceSize, faceSize);
}

void PlaceholderFigure::buildCar(Size size, const std::vector<std::string>& variants) {
    const float W = size.width, H = size.height;
    // This is the radius; the bones sit at that height, so the tyres touch the ground. For 200 x
    // 100 it is min(20, 22) = 20, the body starts at 11 and is 89 high, and so the wheels overlap
    // its lower edge.
    const float wheel = std::min(0.2f * H, 0.11f * W);
    const float bodyBottom = 0.55f * wheel, bodyHeight = H - bodyBottom;
    const int body = bone("body", 0, 0, 0);
    // The wheels hang on the root and not on the body, so the body can rock without lifting them
    // off the road.
    const int wheelBack = bone("wheelBack", 0, -0.3f * W, wheel);
    const int wheelFront = bone("wheelFront", 0, 0.3f * W, wheel);
    for (size_t v = 0; v < variants.size(); ++v)
        part(variants[v], body, region(Piece::CarBody, static_cast<int>(v), W, bodyHeight), 0,
             bodyBottom + bodyHeight / 2, W, bodyHeight);
    const std::string tyre = region(Piece::Wheel, 0, 2 * wheel, 2 * wheel);
    part("", wheelBack, tyre, 0, 0, 2 * wheel, 2 * wheel);
    part("", wheelFront, tyre, 0, 0, 2 * wheel, 2 * wheel);
}

void PlaceholderFigure::buildHand(Size size, const std::vector<std::string>& variants) {
    const float W = size.width, H = size.height;
    // The palm is square and its top edge meets the box's top. At 0.56 of the height it starts at
    // 0.44, while the sleeve ends at 0.5, so the two overlap at the wrist.
    const float palm = std::min(0.9f * W, 0.56f * H);
    const float sleeveWidth = 0.42f * W, sleeveLength = 0.5f * H;
    const int arm = bone("arm", 0, 0, 0);
    const int hand = bone("hand", arm, 0, H - palm);
    part("", arm, region(Piece::Sleeve, 0, sleeveWidth, sleeveLength), 0, sleeveLength / 2,
         sleeveWidth, sleeveLength);
    for (size_t v = 0; v < variants.size(); ++v)
        part(variants[v], hand, region(Piece::Palm, static_cast<int>(v), palm, palm), 0, palm / 2,
             palm, palm);
}

namespace {

// Where a clock's dial lies in its w x h box, from the top left (y down):
// above its feet, with room for the bells on top.
struct ClockDial {
    float x, y, radius;
};

ClockDial clockDial(float width, float height) {
    // Shared by buildClock, which places the hands' pivot, and drawRegion, which paints the dial,
    // so the two agree. For 100 x 120 the radius is min(46, 44.4) = 44.4 and y is 120 - 12 - 44.4
    // = 63.6. The hammer reaches 1.23 radii above the centre, which still fits under the 0.37
    // limit.
    const float radius = std::min(0.46f * width, 0.37f * height);
    return {width / 2, height - 0.1f * height - radius, radius};
}

}  // namespace

void PlaceholderFigure::buildClock(Size size, const std::vector<std::string>& variants) {
    const float W = size.width, H = size.height;
    const ClockDial dial = clockDial(W, H);
    const int body = bone("clock", 0, 0, 0);
    for (size_t v = 0; v < variants.size(); ++v)
        part(variants[v], body, region(Piece::ClockCase, static_cast<int>(v), W, H), 0, H / 2, W,
             H);
    // The hands turn about the dial's centre; drawn pointing up, each
    // stands on its pivot.
    const int hours = bone("hourHand", body, 0, H - dial.y);
    // Both hands are children of the case, so they follow when it rocks or jumps. H - dial.y turns
    // the dial's downward y into the skeleton's upward one.
    const int minutes = bone("minuteHand", body, 0, H - dial.y);
    // The hour keeps its fraction, so the hour hand creeps between marks: 7:05 is 425 minutes,
    // giving -212.5 degrees for the hour hand and -30 for the minute hand. The modulo 720 folds
    // the day onto twelve hours, so 19:05 shows the same.
    const float minute = static_cast<float>(look_.minutes % 60);
    const float hour = static_cast<float>(look_.minutes % 720) / 60;
    data_.bones[static_cast<size_t>(hours)].rotation = -30 * hour;     // counter-clockwise
    data_.bones[static_cast<size_t>(minutes)].rotation = -6 * minute;  // degrees
    const float hourWidth = 0.13f * dial.radius, hourLength = 0.5f * dial.radius;
    const float minuteWidth = 0.09f * dial.radius, minuteLength = 0.74f * dial.radius;
    // The pivot lies half a width above the hand's lower end, which is the centre of its rounded
    // tip, so that end stays put over the pin while the hand turns.
    part("", hours, region(Piece::HourHand, 0, hourWidth, hourLength), 0,
         hourLength / 2 - hourWidth / 2, hourWidth, hourLength);
    part("", minutes, region(Piece::MinuteHand, 0, minuteWidth, minuteLength), 0,
         minuteLength / 2 - minuteWidth / 2, minuteWidth, minuteLength);
    const float pin = 0.16f * dial.radius;
    // Comes last to cover both pivots. It rides on the minute hand's bone, but a round pin at the
    // centre shows no turning.
    part("", minutes, region(Piece::ClockPin, 0, pin, pin), 0, 0, pin, pin);
}

// Rows of regions, left to right, two pixels apart so that no part's edge
// samples its neighbour.
void PlaceholderFigure::packPage() {
    constexpr int kGap = 2;
    int widest = 1;
    for (const Region& r : regions_)
        widest = std::max(widest, r.rect.width);
    // At least as wide as the widest region plus a gap on each side, so a single region fits in a
    // row whatever its size.
    const int pageWidth = std::max(widest, static_cast<int>(std::ceil(size_.width))) + 2 * kGap;
    int x = kGap, y = kGap, rowHeight = 0, used = 1;
    for (Region& r : regions_) {
        // The second test keeps a row's first region where it is, as moving it would only leave an
        // empty row. With a page 104 wide and x at 67, a region 40 wide needs 109 and starts a new
        // row.
        if (x + r.rect.width + kGap > pageWidth && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        r.rect.x = x;
        r.rect.y = y;
        x += r.rect.width + kGap;
        rowHeight = std::max(rowHeight, r.rect.height);
        // Tracks the lowest edge plus its gap, so that the last row gets the same border as the
        // others. It starts at 1, which keeps the page from having no height.
        used = std::max(used, y + rowHeight + kGap);
    }
    pageWidth_ = pageWidth;
    pageHeight_ = used;
}

// Lists the regions under the names that part() gave the attachments, so the text and the skeleton
// must come from the same figure. The positions are those set by packPage.
std::string PlaceholderFigure::atlasText() const {
    std::string text =
        "figure\nsize: " + std::to_string(pageWidth_) + "," + std::to_string(pageHeight_) + "\n";
    for (const Region& r : regions_)
        text += r.name + "\nxy: " + std::to_string(r.rect.x) + "," + std::to_string(r.rect.y) +
                "\nsize: " + std::to_string(r.rect.width) + "," + std::to_string(r.rect.height) +
                "\n";
    return text;
}

// Gathers what the pixels depend on: the name, which picks fallback colours, then kind, emoji,
// colours and layout. The clock's time is left out because it only turns bones. A new input to
// drawRegion has to be added here, or different pictures would get equal keys. The font isn't part
// of the key.
std::string PlaceholderFigure::pageKey() const {
    std::string key = name_ + "\n" + std::to_string(static_cast<int>(look_.kind)) + " " +
                      std::to_string(static_cast<uint32_t>(look_.emoji));
    for (const Color4B& c : look_.colours)
        key += " " + std::to_string(packPixel(c));
    return key + "\n" + atlasText();
}

// ---------------------------------------------------------------------------
// [4] The animations

void PlaceholderFigure::addAnimations(const std::vector<std::string>& names) {
    // The index handed on counts the skipped empty and repeated names too, so a name's fallback
    // movement depends on its place in the caller's list.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || data_.findAnimation(names[i])) continue;
        data_.animations.push_back(animationFor(names[i], i));
    }
}

AnimationData PlaceholderFigure::animationFor(const std::string& name, size_t index) const {
    AnimationData animation;
    animation.name = name;
    animation.duration = placeholderAnimationSeconds;
    const float H = size_.height;
    // A bone that the figure doesn't have is passed over silently; a misspelt bone name therefore
    // loses its movement without a message.
    auto add = [&](const char* boneName, BoneTimelineKind kind, std::initializer_list<Key> keys) {
        const int bone = data_.findBone(boneName);
        if (bone >= 0) animation.boneTimelines.push_back(timeline(bone, kind, keys));
    };
    using K = BoneTimelineKind;
    const std::string lower = lowerCase(name);
    // These are substring tests and the first match wins, so order matters: a person's "idle_run"
    // walks, and the exact "idle_eb" has to be tested before the general "idle".
    const bool walk =
        lower.find("run") != std::string::npos || lower.find("walk") != std::string::npos;

    switch (look_.kind) {
        case FigureKind::Person: {
            const float bob = 0.03f * H;
            if (walk) {
                // Two steps a second, from the standing pose and back to it
                // so that a queued walk starts and ends without a jump. The
                // body dips as the legs stride apart (keeping the feet near
                // the ground) and rises as they pass.
                add("hip", K::Translate,
                    {{0, 0, 0}, {0.25f, 0, -bob}, {0.5f, 0, 0}, {0.75f, 0, -bob}, {1, 0, 0}});
                // Each arm swings against the leg on its own side, as in a natural walk. There is
                // no key at 0.5: the middle between 28 and -28 is 0, so the legs pass each other
                // just as the hip is back at its full height.
                add("legBack", K::Rotate, {{0, 0, 0}, {0.25f, 28, 0}, {0.75f, -28, 0}, {1, 0, 0}});
                add("legFront", K::Rotate, {{0, 0, 0}, {0.25f, -28, 0}, {0.75f, 28, 0}, {1, 0, 0}});
                add("armBack", K::Rotate, {{0, 0, 0}, {0.25f, -24, 0}, {0.75f, 24, 0}, {1, 0, 0}});
                add("armFront", K::Rotate, {{0, 0, 0}, {0.25f, 24, 0}, {0.75f, -24, 0}, {1, 0, 0}});
                add("head", K::Rotate,
                    {{0, 0, 0}, {0.25f, 3, 0}, {0.5f, 0, 0}, {0.75f, -3, 0}, {1, 0, 0}});
            } else if (lower == "idle_eb") {
                // A wave of the front arm, a tilt of the head.
                add("armFront", K::Rotate,
                    {{0, 0, 0},
                     {0.2f, 150, 0},
                     {0.35f, 120, 0},
                     {0.5f, 155, 0},
                     {0.65f, 120, 0},
                     {0.8f, 150, 0},
                     {1, 0, 0}});
                // Two equal keys hold the tilt from 0.3 to 0.8, for most of the wave.
                add("head", K::Rotate, {{0, 0, 0}, {0.3f, 8, 0}, {0.8f, 8, 0}, {1, 0, 0}});
            } else if (lower.find("idle") != std::string::npos) {
                // Breathing: the chest swells, the head rises a little.
                add("torso", K::Scale, {{0, 1, 1}, {0.5f, 1.03f, 1.05f}, {1, 1, 1}});
                add("head", K::Translate, {{0, 0, 0}, {0.5f, 0, 0.015f * H}, {1, 0, 0}});
                add("armBack", K::Rotate, {{0, 0, 0}, {0.5f, -5, 0}, {1, 0, 0}});
                add("armFront", K::Rotate, {{0, 0, 0}, {0.5f, 5, 0}, {1, 0, 0}});
            } else if (lower.find("happy") != std::string::npos) {
                // A cheer: arms up, one jump (two for the full joy).
                const bool full = lower.find("full") != std::string::npos;
                // The jump moves the root, so the feet leave the ground with the body; moving the
                // hip instead would also carry them but leave the frame behind.
                const float jump = 0.12f * H;
                if (full)
                    add("root", K::Translate,
                        {{0, 0, 0}, {0.25f, 0, jump}, {0.5f, 0, 0}, {0.75f, 0, jump}, {1, 0, 0}});
                else
                    add("root", K::Translate,
                        {{0, 0, 0}, {0.2f, 0, 0}, {0.45f, 0, jump}, {0.7f, 0, 0}, {1, 0, 0}});
                // Positive angles turn counter-clockwise. An arm hangs down at 0, so the front arm
                // on the right swings outwards and up with a positive angle, and the back arm on
                // the left needs the mirrored sign.
                add("armBack", K::Rotate,
                    {{0, 0, 0}, {0.2f, -150, 0}, {0.5f, -130, 0}, {0.8f, -150, 0}, {1, 0, 0}});
                add("armFront", K::Rotate,
                    {{0, 0, 0}, {0.2f, 150, 0}, {0.5f, 130, 0}, {0.8f, 150, 0}, {1, 0, 0}});
            } else if (lower == "tap") {
                // A hop: crouch, up, land.
                add("hip", K::Scale,
                    {{0, 1, 1},
                     {0.15f, 1.04f, 0.94f},
                     {0.3f, 1, 1},
                     {0.75f, 1, 1},
                     {0.85f, 1.04f, 0.94f},
                     {1, 1, 1}});
                // The root waits until 0.15 while the hip squashes, then rises and is down again
                // at 0.75, before the second squash at 0.85 shows the landing. Shifting either
                // timeline alone would crouch the figure in mid-air.
                add("root", K::Translate,
                    {{0, 0, 0}, {0.15f, 0, 0}, {0.45f, 0, 0.1f * H}, {0.75f, 0, 0}, {1, 0, 0}});
                add("armBack", K::Rotate, {{0, 0, 0}, {0.45f, -40, 0}, {0.75f, 0, 0}});
                add("armFront", K::Rotate, {{0, 0, 0}, {0.45f, 40, 0}, {0.75f, 0, 0}});
            } else if (lower.find("sad") != std::string::npos) {
                // A droop: the head sinks and turns down, the arms hang in.
                add("head", K::Rotate, {{0, 0, 0}, {0.3f, -14, 0}, {0.7f, -14, 0}, {1, 0, 0}});
                // A second timeline on the head, of another kind: turning and moving are keyed
                // separately.
                add("head", K::Translate,
                    {{0, 0, 0}, {0.3f, 0, -0.02f * H}, {0.7f, 0, -0.02f * H}, {1, 0, 0}});
                add("torso", K::Scale, {{0, 1, 1}, {0.3f, 1, 0.96f}, {0.7f, 1, 0.96f}, {1, 1, 1}});
                add("armBack", K::Rotate, {{0, 0, 0}, {0.3f, 8, 0}, {0.7f, 8, 0}, {1, 0, 0}});
                add("armFront", K::Rotate, {{0, 0, 0}, {0.3f, -8, 0}, {0.7f, -8, 0}, {1, 0, 0}});
            } else if (index % 2 == 0) {
                // Any other name: a swaying dance with both arms up...
                add("torso", K::Rotate, {{0, 0, 0}, {0.25f, 6, 0}, {0.75f, -6, 0}, {1, 0, 0}});
                // Both arms turn the same way, the back one from -120 to -160 and the front one
                // from 160 to 120, so they sway together with the torso instead of flapping.
                add("armBack", K::Rotate,
                    {{0, 0, 0}, {0.25f, -120, 0}, {0.75f, -160, 0}, {1, 0, 0}});
                add("armFront", K::Rotate,
                    {{0, 0, 0}, {0.25f, 160, 0}, {0.75f, 120, 0}, {1, 0, 0}});
            } else {
                // ... or a bounce on the spot.
                add("root", K::Translate,
                    {{0, 0, 0},
                     {0.25f, 0, 0.06f * H},
                     {0.5f, 0, 0},
                     {0.75f, 0, 0.06f * H},
                     {1, 0, 0}});
                add("armBack", K::Rotate, {{0, 0, 0}, {0.5f, -60, 0}, {1, 0, 0}});
                add("armFront", K::Rotate, {{0, 0, 0}, {0.5f, 60, 0}, {1, 0, 0}});
            }
            break;
        }
        case FigureKind::Sun: {
            // Twelve rays: a turn by one ray's step joins the loop up.
            if (lower == "idle_eb") {
                add("face", K::Rotate,
                    {{0, 0, 0}, {0.25f, 10, 0}, {0.5f, -10, 0}, {0.75f, 10, 0}, {1, 0, 0}});
                add("rays", K::Scale, {{0, 1, 1}, {0.5f, 1.12f, 1.12f}, {1, 1, 1}});
                add("rays", K::Rotate, {{0, 0, 0}, {0.5f, -15, 0}, {1, -30, 0}});
            } else if (lower.find("idle") != std::string::npos) {
                add("rays", K::Rotate, {{0, 0, 0}, {0.5f, -15, 0}, {1, -30, 0}});
                add("face", K::Scale, {{0, 1, 1}, {0.5f, 1.05f, 1.05f}, {1, 1, 1}});
            } else {
                // Moves the parent bone, so face and rays rise together while the rays turn on
                // their own bone.
                add("sun", K::Translate, {{0, 0, 0}, {0.5f, 0, 0.06f * H}, {1, 0, 0}});
                add("rays", K::Rotate, {{0, 0, 0}, {0.5f, 15, 0}, {1, 30, 0}});
            }
            break;
        }
        case FigureKind::Car: {
            // Wheels turn clockwise (driving right); the body rocks on them.
            const std::initializer_list<Key> turn{
                {0, 0, 0}, {0.25f, -90, 0}, {0.5f, -180, 0}, {0.75f, -270, 0}, {1, -360, 0}};
            // Four quarter turns instead of one key at -360, so no step is half a turn or more and
            // the direction stays plain. A whole turn ends in the starting pose, so the loop has
            // no jump.
            add("wheelBack", K::Rotate, turn);
            add("wheelFront", K::Rotate, turn);
            // The offsets are zero or upwards, so the body doesn't sink onto its wheels. A walk or
            // run name gives the gentler ride.
            const float rock = walk ? 0.02f * H : 0.05f * H;
            add("body", K::Translate,
                {{0, 0, 0}, {0.25f, 0, rock}, {0.5f, 0, 0}, {0.75f, 0, rock}, {1, 0, 0}});
            break;
        }
        case FigureKind::Clock: {
            if (walk || lower.find("idle") != std::string::npos || index % 2 == 0) {
                // Time flies: the minute hand goes round once, the clock
                // rocks gently with its ticking.
                add("minuteHand", K::Rotate,
                    {{0, 0, 0}, {0.25f, -90, 0}, {0.5f, -180, 0}, {0.75f, -270, 0}, {1, -360, 0}});
                // The hour hand moves a little and returns, so it ends at the time set in the
                // setup pose, as the minute hand does after its full turn.
                add("hourHand", K::Rotate, {{0, 0, 0}, {0.5f, -15, 0}, {1, 0, 0}});
                add("clock", K::Rotate,
                    {{0, 0, 0}, {0.25f, 3, 0}, {0.5f, 0, 0}, {0.75f, -3, 0}, {1, 0, 0}});
            } else {
                // The alarm: the clock shakes and jumps on its feet.
                add("clock", K::Rotate,
                    {{0, 0, 0},
                     {0.1f, 7, 0},
                     {0.2f, -7, 0},
                     {0.3f, 7, 0},
                     {0.4f, -7, 0},
                     {0.5f, 7, 0},
                     {0.6f, -7, 0},
                     {0.7f, 7, 0},
                     {0.8f, -7, 0},
                     {0.9f, 0, 0}});
                // Three jumps run beside the faster shaking. Both timelines are back at rest by
                // 0.9, which leaves a short pause before the animation repeats.
                add("clock", K::Translate,
                    {{0, 0, 0},
                     {0.15f, 0, 0.04f * H},
                     {0.3f, 0, 0},
                     {0.45f, 0, 0.04f * H},
                     {0.6f, 0, 0},
                     {0.75f, 0, 0.04f * H},
                     {0.9f, 0, 0}});
            }
            break;
        }
        case FigureKind::Hand: {
            // Taps twice: down, back, down, back.
            const float press = -0.08f * H;
            // The press is negative because y points up in the skeleton. The arm bone carries
            // sleeve and hand together, and the hand's own turn below leans one way on the first
            // tap and the other way on the second.
            add("arm", K::Translate,
                {{0, 0, 0},
                 {0.2f, 0, press},
                 {0.4f, 0, 0},
                 {0.6f, 0, press},
                 {0.8f, 0, 0},
                 {1, 0, 0}});
            add("hand", K::Rotate,
                {{0, 0, 0}, {0.2f, 6, 0}, {0.4f, 0, 0}, {0.6f, -6, 0}, {1, 0, 0}});
            break;
        }
    }
    // Every placeholder animation moves something, whatever its kind.
    if (animation.boneTimelines.empty())
        animation.boneTimelines.push_back(
            timeline(0, K::Translate, {{0, 0, 0}, {0.5f, 0, 0.04f * H}, {1, 0, 0}}));
    return animation;
}

// ---------------------------------------------------------------------------
// [5] Drawing the page

Image PlaceholderFigure::drawPage(const EmojiFont* font) const {
    // Relies on the sizes and places that the constructor had packPage set. Each region paints
    // only within its own rectangle, so their order doesn't matter here. A null font is allowed
    // and gives drawn shapes in place of emoji.
    Image page(pageWidth_, pageHeight_);
    for (const Region& r : regions_)
        drawRegion(page, r, font);
    return page;
}

void PlaceholderFigure::drawRegion(Image& page, const Region& region, const EmojiFont* font) const {
    Canvas canvas(page, region.rect);
    const float w = canvas.width(), h = canvas.height();
    // Asking beyond the list gives the fallback, so a look with few or no colours still draws, and
    // each piece can name its own default.
    auto colour = [&](size_t i, Color4B fallback) {
        return i < look_.colours.size() ? look_.colours[i] : fallback;
    };
    const uint32_t hash = hashName(name_);
    const Color4B shirt = colour(0, kShirts[hash % kShirts.size()]);
    const Color4B trousers = colour(1, kTrousers[0]);
    const Color4B skin = colour(2, kSkins[0]);
    const Color4B hair = colour(3, kHair[0]);
    // Hands match the face they go with: the emoji's, or the drawn one's.
    const char32_t personEmoji = look_.emoji ? look_.emoji : kPersonEmoji[0];
    // Decided once for the whole figure, so that head and arms, drawn in separate calls, come to
    // the same answer about which skin colour to use.
    const bool emojiHead = font && font->hasGlyph(personEmoji);
    const Color4B hand = emojiHead ? kEmojiSkin : skin;
    // Body variants after the first take other shirts, all unlike the first.
    auto variantShirt = [&](int variant) {
        // Variant 0 keeps the figure's own shirt. Later ones start at palette entry variant - 1
        // and step past a match with it: if the first shirt is entry 3, variant 1 takes entry 0,
        // while variant 4 starts at 3 and moves on to 4.
        if (variant == 0) return shirt;
        size_t k = static_cast<size_t>(variant - 1);
        for (size_t step = 0; step < kShirts.size(); ++step) {
            Color4B c = kShirts[(k + step) % kShirts.size()];
            if (!(c == shirt)) return c;
        }
        return scaled(shirt, 0.6f);
    };

    switch (region.piece) {
        case Piece::Frame:
            break;
        // A null font is passed when the glyph is missing, which makes drawEmoji return false and
        // leads to the drawn face, matching the hand colour chosen above.
        case Piece::Head:
            if (!drawEmoji(canvas, emojiHead ? font : nullptr, personEmoji))
                drawFace(canvas, skin, hair);
            break;
        case Piece::Torso: {
            const Color4B cloth = variantShirt(region.variant);
            const float radius = w * 0.28f;
            // The layers are painted from back to front. The trousers are the body's own shape
            // intersected with its lowest fifth, so they keep its rounded corners, and the belt
            // then hides the seam between them and the cloth.
            canvas.roundRect(0, 0, w, h, radius, cloth, 0.78f);
            // Trousers' top and a belt, a collar and a pocket.
            canvas.fill([body = RoundRectField(0, 0, w, h, radius),
                         h](P p) { return std::max(body(p), 0.8f * h - p.y); },
                        trousers, 0, 0.8f * h, w, h);
            canvas.roundRect(0, 0.76f * h, w, 0.82f * h, 0, scaled(trousers, 0.7f));
            // A disc centred on the upper edge, with p.y below 0 cut away, leaves a half-round
            // neckline. The head overlaps it from above.
            canvas.fill(
                [&](P p) {
                    return std::max(sdCircle(p, {w / 2, 0}, w * 0.2f), -p.y);
                },
                mixed(cloth, Color4B{255, 255, 255, 255}, 0.55f), w * 0.3f, 0, w * 0.7f, w * 0.2f);
            canvas.roundRect(w * 0.6f, h * 0.35f, w * 0.82f, h * 0.55f, w * 0.04f,
                             scaled(cloth, 0.8f));
            break;
        }
        case Piece::Arm: {
            // The sleeve ends at the centre of the hand's disc, so the disc covers its lower edge
            // and no gap shows at the wrist.
            canvas.roundRect(0, 0, w, h - w * 0.5f, w * 0.45f, shirt, 0.8f);
            canvas.circle({w / 2, h - w / 2}, w * 0.5f, hand, 0.9f);
            break;
        }
        case Piece::Leg: {
            // Undoes the widening in buildPerson, where footLength is 1.7 times legWidth. The two
            // factors must be changed together, or the leg would no longer sit over its joint.
            const float legWidth = w / 1.7f, shoe = std::min(h * 0.25f, legWidth * 0.9f);
            canvas.roundRect(0, 0, legWidth, h - shoe * 0.5f, legWidth * 0.3f, trousers, 0.8f);
            canvas.roundRect(0, h - shoe, w, h, shoe * 0.5f, kOutline, 0.8f);
            canvas.roundRect(w * 0.55f, h - shoe * 0.8f, w * 0.85f, h - shoe * 0.55f, shoe * 0.1f,
                             Color4B{235, 235, 235, 255});
            break;
        }
        case Piece::SunRays: {
            const P c{w / 2, h / 2};
            const float r = std::min(w, h) / 2;
            for (int i = 0; i < 12; ++i) {
                const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 6;
                const float outer = (i % 2 == 0 ? 0.97f : 0.82f) * r;
                const P a{c.x + std::cos(angle) * r * 0.45f, c.y + std::sin(angle) * r * 0.45f};
                // The round cap adds half of the 0.12 r thickness, so the end point is drawn back
                // by 0.06 r and the tip lands on outer. The longest rays reach 0.97 r and stay
                // within the region. The inner ends, at 0.45 r, disappear under the disc painted
                // afterwards.
                const P b{c.x + std::cos(angle) * (outer - r * 0.06f),
                          c.y + std::sin(angle) * (outer - r * 0.06f)};
                canvas.capsule(
                    a, b, r * 0.12f,
                    i % 2 == 0 ? Color4B{255, 170, 30, 255} : Color4B{255, 206, 60, 255});
            }
            canvas.circle(c, r * 0.6f, Color4B{255, 190, 40, 255});
            break;
        }
        case Piece::SunFace: {
            // The emoji serves the first variant only; the others get a drawn face tinted with
            // their shirt colour, so that switching slots visibly changes the sun.
            const char32_t code = look_.emoji ? look_.emoji : kDefaultSunEmoji;
            if (region.variant != 0 || !drawEmoji(canvas, font, code))
                drawFace(canvas,
                         region.variant == 0 ? Color4B{255, 214, 64, 255}
                                             : mixed(variantShirt(region.variant),
                                                     Color4B{255, 214, 64, 255}, 0.5f),
                         std::nullopt);
            break;
        }
        case Piece::CarBody: {
            // The variant number indexes the table's colours directly. With two colours given,
            // variants 0 and 1 use them and variant 2 falls back to entry 2 of the car palette.
            const Color4B paint = colour(static_cast<size_t>(region.variant),
                                         kCars[static_cast<size_t>(region.variant) % kCars.size()]);
            const Color4B glass{190, 226, 250, 255};
            const float radius = h * 0.12f;
            // The body shape repeats after three variants while the table's colours go on, so
            // variant 3 is a saloon again, in the fourth colour if there is one.
            switch (region.variant % 3) {
                case 0:  // a saloon: low body, a cabin in the middle
                    // The cabin goes first and the lower body after it, so the body covers the
                    // cabin's bottom corners and the two read as one shape.
                    canvas.roundRect(w * 0.22f, h * 0.05f, w * 0.74f, h * 0.55f, h * 0.16f, paint,
                                     0.85f);
                    canvas.roundRect(w * 0.27f, h * 0.12f, w * 0.46f, h * 0.45f, h * 0.06f, glass);
                    canvas.roundRect(w * 0.5f, h * 0.12f, w * 0.69f, h * 0.45f, h * 0.06f, glass);
                    canvas.roundRect(0, h * 0.42f, w, h * 0.95f, radius, paint, 0.75f);
                    break;
                case 1:  // a van: one tall box, a row of windows
                    canvas.roundRect(0, h * 0.04f, w * 0.97f, h * 0.95f, radius * 1.5f, paint,
                                     0.75f);
                    for (int i = 0; i < 3; ++i) {
                        // The windows start at 0.06, 0.28 and 0.50 of the width and are 0.17 wide,
                        // so the last ends at 0.67, clear of the front window at 0.76.
                        const float left = w * (0.06f + 0.22f * static_cast<float>(i));
                        canvas.roundRect(left, h * 0.14f, left + w * 0.17f, h * 0.45f, h * 0.05f,
                                         glass);
                    }
                    canvas.roundRect(w * 0.76f, h * 0.14f, w * 0.92f, h * 0.5f, h * 0.08f, glass);
                    canvas.roundRect(0, h * 0.6f, w * 0.97f, h * 0.68f, 0,
                                     mixed(paint, Color4B{255, 255, 255, 255}, 0.6f));
                    break;
                default:  // a pick-up: a cabin at the front, an open bed behind
                    canvas.roundRect(w * 0.5f, h * 0.05f, w * 0.8f, h * 0.55f, h * 0.14f, paint,
                                     0.85f);
                    canvas.roundRect(w * 0.58f, h * 0.13f, w * 0.75f, h * 0.45f, h * 0.06f, glass);
                    canvas.roundRect(0, h * 0.4f, w, h * 0.95f, radius, paint, 0.75f);
                    canvas.roundRect(w * 0.04f, h * 0.46f, w * 0.46f, h * 0.56f, h * 0.03f,
                                     scaled(paint, 0.55f));
                    break;
            }
            // Head and tail lights, a bumper: the front is on the right.
            canvas.roundRect(w * 0.93f, h * 0.55f, w, h * 0.7f, h * 0.04f,
                             Color4B{255, 236, 140, 255});
            canvas.roundRect(0, h * 0.55f, w * 0.04f, h * 0.68f, h * 0.03f,
                             Color4B{200, 30, 30, 255});
            canvas.roundRect(w * 0.02f, h * 0.86f, w * 0.98f, h, h * 0.05f, scaled(paint, 0.45f));
            break;
        }
        case Piece::Wheel: {
            const P c{w / 2, h / 2};
            const float r = std::min(w, h) / 2;
            canvas.circle(c, r, Color4B{45, 45, 50, 255});
            canvas.circle(c, r * 0.55f, Color4B{190, 195, 205, 255});
            // Spokes in a cross make the turning visible; plain discs would look still however
            // fast the bone rotates.
            for (int i = 0; i < 4; ++i) {
                const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 2;
                canvas.capsule(c,
                               {c.x + std::cos(angle) * r * 0.5f, c.y + std::sin(angle) * r * 0.5f},
                               r * 0.14f, Color4B{110, 115, 125, 255});
            }
            canvas.circle(c, r * 0.15f, Color4B{80, 80, 90, 255});
            break;
        }
        case Piece::Sleeve: {
            const Color4B cloth = colour(0, kShirts[1]);
            canvas.roundRect(0, 0, w, h, w * 0.2f, cloth, 0.8f);
            // The lighter strip lies at the top of the sleeve because the hand joins there: it is
            // the cuff.
            canvas.roundRect(0, 0, w, h * 0.12f, w * 0.1f,
                             mixed(cloth, Color4B{255, 255, 255, 255}, 0.6f));
            break;
        }
        case Piece::ClockCase: {
            // Worked out again from the region's size in whole pixels, which can differ from the
            // figure's box by a rounding, so the dial and its hands agree to within about a pixel.
            const ClockDial d = clockDial(w, h);
            const P c{d.x, d.y};
            const float r = d.radius;
            const Color4B body = region.variant == 0 ? colour(0, Color4B{226, 64, 58, 255})
                                                     : variantShirt(region.variant);
            const Color4B face = colour(1, Color4B{255, 248, 230, 255});
            const Color4B metal{200, 200, 210, 255};
            // Feet, then the bells and the hammer between them, then the case.
            for (float side : {-1.0f, 1.0f}) {
                canvas.capsule({c.x + side * 0.5f * r, c.y + 0.75f * r},
                               {c.x + side * 0.78f * r, h - 0.04f * h}, 0.16f * r,
                               scaled(body, 0.6f));
                // The bell's centre is about 1.06 r from the dial's and its radius is 0.34 r, so
                // the case, painted later, covers its lower part and the bell seems to sit behind
                // it.
                const P bell{c.x + side * 0.62f * r, c.y - 0.86f * r};
                canvas.circle(bell, 0.34f * r, metal, 0.75f);
            }
            canvas.capsule({c.x, c.y - 0.9f * r}, {c.x, c.y - 1.12f * r}, 0.1f * r,
                           scaled(metal, 0.7f));
            canvas.circle({c.x, c.y - 1.14f * r}, 0.09f * r, scaled(metal, 0.7f));
            canvas.circle(c, r, body, 0.7f);
            // Smaller than the case by 0.16 r, which leaves the case's colour showing as a rim.
            canvas.circle(c, 0.84f * r, face, 0.92f);
            // Twelve marks, long at the quarters.
            for (int i = 0; i < 12; ++i) {
                const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 6;
                const float inner = (i % 3 == 0 ? 0.6f : 0.68f) * r;
                // Angle 0 points up and angles grow clockwise, as y points down: i = 3 gives (1,
                // 0), the three o'clock mark. The marks share their outer end at 0.76 r, and the
                // quarters reach further in.
                const P dir{std::sin(angle), -std::cos(angle)};
                canvas.capsule({c.x + dir.x * inner, c.y + dir.y * inner},
                               {c.x + dir.x * 0.76f * r, c.y + dir.y * 0.76f * r},
                               (i % 3 == 0 ? 0.07f : 0.045f) * r, kOutline);
            }
            break;
        }
        case Piece::HourHand:
        case Piece::MinuteHand:
            // A radius of half the width gives round ends; buildClock counts on this when it sets
            // the pivot half a width from the lower end.
            canvas.roundRect(
                0, 0, w, h, w / 2,
                region.piece == Piece::HourHand ? kOutline : Color4B{40, 60, 110, 255});
            break;
        case Piece::ClockPin:
            canvas.circle({w / 2, h / 2}, std::min(w, h) / 2, Color4B{226, 64, 58, 255});
            canvas.circle({w / 2, h / 2}, std::min(w, h) / 4, Color4B{255, 220, 120, 255});
            break;
        case Piece::Palm: {
            const char32_t code = look_.emoji ? look_.emoji : kDefaultHandEmoji;
            if (region.variant != 0 || !drawEmoji(canvas, font, code)) {
                // Without the emoji the first palm takes the emoji's yellow; later variants take
                // skin tones by their number, starting with entry 1, so that the slots can be told
                // apart.
                const Color4B palm =
                    region.variant == 0
                        ? kEmojiSkin
                        : kSkins[static_cast<size_t>(region.variant) % kSkins.size()];
                // Three overlapping shapes in one colour make the hand: the palm, a finger
                // pointing straight up and a thumb to the left. The finger's tip ends near the
                // region's top, at 0.1 h less half its thickness.
                canvas.roundRect(w * 0.2f, h * 0.45f, w * 0.8f, h, w * 0.2f, palm, 0.85f);
                canvas.capsule({w * 0.5f, h * 0.5f}, {w * 0.5f, h * 0.1f}, w * 0.18f, palm);
                canvas.capsule({w * 0.25f, h * 0.7f}, {w * 0.12f, h * 0.5f}, w * 0.14f, palm);
            }
            break;
        }
    }
}

}  // namespace engine
