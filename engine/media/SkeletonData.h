#pragma once
// SkeletonData: the setup pose and the animations of a JSON skeleton file,
// read once and shared by nothing else (a Skeleton node owns its copy).
//
// What is read: bones (hierarchy, translate, rotate, scale, length), slots
// (bone, setup attachment, colour, blend), the default skin's region
// attachments (the skin named "default", else the first; object and array
// forms), and per animation the bone rotate / translate / scale timelines
// and the slot attachment / colour timelines. Curves other than "stepped"
// are read as linear. Angles are degrees counter-clockwise, y is up.
//
// parseJson answers std::nullopt for a document that is no skeleton: not
// JSON, no bones, a bone whose parent is not listed before it, a slot on an
// unknown bone. Timelines of unknown bones or slots and attachments of other
// kinds than regions are skipped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Rasterizer.h"

namespace engine {

// Straight colour, channels in [0, 1].
struct SkeletonColor {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const SkeletonColor&) const = default;
};

// "rrggbbaa" or "rrggbb" hexadecimal; nullopt for anything else.
std::optional<SkeletonColor> parseSkeletonColor(std::string_view hex);

struct BoneData {
    std::string name;
    int parent = -1;
    float length = 0;
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // "" for none
    SkeletonColor color;
    BlendFunc blend = BlendFunc::normal();
};

struct RegionAttachmentData {
    std::string name;    // the key in the skin
    std::string region;  // the atlas region it shows
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
    SkeletonColor color;
};

struct SkinData {
    std::string name;
    // Per slot index, the attachments that slot can show.
    std::vector<std::vector<RegionAttachmentData>> slots;

    const RegionAttachmentData* find(int slot, std::string_view name) const;
};

enum class BoneTimelineKind { Rotate, Translate, Scale };

struct BoneKeyframe {
    float time = 0;
    float x = 0;  // the angle of a rotate key
    float y = 0;
    bool stepped = false;  // holds its value until the next key
};

struct BoneTimeline {
    int bone = 0;
    BoneTimelineKind kind = BoneTimelineKind::Rotate;
    std::vector<BoneKeyframe> keys;  // sorted by time
};

struct AttachmentKeyframe {
    float time = 0;
    std::string name;  // "" hides the attachment
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<AttachmentKeyframe> keys;
};

struct ColorKeyframe {
    float time = 0;
    SkeletonColor color;
    bool stepped = false;
};

struct ColorTimeline {
    int slot = 0;
    std::vector<ColorKeyframe> keys;
};

struct AnimationData {
    std::string name;
    float duration = 0;  // the last key time of any timeline
    std::vector<BoneTimeline> boneTimelines;
    std::vector<AttachmentTimeline> attachmentTimelines;
    std::vector<ColorTimeline> colorTimelines;
};

struct SkeletonData {
    std::vector<BoneData> bones;  // parents before children
    std::vector<SlotData> slots;  // in drawing order
    SkinData skin;
    std::vector<AnimationData> animations;  // in file order

    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const AnimationData* findAnimation(std::string_view name) const;

    // scale multiplies every length: bone positions and lengths, attachment
    // offsets and sizes, translate keys.
    static std::optional<SkeletonData> parseJson(std::string_view text, float scale = 1);
};

}  // namespace engine
