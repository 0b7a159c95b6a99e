// Particle effect files: the property list, the emitter read from it, and a
// second of the effect running.
#include <cstdint>
#include <string_view>

#include "engine/media/ParticleSystem.h"
#include "engine/media/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto document =
        engine::PlistValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    auto config = engine::ParticleEmitterConfig::fromPlist(*document);
    if (!config) return 0;
    auto system = engine::ParticleSystem::createWithConfig(*config, nullptr);
    if (!system) return 0;
    for (int frame = 0; frame < 60; ++frame)
        system->update(1.0f / 60);
    return 0;
}
