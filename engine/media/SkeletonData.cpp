/*
 * Turns the JSON text of a skeleton into a SkeletonData with its bones, slots, one skin and
 * animations. Names become vector indices while reading, so the order is fixed: bones, then the
 * slots that hang on them, then the skin and the timelines that refer to both. A fault in the
 * bones or slots rejects the whole text, while a skin entry or timeline with an unknown target is
 * merely skipped. Lengths are multiplied by the scale as they are read; angles and scale factors
 * are not. One Names object lives through the whole parse and carries both the lookups and the
 * running counts behind the caps.
 */
#include "engine/media/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/Json.h"

namespace engine {

namespace {

// Numbers beyond this are treated as absent: no real skeleton is that big,
// and keeping values small keeps every later product finite.
constexpr double kLargestValue = 1e7;
// Far beyond any character: caps on what one file may hold, so that a
// hostile file costs bounded memory and time.
constexpr size_t kMostItems = 4096;        // bones, slots, animations, skin attachments
// 262,144 keys. Bone, slot colour and attachment keys all draw on this one budget.
constexpr size_t kMostKeys = 1 << 18;      // keyframes over all animations
constexpr size_t kLargestFile = 16 << 20;  // bytes

// Bone and slot indices by name, built once the setup pose is read, so that
// every timeline and skin entry finds its target in constant time.
struct Names {
    std::unordered_map<std::string, int> bones;
    std::unordered_map<std::string, int> slots;
    size_t keys = 0;         // keyframes read so far
    size_t attachments = 0;  // skin attachments read so far

    // Gives -1 for an unknown name, which callers must test before using the result as an index.
    static int lookUp(const std::unordered_map<std::string, int>& map, const std::string& name) {
        auto found = map.find(name);
        return found == map.end() ? -1 : found->second;
    }
    int bone(const std::string& name) const { return lookUp(bones, name); }
    int slot(const std::string& name) const { return lookUp(slots, name); }
    // Counts one more keyframe; false once the file holds too many.
    bool takeKey() { return ++keys <= kMostKeys; }
};

// The fallback also stands in for a value of the wrong type, a non-finite one or one past the
// limit: a scaleX of 2e7 reads as 1, while exactly 1e7 is kept. The test is made on the double,
// before narrowing to float and before any scaling.
float number(const Json& object, std::string_view key, float fallback) {
    const Json* value = object.find(key);
    if (!value || !value->isNumber()) return fallback;
    double v = value->asNumber();
    if (!std::isfinite(v) || std::fabs(v) > kLargestValue) return fallback;
    return static_cast<float>(v);
}

// A value that is present but not a string counts as missing; an empty string counts as present
// and is returned.
std::string text(const Json& object, std::string_view key, const std::string& fallback = "") {
    const Json* value = object.find(key);
    return value && value->isString() ? value->asString() : fallback;
}

// A key without a time sits at 0, and negative times are raised to 0, so no timeline starts before
// its animation does.
float keyTime(const Json& key) {
    return std::max(0.0f, number(key, "time", 0));
}

// Only the string "stepped" counts; a curve given in any other form reads as not stepped.
bool isStepped(const Json& key) {
    const Json* curve = key.find("curve");
    return curve && curve->isString() && curve->asString() == "stepped";
}

BlendFunc blendFromName(const std::string& name) {
    if (name == "additive") return BlendFunc::additive();
    // Multiply and screen have no factor pair in premultiplied space that
    // matches them; they draw as normal.
    return BlendFunc::normal();
}

// A missing or malformed colour quietly becomes the default one instead of failing the parse.
SkeletonColor colorOf(const Json& object, std::string_view key) {
    return parseSkeletonColor(text(object, key)).value_or(SkeletonColor{});
}

// Stable, so keys that share a time keep their file order: of two keys at 0.5, the one written
// later stays later.
template <typename Key>
void sortByTime(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Expects skin.slots to hold one list per slot already, as it is indexed without growing.
void readSkinSlots(const Json& slots, Names& names, float scale, SkinData& skin) {
    for (auto& [slotName, attachments] : slots.asObject()) {
        int slot = names.slot(slotName);
        if (slot < 0) continue;
        for (auto& [attachmentName, a] : attachments.asObject()) {
            if (!a.isObject()) continue;
            // Counted before the type test, so attachments of skipped types use up the budget too.
            // Past the cap reading stops, and what was stored so far stays.
            if (++names.attachments > kMostItems) return;
            if (text(a, "type", "region") != "region") continue;
            RegionAttachmentData attachment;
            attachment.name = attachmentName;
            // The region name comes from "path", else "name", else the entry's own key: {"name":
            // "hand"} under the key "glove" is found as "glove" but drawn from region "hand".
            attachment.region = text(a, "path", text(a, "name", attachmentName));
            attachment.x = number(a, "x", 0) * scale;
            attachment.y = number(a, "y", 0) * scale;
            attachment.rotation = number(a, "rotation", 0);
            attachment.scaleX = number(a, "scaleX", 1);
            attachment.scaleY = number(a, "scaleY", 1);
            // Clamped before scaling: -5 becomes 0. A missing width at scale 0.5 gives 32 * 0.5 =
            // 16.
            attachment.width = std::max(0.0f, number(a, "width", 32)) * scale;
            attachment.height = std::max(0.0f, number(a, "height", 32)) * scale;
            attachment.color = colorOf(a, "color");
            skin.slots[static_cast<size_t>(slot)].push_back(std::move(attachment));
        }
    }
}

// Accepts two layouts: an object keyed by skin name, or an array of objects that each hold a name
// and an "attachments" object. Either way "default" is preferred, then the first skin listed, and
// the others are not read.
void readSkin(const Json& root, const SkeletonData& data, Names& names, float scale,
              SkinData& skin) {
    // Done even when no skin is found, so that each slot index has a list, if an empty one.
    skin.slots.assign(data.slots.size(), {});
    const Json& skins = root.get("skins");
    const Json* chosen = nullptr;
    if (skins.isObject()) {
        chosen = skins.find("default");
        if (!chosen && !skins.asObject().empty()) {
            skin.name = skins.asObject().front().first;
            chosen = &skins.asObject().front().second;
        } else {
            // Also reached when the object is empty; chosen is then null and the skin stays
            // without attachments.
            skin.name = "default";
        }
    } else if (skins.isArray()) {
        for (auto& entry : skins.asArray()) {
            if (text(entry, "name") == "default") {
                chosen = &entry;
                break;
            }
        }
        if (!chosen && !skins.asArray().empty()) chosen = &skins.asArray().front();
        if (chosen) {
            skin.name = text(*chosen, "name");
            // From here chosen points at the attachments rather than the skin, so the name has to
            // be read first.
            chosen = chosen->find("attachments");
        }
    }
    if (chosen) readSkinSlots(*chosen, names, scale, skin);
}

// Raises duration to the latest key it stores and never lowers it, so the caller can pass the same
// variable through several readers.
void readBoneTimelines(const Json& bones, Names& names, float scale, AnimationData& animation,
                       float& duration) {
    for (auto& [boneName, timelines] : bones.asObject()) {
        int bone = names.bone(boneName);
        if (bone < 0) continue;
        for (auto& [kindName, keys] : timelines.asObject()) {
            BoneTimeline timeline;
            timeline.bone = bone;
            float fallback = 0;
            if (kindName == "rotate") {
                timeline.kind = BoneTimelineKind::Rotate;
            } else if (kindName == "translate") {
                timeline.kind = BoneTimelineKind::Translate;
            } else if (kindName == "scale") {
                timeline.kind = BoneTimelineKind::Scale;
                // A scale key that leaves out an axis means no change, which is 1; for a
                // translation it is 0.
                fallback = 1;
            } else {
                continue;
            }
            for (auto& key : keys.asArray()) {
                // Entries that are not objects cost no budget. Once it is spent, further keys are
                // dropped and do not lengthen the animation.
                if (!key.isObject() || !names.takeKey()) continue;
                BoneKeyframe frame;
                frame.time = keyTime(key);
                frame.stepped = isStepped(key);
                if (timeline.kind == BoneTimelineKind::Rotate) {
                    // Two spellings of the same value are accepted; "angle" wins when both are
                    // there.
                    frame.x = number(key, "angle", number(key, "value", 0));
                } else {
                    // Only moves are lengths: at scale 0.5 a translate x of 10 becomes 5, while a
                    // scale x of 1.2 stays 1.2.
                    float factor = timeline.kind == BoneTimelineKind::Translate ? scale : 1;
                    frame.x = number(key, "x", fallback) * factor;
                    frame.y = number(key, "y", fallback) * factor;
                }
                duration = std::max(duration, frame.time);
                timeline.keys.push_back(frame);
            }
            // Stored timelines therefore have at least one key, in ascending time.
            if (timeline.keys.empty()) continue;
            sortByTime(timeline.keys);
            animation.boneTimelines.push_back(std::move(timeline));
        }
    }
}

// Works like the bone reader, with the same key budget and the same running duration. Kinds other
// than attachment and colour are passed over.
void readSlotTimelines(const Json& slots, Names& names, AnimationData& animation, float& duration) {
    for (auto& [slotName, timelines] : slots.asObject()) {
        int slot = names.slot(slotName);
        if (slot < 0) continue;
        for (auto& [kindName, keys] : timelines.asObject()) {
            if (kindName == "attachment") {
                AttachmentTimeline timeline;
                timeline.slot = slot;
                for (auto& key : keys.asArray()) {
                    if (!key.isObject() || !names.takeKey()) continue;
                    AttachmentKeyframe frame;
                    frame.time = keyTime(key);
                    // A key whose name is missing or null gives "", which SkinData::find matches
                    // to nothing, so the slot shows no attachment from then on.
                    frame.name = text(key, "name");
                    duration = std::max(duration, frame.time);
                    timeline.keys.push_back(std::move(frame));
                }
                if (timeline.keys.empty()) continue;
                sortByTime(timeline.keys);
                animation.attachmentTimelines.push_back(std::move(timeline));
            } else if (kindName == "color" || kindName == "rgba") {
                ColorTimeline timeline;
                timeline.slot = slot;
                for (auto& key : keys.asArray()) {
                    if (!key.isObject() || !names.takeKey()) continue;
                    ColorKeyframe frame;
                    frame.time = keyTime(key);
                    frame.stepped = isStepped(key);
                    frame.color = colorOf(key, "color");
                    duration = std::max(duration, frame.time);
                    timeline.keys.push_back(frame);
                }
                if (timeline.keys.empty()) continue;
                sortByTime(timeline.keys);
                animation.colorTimelines.push_back(std::move(timeline));
            }
        }
    }
}

// Timelines this runtime does not play still make the animation as long as
// its author saw it.
void extendByKeyTimes(const Json& keys, float& duration) {
    // For example, with the last bone key at 0.8 and an event at 1.2 the duration is 1.2. These
    // keys are not stored and use no key budget.
    for (auto& key : keys.asArray())
        if (key.isObject()) duration = std::max(duration, keyTime(key));
}

}  // namespace

// Takes exactly six or eight hex digits in either case, without a prefix. "ff8000" gives 1,
// 128/255 (about 0.502) and 0, with alpha left at 1.
std::optional<SkeletonColor> parseSkeletonColor(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 6) return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int value = 0;
        for (size_t j = 0; j < 2; ++j) {
            char c = hex[i * 2 + j];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            // The first digit is the high one: "80" gives 8 * 16 + 0 = 128.
            value = value * 16 + digit;
        }
        channels[i] = value / 255.0f;
    }
    return SkeletonColor{channels[0], channels[1], channels[2], channels[3]};
}

// Gives null for an index out of range or an empty name. The pointer leads into this skin's own
// list, so it lasts only as long as that list is unchanged.
const RegionAttachmentData* SkinData::find(int slot, std::string_view name) const {
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size() || name.empty()) return nullptr;
    for (auto& attachment : slots[static_cast<size_t>(slot)])
        if (attachment.name == name) return &attachment;
    return nullptr;
}

int SkeletonData::findBone(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(std::string_view name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

// A linear search returning a pointer into the animations vector; changing that vector can
// invalidate it.
const AnimationData* SkeletonData::findAnimation(std::string_view name) const {
    for (auto& animation : animations)
        if (animation.name == name) return &animation;
    return nullptr;
}

std::optional<SkeletonData> SkeletonData::parseJson(std::string_view jsonText, float scale) {
    // Zero would collapse every length and a non-finite scale would spread into all of them, so
    // both fall back to 1.
    if (!std::isfinite(scale) || scale == 0) scale = 1;
    if (jsonText.size() > kLargestFile) return std::nullopt;
    auto root = Json::parse(jsonText);
    if (!root || !root->isObject()) return std::nullopt;
    SkeletonData data;
    Names names;

    const Json& bones = root->get("bones");
    if (!bones.isArray() || bones.asArray().empty() || bones.asArray().size() > kMostItems)
        return std::nullopt;
    for (auto& b : bones.asArray()) {
        BoneData bone;
        bone.name = text(b, "name");
        // Unique, non-empty names let one name stand for one index in the lookups.
        if (bone.name.empty() || names.bone(bone.name) >= 0) return std::nullopt;
        if (const Json* parent = b.find("parent"); parent && !parent->isNull()) {
            // The bone itself is not in the map yet, so a parent must be listed earlier; naming
            // itself or a later bone fails the parse. Parent indices are thus smaller than their
            // children's, which rules out cycles and lets a single forward pass compose the pose.
            bone.parent = names.bone(parent->asString());
            if (bone.parent < 0) return std::nullopt;
        }
        bone.length = number(b, "length", 0) * scale;
        bone.x = number(b, "x", 0) * scale;
        bone.y = number(b, "y", 0) * scale;
        bone.rotation = number(b, "rotation", 0);
        bone.scaleX = number(b, "scaleX", 1);
        bone.scaleY = number(b, "scaleY", 1);
        // The size before the push is the new bone's index. The name must be copied into the map
        // before the bone is moved away.
        names.bones.emplace(bone.name, static_cast<int>(data.bones.size()));
        data.bones.push_back(std::move(bone));
    }

    const Json& slots = root->get("slots");
    if (!slots.isNull() && !slots.isArray()) return std::nullopt;
    if (slots.asArray().size() > kMostItems) return std::nullopt;
    for (auto& s : slots.asArray()) {
        SlotData slot;
        slot.name = text(s, "name");
        // A slot without a bone looks up "", which no bone can be called, so it gets -1 and is
        // rejected below.
        slot.bone = names.bone(text(s, "bone"));
        if (slot.name.empty() || slot.bone < 0 || names.slot(slot.name) >= 0) return std::nullopt;
        slot.attachment = text(s, "attachment");
        slot.color = colorOf(s, "color");
        slot.blend = blendFromName(text(s, "blend", "normal"));
        names.slots.emplace(slot.name, static_cast<int>(data.slots.size()));
        data.slots.push_back(std::move(slot));
    }

    // Must follow the slots: it sizes the skin by their count and finds them by name.
    readSkin(*root, data, names, scale, data.skin);

    std::unordered_set<std::string> animationNames;
    for (auto& [name, a] : root->get("animations").asObject()) {
        if (data.animations.size() >= kMostItems) break;
        // The first animation of a name wins. An entry that is not an object is skipped before its
        // name is recorded, so a later valid one can still use it.
        if (!a.isObject() || !animationNames.insert(name).second) continue;
        AnimationData animation;
        animation.name = name;
        float duration = 0;
        readBoneTimelines(a.get("bones"), names, scale, animation, duration);
        readSlotTimelines(a.get("slots"), names, animation, duration);
        extendByKeyTimes(a.get("events"), duration);
        // Both spellings of the draw order key are read, for their times alone.
        extendByKeyTimes(a.get("drawOrder"), duration);
        extendByKeyTimes(a.get("draworder"), duration);
        animation.duration = duration;
        data.animations.push_back(std::move(animation));
    }
    return data;
}

}  // namespace engine
