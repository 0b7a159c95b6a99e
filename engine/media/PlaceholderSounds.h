#pragma once
// PlaceholderSounds: what a sound file that the asset root lacks sounds like.
// The file's name picks a family from a small recipe table (taps, wrong taps,
// success and finish chimes, notes and coins, machines, cleaning, scanner
// beeps, the card machine, music); each family is a small deterministic
// synthesiser. The result is 16-bit mono PCM WAV bytes, like a real file, of
// the length the manifest gives. A name without a recipe gets the plain
// placeholder tone. The same name and length always give the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class SoundFamily {
    Tap,
    WrongTap,
    Success,
    Finish,
    Coin,
    Machine,
    Cleaning,
    Scanner,
    CardMachine,
    Music,
};

inline constexpr SoundFamily allSoundFamilies[] = {
    SoundFamily::Tap,         SoundFamily::WrongTap, SoundFamily::Success,  SoundFamily::Finish,
    SoundFamily::Coin,        SoundFamily::Machine,  SoundFamily::Cleaning, SoundFamily::Scanner,
    SoundFamily::CardMachine, SoundFamily::Music,
};

// Recipes apply to lengths within this range; outside it a name gets the
// plain tone (which gives a file without samples for 0).
inline constexpr float shortestRecipeSeconds = 0.02f;
inline constexpr float longestRecipeSeconds = 60;

// The family of a file name ("Resources/WrongTap.mp3" -> WrongTap): the first
// recipe whose pattern the lower-cased file name contains; nullopt without one.
std::optional<SoundFamily> soundFamilyOf(std::string_view name);
std::string_view soundFamilyName(SoundFamily family);

// The family's sound as WAV bytes. The name only varies the pitch a little,
// so that two taps of different names differ. Music loops cleanly: it starts
// at silence and fades back to silence at its end. Empty when the length is
// outside shortestRecipeSeconds..longestRecipeSeconds (or NaN); a sample
// rate outside 8000..192000 is clamped into it.
std::vector<uint8_t> makeFamilySound(SoundFamily family, std::string_view name, float seconds,
                                     int sampleRate = 22050);

// The placeholder for a missing sound file: its family's sound, or the plain
// placeholder tone for a name without a recipe or a length no recipe takes.
std::vector<uint8_t> makePlaceholderSound(const std::string& name, float seconds,
                                          int sampleRate = 22050);

}  // namespace engine
