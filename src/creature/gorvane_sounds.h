// The creature's sounds, made by the program: low breathy calls, a roar that
// rises and cracks, attack cries, flight calls, sharp pain cries, its heavy
// footsteps, and the two music loops of a level with the creature (a calm
// drone, a pulsing chase).
// Added to the audio service's clip library at start-up by whoever builds a
// level with the creature; sources and GorvaneAI name them from there.
#pragma once

#include <array>

#include "platform/core/math.h"

namespace engine {
class AudioSource;
class AudioSystem;
}  // namespace engine

namespace gorvane_sounds {

inline constexpr std::array<const char*, 2> kIdle = {"GorvaneCallLow", "GorvaneCallBreath"};
inline constexpr std::array<const char*, 1> kShout = {"GorvaneRoar"};
inline constexpr std::array<const char*, 2> kAttack = {"GorvaneAttackGrowl", "GorvaneAttackSnarl"};
inline constexpr std::array<const char*, 1> kEscape = {"GorvaneFleeCall"};
inline constexpr std::array<const char*, 2> kCry = {"GorvaneCrySharp", "GorvaneCryShort"};
// Footsteps: a padded low thump, a short ring of the body above it and a
// scrape of claws, in variants of their own pitch and grit.
inline constexpr std::array<const char*, 4> kStep = {"GorvaneStep1", "GorvaneStep2", "GorvaneStep3",
                                                     "GorvaneStep4"};
// Loops for the level's two music sources.
inline constexpr const char* kCalmMusic = "GorvaneCalmMusic";
inline constexpr const char* kChaseMusic = "GorvaneChaseMusic";

// Adds (or replaces) every clip above in `audio`'s library.
void AddGorvaneSounds(engine::AudioSystem& audio);

// How far a footstep carries (m): full volume within kStepNear, falling
// linearly to silence at kStepReach, so it is heard a corridor or two
// before the creature comes round the corner.
inline constexpr float kStepNear = 2;
inline constexpr float kStepReach = 30;
// Volume and pitch range of a step by gait: a run lands harder.
struct StepGait {
    float volume;
    float minPitch, maxPitch;
};
inline constexpr StepGait kWalkStep = {0.7f, 0.9f, 1.02f};
inline constexpr StepGait kRunStep = {1.0f, 0.97f, 1.1f};

// One footstep at `foot` (world position): a random variant at a random
// pitch of the gait's range, both from the engine's shared random (a run is
// the same from the same seed), through the "Effects" group, on the one-shot
// helper's reused objects (nothing allocated in steady play). The source,
// or nullptr when the clips are not in the library.
engine::AudioSource* PlayStep(const engine::Vector3& foot, const StepGait& gait);

}  // namespace gorvane_sounds
