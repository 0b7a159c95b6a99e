#include "engine/media/PlaceholderSounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/media/Placeholders.h"

namespace engine {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Name patterns in the order they are tried: the more particular first
// ("WrongTap" is a wrong tap, not a tap; "NotePut" a note, not a put).
struct Recipe {
    std::string_view pattern;
    SoundFamily family;
};
constexpr Recipe kRecipes[] = {
    {"music", SoundFamily::Music},      {"wrong", SoundFamily::WrongTap},
    {"aaw", SoundFamily::WrongTap},     {"finish", SoundFamily::Finish},
    {"open", SoundFamily::Finish},      {"success", SoundFamily::Success},
    {"rate", SoundFamily::Success},     {"clean", SoundFamily::Cleaning},
    {"towel", SoundFamily::Cleaning},   {"slip", SoundFamily::Cleaning},
    {"bill", SoundFamily::CardMachine}, {"card", SoundFamily::CardMachine},
    {"note", SoundFamily::Coin},        {"coin", SoundFamily::Coin},
    {"put", SoundFamily::Tap},          {"scan", SoundFamily::Scanner},
    {"barcode", SoundFamily::Scanner},  {"machin", SoundFamily::Machine},
    {"track", SoundFamily::Machine},    {"silaai", SoundFamily::Machine},
    {"tap", SoundFamily::Tap},          {"button", SoundFamily::Tap},
    {"pick", SoundFamily::Tap},         {"fix", SoundFamily::Tap},
};

// The music: a gentle pentatonic tune in semitones above C5, one step each,
// over a bass note a bar (four steps), in semitones below C5.
constexpr std::array<int, 16> kMelody = {4, 7, 9, 7, 4, 2, 0, 2, 4, 7, 12, 9, 7, 4, 2, 0};
constexpr std::array<int, 4> kBass = {-24, -27, -31, -29};
constexpr double kMusicStepSeconds = 0.375;
constexpr double kC5 = 523.251;

uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// A seeded noise source (xorshift64*): the same name, the same noise.
class Noise {
  public:
    explicit Noise(uint64_t seed) : state_(seed | 1) {}
    // Uniform in -1..1.
    double next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        uint64_t value = state_ * 2685821657736338717ull;
        return static_cast<double>(value >> 11) / static_cast<double>(1ull << 52) - 1.0;
    }

  private:
    uint64_t state_;
};

double semitones(double frequency, double steps) {
    return frequency * std::exp2(steps / 12.0);
}

// Rises over attack seconds, then falls off with the time constant decay.
double pluck(double t, double attack, double decay) {
    if (t < 0) return 0;
    return std::min(1.0, t / attack) * std::exp(-(t - std::min(t, attack)) / decay);
}

// 1 inside 0..length, ramping from and to 0 over edge seconds at both ends.
double window(double t, double length, double edge) {
    if (t < 0 || t > length) return 0;
    return std::clamp(std::min(t, length - t) / edge, 0.0, 1.0);
}

// A bell: a few inharmonic partials, the higher dying sooner.
double bell(double t, double frequency, double decay) {
    if (t < 0) return 0;
    return pluck(t, 0.004, decay) * std::sin(kTwoPi * frequency * t) +
           0.35 * pluck(t, 0.002, decay * 0.4) * std::sin(kTwoPi * frequency * 2.76 * t) +
           0.15 * pluck(t, 0.001, decay * 0.2) * std::sin(kTwoPi * frequency * 5.40 * t);
}

// Odd harmonics: a soft square, buzzier than a sine.
double buzz(double phase) {
    return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
}

struct Voice {
    double t;       // seconds from the start
    double length;  // seconds of the whole sound
    double pitch;   // the name's small pitch offset, as a factor
};

double tap(const Voice& v, Noise& noise) {
    // A quick downward pitch sweep: the phase is the integral of
    // f(t) = f0 (0.5 + 0.75 e^(-t/tau)).
    const double f0 = 1100 * v.pitch, tau = 0.012;
    double phase = kTwoPi * f0 * (0.5 * v.t + 0.75 * tau * (1 - std::exp(-v.t / tau)));
    double body = pluck(v.t, 0.002, std::min(0.035, v.length / 4)) * std::sin(phase);
    double click = v.t < 0.003 ? 0.4 * noise.next() * (1 - v.t / 0.003) : 0;
    return 0.9 * body + click;
}

double wrongTap(const Voice& v, Noise&) {
    // Two descending buzzy notes.
    const double half = v.length / 2;
    const double f = 311 * v.pitch;
    const double first = window(v.t, half, 0.01) * buzz(kTwoPi * f * v.t);
    const double second = window(v.t - half, half, 0.02) * pluck(v.t - half, 0.005, half / 2) *
                          buzz(kTwoPi * semitones(f, -4) * (v.t - half));
    return 0.5 * (first + second);
}

double success(const Voice& v, Noise&) {
    // Two rising bell notes, a fifth apart.
    const double f = 1047 * v.pitch, decay = v.length * 0.35, second = v.length * 0.3;
    return 0.45 * (bell(v.t, f, decay) + bell(v.t - second, semitones(f, 7), decay));
}

double finish(const Voice& v, Noise&) {
    // A rising major arpeggio, the last note held longest.
    const double f = 523 * v.pitch, step = v.length / 6;
    const int offsets[] = {0, 4, 7, 12};
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += bell(v.t - i * step, semitones(f, offsets[i]), i == 3 ? v.length / 3 : step * 1.2);
    return 0.45 * sum;
}

double coin(const Voice& v, Noise&) {
    // A bright two-note ding, the second a fourth higher.
    const double f = 988 * v.pitch, jump = std::min(0.07, v.length / 3);
    const double g = v.t < jump ? f : semitones(f, 5);
    const double t = v.t < jump ? v.t : v.t - jump;
    double tone = std::sin(kTwoPi * g * t) + 0.3 * std::sin(kTwoPi * 3 * g * t);
    return 0.5 * pluck(t, 0.002, v.t < jump ? 0.2 : v.length / 3) * tone;
}

double machine(const Voice& v, Noise& noise) {
    // A motor hum with a rattle at 12 Hz and a little grit.
    const double f = 110 * v.pitch;
    double hum = std::sin(kTwoPi * f * v.t) + 0.5 * std::sin(kTwoPi * 2 * f * v.t) +
                 0.3 * buzz(kTwoPi * 3 * f * v.t);
    double rattle = 0.65 + 0.35 * std::sin(kTwoPi * 12 * v.t);
    return 0.35 * window(v.t, v.length, 0.04) * (rattle * hum + 0.25 * noise.next());
}

double scanner(const Voice& v, Noise&) {
    // One clean high beep over the first half, then silence.
    const double beep = std::max(0.05, v.length / 2);
    return 0.5 * window(v.t, beep, 0.004) * std::sin(kTwoPi * 1760 * v.pitch * v.t);
}

double cardMachine(const Voice& v, Noise& noise) {
    // The printer's head ticking for two thirds, then a confirming beep.
    const double printing = v.length * 2 / 3;
    double out = 0;
    if (v.t < printing) {
        double tick = std::fmod(v.t, 1.0 / 40);
        out = 0.6 * noise.next() * std::exp(-tick / 0.002) * window(v.t, printing, 0.01);
    } else {
        double t = v.t - printing;
        out = 0.45 * window(t, v.length - printing, 0.005) * std::sin(kTwoPi * 2093 * v.pitch * t);
    }
    return out;
}

// Noise through a band filter, in strokes that each swell and fade to
// silence: a scrubbing sound that loops without a click.
class Scrub {
  public:
    double operator()(const Voice& v, Noise& noise, double sampleRate) {
        const double white = noise.next();
        low_ += (white - low_) * std::min(1.0, kTwoPi * 3000 / sampleRate);
        slow_ += (low_ - slow_) * std::min(1.0, kTwoPi * 400 / sampleRate);
        const double band = low_ - slow_;
        const double strokes = std::max(1.0, std::round(v.length / 0.25));
        const double s = std::sin(std::numbers::pi * strokes * v.t / v.length);
        return 0.9 * band * s * s;
    }

  private:
    double low_ = 0, slow_ = 0;
};

// The tune: whole steps of the melody over whole bars of the bass, every note
// ending in silence, so the loop's end meets its start.
double music(const Voice& v, int steps) {
    const double step = v.length / steps;
    const int index = std::min(steps - 1, static_cast<int>(v.t / step));
    const double t = v.t - index * step;
    const double f = semitones(kC5, kMelody[static_cast<size_t>(index) % kMelody.size()]);
    const double release = std::min(0.03, step / 4);
    double lead = pluck(t, 0.012, 0.22) * std::clamp((step - t) / release, 0.0, 1.0) *
                  (std::sin(kTwoPi * f * t) + 0.2 * std::sin(kTwoPi * 2 * f * t));

    const int barSteps = std::min(4, steps);
    const int bar = index / barSteps;
    const double barLength = step * barSteps;
    // The last bar may be short when the steps are not a whole number of bars.
    const double barEnd = std::min(barLength, v.length - bar * barLength);
    const double tb = v.t - bar * barLength;
    const double fb = semitones(kC5, kBass[static_cast<size_t>(bar) % kBass.size()]);
    double bass = std::min(1.0, tb / 0.04) * std::clamp((barEnd - tb) / 0.06, 0.0, 1.0) *
                  (0.7 + 0.3 * std::exp(-tb / 0.3)) *
                  (std::sin(kTwoPi * fb * tb) + 0.3 * std::sin(kTwoPi * 2 * fb * tb));
    return 0.35 * lead + 0.25 * bass;
}

std::vector<uint8_t> waveBytes(const std::vector<int16_t>& samples, int sampleRate) {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> bytes(44 + size_t(dataBytes));
    size_t at = 0;
    auto tag = [&](const char(&text)[5]) {
        for (int i = 0; i < 4; ++i)
            bytes[at++] = static_cast<uint8_t>(text[i]);
    };
    auto number = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
    };
    tag("RIFF");
    number(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    number(16, 4);  // size of the format chunk
    number(1, 2);   // PCM
    number(1, 2);   // mono
    number(static_cast<uint32_t>(sampleRate), 4);
    number(static_cast<uint32_t>(sampleRate) * 2, 4);  // bytes per second
    number(2, 2);                                      // bytes per frame
    number(16, 2);                                     // bits per sample
    tag("data");
    number(dataBytes, 4);
    for (int16_t sample : samples)
        number(static_cast<uint16_t>(sample), 2);
    return bytes;
}

std::string lowerFileName(std::string_view name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::optional<SoundFamily> soundFamilyOf(std::string_view name) {
    const std::string lower = lowerFileName(name);
    for (const Recipe& recipe : kRecipes)
        if (lower.find(recipe.pattern) != std::string::npos) return recipe.family;
    return std::nullopt;
}

std::string_view soundFamilyName(SoundFamily family) {
    switch (family) {
        case SoundFamily::Tap:
            return "tap";
        case SoundFamily::WrongTap:
            return "wrong tap";
        case SoundFamily::Success:
            return "success";
        case SoundFamily::Finish:
            return "finish";
        case SoundFamily::Coin:
            return "coin";
        case SoundFamily::Machine:
            return "machine";
        case SoundFamily::Cleaning:
            return "cleaning";
        case SoundFamily::Scanner:
            return "scanner";
        case SoundFamily::CardMachine:
            return "card machine";
        case SoundFamily::Music:
            return "music";
    }
    return "?";
}

std::vector<uint8_t> makeFamilySound(SoundFamily family, std::string_view name, float seconds,
                                     int sampleRate) {
    if (!(seconds >= shortestRecipeSeconds && seconds <= longestRecipeSeconds)) return {};
    sampleRate = std::clamp(sampleRate, 8000, 192000);
    const auto count = static_cast<size_t>(std::lround(static_cast<double>(seconds) * sampleRate));
    const uint64_t hash = fnv1a(lowerFileName(name));
    // Within a semitone either way, in quarter tones; music keeps its key.
    const double pitch =
        family == SoundFamily::Music ? 1.0 : std::exp2((static_cast<int>(hash % 5) - 2) / 24.0);
    const int musicSteps = std::max(1, static_cast<int>(std::lround(seconds / kMusicStepSeconds)));
    Noise noise(hash);
    Scrub scrub;
    // Every effect but the loops fades in and out over a few milliseconds, so
    // that none starts or stops with a click.
    const double edge = 0.003;
    const double length = static_cast<double>(count) / sampleRate;

    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        Voice v{static_cast<double>(i) / sampleRate, length, pitch};
        double value = 0;
        switch (family) {
            case SoundFamily::Tap:
                value = tap(v, noise);
                break;
            case SoundFamily::WrongTap:
                value = wrongTap(v, noise);
                break;
            case SoundFamily::Success:
                value = success(v, noise);
                break;
            case SoundFamily::Finish:
                value = finish(v, noise);
                break;
            case SoundFamily::Coin:
                value = coin(v, noise);
                break;
            case SoundFamily::Machine:
                value = machine(v, noise);
                break;
            case SoundFamily::Cleaning:
                value = scrub(v, noise, sampleRate);
                break;
            case SoundFamily::Scanner:
                value = scanner(v, noise);
                break;
            case SoundFamily::CardMachine:
                value = cardMachine(v, noise);
                break;
            case SoundFamily::Music:
                value = music(v, musicSteps);
                break;
        }
        if (family != SoundFamily::Music && family != SoundFamily::Cleaning)
            value *= std::min(1.0, std::min(v.t, length - v.t) / edge);
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767 * 0.8));
    }
    return waveBytes(samples, sampleRate);
}

std::vector<uint8_t> makePlaceholderSound(const std::string& name, float seconds, int sampleRate) {
    if (auto family = soundFamilyOf(name)) {
        std::vector<uint8_t> sound = makeFamilySound(*family, name, seconds, sampleRate);
        if (!sound.empty()) return sound;
    }
    return makePlaceholderTone(name, seconds, sampleRate);
}

}  // namespace engine
