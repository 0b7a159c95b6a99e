#include "engine/media/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>

#include "engine/Engine.h"
#include "engine/media/Atlas.h"
#include "engine/media/EmojiFont.h"
#include "engine/media/PictureRecipes.h"
#include "engine/media/PlaceholderFigures.h"
#include "engine/media/Placeholders.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/services/FileSystem.h"

namespace engine {

namespace {

// Track times are sums of float frame steps: a start this close counts as reached.
constexpr double kTimeEpsilon = 1e-5;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// The figure shown for a skeleton the manifest does not know.
constexpr Size kDefaultFigureSize{200, 300};
// The look of each placeholder figure, beside the placeholder manifest.
constexpr const char* kFigureTableFile = "figures.txt";

// The emoji font the picture recipes at the path name, or null. Read and
// opened once per table and font file and kept, as every figure's first
// drawing asks for it.
const EmojiFont* figureEmojiFont(const std::string& recipesPath) {
    static std::map<std::string, std::string> fontPaths;  // by table text
    static std::map<std::string, std::unique_ptr<EmojiFont>> opened;
    std::ifstream file(recipesPath, std::ios::binary);
    if (!file) return nullptr;
    std::ostringstream text;
    text << file.rdbuf();
    auto known = fontPaths.find(text.str());
    if (known == fontPaths.end()) {
        std::vector<std::string> ignored;  // the picture book reports them
        known =
            fontPaths
                .emplace(text.str(), PictureRecipes::parse(text.str(), &ignored).emojiFontPath())
                .first;
    }
    const std::string& fontPath = known->second;
    if (fontPath.empty()) return nullptr;
    auto found = opened.find(fontPath);
    if (found == opened.end()) found = opened.emplace(fontPath, EmojiFont::open(fontPath)).first;
    return found->second.get();
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    constexpr std::string_view kSuffix = ".json";
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix))
        name.resize(name.size() - kSuffix.size());
    return name;
}

// Translate, then rotate (degrees counter-clockwise), then scale.
Affine localTransform(float x, float y, float degrees, float scaleX, float scaleY) {
    float radians = degrees * kDegreesToRadians;
    float cosine = std::cos(radians), sine = std::sin(radians);
    return {cosine * scaleX, sine * scaleX, -sine * scaleY, cosine * scaleY, x, y};
}

// Maps a region's page pixels (as stored, possibly turned) to the pixels
// of its packed image upright (x right, y down).
Affine unturn(int degrees, float width, float height) {
    switch (degrees) {
        case 90:
            return {0, 1, -1, 0, width, 0};
        case 180:
            return {-1, 0, 0, -1, width, height};
        case 270:
            return {0, -1, 1, 0, 0, height};
        default:
            return Affine::identity();
    }
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The shortest turn from a to b, in (-180, 180].
float shortestTurn(float a, float b) {
    float turn = std::fmod(b - a, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    return turn;
}

// Index of the last key at or before t, or -1 before the first key.
template <typename Key>
int keyBefore(const std::vector<Key>& keys, float t) {
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const Key& key) { return time < key.time; });
    return static_cast<int>(after - keys.begin()) - 1;
}

// How far t lies from key i to key i + 1 (0 when stepped or at the end).
template <typename Key>
float progress(const std::vector<Key>& keys, int i, float t) {
    if (keys[static_cast<size_t>(i)].stepped || static_cast<size_t>(i) + 1 >= keys.size()) return 0;
    float from = keys[static_cast<size_t>(i)].time, to = keys[static_cast<size_t>(i) + 1].time;
    return to > from ? std::clamp((t - from) / (to - from), 0.0f, 1.0f) : 1.0f;
}

uint8_t toByte(float unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

std::shared_ptr<Texture> loadPage(Engine& engine, const std::string& pageName,
                                  const std::string& atlasPath) {
    FileSystem& files = engine.files();
    if (files.fullPathForFilename(pageName).empty()) {
        size_t slash = atlasPath.find_last_of('/');
        if (slash != std::string::npos) {
            std::string beside = atlasPath.substr(0, slash + 1) + pageName;
            if (!files.fullPathForFilename(beside).empty()) return engine.textures().get(beside);
        }
    }
    // A missing page gets the cache's placeholder: parts then stretch it.
    return engine.textures().get(pageName);
}

}  // namespace

void SkeletonSlot::setOpacity(float alpha) {
    opacity_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
}

// --- creation --------------------------------------------------------------------

std::shared_ptr<Skeleton> Skeleton::createWithFiles(const std::string& jsonFile,
                                                    const std::string& atlasFile, float scale) {
    return makeNode<Skeleton>(jsonFile, atlasFile, scale);
}

bool Skeleton::init(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    Engine* engine = Engine::current();
    if (!engine) return false;
    // A creation scale sizes the skeleton; mirroring is the node's business.
    scale = std::isfinite(scale) && scale != 0 ? std::fabs(scale) : 1;
    name_ = baseName(jsonFile);
    FileSystem& files = engine->files();

    std::optional<SkeletonData> data;
    std::string jsonPath = jsonFile.empty() ? std::string() : files.fullPathForFilename(jsonFile);
    if (!jsonPath.empty())
        if (auto text = files.readText(jsonPath)) data = SkeletonData::parseJson(*text, scale);
    if (!data) return initPlaceholder(scale);
    data_ = std::move(*data);

    std::string atlasPath =
        atlasFile.empty() ? std::string() : files.fullPathForFilename(atlasFile);
    std::optional<std::string> atlasText;
    if (!atlasPath.empty()) atlasText = files.readText(atlasPath);
    Atlas atlas = Atlas::parse(atlasText ? *atlasText : std::string());
    std::vector<std::shared_ptr<Texture>> pages;
    for (auto& page : atlas.pages())
        pages.push_back(loadPage(*engine, page.name, atlasPath));
    build(atlas, pages);
    scheduleUpdate();
    return true;
}

bool Skeleton::initPlaceholder(float scale) {
    placeholder_ = true;
    Engine* engine = Engine::current();
    auto manifest = engine->placeholders().skeleton(name_);
    Size size = manifest ? manifest->size : kDefaultFigureSize;
    if (!(size.width > 0) || !(size.height > 0)) size = kDefaultFigureSize;
    size = {size.width * scale, size.height * scale};
    const std::vector<std::string> noNames;
    const std::vector<std::string>& slotNames = manifest ? manifest->slots : noNames;
    const std::vector<std::string>& animationNames = manifest ? manifest->animations : noNames;
    if (engine->options().showNames) {
        initLabelledPlaceholder(size, slotNames, animationNames);
        return true;
    }

    const EngineOptions& options = engine->options();
    const std::string manifestPath = options.manifestPath.empty()
                                         ? options.assetRoot + "/placeholders.txt"
                                         : options.manifestPath;
    const std::string folder = std::filesystem::path(manifestPath).parent_path().string();
    auto tableText =
        engine->files().readText((std::filesystem::path(folder) / kFigureTableFile).string());
    const FigureTable table = FigureTable::parse(tableText ? *tableText : std::string());
    auto figure = std::make_shared<const PlaceholderFigure>(name_, table.look(name_), size,
                                                            slotNames, animationNames);
    data_ = figure->data();
    // The page is drawn when the figure first shows, with the emoji font the
    // picture recipes name (none: plain drawn heads; the picture book is the
    // one that tells of a missing font).
    const std::string recipesPath = options.recipesPath.empty()
                                        ? (std::filesystem::path(folder) / "recipes.txt").string()
                                        : options.recipesPath;
    // Figures of one name share their page while any of them lives.
    static std::map<std::string, std::weak_ptr<Texture>> shared;
    const std::string key = recipesPath + "\n" + figure->pageKey();
    std::shared_ptr<Texture> page = shared[key].lock();
    if (!page) {
        page = std::make_shared<Texture>(
            name_ + " figure", figure->pageSize(),
            [figure, recipesPath] { return figure->drawPage(figureEmojiFont(recipesPath)); },
            false);
        shared[key] = page;
    }
    build(Atlas::parse(figure->atlasText()), {page});
    scheduleUpdate();
    return true;
}

// The stand-in asked for when names are shown: the labelled box of the
// name, cut into one band per slot, with a gentle motion per animation.
void Skeleton::initLabelledPlaceholder(Size size, std::vector<std::string> slotNames,
                                       const std::vector<std::string>& names) {
    const Size pixels = placeholderImageSize(size);
    const int imageWidth = static_cast<int>(pixels.width);
    const int imageHeight = std::max(1, static_cast<int>(pixels.height));
    // One band of the figure per slot, top to bottom; without slots one
    // nameless band that no look-up reaches.
    if (slotNames.empty()) slotNames.push_back("");

    SkeletonData data;
    data.bones.push_back({"root", -1, 0, 0, 0, 0, 1, 1});
    data.skin.name = "default";
    std::string atlasText =
        "figure\nsize: " + std::to_string(imageWidth) + "," + std::to_string(imageHeight) + "\n";
    const int bands = static_cast<int>(slotNames.size());
    const float pointsPerRow = size.height / static_cast<float>(imageHeight);
    for (int i = 0; i < bands; ++i) {
        const std::string& slotName = slotNames[static_cast<size_t>(i)];
        if (!slotName.empty() && data.findSlot(slotName) >= 0) continue;
        SlotData slot;
        slot.name = slotName;
        std::vector<RegionAttachmentData> attachments;
        int top = imageHeight * i / bands;
        int bottom = imageHeight * (i + 1) / bands;
        // A figure fewer pixels high than it has slots leaves some bands empty.
        if (bottom > top) {
            std::string region = "band" + std::to_string(i);
            atlasText += region + "\nxy: 0," + std::to_string(top) +
                         "\nsize: " + std::to_string(imageWidth) + "," +
                         std::to_string(bottom - top) + "\n";
            slot.attachment = region;
            RegionAttachmentData attachment;
            attachment.name = region;
            attachment.region = region;
            attachment.width = size.width;
            attachment.height = static_cast<float>(bottom - top) * pointsPerRow;
            attachment.y = size.height - static_cast<float>(top + bottom) / 2 * pointsPerRow;
            attachments.push_back(std::move(attachment));
        }
        data.slots.push_back(std::move(slot));
        data.skin.slots.push_back(std::move(attachments));
    }

    // A gentle motion per animation: a bob, a pulse or a sway about the feet.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || data.findAnimation(names[i])) continue;
        AnimationData animation;
        animation.name = names[i];
        animation.duration = placeholderAnimationSeconds;
        const float half = placeholderAnimationSeconds / 2;
        BoneTimeline timeline;
        switch (i % 3) {
            case 0:
                timeline.kind = BoneTimelineKind::Translate;
                timeline.keys = {{0, 0, 0, false},
                                 {half, 0, size.height * 0.03f, false},
                                 {placeholderAnimationSeconds, 0, 0, false}};
                break;
            case 1:
                timeline.kind = BoneTimelineKind::Scale;
                timeline.keys = {{0, 1, 1, false},
                                 {half, 1.03f, 1.03f, false},
                                 {placeholderAnimationSeconds, 1, 1, false}};
                break;
            default:
                timeline.kind = BoneTimelineKind::Rotate;
                timeline.keys = {{0, 0, 0, false},
                                 {half / 2, 2, 0, false},
                                 {half * 3 / 2, -2, 0, false},
                                 {placeholderAnimationSeconds, 0, 0, false}};
                break;
        }
        animation.boneTimelines.push_back(std::move(timeline));
        data.animations.push_back(std::move(animation));
    }
    data_ = std::move(data);

    // Drawn when first shown, like every placeholder picture.
    std::vector<std::shared_ptr<Texture>> pages{std::make_shared<Texture>(
        name_ + " placeholder", pixels,
        [name = name_, size] { return makePlaceholderImage(name, size); }, false)};
    build(Atlas::parse(atlasText), pages);
    scheduleUpdate();
}

bool Skeleton::picturesDrawn() const {
    for (const auto& slotParts : parts_)
        for (const Part& part : slotParts)
            if (part.texture && !part.texture->isDrawn()) return false;
    return true;
}

void Skeleton::build(const Atlas& atlas, const std::vector<std::shared_ptr<Texture>>& pages) {
    bones_.clear();
    for (auto& bone : data_.bones) {
        SkeletonBone live;
        live.name_ = bone.name;
        bones_.push_back(std::move(live));
    }
    slots_.clear();
    for (auto& slot : data_.slots) {
        SkeletonSlot live;
        live.name_ = slot.name;
        slots_.push_back(std::move(live));
    }

    // Attachments whose region the atlas lacks show a labelled stand-in.
    std::shared_ptr<Texture> standIn;
    parts_.assign(data_.slots.size(), {});
    for (size_t s = 0; s < data_.slots.size(); ++s) {
        for (const RegionAttachmentData& a : data_.skin.slots[s]) {
            Part part;
            part.attachmentToBone = localTransform(a.x, a.y, a.rotation, a.scaleX, a.scaleY);
            const float w = a.width, h = a.height;
            const AtlasRegion* region = atlas.findRegion(a.region);
            const bool hasPage =
                region && region->page >= 0 && static_cast<size_t>(region->page) < pages.size();
            if (!hasPage) {
                if (!standIn)
                    standIn = TextureCache::fromImage(
                        name_ + " part", makePlaceholderImage(name_ + " part", Size{64, 64}));
                part.texture = standIn;
                const auto& image = *standIn->image();
                part.imageToAttachment = {w / std::max(1, image.width()),   0,      0,
                                          -h / std::max(1, image.height()), -w / 2, h / 2};
                parts_[s].push_back(std::move(part));
                continue;
            }
            part.texture = pages[static_cast<size_t>(region->page)];
            // Its size only: a placeholder page is drawn when first shown.
            const Size pageSize = part.texture->size();
            const int pageWidth = static_cast<int>(pageSize.width);
            const int pageHeight = static_cast<int>(pageSize.height);
            // Original image pixels to attachment space; the packed part
            // sits in the original at the region's offset.
            const float packedWidth = static_cast<float>(region->width);
            const float packedHeight = static_cast<float>(region->height);
            const float unitX = w / static_cast<float>(region->originalWidth);
            const float unitY = h / static_cast<float>(region->originalHeight);
            const float left = -w / 2 + static_cast<float>(region->offsetX) * unitX;
            const float bottom = -h / 2 + static_cast<float>(region->offsetY) * unitY;
            const Affine packedToAttachment{unitX,  0,    0,
                                            -unitY, left, bottom + packedHeight * unitY};
            if (part.texture->isPlaceholder()) {
                // No page image: its stand-in is stretched over the packed part.
                part.imageToAttachment =
                    packedToAttachment * Affine::scaling(packedWidth / std::max(1, pageWidth),
                                                         packedHeight / std::max(1, pageHeight));
                parts_[s].push_back(std::move(part));
                continue;
            }
            const AtlasPage& page = atlas.pages()[static_cast<size_t>(region->page)];
            // A page image of another size than declared (a scaled copy).
            const float pixelsX = page.width > 0 ? float(pageWidth) / float(page.width) : 1;
            const float pixelsY = page.height > 0 ? float(pageHeight) / float(page.height) : 1;
            const bool sideways = region->degrees == 90 || region->degrees == 270;
            const float storedWidth = sideways ? packedHeight : packedWidth;
            const float storedHeight = sideways ? packedWidth : packedHeight;
            part.source = {static_cast<int>(std::lround(float(region->x) * pixelsX)),
                           static_cast<int>(std::lround(float(region->y) * pixelsY)),
                           static_cast<int>(std::lround(storedWidth * pixelsX)),
                           static_cast<int>(std::lround(storedHeight * pixelsY))};
            if (part.source.width <= 0 || part.source.height <= 0) part.source = {0, 0, 1, 1};
            part.imageToAttachment = packedToAttachment *
                                     unturn(region->degrees, packedWidth, packedHeight) *
                                     Affine::scaling(storedWidth / float(part.source.width),
                                                     storedHeight / float(part.source.height));
            parts_[s].push_back(std::move(part));
        }
    }

    applyPose();

    // The setup pose's box over every attachment shown.
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t s = 0; s < slots_.size(); ++s) {
        const RegionAttachmentData* a = data_.skin.find(static_cast<int>(s), slots_[s].attachment_);
        if (!a) continue;
        const Affine toSkeleton = bones_[static_cast<size_t>(data_.slots[s].bone)].world_ *
                                  localTransform(a->x, a->y, a->rotation, a->scaleX, a->scaleY);
        Rect box = toSkeleton.applyToRect({-a->width / 2, -a->height / 2, a->width, a->height});
        if (!any) {
            minX = box.minX(), minY = box.minY(), maxX = box.maxX(), maxY = box.maxY();
            any = true;
        } else {
            minX = std::min(minX, box.minX());
            minY = std::min(minY, box.minY());
            maxX = std::max(maxX, box.maxX());
            maxY = std::max(maxY, box.maxY());
        }
    }
    setupBounds_ = {minX, minY, maxX - minX, maxY - minY};
    Node::setContentSize(setupBounds_.size);
    setAnchorPoint({setupBounds_.size.width > 0 ? -minX / setupBounds_.size.width : 0,
                    setupBounds_.size.height > 0 ? -minY / setupBounds_.size.height : 0});
}

// --- tracks ------------------------------------------------------------------------

std::optional<size_t> Skeleton::animationIndex(const std::string& name) const {
    for (size_t i = 0; i < data_.animations.size(); ++i)
        if (data_.animations[i].name == name) return i;
    return std::nullopt;
}

bool Skeleton::setAnimation(int track, const std::string& name, bool loop) {
    auto index = animationIndex(name);
    if (!index || track < 0) return false;
    Track& t = tracks_[track];
    t.queue.clear();
    t.current = TrackEntry{*index, loop, 0, 0, 0};
    poseStale_ = true;
    return true;
}

bool Skeleton::addAnimation(int track, const std::string& name, bool loop, float delay) {
    auto index = animationIndex(name);
    if (!index || track < 0) return false;
    double wait = std::isfinite(delay) ? std::max(0.0f, delay) : 0.0;
    Track& t = tracks_[track];
    TrackEntry entry{*index, loop, 0, wait, 0};
    if (!t.current) {
        entry.time = -wait;
        t.current = entry;
    } else {
        t.queue.push_back(entry);
        if (t.queue.size() == 1) scheduleNext(t);
    }
    poseStale_ = true;
    return true;
}

// Fixes when the first queued entry starts, on the current entry's clock.
void Skeleton::scheduleNext(Track& track) const {
    if (!track.current || track.queue.empty()) return;
    const TrackEntry& current = *track.current;
    TrackEntry& next = track.queue.front();
    const double duration = data_.animations[current.animation].duration;
    double end = duration;
    if (current.loop) {
        double played = std::max(0.0, current.time);
        end = duration > 0 ? (std::floor(played / duration + kTimeEpsilon) + 1) * duration : played;
    }
    // An entry queued behind one that ended long ago starts at once.
    next.startAt = std::max(end + next.delay, current.time);
}

void Skeleton::advanceTrack(Track& track, double dt) {
    if (!track.current) return;
    track.current->time += dt;
    while (!track.queue.empty() &&
           track.current->time + kTimeEpsilon >= track.queue.front().startAt) {
        double carried = std::max(0.0, track.current->time - track.queue.front().startAt);
        TrackEntry next = track.queue.front();
        track.queue.erase(track.queue.begin());
        next.time = carried;
        track.current = next;
        scheduleNext(track);
    }
}

void Skeleton::clearTracks() {
    tracks_.clear();
    poseStale_ = true;
}

void Skeleton::clearTrack(int track) {
    tracks_.erase(track);
    poseStale_ = true;
}

std::string Skeleton::getCurrentAnimationName(int track) const {
    auto it = tracks_.find(track);
    if (it == tracks_.end() || !it->second.current) return "";
    const TrackEntry& entry = *it->second.current;
    if (entry.time + kTimeEpsilon < 0) return "";
    return data_.animations[entry.animation].name;
}

float Skeleton::getTrackTime(int track) const {
    auto it = tracks_.find(track);
    if (it == tracks_.end() || !it->second.current) return -1;
    const TrackEntry& entry = *it->second.current;
    if (entry.time + kTimeEpsilon < 0) return -1;
    return static_cast<float>(std::max(0.0, entry.time));
}

bool Skeleton::hasAnimation(const std::string& name) const {
    return animationIndex(name).has_value();
}

std::vector<std::string> Skeleton::getAnimationNames() const {
    std::vector<std::string> names;
    for (auto& animation : data_.animations)
        names.push_back(animation.name);
    return names;
}

float Skeleton::getAnimationDuration(const std::string& name) const {
    auto index = animationIndex(name);
    return index ? data_.animations[*index].duration : -1;
}

SkeletonSlot* Skeleton::findSlot(const std::string& name) {
    if (name.empty()) return nullptr;
    refreshPose();
    for (auto& slot : slots_)
        if (slot.name_ == name) return &slot;
    return nullptr;
}

const SkeletonBone* Skeleton::findBone(const std::string& name) const {
    refreshPose();
    for (auto& bone : bones_)
        if (bone.name_ == name) return &bone;
    return nullptr;
}

// --- pose ------------------------------------------------------------------------

void Skeleton::update(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const double step = static_cast<double>(dt) * timeScale_;
    for (auto& [index, track] : tracks_)
        advanceTrack(track, step);
    poseStale_ = true;
}

void Skeleton::refreshPose() const {
    // The object is never const itself (nodes are made by create()); the
    // pose is a cache of the tracks' times, not part of the node's state.
    if (poseStale_) const_cast<Skeleton*>(this)->applyPose();
}

void Skeleton::applyPose() {
    poseStale_ = false;
    for (size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& setup = data_.bones[i];
        SkeletonBone& bone = bones_[i];
        bone.x_ = setup.x;
        bone.y_ = setup.y;
        bone.rotation_ = setup.rotation;
        bone.scaleX_ = setup.scaleX;
        bone.scaleY_ = setup.scaleY;
    }
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].attachment_ = data_.slots[i].attachment;
        slots_[i].animatedColor_ = data_.slots[i].color;
    }

    for (auto& [index, track] : tracks_) {
        if (!track.current || track.current->time + kTimeEpsilon < 0) continue;
        const TrackEntry& entry = *track.current;
        const AnimationData& animation = data_.animations[entry.animation];
        double time = std::max(0.0, entry.time);
        const double duration = animation.duration;
        if (duration <= 0)
            time = 0;
        else if (entry.loop)
            time = std::fmod(time, duration);
        else
            time = std::min(time, duration);
        applyAnimation(animation, static_cast<float>(time));
    }

    for (size_t i = 0; i < bones_.size(); ++i) {
        SkeletonBone& bone = bones_[i];
        Affine local = localTransform(bone.x_, bone.y_, bone.rotation_, bone.scaleX_, bone.scaleY_);
        int parent = data_.bones[i].parent;
        bone.world_ = parent >= 0 ? bones_[static_cast<size_t>(parent)].world_ * local : local;
    }
}

void Skeleton::applyAnimation(const AnimationData& animation, float t) {
    for (const BoneTimeline& timeline : animation.boneTimelines) {
        int i = keyBefore(timeline.keys, t);
        // Before its first key a timeline leaves the pose as it is.
        if (i < 0) continue;
        const auto& keys = timeline.keys;
        const BoneKeyframe& from = keys[static_cast<size_t>(i)];
        const BoneKeyframe& to = keys[std::min(static_cast<size_t>(i) + 1, keys.size() - 1)];
        float p = progress(keys, i, t);
        const BoneData& setup = data_.bones[static_cast<size_t>(timeline.bone)];
        SkeletonBone& bone = bones_[static_cast<size_t>(timeline.bone)];
        switch (timeline.kind) {
            case BoneTimelineKind::Rotate:
                bone.rotation_ = setup.rotation + from.x + shortestTurn(from.x, to.x) * p;
                break;
            case BoneTimelineKind::Translate:
                bone.x_ = setup.x + lerp(from.x, to.x, p);
                bone.y_ = setup.y + lerp(from.y, to.y, p);
                break;
            case BoneTimelineKind::Scale:
                bone.scaleX_ = setup.scaleX * lerp(from.x, to.x, p);
                bone.scaleY_ = setup.scaleY * lerp(from.y, to.y, p);
                break;
        }
    }
    for (const AttachmentTimeline& timeline : animation.attachmentTimelines) {
        int i = keyBefore(timeline.keys, t);
        if (i < 0) continue;
        slots_[static_cast<size_t>(timeline.slot)].attachment_ =
            timeline.keys[static_cast<size_t>(i)].name;
    }
    for (const ColorTimeline& timeline : animation.colorTimelines) {
        int i = keyBefore(timeline.keys, t);
        if (i < 0) continue;
        const auto& keys = timeline.keys;
        const SkeletonColor& from = keys[static_cast<size_t>(i)].color;
        const SkeletonColor& to = keys[std::min(static_cast<size_t>(i) + 1, keys.size() - 1)].color;
        float p = progress(keys, i, t);
        slots_[static_cast<size_t>(timeline.slot)].animatedColor_ = {
            lerp(from.r, to.r, p), lerp(from.g, to.g, p), lerp(from.b, to.b, p),
            lerp(from.a, to.a, p)};
    }
}

// --- drawing -------------------------------------------------------------------------

const Skeleton::Part* Skeleton::partFor(size_t slot) const {
    const std::string& name = slots_[slot].attachment_;
    if (name.empty()) return nullptr;
    const auto& attachments = data_.skin.slots[slot];
    for (size_t i = 0; i < attachments.size(); ++i)
        if (attachments[i].name == name) return &parts_[slot][i];
    return nullptr;
}

void Skeleton::draw(RenderQueue& queue, const Affine& transform) {
    if (getOpacity() == 0) return;
    refreshPose();
    // Skeleton space to content space: the box's corner is the content origin.
    const Affine toPixels =
        transform * Affine::translation(-setupBounds_.minX(), -setupBounds_.minY());
    const Color3B nodeColor = getColor();
    const float nodeOpacity = getOpacity() / 255.0f;
    for (size_t s = 0; s < slots_.size(); ++s) {
        const Part* part = partFor(s);
        if (!part) continue;
        const SkeletonSlot& slot = slots_[s];
        const RegionAttachmentData& attachment =
            data_.skin.slots[s][static_cast<size_t>(part - parts_[s].data())];
        const SkeletonColor& animated = slot.animatedColor_;
        const SkeletonColor& own = attachment.color;
        uint8_t alpha = toByte(animated.a * own.a * slot.opacity_ * nodeOpacity);
        if (alpha == 0) continue;
        const auto& image = part->texture->image();
        DrawCommand command;
        command.image = image.get();
        command.source = part->source;
        command.transform = toPixels * bones_[static_cast<size_t>(data_.slots[s].bone)].world_ *
                            part->attachmentToBone * part->imageToAttachment;
        command.tint = {toByte(animated.r * own.r * slot.color_.r / 255.0f * nodeColor.r / 255.0f),
                        toByte(animated.g * own.g * slot.color_.g / 255.0f * nodeColor.g / 255.0f),
                        toByte(animated.b * own.b * slot.color_.b / 255.0f * nodeColor.b / 255.0f),
                        alpha};
        command.blend = data_.slots[s].blend;
        queue.add(getGlobalZOrder(), command, image);
    }
}

}  // namespace engine
