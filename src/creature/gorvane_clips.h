// The creature's animation clips, made in code: two idles (breathing, a
// look around), a stalking walk, a loping run, a roar, and two attack swings
// with the moment the blow lands and the end of the swing marked. They key
// the joints of the creature's rig (the child objects named below, under the
// object that holds its AnimationPlayer). Added to the ClipLibrary at start-up
// by whoever builds a level with the creature.
#pragma once

#include <string_view>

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

// The legs: hip joint to knee joint, and knee joint to the middle of the
// foot (m). The model is built to these; the gaits' strides follow from them.
inline constexpr float kThigh = 0.74f;
inline constexpr float kShin = 0.655f;

// Ground a gait clip covers in one loop at its keyed rate (two steps: each
// foot is pushed from the front of its swing to the back once), m; 0 for a
// clip that is no gait.
float Stride(std::string_view clip);
// The ground speed at which that clip's planted foot keeps still, at rate 1
// (m/s); 0 for a clip that is no gait. Play the clip at (ground speed / this)
// and the feet do not slide.
float NaturalSpeed(std::string_view clip);

// Adds (or replaces) every clip above in `library`.
void AddGorvaneClips(engine::ClipLibrary& library);

}  // namespace gorvane_clips
