#pragma once
// Placeholder figures: the drawn character made in place of a skeleton whose
// files are missing. A figure is real skeleton data - bones, slots, region
// attachments on one atlas page, bone timelines - so the skeleton runtime
// poses and plays it like any other.
//
// - Its setup pose fills exactly the manifest's box (width x height, its
//   origin at the middle of the bottom edge), held by an invisible frame
//   part, so layouts and hit tests see the manifest's size.
// - Each named manifest slot shows one variant of the figure's main part
//   (a person's shirt, a car's body, ...), drawn over each other, so that
//   the game switching their opacity shows another look. Every other slot
//   is nameless, out of reach of a slot look-up.
// - Every animation lasts placeholderAnimationSeconds and ends on its setup
//   pose, so queues advance and loops join up. What it does follows its
//   name: a walk for "run" names, breathing for "Idle", a wave for
//   "Idle_EB", a hop for "Tap", a cheering jump for "Happy", a droop for
//   "Sad"; a clock's minute hand goes round (or, for other names, the clock
//   rings); any other name still moves the figure visibly.
// - The look comes from the figure table (assets/figures.txt, beside the
//   placeholder manifest):
//
//     NAME person EMOJI SHIRT TROUSERS SKIN HAIR   a child or grown-up whose
//                                                  head is the person emoji
//     NAME sun [EMOJI]                              a sun face with rays
//     NAME car [COLOUR ...]                         a car; body variant N is
//                                                   coloured by the Nth colour
//     NAME hand [EMOJI [SLEEVE]]                    a hand on a sleeve
//     NAME clock [CASE [DIAL]] [at HH:MM]           an alarm clock whose
//                                                   hands show HH:MM
//
//   EMOJI is a hexadecimal code point, colours #rrggbb; a comment starts
//   with '#' first on a line or with a '#' standing alone. A name without a
//   line is a person whose look follows from a hash of its name. A line
//   that cannot be read is skipped (with a message when messages are asked
//   for).
// - The page is drawn only on request (drawPage), with the colour emoji
//   font when there is one; without it heads and faces are plain drawn
//   discs. Same name, size and font: the same pixels.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Types.h"
#include "engine/media/SkeletonData.h"
#include "engine/render/Image.h"
#include "engine/render/Rasterizer.h"

namespace engine {

class EmojiFont;

// Every placeholder animation lasts this long, so queues behind it advance.
inline constexpr float placeholderAnimationSeconds = 1;

enum class FigureKind { Person, Sun, Car, Hand, Clock };

struct FigureLook {
    FigureKind kind = FigureKind::Person;
    char32_t emoji = 0;            // 0: the kind's own default
    std::vector<Color4B> colours;  // by kind, as the table lists them
    int minutes = 0;               // a clock's time, minutes after midnight
};

class FigureTable {
  public:
    static FigureTable parse(std::string_view text, std::vector<std::string>* messages = nullptr);
    // The table's line for the name, or the look a hash of the name gives.
    FigureLook look(const std::string& name) const;
    bool has(const std::string& name) const { return looks_.count(name) != 0; }

  private:
    std::map<std::string, FigureLook> looks_;
};

class PlaceholderFigure {
  public:
    // size in points at the creation scale (each side at least 1); slots are
    // the manifest's slot names, animations its animation names.
    PlaceholderFigure(const std::string& name, const FigureLook& look, Size size,
                      const std::vector<std::string>& slots,
                      const std::vector<std::string>& animations);

    const SkeletonData& data() const { return data_; }
    // The atlas of the one page, in the text form the atlas reader takes.
    std::string atlasText() const;
    // The page's size in pixels, known without drawing it.
    Size pageSize() const {
        return {static_cast<float>(pageWidth_), static_cast<float>(pageHeight_)};
    }
    // What the page's pixels follow from (besides the font): figures with
    // the same key draw the same page.
    std::string pageKey() const;
    // Draws the page; font may be null (plain drawn heads).
    Image drawPage(const EmojiFont* font) const;

  private:
    enum class Piece {
        Frame,
        Head,
        Torso,
        Arm,
        Leg,
        SunRays,
        SunFace,
        CarBody,
        Wheel,
        Sleeve,
        Palm,
        ClockCase,
        HourHand,
        MinuteHand,
        ClockPin,
    };
    struct Region {
        std::string name;
        Piece piece;
        int variant = 0;
        PixelRect rect;
    };

    int bone(const std::string& name, int parent, float x, float y);
    // A region of w x h points on the page (shared by every part showing it).
    std::string region(Piece piece, int variant, float width, float height);
    void part(const std::string& slotName, int bone, const std::string& regionName, float x,
              float y, float width, float height, float shade = 1);
    void buildPerson(Size size, const std::vector<std::string>& slots);
    void buildSun(Size size, const std::vector<std::string>& slots);
    void buildCar(Size size, const std::vector<std::string>& slots);
    void buildHand(Size size, const std::vector<std::string>& slots);
    void buildClock(Size size, const std::vector<std::string>& slots);
    void packPage();
    void addAnimations(const std::vector<std::string>& names);
    AnimationData animationFor(const std::string& name, size_t index) const;
    void drawRegion(Image& page, const Region& region, const EmojiFont* font) const;

    std::string name_;
    FigureLook look_;
    Size size_;
    SkeletonData data_;
    std::vector<Region> regions_;
    int pageWidth_ = 1, pageHeight_ = 1;
};

}  // namespace engine
