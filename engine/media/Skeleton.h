#pragma once
// Skeleton: an animated character from a JSON skeleton file and its text
// atlas, playing named animations on numbered tracks.
//
// - Each frame the pose starts from the setup pose and every track, lowest
//   number first, applies its current animation over it; a higher track
//   wins for the bones and slots it animates.
// - A non-looping animation that has ended holds its last pose.
// - addAnimation queues an entry behind the track's last one: it starts
//   when the entry before it ends (a non-looping entry at its duration, a
//   looping one at the end of the loop pass running when the queued entry
//   came next) plus its delay; on an empty track it starts after its delay.
//   Time left over past a start carries into the new entry, so queues stay
//   frame-exact.
// - Slots are drawn in slot order, each as one textured quad.
// - Node content: the setup pose's bounding box, anchored so that the
//   skeleton's origin (its feet) sits at the node's position.
// - A missing or corrupt JSON file gives a placeholder figure standing on
//   its position, at the manifest's size for the name, with the manifest's
//   slots and animations: a drawn character of a few parts that its
//   animations move (PlaceholderFigures.h), its picture drawn when first
//   shown. With names shown (for developers) it is the labelled placeholder
//   image instead, cut into one band per manifest slot, each animation a
//   one-second gentle motion.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/media/SkeletonData.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Node.h"

namespace engine {

class Atlas;
class Texture;

// The live state of one slot. Its colour and opacity, set by the game,
// tint whatever the slot shows on top of what the animation gives it.
class SkeletonSlot {
  public:
    const std::string& getName() const { return name_; }
    void setColor(Color3B color) { color_ = color; }
    Color3B getColor() const { return color_; }
    // Alpha in [0, 1]; values outside are clamped.
    void setOpacity(float alpha);
    float getOpacity() const { return opacity_; }
    // The attachment the slot shows in the current pose ("" for none).
    const std::string& getAttachmentName() const { return attachment_; }

  private:
    friend class Skeleton;
    std::string name_;
    Color3B color_;
    float opacity_ = 1;
    std::string attachment_;
    SkeletonColor animatedColor_;
};

// The current pose of one bone.
class SkeletonBone {
  public:
    const std::string& getName() const { return name_; }
    // Local values relative to the parent bone, after the animations.
    float getX() const { return x_; }
    float getY() const { return y_; }
    // Degrees, counter-clockwise.
    float getRotation() const { return rotation_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Bone space to skeleton space (the skeleton's origin at (0, 0), y up).
    const Affine& getWorldTransform() const { return world_; }
    Vec2 getWorldPosition() const { return {world_.tx, world_.ty}; }

  private:
    friend class Skeleton;
    std::string name_;
    float x_ = 0, y_ = 0, rotation_ = 0, scaleX_ = 1, scaleY_ = 1;
    Affine world_;
};

class Skeleton : public Node {
  public:
    // Both files are looked up through the search path; the atlas page
    // images through the search path, then beside the atlas file. scale
    // multiplies every length of the skeleton (bones, attachments, moves).
    static std::shared_ptr<Skeleton> createWithFiles(const std::string& jsonFile,
                                                     const std::string& atlasFile, float scale = 1);
    bool init(const std::string& jsonFile, const std::string& atlasFile, float scale);
    std::string className() const override { return "Skeleton"; }

    // The JSON file's base name without ".json".
    const std::string& getSkeletonName() const { return name_; }
    // True for the figure made in place of a missing or corrupt file.
    bool isPlaceholder() const { return placeholder_; }
    // Whether every picture its parts show has been drawn (a placeholder's
    // are drawn when it is first drawn, not when it is made).
    bool picturesDrawn() const;

    // --- tracks ------------------------------------------------------------
    // Replaces the track's current and queued entries. An unknown name (or
    // a negative track) changes nothing and answers false.
    bool setAnimation(int track, const std::string& name, bool loop);
    // Queues behind the track's last entry; delay in seconds.
    bool addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    void clearTracks();
    void clearTrack(int track);
    // The animation the track plays now; "" when none has started.
    std::string getCurrentAnimationName(int track) const;
    // Seconds into the track's current animation (-1 when none).
    float getTrackTime(int track) const;
    bool hasAnimation(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;
    // Seconds; -1 for an unknown name.
    float getAnimationDuration(const std::string& name) const;
    // Multiplies the time every track advances by (at least 0).
    void setTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }
    float getTimeScale() const { return timeScale_; }

    // --- pose ----------------------------------------------------------------
    // Null when there is no slot or bone of that name.
    SkeletonSlot* findSlot(const std::string& name);
    const SkeletonBone* findBone(const std::string& name) const;
    // The setup pose's bounding box in skeleton space.
    Rect getSetupBounds() const { return setupBounds_; }

    void update(float dt) override;
    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    struct TrackEntry {
        size_t animation = 0;
        bool loop = false;
        double time = 0;  // negative while waiting out a delay on an empty track
        double delay = 0;
        double startAt = 0;  // on the current entry's clock, once queued next
    };
    struct Track {
        std::optional<TrackEntry> current;
        std::vector<TrackEntry> queue;
    };
    // How one attachment is drawn.
    struct Part {
        std::shared_ptr<Texture> texture;
        PixelRect source;          // width 0: the whole image
        Affine imageToAttachment;  // texture pixels to attachment space
        Affine attachmentToBone;
    };

    bool initPlaceholder(float scale);
    void initLabelledPlaceholder(Size size, std::vector<std::string> slotNames,
                                 const std::vector<std::string>& animationNames);
    void build(const Atlas& atlas, const std::vector<std::shared_ptr<Texture>>& pages);
    std::optional<size_t> animationIndex(const std::string& name) const;
    void scheduleNext(Track& track) const;
    void advanceTrack(Track& track, double dt);
    // The pose follows the tracks lazily: it is worked out when it is read
    // (findBone, findSlot) or drawn, so a skeleton nobody looks at (a
    // headless run) costs only its clock.
    void refreshPose() const;
    void applyPose();
    void applyAnimation(const AnimationData& animation, float time);
    const Part* partFor(size_t slot) const;

    SkeletonData data_;
    std::vector<SkeletonBone> bones_;
    std::vector<SkeletonSlot> slots_;
    std::vector<std::vector<Part>> parts_;  // per slot, as the skin lists them
    std::map<int, Track> tracks_;
    float timeScale_ = 1;
    Rect setupBounds_;
    std::string name_;
    bool placeholder_ = false;
    bool poseStale_ = false;
};

}  // namespace engine
