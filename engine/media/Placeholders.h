#pragma once
// Placeholders for asset files that are missing from the asset root.
//
// PlaceholderManifest reads the manifest text (assets/placeholders.txt) that
// gives each named asset the properties of its placeholder: an image's size,
// a font's candidate files, a skeleton's figure size, animations and slots, a
// particle burst's duration and a sound's length. The engine knows no asset by
// name; everything it knows comes from the manifest, and a name the manifest
// does not list gets the defaults below.
//
// The generators turn those properties into data: a labelled picture and a
// short tone. Both are deterministic: the same name always gives the same
// bytes, so screenshots and event logs stay reproducible.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Image.h"

namespace engine {

struct SkeletonPlaceholder {
    Size size;  // the figure at scale 1, in points
    std::vector<std::string> animations;
    std::vector<std::string> slots;
};

class PlaceholderManifest {
  public:
    static constexpr Size defaultImageSize{64, 64};
    static constexpr float defaultParticleDuration = 0.5f;
    static constexpr float defaultSoundSeconds = 0.2f;
    // A particle duration that never ends on its own.
    static constexpr float endlessParticle = -1;
    // Largest width or height accepted for an image or a skeleton, in points.
    static constexpr float maximumSize = 8192;
    // Longest sound accepted, in seconds.
    static constexpr float maximumSoundSeconds = 600;

    // Parses manifest text; malformed lines are skipped (never throws, never
    // crashes). A name given again takes the values of its last line.
    static PlaceholderManifest parse(std::string_view text);
    // A missing, unreadable or oversized file gives an empty manifest.
    static PlaceholderManifest loadFile(const std::string& path);

    // Every lookup takes a file name as the game names it ("Main_BG.jpg"); a
    // name with a folder ("Resources/Main_BG.jpg") that is not listed as such
    // is looked up by its last component.

    // Unknown name: defaultImageSize.
    Size imageSize(const std::string& name) const;
    bool hasImage(const std::string& name) const;
    // The font's own candidates, then the '*' fallback chain, without
    // repeats; only the fallback chain for an unknown font.
    std::vector<std::string> fontCandidates(const std::string& name) const;
    std::vector<std::string> fallbackFonts() const;
    // Name with or without ".json" (or ".atlas").
    std::optional<SkeletonPlaceholder> skeleton(const std::string& name) const;
    // Seconds, or endlessParticle; unknown name: defaultParticleDuration.
    float particleDuration(const std::string& name) const;
    // Unknown name: defaultSoundSeconds.
    float soundSeconds(const std::string& name) const;
    const std::map<std::string, Size>& images() const { return images_; }

  private:
    std::map<std::string, Size> images_;
    std::map<std::string, std::vector<std::string>> fonts_;
    std::vector<std::string> fallbackFonts_;
    std::map<std::string, SkeletonPlaceholder> skeletons_;
    std::map<std::string, float> particles_;
    std::map<std::string, float> sounds_;
};

// Largest placeholder picture side, in pixels.
inline constexpr int maximumPlaceholderPixels = 8192;

// A flat colour derived from the name (a stable hash; names that differ only
// in their last number, such as "Item1.png" and "Item2.png", step round the
// colour wheel by the golden angle, so neighbours get clearly different hues),
// a 2-px darker border (scaled with pixelScale) and the name written on it as
// large as fits, kept whole or wrapped after '_', '-', '.' or ' ', dark or
// light for contrast. Returns an opaque image of round(width × pixelScale) ×
// round(height × pixelScale) pixels, each side clamped to
// 1..maximumPlaceholderPixels (an invalid size gives 1; an invalid scale
// counts as 1, and the scale is kept within 1/64..64). A name that cannot fit
// even at the smallest size is cut into lines and clipped.
Image makePlaceholderImage(const std::string& name, Size size, float pixelScale = 1);
// The width and height in pixels that makePlaceholderImage gives at a pixel
// scale of 1, without drawing it.
Size placeholderImageSize(Size size);
// count copies of one packed pixel from first on, as std::fill stores them
// but a block at a time (several times faster than one pixel at a time).
void fillPixels(uint32_t* first, size_t count, uint32_t pixel);

// A sine tone as 16-bit mono PCM WAV bytes: a frequency derived from the name
// (a semitone between 220 and 880 Hz), short fades at both ends so that it
// does not click. seconds is clamped to 0..60 (0 gives a valid file without
// samples); a sample rate outside 8000..192000 is clamped into it.
std::vector<uint8_t> makePlaceholderTone(const std::string& name, float seconds,
                                         int sampleRate = 22050);

}  // namespace engine
