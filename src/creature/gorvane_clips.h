// The creature's animation clips, made in code: two idles (breathing, a
// look around), a stalking walk, a loping run, a roar, and two attack swings
// with the moment the blow lands and the end of the swing marked. They key
// the joints of the creature's rig (the child objects named below, under the
// object that holds its AnimationPlayer). Added to the ClipLibrary at start-up
// by whoever builds a level with the creature.
#pragma once

namespace engine {
class ClipLibrary;
}

namespace gorvane_clips {

// Clip names.
inline constexpr const char* kIdleBreath = "GorvaneIdleBreath";
inline constexpr const char* kIdleLook = "GorvaneIdleLook";
inline constexpr const char* kWalk = "GorvaneWalk";
inline constexpr const char* kRun = "GorvaneRun";
inline constexpr const char* kRoar = "GorvaneRoar";
inline constexpr const char* kAttackSwipe = "GorvaneAttackSwipe";
inline constexpr const char* kAttackSmash = "GorvaneAttackSmash";
// Markers: the blow lands (attacks); the clip is over (attacks, roar); a
// foot takes the weight (walk, run: each foot once per loop).
inline constexpr const char* kBlow = "Blow";
inline constexpr const char* kEnd = "End";
inline constexpr const char* kStepLeft = "StepLeft";
inline constexpr const char* kStepRight = "StepRight";

// The rig's joints, as paths below the creature's root. Each joint is an
// empty pivot; the visible parts hang from it.
inline constexpr const char* kHips = "Rig";
inline constexpr const char* kTorso = "Rig/Torso";
inline constexpr const char* kNeck = "Rig/Torso/Neck";
inline constexpr const char* kShoulderL = "Rig/Torso/ShoulderL";
inline constexpr const char* kElbowL = "Rig/Torso/ShoulderL/ElbowL";
inline constexpr const char* kShoulderR = "Rig/Torso/ShoulderR";
inline constexpr const char* kElbowR = "Rig/Torso/ShoulderR/ElbowR";
inline constexpr const char* kHipL = "Rig/HipL";
inline constexpr const char* kKneeL = "Rig/HipL/KneeL";
inline constexpr const char* kHipR = "Rig/HipR";
inline constexpr const char* kKneeR = "Rig/HipR/KneeR";

// The feet, as paths below the creature's root (the step sounds' places).
inline constexpr const char* kFootL = "Rig/HipL/KneeL/Foot";
inline constexpr const char* kFootR = "Rig/HipR/KneeR/Foot";

// The rest pose the clips are keyed around: the hips' height (m) and the
// hunch of the torso (degrees forward).
inline constexpr float kHipHeight = 1.45f;
inline constexpr float kHunch = 18.0f;

// Adds (or replaces) every clip above in `library`.
void AddGorvaneClips(engine::ClipLibrary& library);

}  // namespace gorvane_clips
