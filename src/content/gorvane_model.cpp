/*
 * Builds the creature in two layers: a tree of joints carrying meshes and hit boxes, and on its
 * root the components that move, animate, voice and steer it. Joint names and several lengths come
 * from the clip constants, because the clips find and turn the joints by path. BuildGorvane makes
 * sure the clips and sounds are registered, then builds the model, and only then adds the
 * components and connects them, since the footstep handlers and hit boxes are looked up in the
 * finished tree. GorvaneAI is the centre of the wiring: it gets the animation player, voices and
 * sensors, and the clips' markers call back into it.
 */
#include "content/gorvane_model.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_clips.h"
#include "creature/gorvane_hit_box.h"
#include "creature/gorvane_sounds.h"
#include "platform/animation/animation_player.h"
#include "platform/animation/clip_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/sensors/line_of_sight_sensor.h"

using namespace engine;
namespace clips = gorvane_clips;

namespace gorvane_model {

namespace {

struct Looks {
    std::shared_ptr<Material> body, skin, eyes;
};

// Made on the first call and then shared by every creature, so changing a colour on one of these
// materials changes it on all of them.
const Looks& Materials() {
    static const Looks looks = [] {
        Looks l;
        l.body = std::make_shared<Material>();
        l.body->name = "GorvaneBody";
        l.body->colour = {0.10f, 0.09f, 0.10f, 1};
        l.skin = std::make_shared<Material>();
        l.skin->name = "GorvaneSkin";
        l.skin->colour = {0.80f, 0.76f, 0.69f, 1};
        l.eyes = std::make_shared<Material>();
        l.eyes->name = "GorvaneEyes";
        l.eyes->colour = {1.0f, 0.9f, 0.6f, 1};
        l.eyes->emission = {1.0f, 0.8f, 0.35f, 1};
        return l;
    }();
    return looks;
}

SceneObject& Joint(SceneObject& parent, const char* name, Vector3 position, Vector3 euler = Vector3(0.0f)) {
    SceneObject& j = parent.CreateChild(name);
    j.GetTransform().SetLocalPositionAndRotation(position, Euler(euler));
    return j;
}

// The mesh gets a child object of its own, so its offset and tilt stay fixed relative to the joint
// while a clip turns the joint.
void Part(SceneObject& joint, const char* name, Mesh mesh, const std::shared_ptr<Material>& material,
          Vector3 position, Vector3 euler = Vector3(0.0f)) {
    SceneObject& p = Joint(joint, name, position, euler);
    auto& r = p.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>(std::move(mesh));
    r.materials = {material};
}

// A capsule `length` m long hanging from its joint (its top at the joint).
void Limb(SceneObject& joint, const char* name, float radius, float length, const std::shared_ptr<Material>& m) {
    // Adding the radius puts the centre of the upper rounded end on the joint, so that end stays
    // in place as the limb swings. The upper arm (length 0.78, radius 0.07) is centred at -0.39 +
    // 0.07 = -0.32 and reaches down to -0.71, just short of the elbow at -0.72.
    Part(joint, name, MakeCapsule(radius, length, 10, 3), m, {0, -length * 0.5f + radius, 0});
}

// Hangs from the joint, so the box follows the animation. If the project has no "EnemyHitBox"
// layer, the object keeps the layer it was created with.
void HitBox(SceneObject& joint, const char* name, Vector3 centre, Vector3 size, int bonus) {
    SceneObject& o = Joint(joint, name, centre);
    if (int layer = LayerFromName("EnemyHitBox"); layer >= 0) o.SetLayer(layer);
    o.AddComponent<BoxCollider>().size = size;
    o.AddComponent<GorvaneHitBox>().hitBoxDamageBonus = bonus;
}

// `side` is -1 for the left and 1 for the right; it mirrors both the offset and the outward splay
// of 5°. The shoulder's pitch of -kHunch cancels the torso's lean, so the arms hang straight down
// in the rest pose instead of slanting with the chest.
void Arm(SceneObject& torso, const char* shoulder, const char* elbow, float side) {
    const Looks& look = Materials();
    SceneObject& s = Joint(torso, shoulder, {0.3f * side, 0.8f, 0}, {-clips::kHunch, 0, 5 * side});
    Part(s, "Shoulder", MakeSphere(0.09f, 10), look.body, {0, 0, 0});
    Limb(s, "UpperArm", 0.07f, 0.78f, look.body);
    SceneObject& e = Joint(s, elbow, {0, -0.72f, 0}, {-15, 0, 0});
    Limb(e, "Forearm", 0.06f, 0.82f, look.skin);
    // Long, narrow hands ending in claws.
    Part(e, "Hand", MakeBox({0.1f, 0.3f, 0.05f}), look.skin, {0, -0.93f, 0});
    // Gives Claw0 to Claw2, at x = -0.035, 0 and 0.035.
    for (int c = -1; c <= 1; ++c)
        Part(e, ("Claw" + std::to_string(c + 1)).c_str(), MakeBox({0.015f, 0.14f, 0.015f}), look.body,
             {0.035f * float(c), -1.13f, 0.01f});
}

void Leg(SceneObject& hips, const char* hip, const char* knee, float side) {
    const Looks& look = Materials();
    SceneObject& h = Joint(hips, hip, {0.14f * side, -0.05f, 0});
    Limb(h, "Thigh", 0.09f, 0.82f, look.body);
    SceneObject& k = Joint(h, knee, {0, -clips::kThigh, 0}, {5, 0, 0});
    Limb(k, "Shin", 0.07f, 0.72f, look.body);
    // Shifted forward from the ankle: the 0.32 m box runs from 0.08 behind it to 0.24 in front.
    Part(k, "Foot", MakeBox({0.13f, 0.07f, 0.32f}), look.skin, {0, -clips::kShin, 0.08f});
}

// The last element of a joint path ("Rig/Torso/Neck" → "Neck").
const char* Leaf(const char* path) {
    const std::string_view p(path);
    // The result points into `path` itself, so it stays null-terminated and is valid as long as
    // the path is. A path without a slash comes back whole.
    return path + (p.rfind('/') == std::string_view::npos ? 0 : p.rfind('/') + 1);
}

}  // namespace

void AddGorvaneAssets(Engine& engine) {
    // Registered right away, unlike the sounds: BuildGorvane looks for the walk clip to tell
    // whether this has run.
    clips::AddGorvaneClips(ClipLibrary::Of(engine));
    // A few hundred milliseconds of synthesis: made aside, while the menu
    // comes up (the first look-up of one of them waits for it).
    AudioSystem::Of(engine).AddClipsAside(&gorvane_sounds::AddGorvaneSounds);
}

void BuildModel(SceneObject& root) {
    const Looks& look = Materials();
    // The nesting below has to match the clips' joint paths: a joint that is renamed or moved to
    // another parent is no longer found under its path. The hips hang directly from the root, so
    // kHips is used without Leaf.
    SceneObject& hips = Joint(root, clips::kHips, {0, clips::kHipHeight, 0});
    // A roll of 90° lays the capsule across the body, from hip to hip.
    Part(hips, "Pelvis", MakeCapsule(0.15f, 0.42f, 10, 3), look.body, {0, 0, 0}, {0, 0, 90});
    SceneObject& torso = Joint(hips, Leaf(clips::kTorso), {0, 0.05f, 0}, {clips::kHunch, 0, 0});
    Part(torso, "Chest", MakeCapsule(0.2f, 0.95f, 12, 4), look.body, {0, 0.47f, 0});
    // Pale, ribbed skin stretched over the front of the chest.
    Part(torso, "Ribs", MakeCapsule(0.13f, 0.62f, 10, 3), look.skin, {0, 0.5f, 0.1f});
    SceneObject& neck = Joint(torso, Leaf(clips::kNeck), {0, 0.87f, 0}, {-8, 0, 0});
    Part(neck, "NeckBone", MakeCapsule(0.06f, 0.26f, 8, 2), look.body, {0, 0.1f, 0});
    // A long skull pushed forward, with a jaw and two glowing eyes.
    SceneObject& head = Joint(neck, "Head", {0, 0.24f, 0.06f}, {-15, 0, 0});
    Part(head, "Skull", MakeCapsule(0.13f, 0.4f, 12, 4), look.skin, {0, 0, 0});
    Part(head, "Jaw", MakeBox({0.16f, 0.06f, 0.2f}), look.skin, {0, -0.13f, 0.1f});
    Part(head, "EyeL", MakeSphere(0.03f, 8), look.eyes, {-0.055f, 0.05f, 0.12f});
    Part(head, "EyeR", MakeSphere(0.03f, 8), look.eyes, {0.055f, 0.05f, 0.12f});
    Arm(torso, Leaf(clips::kShoulderL), Leaf(clips::kElbowL), -1);
    Arm(torso, Leaf(clips::kShoulderR), Leaf(clips::kElbowR), 1);
    Leg(hips, Leaf(clips::kHipL), Leaf(clips::kKneeL), -1);
    Leg(hips, Leaf(clips::kHipR), Leaf(clips::kKneeR), 1);

    HitBox(torso, "HitBoxTorso", {0, 0.47f, 0}, {0.5f, 1.0f, 0.42f}, 0);
    // Hung from the neck rather than the head; its centre 0.26 above the neck joint puts it round
    // the skull, whose joint is at 0.24. This is the one box with a damage bonus.
    HitBox(neck, "HitBoxHead", {0, 0.26f, 0.08f}, {0.3f, 0.45f, 0.36f}, 10);
    // One box for both legs, fixed to the hips: it reaches from 0.025 above them to 1.425 below
    // and does not follow the stride.
    HitBox(hips, "HitBoxLegs", {0, -0.7f, 0}, {0.45f, 1.45f, 0.35f}, 0);
}

namespace {

ClipTransition Transition(const char* clip, float fade) {
    ClipTransition t;
    t.clip = clip;
    t.fadeDuration = fade;
    return t;
}

// One source for each kind of sound, so that a cry need not cut off a roar. Nothing plays on
// awake; starting a sound is left to the AI.
AudioSource& Voice(SceneObject& voices, const char* name) {
    auto& source = voices.CreateChild(name).AddComponent<AudioSource>();
    source.spatialBlend = 1;
    source.rolloffMode = AudioRolloffMode::Linear;
    source.maxDistance = 35;
    source.playOnAwake = false;
    return source;
}

// Names without a clip are skipped, so the list can be shorter than `names`, or empty, but holds
// no null clip. N is a parameter because the name lists may differ in length.
template <std::size_t N>
GorvaneAI::Clips Sounds(const AudioSystem& audio, const std::array<const char*, N>& names) {
    GorvaneAI::Clips out;
    for (const char* name : names)
        if (auto clip = audio.FindClip(name)) out.push_back(std::move(clip));
    return out;
}

// Sits on the root at eye height, not on the head joint, so the animated sway of the head does not
// swing the field of view.
LineOfSightSensor& Sensor(SceneObject& root, const char* name, float yaw, float range, float fieldOfView) {
    SceneObject& o = Joint(root, name, {0, kEyeHeight, 0}, {0, yaw, 0});
    auto& sensor = o.AddComponent<LineOfSightSensor>();
    sensor.range = range;
    sensor.fieldOfView = fieldOfView;
    sensor.owner = &root;
    return sensor;
}

}  // namespace

GorvaneAI& BuildGorvane(SceneObject& root) {
    Engine& engine = Engine::Get();
    // The walk clip stands for the whole set: when it is present, the sounds are taken as
    // registered too.
    if (!ClipLibrary::Of(engine).Contains(clips::kWalk)) AddGorvaneAssets(engine);
    BuildModel(root);

    auto& agent = root.AddComponent<PathAgent>();
    agent.acceleration = 14;
    agent.angularSpeed = 300;
    root.AddComponent<EnemyCalculatePath>().range = 12;
    auto& animation = root.AddComponent<AnimationPlayer>();
    // Holds every clip that the transitions below refer to; a clip newly used there belongs in
    // this list as well.
    animation.clips = {clips::kIdleBreath, clips::kIdleLook, clips::kWalk,       clips::kRun,
                       clips::kRoar,       clips::kAttackSwipe, clips::kAttackSmash};
    // No fade, as there is no earlier pose to blend from.
    animation.startClip = Transition(clips::kIdleBreath, 0);
    auto& ai = root.AddComponent<GorvaneAI>();

    ai.maxEnemyLife = 300;
    ai.walkSpeed = 1.4f;
    ai.ChasingSpeed = 5.5f;
    ai.maxAccumulatedDamage = 60;
    ai.animationPlayer = &animation;
    ai.walkAnimClip = Transition(clips::kWalk, 0.3f);
    ai.runAnimClip = Transition(clips::kRun, 0.2f);
    ai.idleAnimClip = {Transition(clips::kIdleBreath, 0.4f), Transition(clips::kIdleLook, 0.4f)};
    ai.shoutAnimClip = Transition(clips::kRoar, 0.15f);
    ai.attackAnimClip = {Transition(clips::kAttackSwipe, 0.1f), Transition(clips::kAttackSmash, 0.1f)};

    // The blow lands and the swing ends by the clips' markers; so does a
    // roar, which begins a chase or gives one up.
    for (const char* attack : {clips::kAttackSwipe, clips::kAttackSmash}) {
        // Both attack clips need both markers: no other call to ApplyDamage or PostAttack is set
        // up here, so a clip without them would neither land its blow nor report its end.
        animation.AddMarkerEvent(attack, clips::kBlow, Bind(&ai, &GorvaneAI::ApplyDamage));
        animation.AddMarkerEvent(attack, clips::kEnd, Bind(&ai, &GorvaneAI::PostAttack));
    }
    animation.AddMarkerEvent(clips::kRoar, clips::kEnd, Bind(&ai, &GorvaneAI::PostShout));
    // Each foot sounds where it lands, harder at a run.
    for (const auto& [clip, gait] : {std::pair{clips::kWalk, &gorvane_sounds::kWalkStep},
                                     std::pair{clips::kRun, &gorvane_sounds::kRunStep}})
        for (const auto& [marker, path] : {std::pair{clips::kStepLeft, clips::kFootL},
                                           std::pair{clips::kStepRight, clips::kFootR}})
            animation.AddMarkerEvent(clip, marker, [foot = Ref<SceneObject>(root.FindChild(path)), step = gait] {
                // The position is read when the marker fires, so the step sounds where the foot is
                // at that moment. The Ref gives null once the foot object is gone, and the step is
                // then silent.
                if (SceneObject* f = foot.Get()) gorvane_sounds::PlayStep(f->GetTransform().Position(), *step);
            });

    const AudioSystem& audio = AudioSystem::Of(engine);
    SceneObject& voices = root.CreateChild("Voices");
    ai.audioS_Idle = &Voice(voices, "Idle");
    ai.idleSounds = Sounds(audio, gorvane_sounds::kIdle);
    ai.audioS_Shout = &Voice(voices, "Shout");
    ai.shoutSounds = Sounds(audio, gorvane_sounds::kShout);
    ai.audioS_Attack = &Voice(voices, "Attack");
    ai.attackSounds = Sounds(audio, gorvane_sounds::kAttack);
    ai.audioS_Escape = &Voice(voices, "Escape");
    ai.escapeSounds = Sounds(audio, gorvane_sounds::kEscape);
    ai.audioS_Cry = &Voice(voices, "Cry");
    ai.crySounds = Sounds(audio, gorvane_sounds::kCry);

    // It sees far ahead and notices less behind it.
    ai.sensor_Front = &Sensor(root, "SensorFront", 0, 18, 110);
    ai.sensor_Back = &Sensor(root, "SensorBack", 180, 7, 90);

    std::vector<GorvaneHitBox*> hitBoxes;
    // Collects the boxes from the finished tree, inactive ones included, so a hit box added to
    // BuildModel is connected without a change here.
    root.GetComponentsInChildren<GorvaneHitBox>(hitBoxes, true);
    for (GorvaneHitBox* box : hitBoxes) box->enemy = &ai;
    return ai;
}

}  // namespace gorvane_model
