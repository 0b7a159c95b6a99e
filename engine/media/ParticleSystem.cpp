/*
 * Runs particle effects described by property lists, from reading the description to queueing
 * quads for drawing. A parsed dictionary becomes a ParticleEmitterConfig, and init picks a texture
 * and sets up the pool, the emission rate and the clocks, so it has to come before update and
 * draw. On each frame update ages and removes live particles, then emits new ones through
 * emitParticle, while advanceParticle holds the motion. Drawing reads the same pool and multiplies
 * in the node's colour and opacity. When a plist gives no usable config, a short burst with a star
 * or sparkle painted by the code at the end takes its place.
 */
#include "engine/media/ParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/Engine.h"
#include "engine/media/Placeholders.h"
#include "engine/media/Plist.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/services/FileSystem.h"
#include "engine/services/RandomSource.h"

namespace engine {

namespace {

// An embedded texture never inflates to more than this (a 2048 x 2048 RGBA
// PNG fits many times over); anything larger is treated as corrupt.
constexpr size_t kMaximumInflatedBytes = 64u << 20;
// Emission and duration sums of 1/60 s steps land within this of a whole value.
constexpr double kTimeEpsilon = 1e-6;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Clamps before scaling, so a colour pushed past its range by variance cannot wrap round in the
// cast. It rounds to nearest: 0.5 gives 127.5, which becomes 128.
uint8_t toByte(float unit) {
    return static_cast<uint8_t>(std::lround(clamp01(unit) * 255.0f));
}

// zlib or gzip, told apart by their headers (window bits 15 + 32).
std::optional<std::vector<uint8_t>> inflateBytes(const std::vector<uint8_t>& input) {
    // zlib counts its input in a 32-bit field, so a longer input would be cut short by the cast
    // below.
    if (input.empty() || input.size() > UINT32_MAX) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    std::vector<uint8_t> out;
    uint8_t buffer[16384];
    int status = Z_OK;
    bool ok = true;
    // Inflates in 16 KiB pieces until zlib reports the end of the stream. Errors leave the loop by
    // break instead of returning, so that inflateEnd releases the stream on every path after a
    // successful inflateInit2.
    while (status != Z_STREAM_END) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        // Input used up with room left over and no end of stream: truncated.
        bool starved = status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0;
        // The limit is tested after each piece, so the output can pass it by at most one buffer
        // before the data is rejected.
        if (starved || out.size() > kMaximumInflatedBytes) {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    if (!ok) return std::nullopt;
    return out;
}

// The PNG in embedded texture bytes, compressed or not; nullopt if it is none.
std::optional<Image> decodeEmbeddedImage(const std::vector<uint8_t>& bytes) {
    // A bare PNG has neither a zlib nor a gzip header, so inflating it fails and the bytes are
    // decoded as they stand. Once inflating succeeds, its result is final and the raw bytes are
    // not tried.
    if (auto inflated = inflateBytes(bytes)) return decodeImage(inflated->data(), inflated->size());
    return decodeImage(bytes.data(), bytes.size());
}

// A soft white dot: the texture of an emitter that names none that loads.
Image makeRoundDot() {
    constexpr int kSide = 32;
    Image image(kSide, kSide);
    const float centre = kSide / 2.0f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distance of the pixel's centre from the image centre, 1 at the middle of a side. The
            // corners lie beyond 1 and are clamped to transparent.
            float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre) / centre;
            float alpha = clamp01(1.0f - d);
            // Eases the straight fall-off so that it is flat at the centre and at the rim: 0.5
            // stays 0.5, while 0.25 drops to about 0.16.
            alpha = alpha * alpha * (3 - 2 * alpha);
            image.setPixel(x, y, {255, 255, 255, toByte(alpha)});
        }
    }
    return image;
}

// Typed lookups in a plist dictionary that give a fallback in place of an error. It holds only a
// reference, so the dictionary must outlive the reader.
class ConfigReader {
  public:
    explicit ConfigReader(const PlistValue& dictionary) : dictionary_(dictionary) {}

    // NAN serves as the answer for a value that is no number, so such an entry counts as absent,
    // just like a missing key.
    bool has(std::string_view key) const {
        const PlistValue* value = dictionary_.find(key);
        return value && std::isfinite(value->asNumber(NAN));
    }
    float number(std::string_view key, float fallback) const {
        const PlistValue* value = dictionary_.find(key);
        if (!value) return fallback;
        double number = value->asNumber(NAN);
        // Out of float range counts as unusable as well.
        if (!std::isfinite(number) || std::fabs(number) > 1e30) return fallback;
        return static_cast<float>(number);
    }
    // The first of two spellings that is present.
    float number(std::string_view key, std::string_view otherKey, float fallback) const {
        return has(key) ? number(key, fallback) : number(otherKey, fallback);
    }
    // The channels fall back one by one, so a file that gives only some of them keeps the fallback
    // for the rest.
    ParticleColor color(const std::string& prefix, ParticleColor fallback) const {
        return {number(prefix + "Red", fallback.r), number(prefix + "Green", fallback.g),
                number(prefix + "Blue", fallback.b), number(prefix + "Alpha", fallback.a)};
    }
    std::string text(std::string_view key) const {
        const PlistValue* value = dictionary_.find(key);
        return value ? value->asString() : std::string();
    }

  private:
    const PlistValue& dictionary_;
};

}  // namespace

// --- config ----------------------------------------------------------------------

float ParticleEmitterConfig::emissionRate() const {
    // Spreads a full pool evenly over one lifespan, so that births balance deaths: 100 particles
    // living 2 s give 50 per second. The test also keeps a zero lifespan out of the division.
    if (maxParticles <= 0 || lifespan <= 0) return 0;
    return static_cast<float>(maxParticles) / lifespan;
}

// Maps the OpenGL blend constants, as particle files store them, to the engine's factors. A number
// outside the ten listed gives nullopt, and fromPlist then uses its own default.
std::optional<BlendFactor> blendFactorFromGl(int glValue) {
    switch (glValue) {
        case 0:
            return BlendFactor::Zero;
        case 1:
            return BlendFactor::One;
        case 0x300:
            return BlendFactor::SourceColor;
        case 0x301:
            return BlendFactor::OneMinusSourceColor;
        case 0x302:
            return BlendFactor::SourceAlpha;
        case 0x303:
            return BlendFactor::OneMinusSourceAlpha;
        case 0x304:
            return BlendFactor::DestinationAlpha;
        case 0x305:
            return BlendFactor::OneMinusDestinationAlpha;
        case 0x306:
            return BlendFactor::DestinationColor;
        case 0x307:
            return BlendFactor::OneMinusDestinationColor;
        default:
            return std::nullopt;
    }
}

std::optional<ParticleEmitterConfig> ParticleEmitterConfig::fromPlist(const PlistValue& document) {
    // Refuses a document that cannot produce particles: one that is no dictionary, allows fewer
    // than one particle or has no positive lifespan. Other missing or unusable numbers take a
    // default instead of failing the whole file.
    if (document.kind() != PlistValue::Kind::Dictionary) return std::nullopt;
    ConfigReader read(document);
    ParticleEmitterConfig c;
    float maxParticles = read.number("maxParticles", 0);
    c.lifespan = read.number("particleLifespan", 0);
    if (maxParticles < 1 || c.lifespan <= 0) return std::nullopt;
    // The limit is applied while the value is still a float, because converting a float beyond the
    // int range is undefined. A fraction is cut off, so 1.5 becomes 1.
    c.maxParticles = static_cast<int>(std::min<float>(maxParticles, maximumParticles));

    c.duration = read.number("duration", -1);
    // Every negative duration becomes -1. update tests for duration >= 0 before it limits
    // emission, so a negative one emits until stopSystem is called.
    if (c.duration < 0) c.duration = -1;
    c.emitterType = read.number("emitterType", 0) == 1 ? ParticleEmitterType::Radial
                                                       : ParticleEmitterType::Gravity;
    c.lifespanVariance = read.number("particleLifespanVariance", 0);
    c.angle = read.number("angle", c.angle);
    c.angleVariance = read.number("angleVariance", 0);
    c.sourcePositionVariance = {read.number("sourcePositionVariancex", 0),
                                read.number("sourcePositionVariancey", 0)};
    c.startColor = read.color("startColor", c.startColor);
    c.startColorVariance = read.color("startColorVariance", c.startColorVariance);
    c.finishColor = read.color("finishColor", c.finishColor);
    c.finishColorVariance = read.color("finishColorVariance", c.finishColorVariance);
    c.startSize = read.number("startParticleSize", c.startSize);
    c.startSizeVariance = read.number("startParticleSizeVariance", 0);
    // -1 stands for "no finish size": emitParticle then computes no size change. A missing key
    // therefore differs from a finish size of 0, which shrinks the particle to nothing.
    c.finishSize = read.number("finishParticleSize", -1);
    c.finishSizeVariance = read.number("finishParticleSizeVariance", 0);
    c.rotationStart = read.number("rotationStart", 0);
    c.rotationStartVariance = read.number("rotationStartVariance", 0);
    c.rotationEnd = read.number("rotationEnd", 0);
    c.rotationEndVariance = read.number("rotationEndVariance", 0);

    c.speed = read.number("speed", 0);
    c.speedVariance = read.number("speedVariance", 0);
    c.gravity = {read.number("gravityx", 0), read.number("gravityy", 0)};
    c.radialAcceleration = read.number("radialAcceleration", 0);
    c.radialAccelerationVariance =
        read.number("radialAccelVariance", "radialAccelerationVariance", 0);
    c.tangentialAcceleration = read.number("tangentialAcceleration", 0);
    c.tangentialAccelerationVariance =
        read.number("tangentialAccelVariance", "tangentialAccelerationVariance", 0);

    c.maxRadius = read.number("maxRadius", 0);
    c.maxRadiusVariance = read.number("maxRadiusVariance", 0);
    c.minRadius = read.number("minRadius", 0);
    c.minRadiusVariance = read.number("minRadiusVariance", 0);
    c.rotatePerSecond = read.number("rotatePerSecond", 0);
    c.rotatePerSecondVariance = read.number("rotatePerSecondVariance", 0);

    // A missing key reads as -1 and takes the fallback. The range test comes before the cast so
    // that a huge number never reaches the conversion to int.
    auto factor = [&](std::string_view key, BlendFactor fallback) {
        float number = read.number(key, -1);
        if (number < 0 || number > 0xFFFF) return fallback;
        return blendFactorFromGl(static_cast<int>(number)).value_or(fallback);
    };
    c.blend.source = factor("blendFuncSource", BlendFactor::SourceAlpha);
    c.blend.destination = factor("blendFuncDestination", BlendFactor::OneMinusSourceAlpha);
    // Our textures are premultiplied: scaling their colour by the source
    // alpha once more would darken every edge, so "source alpha" means one.
    if (c.blend.source == BlendFactor::SourceAlpha) c.blend.source = BlendFactor::One;

    c.textureFileName = read.text("textureFileName");
    // If the text is not valid base64 the bytes stay as they were, and init goes on to the texture
    // file name.
    if (const PlistValue* data = document.find("textureImageData")) {
        // Usually base64 text in a <string>; a <data> element is decoded already.
        if (data->kind() == PlistValue::Kind::Data)
            c.textureImageData = data->asData();
        else if (auto bytes = decodeBase64(data->asString()))
            c.textureImageData = std::move(*bytes);
    }
    return c;
}

// A self-contained burst for a plist that cannot be used. 20 particles over a 0.5 s life make 40
// per second, and an angle of 90 plus or minus 180 degrees covers the full circle. Speeds run from
// 160 to 320, so a particle flies about 80 to 160 points while it fades out.
ParticleEmitterConfig ParticleEmitterConfig::placeholderBurst(float duration) {
    ParticleEmitterConfig c;
    c.maxParticles = 20;
    c.duration = duration < 0 ? -1 : duration;
    c.lifespan = 0.5f;
    c.angle = 90;
    c.angleVariance = 180;
    c.speed = 240;
    c.speedVariance = 80;
    c.startColor = {1.0f, 0.95f, 0.55f, 1.0f};
    c.startColorVariance = {0.0f, 0.05f, 0.3f, 0.0f};
    c.finishColor = {1.0f, 1.0f, 1.0f, 0.0f};
    c.startSize = 28;
    c.startSizeVariance = 8;
    c.finishSize = 6;
    c.rotationEnd = 180;
    c.rotationEndVariance = 90;
    c.blend = BlendFunc::additive();
    return c;
}

// --- system ------------------------------------------------------------------------

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    return makeNode<ParticleSystem>(plistFile);
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithConfig(
    const ParticleEmitterConfig& config, std::shared_ptr<Texture> texture) {
    return makeNode<ParticleSystem>(config, std::move(texture));
}

bool ParticleSystem::init(const std::string& plistFile) {
    Engine* engine = Engine::current();
    if (!engine) return false;
    FileSystem& files = engine->files();
    std::optional<ParticleEmitterConfig> config;
    std::string path = plistFile.empty() ? std::string() : files.fullPathForFilename(plistFile);
    if (!path.empty())
        if (auto text = files.readText(path))
            if (auto document = PlistValue::parse(*text))
                config = ParticleEmitterConfig::fromPlist(*document);

    // The config is still empty if any step above failed: an empty name, a file not found or not
    // readable, text that does not parse, or a document that fromPlist refuses.
    const bool placeholder = !config;
    std::shared_ptr<Texture> texture;
    if (placeholder) {
        config = ParticleEmitterConfig::placeholderBurst(
            engine->placeholders().particleDuration(plistFile));
        texture = TextureCache::fromImage("placeholder star", placeholderParticleImage(plistFile));
    } else if (!config->textureImageData.empty()) {
        // Embedded image data is preferred to a file. When it does not decode, texture stays null
        // and the lookup by name below gets its turn.
        if (auto image = decodeEmbeddedImage(config->textureImageData))
            texture = TextureCache::fromImage(
                config->textureFileName.empty() ? plistFile : config->textureFileName,
                std::move(*image));
    }
    if (!texture && !config->textureFileName.empty()) {
        // The search path first, then the folder of the plist itself.
        std::string name = config->textureFileName;
        // An empty path means the file was not found. For a plist at fx/fire.plist naming
        // fire.png, the second attempt is fx/fire.png; if that fails too, the name is emptied and
        // the lookup skipped.
        if (files.fullPathForFilename(name).empty()) {
            size_t slash = path.find_last_of('/');
            std::string beside =
                slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + name;
            name = !beside.empty() && !files.fullPathForFilename(beside).empty() ? beside : "";
        }
        if (!name.empty()) {
            auto cached = engine->textures().get(name);
            // The texture cache can hand back a placeholder of its own. That one is refused here,
            // so the emitter ends up with the round dot instead.
            if (!cached->isPlaceholder()) texture = std::move(cached);
        }
    }
    // The name and the placeholder flag are set only after the shared init has succeeded.
    if (!init(*config, std::move(texture))) return false;
    fileName_ = plistFile;
    placeholder_ = placeholder;
    return true;
}

// The common end of both ways to start, also used directly with a config built in code. The
// particle count is therefore clamped here again, and the emission rate is computed after that, so
// it matches the pool that is really used.
bool ParticleSystem::init(const ParticleEmitterConfig& config, std::shared_ptr<Texture> texture) {
    config_ = config;
    config_.maxParticles =
        std::clamp(config_.maxParticles, 0, ParticleEmitterConfig::maximumParticles);
    emissionRate_ = config_.emissionRate();
    texture_ = texture ? std::move(texture) : TextureCache::fromImage("round dot", makeRoundDot());
    particles_.clear();
    // update does not emit into a full pool, so this one reservation covers the particles it adds.
    particles_.reserve(static_cast<size_t>(config_.maxParticles));
    active_ = true;
    elapsed_ = 0;
    emissionDebt_ = 0;
    scheduleUpdate();
    return true;
}

// Starts the effect over from nothing: live particles vanish at once and the duration counts from
// zero again.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emissionDebt_ = 0;
    particles_.clear();
}

// Ends emission only. Live particles stay in the pool, and update goes on ageing them until they
// die.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = 0;
    emissionDebt_ = 0;
}

std::vector<Vec2> ParticleSystem::getParticlePositions() const {
    std::vector<Vec2> positions;
    positions.reserve(particles_.size());
    // Positions are stored in the emitter's own space and returned in its parent's. Free particles
    // use the transform saved at their birth, so moving the emitter does not carry them along; the
    // others follow its current transform.
    Affine current = nodeToParentTransform();
    for (const Particle& p : particles_) {
        const Affine& toParent =
            positionType_ == ParticlePositionType::Free ? p.emitterTransform : current;
        positions.push_back(toParent.apply(p.position));
    }
    return positions;
}

// Fills in one particle, drawing a separate random offset for each varied property. The draws are
// taken in a fixed order from a shared source, so reordering these lines changes the particles
// that a given random sequence produces.
void ParticleSystem::emitParticle() {
    RandomSource* random = Engine::current() ? &Engine::current()->random() : nullptr;
    // Uniform in [-1, 1]; 0 without an engine.
    auto spread = [random]() { return random ? random->uniform() * 2.0f - 1.0f : 0.0f; };
    const ParticleEmitterConfig& c = config_;

    Particle p;
    const float life = std::max(0.0f, c.lifespan + c.lifespanVariance * spread());
    p.timeToLive = life;
    // Variance can bring a life down to 0. The rates are then 0 instead of infinite, and the next
    // update removes the particle.
    const float perLife = life > 0 ? 1.0f / life : 0.0f;
    p.position = {c.sourcePositionVariance.x * spread(), c.sourcePositionVariance.y * spread()};

    // Picks both ends of a colour channel and the constant rate between them. The ends are clamped
    // first, so the rate aims at a reachable value: from 0.2 to 1.0 over 0.5 s is 1.6 per second.
    auto channel = [&](float start, float startVariance, float finish, float finishVariance,
                       float& value, float& rate) {
        value = clamp01(start + startVariance * spread());
        float end = clamp01(finish + finishVariance * spread());
        rate = (end - value) * perLife;
    };
    channel(c.startColor.r, c.startColorVariance.r, c.finishColor.r, c.finishColorVariance.r,
            p.color.r, p.colorRate.r);
    channel(c.startColor.g, c.startColorVariance.g, c.finishColor.g, c.finishColorVariance.g,
            p.color.g, p.colorRate.g);
    channel(c.startColor.b, c.startColorVariance.b, c.finishColor.b, c.finishColorVariance.b,
            p.color.b, p.colorRate.b);
    channel(c.startColor.a, c.startColorVariance.a, c.finishColor.a, c.finishColorVariance.a,
            p.color.a, p.colorRate.a);

    p.size = std::max(0.0f, c.startSize + c.startSizeVariance * spread());
    if (c.finishSize != -1) {
        float end = std::max(0.0f, c.finishSize + c.finishSizeVariance * spread());
        p.sizeRate = (end - p.size) * perLife;
    }
    p.rotation = c.rotationStart + c.rotationStartVariance * spread();
    float endRotation = c.rotationEnd + c.rotationEndVariance * spread();
    p.rotationRate = (endRotation - p.rotation) * perLife;

    float angle = (c.angle + c.angleVariance * spread()) * kDegreesToRadians;
    if (c.emitterType == ParticleEmitterType::Gravity) {
        float speed = c.speed + c.speedVariance * spread();
        p.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAcceleration = c.radialAcceleration + c.radialAccelerationVariance * spread();
        p.tangentialAcceleration =
            c.tangentialAcceleration + c.tangentialAccelerationVariance * spread();
    } else {
        // For radial motion the scattered start position becomes the centre of the circle, and the
        // particle itself sits at a radius that runs from the maximum to the minimum over its
        // life.
        p.centre = p.position;
        p.radius = c.maxRadius + c.maxRadiusVariance * spread();
        float endRadius = c.minRadius + c.minRadiusVariance * spread();
        p.radiusRate = (endRadius - p.radius) * perLife;
        p.angle = angle;
        p.turnRate = (c.rotatePerSecond + c.rotatePerSecondVariance * spread()) * kDegreesToRadians;
        // A step of zero time changes no rate-driven value but derives the position from centre,
        // angle and radius. Without it the particle would first appear at the centre of its
        // circle.
        advanceParticle(p, 0);
    }
    // Saved for free particles, which are placed by where the emitter stood at this moment.
    p.emitterTransform = nodeToParentTransform();
    particles_.push_back(p);
}

void ParticleSystem::advanceParticle(Particle& p, float dt) const {
    // Radial acceleration points away from the emitter's origin, not from the particle's
    // birthplace, and tangential acceleration is that direction turned a quarter: (1, 0) gives (0,
    // 1). The length test avoids dividing by zero for a particle exactly on the origin.
    if (config_.emitterType == ParticleEmitterType::Gravity) {
        Vec2 radial;
        float length = p.position.length();
        if (length > 0) radial = p.position / length;
        Vec2 tangential(-radial.y, radial.x);
        Vec2 acceleration =
            radial * p.radialAcceleration + tangential * p.tangentialAcceleration + config_.gravity;
        // Velocity changes first and the position then uses the new velocity, so paths depend
        // slightly on the frame time. Swapping the two lines would alter every trajectory that has
        // an acceleration.
        p.velocity += acceleration * dt;
        p.position += p.velocity * dt;
    } else {
        // The position is worked out afresh from angle and radius in each step, so velocity and
        // gravity play no part in this mode.
        p.angle += p.turnRate * dt;
        p.radius += p.radiusRate * dt;
        // The file format measures the radial angle from the far side of the
        // centre: angle 0 starts a particle on the emitter's left.
        p.position = p.centre - Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    // The last step of a life may overshoot the finish value by rounding, so channels and size are
    // held to their valid range.
    p.color.r = clamp01(p.color.r + p.colorRate.r * dt);
    p.color.g = clamp01(p.color.g + p.colorRate.g * dt);
    p.color.b = clamp01(p.color.b + p.colorRate.b * dt);
    p.color.a = clamp01(p.color.a + p.colorRate.a * dt);
    p.size = std::max(0.0f, p.size + p.sizeRate * dt);
    p.rotation += p.rotationRate * dt;
}

void ParticleSystem::update(float dt) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;

    // Live particles age first, so that a particle emitted this frame starts
    // at its full life.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        // A life ends on the frame its age reaches the lifespan.
        if (p.timeToLive <= kTimeEpsilon) {
            // The last particle fills the gap, which makes removal cheap but does not keep the
            // order. The index stays put because the particle moved here has not been aged in this
            // frame yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        advanceParticle(p, dt);
        ++i;
    }

    if (active_) {
        // Only the part of the step inside the duration emits, so a burst of
        // d seconds emits rate x d particles whatever the frame rate.
        double emitting = dt;
        // With a duration of 0.1 s, 0.09 s elapsed and a step of 0.02 s, only 0.01 s emits. A
        // duration of 0 emits nothing and stops on the first frame.
        if (config_.duration >= 0)
            emitting = std::clamp(config_.duration - elapsed_, 0.0, static_cast<double>(dt));
        const size_t capacity = static_cast<size_t>(config_.maxParticles);
        // The debt carries fractions of a particle between frames. At 40 per second and 1/60 s
        // steps it grows by about 0.67: the first step emits none, the second reaches 1.33, emits
        // one and keeps 0.33.
        emissionDebt_ += emitting * emissionRate_;
        while (particles_.size() < capacity && emissionDebt_ >= 1 - kTimeEpsilon) {
            emitParticle();
            emissionDebt_ -= 1;
        }
        // A full pool keeps at most one particle owed, so that the next
        // death is replaced at once but no burst is saved up.
        emissionDebt_ = std::min(emissionDebt_, 1.0);
        // The clock advances after emission, since the clamp above needs the time elapsed before
        // this step. stopSystem also clears the clock and the debt.
        elapsed_ += dt;
        if (config_.duration >= 0 && elapsed_ + kTimeEpsilon >= config_.duration) stopSystem();
    }

    // An effect is finished once emission has stopped and the last particle has died. An endless
    // emitter gets here only after stopSystem.
    if (!active_ && particles_.empty() && autoRemoveOnFinish_) removeFromParent();
}

void ParticleSystem::visit(RenderQueue& queue, const Affine& parentTransform) {
    // draw needs the parent's transform for free particles, so it is stored before the node's own
    // visit runs.
    parentTransform_ = parentTransform;
    Node::visit(queue, parentTransform);
}

void ParticleSystem::draw(RenderQueue& queue, const Affine& transform) {
    // Nothing to show without particles or a texture, or when the node is fully transparent.
    if (particles_.empty() || !texture_ || getOpacity() == 0) return;
    const auto& image = texture_->image();
    const float width = static_cast<float>(image->width());
    const float height = static_cast<float>(image->height());
    const float side = std::max(width, height);
    if (side <= 0) return;
    // Texture pixels to a quad of one point centred on the particle (y up).
    const Affine unitQuad =
        Affine::scaling(1 / side, 1 / side) * Affine{1, 0, 0, -1, -width / 2, height / 2};
    const Color3B tint = getColor();
    const float opacity = getOpacity() / 255.0f;

    DrawCommand command;
    command.image = image.get();
    command.blend = config_.blend;
    for (const Particle& p : particles_) {
        // Particle alpha and node opacity multiply: 0.5 at an opacity of 128 gives 64. Particles
        // that would round to an invisible alpha or have no size are left out of the queue.
        uint8_t alpha = toByte(p.color.a * opacity);
        if (alpha == 0 || p.size <= 0) continue;
        // A free particle combines the parent's present transform with the emitter's transform at
        // birth, so it stays behind when the emitter moves but still follows the parent.
        const Affine toPixels = positionType_ == ParticlePositionType::Free
                                    ? parentTransform_ * p.emitterTransform
                                    : transform;
        // Clockwise rotation, as for nodes.
        float radians = p.rotation * kDegreesToRadians;
        // The size is folded into the rotation terms, so one matrix turns, scales and places the
        // unit quad.
        float cosine = std::cos(radians) * p.size;
        float sine = std::sin(radians) * p.size;
        Affine place{cosine, -sine, sine, cosine, p.position.x, p.position.y};
        command.transform = toPixels * place * unitQuad;
        command.tint = {toByte(p.color.r * tint.r / 255.0f), toByte(p.color.g * tint.g / 255.0f),
                        toByte(p.color.b * tint.b / 255.0f), alpha};
        queue.add(getGlobalZOrder(), command, image);
    }
}

// --- placeholder textures ---------------------------------------------------------

namespace {

// Straight colour and coverage, composited front over back.
struct Paint {
    float r = 0, g = 0, b = 0, a = 0;
};

// Colours are weighted by their coverage and divided by the total to get back to straight colour.
// White over black, each at 0.5, covers 0.75 and gives a grey of 0.5 / 0.75, about 0.67. With no
// coverage the division is skipped and the result is clear.
Paint over(Paint front, Paint back) {
    const float a = front.a + back.a * (1 - front.a);
    if (a <= 0) return {};
    auto mix = [&](float f, float bk) { return (f * front.a + bk * back.a * (1 - front.a)) / a; };
    return {mix(front.r, back.r), mix(front.g, back.g), mix(front.b, back.b), a};
}

// Rises from 0 at edge0 to 1 at edge1 with flat ends. The two edges must differ, or the division
// has a zero denominator.
float smoothstep(float edge0, float edge1, float x) {
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Fades everything to nothing before the last pixel ring, so that a scaled
// particle never shows a hard square edge.
float borderFade(float distanceFromCentre, float half) {
    // Full strength up to 6 pixels from the edge and nothing from 1.5 pixels on. The distance is
    // radial, so the corners are clear as well.
    return 1 - smoothstep(half - 6, half - 1.5f, distanceFromCentre);
}

// Calls the painter with each pixel's centre, measured from the middle of the image with y growing
// downwards, and stores the straight colour it returns.
Image paintImage(const std::function<Paint(float, float)>& paint) {
    constexpr int side = placeholderParticleSide;
    Image image(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Paint p = paint(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f);
            image.setPixel(x, y, {toByte(p.r), toByte(p.g), toByte(p.b), toByte(p.a)});
        }
    return image;
}

// Distance from a point to the segment a-b.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The projection onto the line is clamped to the segment's ends, so beyond them the distance
    // is to the end point: from (13, 4) to the segment (0, 0)-(10, 0) it is 5. The ends must
    // differ, or this divides zero by zero.
    const float t = clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy));
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

Image drawStar() {
    constexpr int kPoints = 5;
    const float half = placeholderParticleSide / 2.0f;
    const float outer = half * 0.7f;
    const float inner = outer * 0.45f;
    // The outline, pointing up, centred on the origin (y down).
    Vec2 outline[2 * kPoints];
    // Ten corners 36 degrees apart alternate between the outer and inner radius. Corner 0 lies at
    // (0, -outer), the top point.
    for (int i = 0; i < 2 * kPoints; ++i) {
        float radius = i % 2 == 0 ? outer : inner;
        float angle = std::numbers::pi_v<float> * i / kPoints;
        outline[i] = {radius * std::sin(angle), -radius * std::cos(angle)};
    }
    return paintImage([&](float x, float y) {
        const Vec2 p{x, y};
        bool inside = false;
        float edge = 1e9f;
        // Counts the outline edges crossed by a ray to one side of the pixel; an odd count means
        // inside. j trails i and starts at the last corner, so the closing edge is included. The
        // first test passes over horizontal edges, which keeps the division from having a zero
        // denominator.
        for (int i = 0, j = 2 * kPoints - 1; i < 2 * kPoints; j = i++) {
            Vec2 a = outline[i], b = outline[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
            edge = std::min(edge, segmentDistance(p, a, b));
        }
        // Negative inside the outline, so the soft edge below is centred on it: a pixel exactly on
        // the outline gets half coverage.
        const float signedDistance = inside ? -edge : edge;
        const float r = std::hypot(x, y);
        // A pale centre warming to gold at the points, a soft 1-px edge.
        const float warm = clamp01(r / outer);
        Paint star{1.0f, 0.97f - 0.22f * warm, 0.80f - 0.55f * warm,
                   1 - smoothstep(-0.8f, 0.8f, signedDistance)};
        // An orange glow around it, strongest along the outline.
        const float outside = std::max(0.0f, signedDistance);
        // The glow is a bell curve 3.5 pixels wide: 0.55 at the outline and about 0.33 at 3.5
        // pixels out, before the border fade. Inside the star it stays at its peak but lies
        // beneath the star's own colour.
        Paint glow{1.0f, 0.62f, 0.18f,
                   0.55f * std::exp(-outside * outside / (2 * 3.5f * 3.5f)) * borderFade(r, half)};
        return over(star, glow);
    });
}

Image drawSparkle() {
    const float half = placeholderParticleSide / 2.0f;
    const float reach = half - 3;
    // A ray along u, thin and fading towards its tip.
    auto ray = [](float u, float v, float length, float width) {
        const float along = 1 - std::abs(u) / length;
        // Leaving here past the tip also keeps a negative number out of the square root below.
        if (along <= 0) return 0.0f;
        // The ray narrows towards its tip, and the added 0.35 keeps the width above zero so that
        // the exponent stays finite.
        const float w = width * along + 0.35f;
        return along * std::sqrt(along) * std::exp(-v * v / (2 * w * w));
    };
    return paintImage([&](float x, float y) {
        const float r = std::hypot(x, y);
        // The coordinates turned by 45 degrees, which lets the same ray function draw the shorter,
        // fainter diagonal rays.
        const float d1 = (x + y) * std::numbers::sqrt2_v<float> / 2;
        const float d2 = (x - y) * std::numbers::sqrt2_v<float> / 2;
        // Takes the strongest ray instead of the sum, so the crossing at the centre does not
        // exceed 1.
        const float rays = std::max({ray(x, y, reach, 1.6f), ray(y, x, reach, 1.6f),
                                     0.6f * ray(d1, d2, reach * 0.45f, 1.0f),
                                     0.6f * ray(d2, d1, reach * 0.45f, 1.0f)});
        const float core = std::exp(-r * r / (2 * 2.5f * 2.5f));
        const float halo = 0.35f * std::exp(-r * r / (2 * 7.0f * 7.0f));
        // White where it is brightest, warm gold towards the tips and halo.
        const float bright = clamp01(std::max(rays, core));
        Paint glint{1.0f, 0.80f + 0.2f * bright, 0.38f + 0.6f * bright * bright, bright};
        Paint glow{1.0f, 0.72f, 0.25f, halo};
        Paint p = over(glint, glow);
        // Only the coverage is faded, after compositing, so glint and halo vanish together before
        // the border without a change of hue.
        p.a *= borderFade(r, half);
        return p;
    });
}

// Looks for the words anywhere in the name, folders included, whatever the case:
// FX/Splash_Big.plist matches. The cast to unsigned char is needed because tolower is undefined
// for negative values, which non-ASCII bytes can be.
bool namesSparkle(const std::string& plistFile) {
    std::string lower = plistFile;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"sparkle", "splash", "clean"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

// Painted on the first call and kept until the program ends, so the returned reference stays valid
// and later calls cost nothing. Initialisation of a local static is also thread-safe.
const Image& placeholderStarImage() {
    static const Image star = drawStar();
    return star;
}

const Image& placeholderSparkleImage() {
    static const Image sparkle = drawSparkle();
    return sparkle;
}

const Image& placeholderParticleImage(const std::string& plistFile) {
    return namesSparkle(plistFile) ? placeholderSparkleImage() : placeholderStarImage();
}

}  // namespace engine
