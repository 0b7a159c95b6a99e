#pragma once
// ParticleSystem: a particle effect read from a property-list file (the
// emitter keys maxParticles, duration, particleLifespan, speed, colours and
// so on). It emits maxParticles / particleLifespan particles a second while
// active, advances them on the frame step and draws each live particle as
// one textured quad.
//
// - Time comes only from update(dt); every random draw comes from the
//   engine's random source, so a seed replays an effect exactly.
// - Free particles (the default) stay in the emitter's parent space where
//   they were emitted when the emitter moves; relative ones follow it.
// - A file that is missing, corrupt or without usable emitter keys gives a
//   small additive burst of warm stars (or sparkles) lasting the placeholder manifest's particle
//   duration for that name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Rasterizer.h"
#include "engine/scene/Node.h"

namespace engine {

class PlistValue;
class Texture;

enum class ParticleEmitterType { Gravity, Radial };
enum class ParticlePositionType { Free, Relative };

// Straight colour with channels in [0, 1].
struct ParticleColor {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const ParticleColor&) const = default;
};

// The emitter's settings as the file gives them. Angles are in degrees
// (emission angles counter-clockwise from +x, particle rotation clockwise),
// lengths in points, times in seconds; each variance spreads its value
// uniformly by up to plus or minus that much.
struct ParticleEmitterConfig {
    int maxParticles = 0;
    float duration = -1;  // -1: emits until stopped
    ParticleEmitterType emitterType = ParticleEmitterType::Gravity;
    float lifespan = 1, lifespanVariance = 0;
    float angle = 90, angleVariance = 0;
    Vec2 sourcePositionVariance;
    ParticleColor startColor, startColorVariance{0, 0, 0, 0};
    ParticleColor finishColor, finishColorVariance{0, 0, 0, 0};
    float startSize = 16, startSizeVariance = 0;
    float finishSize = -1, finishSizeVariance = 0;  // finish -1: the start size throughout
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    // Gravity emitters.
    float speed = 0, speedVariance = 0;
    Vec2 gravity;
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    // Radial emitters: particles circle the emitter from maxRadius towards
    // minRadius, turning rotatePerSecond degrees a second.
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;

    BlendFunc blend = BlendFunc::normal();
    std::string textureFileName;
    // The embedded texture: a gzip- or zlib-compressed PNG (or a plain one),
    // as the file's base64 text decodes.
    std::vector<uint8_t> textureImageData;

    // Particles a second: maxParticles / lifespan.
    float emissionRate() const;

    // The settings of a plist document (a dictionary of emitter keys);
    // nullopt when it has no usable emitter (no positive maxParticles or
    // particleLifespan). Values that are not finite numbers keep their
    // defaults; maxParticles is capped at maximumParticles.
    static std::optional<ParticleEmitterConfig> fromPlist(const PlistValue& document);
    // The burst shown for a missing or unusable file.
    static ParticleEmitterConfig placeholderBurst(float duration);

    static constexpr int maximumParticles = 10000;
};

// The blend factor for a GL blend enum number as particle files store it
// (0, 1, 0x300 ... 0x307); nullopt for any other number.
std::optional<BlendFactor> blendFactorFromGl(int glValue);

// The textures of the placeholder bursts, drawn once and shared: a warm
// five-pointed star with a soft edge and a glow, and a four-rayed sparkle.
// Both are placeholderParticleSide pixels square with a transparent border.
inline constexpr int placeholderParticleSide = 48;
const Image& placeholderStarImage();
const Image& placeholderSparkleImage();
// The sparkle for bursts whose file names a sparkle, a splash or cleaning;
// the star for the others.
const Image& placeholderParticleImage(const std::string& plistFile);

class ParticleSystem : public Node {
  public:
    // Looks the file up through the search path.
    static std::shared_ptr<ParticleSystem> create(const std::string& plistFile);
    // A texture of null gives the config's texture (or the round dot).
    static std::shared_ptr<ParticleSystem> createWithConfig(
        const ParticleEmitterConfig& config, std::shared_ptr<Texture> texture = nullptr);
    bool init(const std::string& plistFile);
    bool init(const ParticleEmitterConfig& config, std::shared_ptr<Texture> texture);
    std::string className() const override { return "Particles"; }

    // Starts emitting again from time 0; live particles are dropped.
    void resetSystem();
    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // True while emitting.
    bool isActive() const { return active_; }
    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    int getTotalParticles() const { return config_.maxParticles; }
    float getEmissionRate() const { return emissionRate_; }

    // When the emission has ended and no particle is alive, the system
    // removes itself from its parent on its next update.
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    // Seconds of emission after a reset; -1 emits until stopped.
    void setDuration(float seconds) { config_.duration = seconds; }
    float getDuration() const { return config_.duration; }
    void setPositionType(ParticlePositionType type) { positionType_ = type; }
    ParticlePositionType getPositionType() const { return positionType_; }
    void setBlendFunc(BlendFunc blend) { config_.blend = blend; }
    BlendFunc getBlendFunc() const { return config_.blend; }

    const ParticleEmitterConfig& getConfig() const { return config_; }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // The plist file name given to create() ("" for a config).
    const std::string& getFileName() const { return fileName_; }
    // True when the file was missing, corrupt or unusable.
    bool isPlaceholder() const { return placeholder_; }
    // Where the live particles are, in the emitter's parent space.
    std::vector<Vec2> getParticlePositions() const;

    void update(float dt) override;
    void visit(RenderQueue& queue, const Affine& parentTransform) override;
    void draw(RenderQueue& queue, const Affine& transform) override;

  private:
    struct Particle {
        Vec2 position;  // emitter space
        Vec2 velocity;
        float radialAcceleration = 0;
        float tangentialAcceleration = 0;
        Vec2 centre;         // radial emitters circle this point
        float angle = 0;     // radians
        float turnRate = 0;  // radians a second
        float radius = 0;
        float radiusRate = 0;
        ParticleColor color;
        ParticleColor colorRate;
        float size = 0;
        float sizeRate = 0;
        float rotation = 0;
        float rotationRate = 0;
        double timeToLive = 0;  // double: frame steps add up to whole lives
        // Free particles: the emitter's node-to-parent transform at emission.
        Affine emitterTransform;
    };

    void emitParticle();
    void advanceParticle(Particle& particle, float dt) const;

    ParticleEmitterConfig config_;
    std::shared_ptr<Texture> texture_;
    std::string fileName_;
    bool placeholder_ = false;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    std::vector<Particle> particles_;
    float emissionRate_ = 0;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    double elapsed_ = 0;
    double emissionDebt_ = 0;  // particles owed to the emission rate
    Affine parentTransform_;   // from the current visit
};

}  // namespace engine
