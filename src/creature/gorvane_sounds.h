// The creature's sounds, made by the program: low breathy calls, a roar that
// rises and cracks, attack cries, flight calls, sharp pain cries, and the two
// music loops of a level with the creature (a calm drone, a pulsing chase).
// Added to the audio service's clip library at start-up by whoever builds a
// level with the creature; sources and GorvaneAI name them from there.
#pragma once

#include <array>

namespace engine {
class AudioSystem;
}

namespace gorvane_sounds {

inline constexpr std::array<const char*, 2> kIdle = {"GorvaneCallLow", "GorvaneCallBreath"};
inline constexpr std::array<const char*, 1> kShout = {"GorvaneRoar"};
inline constexpr std::array<const char*, 2> kAttack = {"GorvaneAttackGrowl", "GorvaneAttackSnarl"};
inline constexpr std::array<const char*, 1> kEscape = {"GorvaneFleeCall"};
inline constexpr std::array<const char*, 2> kCry = {"GorvaneCrySharp", "GorvaneCryShort"};
// Loops for the level's two music sources.
inline constexpr const char* kCalmMusic = "GorvaneCalmMusic";
inline constexpr const char* kChaseMusic = "GorvaneChaseMusic";

// Adds (or replaces) every clip above in `audio`'s library.
void AddGorvaneSounds(engine::AudioSystem& audio);

}  // namespace gorvane_sounds
