#include "creature/gorvane_clips.h"

#include <cmath>

#include "platform/animation/clip_builder.h"
#include "platform/animation/clip_library.h"

using engine::ClipBuilder;
using engine::KeyShape;
using engine::Vector3;

namespace gorvane_clips {

namespace {

// Rotations are local Euler degrees. A positive x turn leans the torso
// forward and swings a hanging limb backward; the arms hang against the
// torso's hunch, so "straight down" for a shoulder is -kHunch.
constexpr float kArmDown = -kHunch;

Vector3 Hips(float drop) { return {0.0f, kHipHeight - drop, 0.0f}; }

// A looping gait: legs swing by `swing` degrees each way, knees fold up to
// `fold` on the back swing, arms counter-swing by `armSwing`, the hips drop
// by `bob` m twice a cycle, the torso leans `lean` degrees. A foot lands as
// its leg reaches the front of its swing: the left at the start, the right
// half way, so a loop (`length` s) is two steps.
struct GaitShape {
    const char* name;
    float length, swing, fold, armSwing, bob, lean;
};
constexpr GaitShape kGaits[] = {
    {kWalk, 1.4f, 22, 45, 14, 0.04f, kHunch + 6},
    {kRun, 0.8f, 40, 85, 35, 0.1f, kHunch + 16},
};
// The knee's bend where a foot lands and where it leaves the ground (deg).
constexpr float kPlantedKnee = 5.0f;

const GaitShape* FindGait(std::string_view clip) {
    for (const GaitShape& g : kGaits)
        if (clip == g.name) return &g;
    return nullptr;
}

std::shared_ptr<engine::AnimationClip> Gait(const GaitShape& shape) {
    const float length = shape.length, swing = shape.swing, fold = shape.fold, armSwing = shape.armSwing,
                bob = shape.bob, lean = shape.lean;
    ClipBuilder b(shape.name, length, true);
    const float q = length * 0.25f;
    for (int i = 0; i <= 4; ++i) {
        const float t = q * float(i);
        // Phase: 0 left leg forward, 2 right leg forward.
        const float s = (i % 4 == 0) ? -1.0f : (i == 2 ? 1.0f : 0.0f);
        b.Rotation(kHipL, t, {swing * s, 0, 0});
        b.Rotation(kHipR, t, {-swing * s, 0, 0});
        // The knee folds on the leg that passes under the body going back.
        b.Rotation(kKneeL, t, {i == 1 ? fold : (i == 3 ? fold * 0.3f : kPlantedKnee), 0, 0});
        b.Rotation(kKneeR, t, {i == 3 ? fold : (i == 1 ? fold * 0.3f : kPlantedKnee), 0, 0});
        b.Rotation(kShoulderL, t, {kArmDown - armSwing * s, 0, -6});
        b.Rotation(kShoulderR, t, {kArmDown + armSwing * s, 0, 6});
        b.Rotation(kElbowL, t, {-15, 0, 0});
        b.Rotation(kElbowR, t, {-15, 0, 0});
        b.Position(kHips, t, Hips(i % 2 == 1 ? bob : 0.0f));
        b.Rotation(kTorso, t, {lean + (i % 2 == 1 ? 3.0f : 0.0f), 0, 0});
        b.Rotation(kNeck, t, {-lean * 0.5f, 0, 0});
    }
    b.Marker(kStepLeft, 0);
    b.Marker(kStepRight, length * 0.5f);
    return b.Build();
}

std::shared_ptr<engine::AnimationClip> IdleBreath() {
    ClipBuilder b(kIdleBreath, 3.0f, true);
    for (float t : {0.0f, 1.5f, 3.0f}) {
        const bool in = t == 1.5f;
        b.Rotation(kTorso, t, {kHunch + (in ? -3.0f : 0.0f), 0, 0});
        b.Rotation(kNeck, t, {in ? -5.0f : 0.0f, 0, 0});
        b.Rotation(kShoulderL, t, {kArmDown, 0, in ? -9.0f : -5.0f});
        b.Rotation(kShoulderR, t, {kArmDown, 0, in ? 9.0f : 5.0f});
        b.Position(kHips, t, Hips(in ? 0.0f : 0.02f));
    }
    return b.Build();
}

std::shared_ptr<engine::AnimationClip> IdleLook() {
    ClipBuilder b(kIdleLook, 4.0f, true);
    const float turns[] = {0, 40, 35, -40, 0};
    for (int i = 0; i <= 4; ++i) {
        const float t = float(i);
        b.Rotation(kNeck, t, {-6, turns[i], 0});
        b.Rotation(kTorso, t, {kHunch, turns[i] * 0.2f, 0});
        b.Rotation(kShoulderL, t, {kArmDown, 0, -5});
        b.Rotation(kShoulderR, t, {kArmDown, 0, 5});
    }
    return b.Build();
}

std::shared_ptr<engine::AnimationClip> Roar() {
    const float length = 1.8f;
    ClipBuilder b(kRoar, length, false);
    b.Shape(KeyShape::Flat);
    // Rise up, arms thrown wide, head back; hold; settle.
    const float times[] = {0.0f, 0.5f, 1.3f, length};
    const float open[] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const float o = open[i];
        b.Rotation(kTorso, times[i], {kHunch * (1 - o) - 8 * o, 0, 0});
        b.Rotation(kNeck, times[i], {-35 * o, 0, 0});
        b.Rotation(kShoulderL, times[i], {kArmDown - 30 * o, 0, -5 - 70 * o});
        b.Rotation(kShoulderR, times[i], {kArmDown - 30 * o, 0, 5 + 70 * o});
        b.Rotation(kElbowL, times[i], {-10 - 30 * o, 0, 0});
        b.Rotation(kElbowR, times[i], {-10 - 30 * o, 0, 0});
    }
    b.Marker(kEnd, length);
    return b.Build();
}

// A one-arm swipe: wind up high, sweep across and down, recover.
std::shared_ptr<engine::AnimationClip> AttackSwipe() {
    const float length = 1.2f;
    ClipBuilder b(kAttackSwipe, length, false);
    b.Shape(KeyShape::Flat);
    b.Rotation(kShoulderR, 0.0f, {kArmDown, 0, 5});
    b.Rotation(kShoulderR, 0.4f, {-150, -20, 40});
    b.Shape(KeyShape::Linear);
    b.Rotation(kShoulderR, 0.58f, {10, 30, -10});
    b.Shape(KeyShape::Flat);
    b.Rotation(kShoulderR, length, {kArmDown, 0, 5});
    b.Rotation(kElbowR, 0.0f, {-10, 0, 0});
    b.Rotation(kElbowR, 0.4f, {-70, 0, 0});
    b.Rotation(kElbowR, 0.58f, {-5, 0, 0});
    b.Rotation(kElbowR, length, {-10, 0, 0});
    b.Rotation(kTorso, 0.0f, {kHunch, 0, 0});
    b.Rotation(kTorso, 0.4f, {kHunch - 8, 25, 0});
    b.Rotation(kTorso, 0.6f, {kHunch + 18, -20, 0});
    b.Rotation(kTorso, length, {kHunch, 0, 0});
    b.Marker(kBlow, 0.55f);
    b.Marker(kEnd, length);
    return b.Build();
}

// Both arms raised overhead and brought down together.
std::shared_ptr<engine::AnimationClip> AttackSmash() {
    const float length = 1.3f;
    ClipBuilder b(kAttackSmash, length, false);
    b.Shape(KeyShape::Flat);
    const float times[] = {0.0f, 0.45f, 0.65f, length};
    const float arm[] = {kArmDown, -170, -10, kArmDown};
    const float elbow[] = {-10, -40, 0, -10};
    const float torso[] = {kHunch, kHunch - 15, kHunch + 30, kHunch};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) b.Shape(KeyShape::Linear);
        if (i == 3) b.Shape(KeyShape::Flat);
        b.Rotation(kShoulderL, times[i], {arm[i], 0, -8});
        b.Rotation(kShoulderR, times[i], {arm[i], 0, 8});
        b.Rotation(kElbowL, times[i], {elbow[i], 0, 0});
        b.Rotation(kElbowR, times[i], {elbow[i], 0, 0});
        b.Rotation(kTorso, times[i], {torso[i], 0, 0});
    }
    b.Marker(kBlow, 0.65f);
    b.Marker(kEnd, length);
    return b.Build();
}

}  // namespace

float Stride(std::string_view clip) {
    const GaitShape* g = FindGait(clip);
    if (!g) return 0;
    // Hip to foot with the knee at its planted bend; the planted foot goes
    // from `swing` degrees ahead of the hip to `swing` behind it in a step.
    const float leg = std::sqrt(kThigh * kThigh + kShin * kShin +
                                2.0f * kThigh * kShin * std::cos(kPlantedKnee * engine::kDeg2Rad));
    return 2.0f * (2.0f * leg * std::sin(g->swing * engine::kDeg2Rad));
}

float NaturalSpeed(std::string_view clip) {
    const GaitShape* g = FindGait(clip);
    return g ? Stride(clip) / g->length : 0.0f;
}

void AddGorvaneClips(engine::ClipLibrary& library) {
    library.Add(IdleBreath());
    library.Add(IdleLook());
    for (const GaitShape& g : kGaits) library.Add(Gait(g));
    library.Add(Roar());
    library.Add(AttackSwipe());
    library.Add(AttackSmash());
}

}  // namespace gorvane_clips
