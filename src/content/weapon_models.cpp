/*
 * Builds the guns the player holds out of a catalogue with one row per gun: a model put together
 * from boxes and tubes, synthesised sounds, animation clips and a silhouette. AddWeaponAssets
 * makes the sounds and clips from the rows and stores them under names built from the gun's name;
 * BuildGun finds them again by those names, makes the model and wires both to the gun's weapon
 * component. The catalogue is shared state that AddGun and RemoveGun change in place, so a gun has
 * to be in it before the assets are made or the components registered. BuildGun makes the assets
 * itself when the gun's shot clip is not in the library yet.
 */
#include "content/weapon_models.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/gun_class.h"
#include "content/picture_shapes.h"

#include "platform/animation/animation_player.h"
#include "platform/animation/clip_builder.h"
#include "platform/animation/clip_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "weapons/m16.h"
#include "weapons/mp5.h"
#include "weapons/pistol01.h"
#include "weapons/rifle_premium.h"
#include "weapons/shotgun.h"
#include "weapons/weapon_manager.h"

using namespace engine;

namespace weapon_models {

namespace {

// These two names carry no gun's name in front, because one flash clip and one empty click serve
// all the guns.
constexpr const char* kMuzzleFlashClip = "Gun Muzzle Flash";
constexpr const char* kClick = "Gun Empty Click";
// Where a gun sits in the view, m from the camera: right, down, ahead.
const Vector3 kHandOffset(0.18f, -0.2f, 0.4f);

// The key by which a gun's clips and sounds are stored and found, such as "M16 Shot A". AddSounds
// and AddClips store under it and BuildGun looks up under it, so a suffix changed in one place
// must change in the others.
std::string AssetName(const GunKind& gun, const char* what) { return std::string(gun.name) + " " + what; }

// One material per finish, shared by the parts of all guns: a change to one of them at run time
// shows on every gun that uses it.
struct Looks {
    std::shared_ptr<Material> metal, polymer, wood, flash;
};

// Built at the first call and kept until the program ends, so the parts of later guns reuse the
// same four materials.
const Looks& Materials() {
    static const Looks looks = [] {
        auto make = [](const char* name, Colour colour, Colour emission = {0, 0, 0, 1}) {
            auto m = std::make_shared<Material>();
            m->name = name;
            m->colour = colour;
            m->emission = emission;
            return m;
        };
        // The levels are dim (ambient light about 0.1 to 0.25): the metal is a
        // light gun-metal grey and the polymer a darker one, each with a faint
        // glow of its own, so that the gun in hand reads as two tones of a
        // shape and never as a black hole; the lamps' shine still plays on it.
        return Looks{make("GunMetal", {0.5f, 0.52f, 0.56f, 1}, {0.085f, 0.09f, 0.1f, 1}),
                     make("GunPolymer", {0.26f, 0.26f, 0.28f, 1}, {0.045f, 0.045f, 0.05f, 1}),
                     make("GunWood", {0.55f, 0.34f, 0.18f, 1}, {0.07f, 0.045f, 0.025f, 1}),
                     make("GunMuzzleFlash", {1.0f, 0.85f, 0.45f, 1}, {1.0f, 0.75f, 0.3f, 1})};
    }();
    return looks;
}

// One part: a mesh at a local position (and turn) below `parent`.
SceneObject& Part(SceneObject& parent, const char* name, Mesh mesh, const std::shared_ptr<Material>& material,
                  Vector3 position, Vector3 euler = Vector3(0.0f)) {
    // The child's name matters, not just its place: the clips and BuildGun find parts by path,
    // such as "Model/Magazine" and "Model/Muzzle Flash".
    SceneObject& p = parent.CreateChild(name);
    p.GetTransform().SetLocalPositionAndRotation(position, Euler(euler));
    auto& r = p.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>(std::move(mesh));
    r.materials = {material};
    return p;
}
// Turns the finish a model function asks for into the shared material, so that the models never
// touch the materials themselves.
const std::shared_ptr<Material>& MaterialOf(Finish finish) {
    const Looks& l = Materials();
    switch (finish) {
        case Finish::Metal: return l.metal;
        case Finish::Polymer: return l.polymer;
        case Finish::Wood: return l.wood;
    }
    // Reached only by a value outside the three finishes; the part then shows as metal.
    return l.metal;
}

// ---- the guns' models ------------------------------------------------------
// Parts about the grip at the model's origin, barrel along +z; the part that
// drops on a reload last; the muzzle returned.
namespace model {

constexpr Finish kMetal = Finish::Metal, kPolymer = Finish::Polymer, kWood = Finish::Wood;

Vector3 Pistol(SceneObject& model) {
    Block(model, "Slide", {0.035f, 0.035f, 0.19f}, kMetal, {0, 0.03f, 0.05f});
    Block(model, "Frame", {0.03f, 0.02f, 0.15f}, kPolymer, {0, 0.005f, 0.04f});
    Block(model, "Grip", {0.03f, 0.11f, 0.045f}, kPolymer, {0, -0.05f, -0.01f}, {-12, 0, 0});
    Block(model, "Magazine", {0.022f, 0.09f, 0.032f}, kMetal, {0, -0.06f, -0.01f}, {-12, 0, 0});
    return {0, 0.03f, 0.15f};
}

// The M16's and the premium rifle's magazine.
void RifleMagazine(SceneObject& model) {
    // The name "Magazine" is what the reload clip moves; a part called anything else would stay in
    // the gun during a reload.
    Block(model, "Magazine", {0.025f, 0.14f, 0.05f}, kMetal, {0, -0.07f, 0.12f}, {10, 0, 0});
}

// The parts meet end to end along z: the receiver ends at 0.08 + 0.15 = 0.23, where the handguard
// begins; that ends at 0.45, where the barrel begins, and the barrel ends at 0.65, the muzzle. A
// change to one length has to move the parts ahead of it and the returned point.
Vector3 M16(SceneObject& model) {
    Block(model, "Receiver", {0.045f, 0.07f, 0.3f}, kMetal, {0, 0.02f, 0.08f});
    Block(model, "Carry Handle", {0.02f, 0.03f, 0.14f}, kMetal, {0, 0.07f, 0.06f});
    Tube(model, "Handguard", 0.025f, 0.22f, kPolymer, {0, 0.02f, 0.34f});
    Tube(model, "Barrel", 0.009f, 0.2f, kMetal, {0, 0.02f, 0.55f});
    Block(model, "Stock", {0.04f, 0.08f, 0.26f}, kPolymer, {0, -0.01f, -0.2f});
    Block(model, "Grip", {0.03f, 0.09f, 0.04f}, kPolymer, {0, -0.05f, 0}, {-15, 0, 0});
    RifleMagazine(model);
    return {0, 0.02f, 0.65f};
}

// The barrel is centred at 0.35 and 0.06 long, which puts its end, and the muzzle, at 0.38. Its
// rear end at 0.32 touches the front of the handguard (0.26 + 0.06).
Vector3 Mp5(SceneObject& model) {
    Block(model, "Receiver", {0.05f, 0.075f, 0.26f}, kMetal, {0, 0.02f, 0.07f});
    Block(model, "Handguard", {0.055f, 0.05f, 0.12f}, kPolymer, {0, 0.01f, 0.26f});
    Tube(model, "Barrel", 0.01f, 0.06f, kMetal, {0, 0.02f, 0.35f});
    Block(model, "Stock", {0.04f, 0.05f, 0.12f}, kPolymer, {0, 0.01f, -0.12f});
    Block(model, "Grip", {0.03f, 0.09f, 0.04f}, kPolymer, {0, -0.05f, 0}, {-15, 0, 0});
    Block(model, "Magazine", {0.022f, 0.13f, 0.035f}, kMetal, {0, -0.07f, 0.12f}, {14, 0, 0});
    return {0, 0.02f, 0.38f};
}

// The barrel runs from 0.27, the receiver's front face, to 0.59; the flash sits 1 cm ahead of
// that, at 0.6.
Vector3 RiflePremium(SceneObject& model) {
    Block(model, "Receiver", {0.05f, 0.065f, 0.34f}, kMetal, {0, 0.02f, 0.1f});
    Block(model, "Scope", {0.035f, 0.035f, 0.18f}, kPolymer, {0, 0.075f, 0.08f});
    Tube(model, "Barrel", 0.011f, 0.32f, kMetal, {0, 0.02f, 0.43f});
    Block(model, "Stock", {0.045f, 0.1f, 0.3f}, kWood, {0, -0.02f, -0.22f}, {6, 0, 0});
    Block(model, "Grip", {0.03f, 0.09f, 0.04f}, kWood, {0, -0.05f, 0}, {-15, 0, 0});
    RifleMagazine(model);
    return {0, 0.02f, 0.6f};
}

// The shotgun's shells go in through its loading port: its "magazine" is a shell.
Vector3 Shotgun(SceneObject& model) {
    // The barrel lies above the tube magazine (y 0.035 against 0), so the muzzle returned below
    // takes the barrel's height. The barrel ends at 0.42 + 0.25 = 0.67 and the flash sits 1 cm
    // beyond.
    Block(model, "Receiver", {0.055f, 0.07f, 0.24f}, kMetal, {0, 0.02f, 0.06f});
    Tube(model, "Barrel", 0.018f, 0.5f, kMetal, {0, 0.035f, 0.42f});
    Tube(model, "Magazine Tube", 0.014f, 0.4f, kMetal, {0, 0.0f, 0.38f});
    Tube(model, "Pump", 0.025f, 0.16f, kWood, {0, 0.0f, 0.34f});
    Block(model, "Stock", {0.05f, 0.1f, 0.3f}, kWood, {0, -0.02f, -0.22f}, {8, 0, 0});
    Tube(model, "Magazine", 0.011f, 0.06f, kWood, {0, -0.03f, 0.05f});
    return {0, 0.035f, 0.68f};
}

}  // namespace model

// ---- the guns' silhouettes: side views, muzzle to the right, on a 2:1 canvas
namespace mark {

using namespace picture_shapes;

// On a canvas twice as wide as it is high, y runs from 0 to 0.5 in units of the width, so these
// shapes have to stay above 0.5. Each step joins one more shape to the distance so far; the result
// is below 0 inside the gun.
float Pistol(Vector2 p) {
    float d = Box(p, {0.5f, 0.17f}, {0.2f, 0.045f}, 0.012f);                                  // slide
    d = Union(d, Box(p, {0.47f, 0.225f}, {0.15f, 0.022f}, 0.006f));                           // frame
    d = Union(d, Polygon(p, {{0.33f, 0.22f}, {0.45f, 0.22f}, {0.42f, 0.44f}, {0.29f, 0.44f}}));  // grip
    // The trigger guard is a ring of which only the lower part is kept: 0.245 - p.y is negative
    // below y = 0.245, and Both needs both distances negative. The band is 0.016 wide about a
    // radius of 0.045, so it reaches from 0.037 to 0.053 from the centre.
    d = Union(d, Both(Ring(Circle(p, {0.51f, 0.255f}, 0.045f), 0.016f), 0.245f - p.y));      // guard
    d = Union(d, Box(p, {0.36f, 0.122f}, {0.014f, 0.012f}));                                  // sights
    d = Union(d, Box(p, {0.67f, 0.122f}, {0.008f, 0.012f}));
    // Cut last, because a shape joined after it could fill the opening again. The port spans x
    // 0.58 to 0.66, inside the slide's 0.3 to 0.7.
    return Cut(d, Box(p, {0.62f, 0.17f}, {0.04f, 0.006f}));                                   // ejection port
}

float M16(Vector2 p) {
    float d = Polygon(p, {{0.03f, 0.16f}, {0.23f, 0.18f}, {0.23f, 0.245f}, {0.04f, 0.31f}});   // fixed stock
    d = Union(d, Box(p, {0.33f, 0.2f}, {0.11f, 0.04f}, 0.008f));                            // receiver
    d = Union(d, Box(p, {0.33f, 0.128f}, {0.075f, 0.014f}, 0.006f));                        // carry handle
    // Two posts join the handle to the receiver: they span y 0.128 to 0.168, from inside the
    // handle down past the receiver's top at 0.16. The space between them stays open.
    d = Union(d, Box(p, {0.28f, 0.148f}, {0.012f, 0.02f}));
    d = Union(d, Box(p, {0.39f, 0.148f}, {0.012f, 0.02f}));
    d = Union(d, Box(p, {0.55f, 0.2f}, {0.11f, 0.03f}, 0.02f));                             // handguard
    d = Union(d, Box(p, {0.8f, 0.2f}, {0.15f, 0.008f}));                                    // barrel
    d = Union(d, Polygon(p, {{0.645f, 0.18f}, {0.67f, 0.125f}, {0.69f, 0.125f}, {0.7f, 0.18f}}));  // front sight
    d = Union(d, Polygon(p, {{0.26f, 0.23f}, {0.31f, 0.23f}, {0.29f, 0.34f}, {0.24f, 0.33f}}));    // grip
    d = Union(d, Polygon(p, {{0.36f, 0.23f}, {0.42f, 0.23f}, {0.45f, 0.41f}, {0.39f, 0.42f}}));    // magazine
    // The trigger guard, made as the pistol's is: the part of the ring below y = 0.24.
    return Union(d, Both(Ring(Circle(p, {0.335f, 0.25f}, 0.03f), 0.012f), 0.24f - p.y));
}

// The two stock rails run from x 0.1 to 0.3, into the butt plate at one end and the receiver at
// the other. Between them y 0.179 to 0.206 stays empty, which makes the stock read as an open
// frame.
float Mp5(Vector2 p) {
    float d = Box(p, {0.45f, 0.19f}, {0.17f, 0.045f}, 0.012f);                                // boxy receiver
    d = Union(d, Box(p, {0.2f, 0.17f}, {0.1f, 0.009f}));                                      // stock rails
    d = Union(d, Box(p, {0.2f, 0.215f}, {0.1f, 0.009f}));
    d = Union(d, Box(p, {0.1f, 0.195f}, {0.016f, 0.05f}, 0.006f));                            // butt plate
    d = Union(d, Box(p, {0.68f, 0.182f}, {0.08f, 0.013f}));                                   // barrel
    d = Union(d, Box(p, {0.58f, 0.225f}, {0.06f, 0.03f}, 0.016f));                            // handguard
    d = Union(d, Polygon(p, {{0.47f, 0.23f}, {0.52f, 0.23f}, {0.59f, 0.4f}, {0.54f, 0.42f}}));  // curved magazine
    d = Union(d, Polygon(p, {{0.33f, 0.23f}, {0.39f, 0.23f}, {0.37f, 0.35f}, {0.31f, 0.34f}}));  // grip
    d = Union(d, Box(p, {0.32f, 0.135f}, {0.016f, 0.014f}));                                  // sights
    return Union(d, Box(p, {0.6f, 0.135f}, {0.012f, 0.014f}));
}

float RiflePremium(Vector2 p) {
    float d = Polygon(p, {{0.02f, 0.15f}, {0.24f, 0.18f}, {0.24f, 0.26f}, {0.17f, 0.26f}, {0.12f, 0.34f}, {0.02f, 0.33f}});
    // The hole is cut while only the stock is drawn. The parts joined afterwards do not reach it,
    // so it stays open; a part moved over x 0.112 to 0.168 at that height would close it.
    d = Cut(d, Circle(p, {0.14f, 0.25f}, 0.028f));                                            // thumbhole stock
    d = Union(d, Box(p, {0.34f, 0.2f}, {0.1f, 0.035f}, 0.01f));                               // receiver
    d = Union(d, Box(p, {0.69f, 0.195f}, {0.26f, 0.01f}));                                    // long barrel
    d = Union(d, Box(p, {0.95f, 0.195f}, {0.02f, 0.018f}, 0.004f));                           // muzzle brake
    // The scope's tube is a capsule from x 0.26 to 0.46; the two larger circles after it widen its
    // ends into the lenses.
    d = Union(d, Segment(p, {0.26f, 0.11f}, {0.46f, 0.11f}, 0.022f));                         // scope
    d = Union(d, Circle(p, {0.23f, 0.11f}, 0.032f));
    d = Union(d, Circle(p, {0.49f, 0.11f}, 0.03f));
    d = Union(d, Box(p, {0.3f, 0.145f}, {0.01f, 0.022f}));                                    // mounts
    d = Union(d, Box(p, {0.42f, 0.145f}, {0.01f, 0.022f}));
    d = Union(d, Box(p, {0.38f, 0.26f}, {0.03f, 0.05f}, 0.006f));                             // box magazine
    return Union(d, Polygon(p, {{0.25f, 0.23f}, {0.3f, 0.23f}, {0.29f, 0.33f}, {0.24f, 0.32f}}));
}

// The barrel (y 0.16 to 0.19) and the tube magazine (from 0.204) leave a thin gap between them, so
// the two read as separate tubes.
float Shotgun(Vector2 p) {
    float d = Polygon(p, {{0.03f, 0.15f}, {0.21f, 0.175f}, {0.22f, 0.25f}, {0.04f, 0.34f}});   // heavy stock
    d = Union(d, Box(p, {0.3f, 0.2f}, {0.09f, 0.045f}, 0.012f));                              // receiver
    d = Union(d, Box(p, {0.66f, 0.175f}, {0.28f, 0.015f}));                                   // barrel
    d = Union(d, Box(p, {0.6f, 0.218f}, {0.22f, 0.014f}, 0.012f));                            // tube magazine
    d = Union(d, Polygon(p, {{0.2f, 0.22f}, {0.26f, 0.22f}, {0.25f, 0.31f}, {0.18f, 0.3f}}));   // grip
    d = Union(d, Both(Ring(Circle(p, {0.3f, 0.255f}, 0.032f), 0.012f), 0.245f - p.y));
    // The pump: a fat grip on the tube with grooves.
    float pump = Box(p, {0.56f, 0.218f}, {0.08f, 0.03f}, 0.02f);
    // Four grooves at x 0.515, 0.545, 0.575 and 0.605. Each runs from y 0.235 to 0.255, past the
    // pump's lower edge at 0.248, so it opens downwards as a notch. They are cut from the pump
    // alone, before it joins the gun.
    for (int i = 0; i < 4; ++i) pump = Cut(pump, Box(p, {0.515f + 0.03f * float(i), 0.245f}, {0.006f, 0.01f}));
    return Union(d, pump);
}


}  // namespace mark

// ---- the catalogue ---------------------------------------------------------
// One row per gun. Its floor-plan digit, its stored values and its sound are
// chosen here (a level's description may change the values); the premium
// rifle is the one a rewarded video pays for.
std::vector<GunKind>& Catalogue() {
    //                                                    damage range fire  mag spread reload
    //                                                    crack  lowpass thump from/to  s
    static std::vector<GunKind> guns = {
        {"Pistol01", '1', false, GunClassOf<Pistol01>(), {20, 40, 0.25f, 12, 0.3f, 1.2f},
         {0.14f, 6500, 190, 60, 0.16f}, 1, model::Pistol, "gun_pistol", mark::Pistol, false},
        {"M16", '2', false, GunClassOf<M16>(), {14, 80, 0.1f, 30, 0.8f, 1.8f},
         {0.12f, 5200, 140, 50, 0.14f}, 1, model::M16, "gun_m16", mark::M16, false},
        {"Mp5", '3', false, GunClassOf<Mp5>(), {10, 50, 0.07f, 30, 1.0f, 1.5f},
         {0.09f, 4200, 210, 80, 0.1f}, 1, model::Mp5, "gun_mp5", mark::Mp5, false},
        {"RiflePremium", '5', true, GunClassOf<RiflePremium>(), {18, 100, 0.12f, 30, 0.6f, 1.8f},
         {0.2f, 3600, 110, 40, 0.2f}, 1, model::RiflePremium, "gun_rifle_premium", mark::RiflePremium, true},
        // The heavy gun kicks twice as far.
        {"Shotgun", '4', false, GunClassOf<Shotgun>(), {12, 25, 0.9f, 6, 1.6f, 2.2f},
         {0.35f, 2400, 80, 30, 0.3f}, 2, model::Shotgun, "gun_shotgun", mark::Shotgun, false},
    };
    // Handed out by reference so that AddGun and RemoveGun can change it. Either may move the rows
    // in memory: a span from Guns or a pointer from FindGun or GunOnMap must not be kept across
    // such a call.
    return guns;
}

// Adds `clip` into `samples` from `at` seconds on (cut at the end).
void MixInto(std::vector<float>& samples, const AudioClip& clip, float at) {
    // The start is counted at the clip's own sample rate, so `samples` has to be at that rate too;
    // here both sides use the synthesiser's default. With no channel count in the sum, both are
    // taken to be mono.
    const std::size_t start = std::size_t(at * float(clip.SampleRate()));
    // The second test drops what would run past the buffer; a start beyond its end adds nothing.
    // The values are summed without a limit, so overlapping clips have to be quiet enough
    // together.
    for (std::size_t i = 0; i < clip.Samples().size() && start + i < samples.size(); ++i)
        samples[start + i] += clip.Samples()[i];
}

// Switching guns: the one in hand lowered (a soft rustle of cloth), the
// other brought up and seated in the grip (a bright metal clack with a short
// ring), then its safety (a small click). 0.35 s, quieter than any shot.
std::shared_ptr<AudioClip> SwitchSound() {
    // The seeds differ so that the three noises are not the same noise filtered three ways.
    const NoiseSettings rustle{0.14f, 0.22f, 900, {0.02f, 0.05f, 0.4f, 0.06f}, 41};
    const NoiseSettings clack{0.045f, 0.5f, 5200, {0.001f, 0.012f, 0.25f, 0.025f}, 42};
    const NoiseSettings safety{0.025f, 0.3f, 7000, {0.001f, 0.008f, 0.2f, 0.012f}, 43};
    ToneSettings ring;
    ring.waveform = Waveform::Triangle;
    ring.frequency = 1850;
    ring.endFrequency = 1600;
    ring.seconds = 0.09f;
    ring.amplitude = 0.14f;
    ring.envelope = {0.001f, 0.02f, 0.3f, 0.06f};
    // The buffer starts silent and fixes the length of the whole sound. The clack and the ring
    // start together at 0.16 s, the ring is over by 0.25 s, and the safety's click follows at 0.26
    // s.
    std::vector<float> samples(std::size_t(AudioSynth::kDefaultSampleRate * 0.35f), 0.0f);
    MixInto(samples, *AudioSynth::Noise("rustle", rustle), 0.0f);
    MixInto(samples, *AudioSynth::Noise("clack", clack), 0.16f);
    MixInto(samples, *AudioSynth::Tone("ring", ring), 0.16f);
    MixInto(samples, *AudioSynth::Noise("safety", safety), 0.26f);
    return AudioClip::Create(std::string(kSwitchSound), std::move(samples), 1, AudioSynth::kDefaultSampleRate);
}

// Makes two shots and a reload for each gun, then the click and the switch sound that all guns
// share. It reads the catalogue when it runs: a gun added later gets its sounds from another run,
// which BuildGun asks for when that gun's shot clip is missing.
void AddSounds(AudioSystem& audio) {
    const std::span<const GunKind> guns = Guns();
    for (std::size_t index = 0; index < guns.size(); ++index) {
        const GunKind& gun = guns[index];
        const ShotSound& t = gun.sound;
        for (int variant = 0; variant < 2; ++variant) {
            NoiseSettings crack;
            crack.seconds = t.crackSeconds;
            crack.amplitude = 0.8f;
            // The second variant is a little duller and lower, so that repeated shots do not sound
            // identical. For the M16 the crack's low-pass falls from 5200 to 4420 and the thump
            // starts at 130.2 instead of 140; both thumps end at the same frequency.
            crack.lowPass = t.crackLowPass * (variant ? 0.85f : 1.0f);
            // The envelope's later times are fractions of the crack's length, so a long crack
            // fades in proportion: 0.036 and 0.06 s for the M16's 0.12 s. The thump's envelope is
            // built the same way.
            crack.envelope = {0.001f, t.crackSeconds * 0.3f, 0.25f, t.crackSeconds * 0.5f};
            // Steps of 7 per gun leave room for the two variants, so no two shots share a seed: 17
            // and 18 for the first gun, 24 and 25 for the second. The seed follows the gun's place
            // in the catalogue, so reordering the rows changes the noise.
            crack.seed = std::uint32_t(17 + int(index) * 7 + variant);
            ToneSettings thump;
            thump.waveform = Waveform::Sine;
            thump.frequency = t.thumpFrom * (variant ? 0.93f : 1.0f);
            thump.endFrequency = t.thumpTo;
            thump.seconds = t.thumpSeconds;
            thump.amplitude = 0.7f;
            thump.envelope = {0.002f, t.thumpSeconds * 0.4f, 0.3f, t.thumpSeconds * 0.5f};
            const std::string name = AssetName(gun, variant ? "Shot B" : "Shot A");
            const std::shared_ptr<AudioClip> parts[] = {AudioSynth::Noise(name + " crack", crack),
                                                        AudioSynth::Tone(name + " thump", thump)};
            // Crack and thump become one clip under the name BuildGun looks up; the names of the
            // two layers serve only in the making.
            audio.AddClip(AudioSynth::Layer(name, parts));
        }
        // Reload: the magazine out (a dull knock), then in (a sharper clack).
        NoiseSettings out{0.06f, 0.4f, 1500, {0.001f, 0.02f, 0.2f, 0.03f}, 5};
        NoiseSettings in{0.05f, 0.5f, 4000, {0.001f, 0.015f, 0.2f, 0.03f}, 6};
        const std::shared_ptr<AudioClip> knock = AudioSynth::Noise("knock", out);
        const std::shared_ptr<AudioClip> clack = AudioSynth::Noise("clack", in);
        const float reload = gun.values.reloadSeconds;
        // The same fraction at which the reload clip in AddClips has the magazine back in place,
        // so the clack falls as it seats: 1.08 s into the M16's 1.8 s. Change the two together.
        const float gap = reload * 0.6f;
        // As long as the reload itself, so sound and animation end together. The knock comes at a
        // fixed 0.1 s, whatever the length.
        std::vector<float> samples(std::size_t(AudioSynth::kDefaultSampleRate * reload), 0.0f);
        MixInto(samples, *knock, 0.1f);
        MixInto(samples, *clack, gap);
        audio.AddClip(AudioClip::Create(AssetName(gun, "Reload"), std::move(samples), 1,
                                        AudioSynth::kDefaultSampleRate));
    }
    ToneSettings click;
    click.waveform = Waveform::Square;
    click.frequency = 2200;
    click.seconds = 0.03f;
    click.amplitude = 0.3f;
    click.envelope = {0.001f, 0.01f, 0.1f, 0.015f};
    audio.AddClip(AudioSynth::Tone(kClick, click));
    audio.AddClip(SwitchSound());
}

// Makes three clips per gun (idle, shot, reload) from its catalogue values, and one flash clip for
// all. The paths in them start at the gun's object, where BuildGun puts the animation player, so
// they depend on the names BuildModel and the model functions give.
void AddClips(ClipLibrary& library) {
    for (const GunKind& gun : Guns()) {
        const GunValues& t = gun.values;
        // Scales how far a shot throws the gun: at 1 it goes 4 cm back and turns 6 degrees, at the
        // shotgun's 2 it goes 8 cm back and turns 12.
        const float kick = gun.recoil;
        // A slow sink of 4 mm and back. The first and last keys are equal, so the repeat shows no
        // jump.
        library.Add(ClipBuilder(AssetName(gun, "Idle"), 3.0f, true)
                        .Position("Model", 0, {0, 0, 0})
                        .Position("Model", 1.5f, {0, -0.004f, 0})
                        .Position("Model", 3.0f, {0, 0, 0})
                        .Build());
        // The kick is over in 0.03 s and the rest of the clip brings the gun back. The length is
        // the time between shots but at least 0.2 s, or a fast gun would snap back: the M16 at 0.1
        // s gets 0.2, the shotgun 0.9. The last keys repeat the same expression so that they fall
        // on the clip's end.
        library.Add(ClipBuilder(AssetName(gun, "Shot"), std::max(0.2f, t.fireRateTime))
                        .Shape(KeyShape::Linear)
                        .Position("Model", 0, {0, 0, 0})
                        .Rotation("Model", 0, {0, 0, 0})
                        .Position("Model", 0.03f, {0, 0.008f * kick, -0.04f * kick})
                        .Rotation("Model", 0.03f, {-6 * kick, 0, 0})
                        .Shape(KeyShape::Smooth)
                        .Position("Model", std::max(0.2f, t.fireRateTime), {0, 0, 0})
                        .Rotation("Model", std::max(0.2f, t.fireRateTime), {0, 0, 0})
                        .Build());
        const float r = t.reloadSeconds;
        // The gun tilts by 0.2 of the time and stays tilted until 0.8; within that the magazine
        // drops, stays away from 0.3 to 0.45 and is back at 0.6. For the M16's 1.8 s that is out
        // by 0.54, away until 0.81 and in at 1.08 s. The "End" marker at the very end is what
        // BuildGun ties to FinishReloading, so without it the gun would not be readied by the
        // animation.
        library.Add(ClipBuilder(AssetName(gun, "Reload"), r)
                        .Shape(KeyShape::Smooth)
                        .Rotation("Model", 0, {0, 0, 0})
                        .Rotation("Model", r * 0.2f, {10, 0, -20})
                        .Rotation("Model", r * 0.8f, {10, 0, -20})
                        .Rotation("Model", r, {0, 0, 0})
                        .Shape(KeyShape::Flat)
                        .Position("Model/Magazine", 0, {0, 0, 0})
                        .Position("Model/Magazine", r * 0.3f, {0, -0.25f, 0})
                        .Position("Model/Magazine", r * 0.45f, {0, -0.25f, 0})
                        .Position("Model/Magazine", r * 0.6f, {0, 0, 0})
                        .Marker("End", r)
                        .Build());
    }
    // The flash: full size for three frames at 60 fps, then gone.
    library.Add(ClipBuilder(kMuzzleFlashClip, 0.06f)
                    .Shape(KeyShape::Linear)
                    .Scale("", 0, {1, 1, 1.6f})
                    .Scale("", 0.05f, {1, 1, 1.6f})
                    .Scale("", 0.05f, {0, 0, 0})
                    .Scale("", 0.06f, {0, 0, 0})
                    .Build());
}

}  // namespace

// A view of the live catalogue, not a copy; it holds only until the next AddGun or RemoveGun.
std::span<const GunKind> Guns() { return Catalogue(); }

// Null for an unknown name; the match is exact, case included. GunNamed is the variant for callers
// that cannot go on without the gun.
const GunKind* FindGun(std::string_view name) {
    for (const GunKind& gun : Catalogue())
        if (gun.name == name) return &gun;
    return nullptr;
}

// Null when no gun has the digit, so a caller can try any character of a floor plan. AddGun keeps
// digits unique, so there is at most one match.
const GunKind* GunOnMap(char digit) {
    for (const GunKind& gun : Catalogue())
        if (gun.mapDigit == digit) return &gun;
    return nullptr;
}

// Throws instead of returning null, with the name in the message, so that a misspelt gun shows up
// where it is asked for.
const GunKind& GunNamed(std::string_view name) {
    if (const GunKind* gun = FindGun(name)) return *gun;
    throw std::out_of_range("no gun \"" + std::string(name) + "\" in the catalogue");
}

// All checks come before the catalogue is touched, so a refused gun leaves it as it was. They keep
// names and digits unique, which FindGun and GunOnMap rely on, since both stop at the first match.
// With the five built-in guns in place, the digits 6 to 9 are free.
void AddGun(const GunKind& kind) {
    if (kind.mapDigit < '1' || kind.mapDigit > '9')
        throw std::invalid_argument(std::string(kind.name) + ": its floor-plan digit is not one from 1 to 9");
    if (FindGun(kind.name)) throw std::invalid_argument(std::string(kind.name) + ": a gun of that name exists");
    if (GunOnMap(kind.mapDigit))
        throw std::invalid_argument(std::string(kind.name) + ": floor-plan digit " + kind.mapDigit + " is taken");
    Catalogue().push_back(kind);
}

// Does nothing when no gun has the name, and makes the gun's digit free again. The built-in guns
// can be removed as well.
void RemoveGun(std::string_view name) {
    std::erase_if(Catalogue(), [name](const GunKind& gun) { return gun.name == name; });
}

// Registers each gun's component under its catalogue name. It covers the guns in the catalogue at
// the time of the call, so AddGun has to come first.
void RegisterGunComponents(ComponentRegistry& registry) {
    for (const GunKind& gun : Catalogue()) gun.type.registerAs(registry, std::string(gun.name));
}

SceneObject& Block(SceneObject& parent, const char* name, Vector3 size, Finish finish, Vector3 position,
                   Vector3 euler) {
    return Part(parent, name, MakeBox(size), MaterialOf(finish), position, euler);
}

SceneObject& Tube(SceneObject& parent, const char* name, float radius, float length, Finish finish,
                  Vector3 position) {
    // The cylinder is made standing along y; the quarter turn about x lays it along z, the
    // direction of the barrel. That is why Tube takes no turn of its own.
    return Part(parent, name, MakeCylinder(radius, length, 10), MaterialOf(finish), position, {90, 0, 0});
}

void AddWeaponAssets(Engine& engine) {
    // The guns' sounds are synthesised aside, like the creature's: the set-up
    // (and the window's start, which waits for it) does not wait for them;
    // the first look-up of one does.
    AudioSystem::Of(engine).AddClipsAside(&AddSounds);
    // Added at once, unlike the sounds: BuildGun tests for the shot clip to tell whether the
    // assets exist, so the clips have to be in the library when this returns.
    AddClips(ClipLibrary::Of(engine));
}

// The flash hangs below "Model", so it follows the gun's kick and sway.
void BuildModel(SceneObject& gunObject, const GunKind& gun) {
    SceneObject& model = gunObject.CreateChild("Model");
    const Vector3 muzzle = gun.model(model);
    SceneObject& flash = Part(model, "Muzzle Flash", MakeSphere(0.04f, 8), Materials().flash, muzzle);
    // Scaled to nothing, so the flash is unseen until its clip plays; that clip also ends at scale
    // 0, which hides it again.
    flash.GetTransform().SetLocalScale(VectorZero());
}

// Returns the weapon component on a new child of the camera, fully wired but still inactive. The
// order matters: the model comes before the flash is looked up, and the audio source and animation
// players before the weapon that points to them.
WeaponBase& BuildGun(SceneObject& camera, const GunKind& gun, std::shared_ptr<Item> ammunition) {
    Engine& engine = Engine::Get();
    if (!ClipLibrary::Of(engine).Contains(AssetName(gun, "Shot"))) AddWeaponAssets(engine);
    const GunValues& t = gun.values;

    SceneObject& o = camera.CreateChild(std::string(gun.name));
    // Hidden before anything is attached: the gun is created when first taken in hand.
    o.SetActive(false);
    o.GetTransform().SetLocalPosition(kHandOffset);
    BuildModel(o, gun);

    auto& audio = o.AddComponent<AudioSource>();
    audio.playOnAwake = false;
    audio.spatialBlend = 0;
    auto& anim = o.AddComponent<AnimationPlayer>();
    // Dereferenced without a test: BuildModel has just made this child, and the path must match
    // the names given there.
    SceneObject& flashObject = *o.FindChild("Model/Muzzle Flash");
    // The flash has its own player, so its clip runs beside the gun's shot clip. Its path "" means
    // the object this player sits on.
    auto& flash = flashObject.AddComponent<AnimationPlayer>();
    TriggerRule& rule = flash.triggers.emplace_back();
    rule.trigger = "Shot";
    rule.play.clip = kMuzzleFlashClip;
    // No blend-in: the clip lasts 0.06 s in all, and a fade would take up much of the time the
    // flash is at full size.
    rule.play.fadeDuration = 0;

    WeaponBase& w = gun.type.add(o);
    // The numbers are copied, so a later change to the catalogue row does not reach a gun already
    // built.
    w.damage = t.damage;
    w.range = t.range;
    w.fireRateTime = t.fireRateTime;
    w.maxAmmo = t.maxAmmo;
    w.inaccuracyDistance = t.inaccuracyDistance;
    w.bulletObject = std::move(ammunition);
    w.layerMask = LayerMask({"EnemyHitBox"});
    w.reloadingAmmo = false;
    // Plain pointers to components on this object and its flash child; they hold as long as the
    // gun's object keeps those components.
    w.animationPlayer = &anim;
    w.muzzleFlashEffect = &flash;
    w.idleClip = {AssetName(gun, "Idle"), 0.2f};
    w.shotClip = {AssetName(gun, "Shot"), 0.03f};
    w.reloadClip = {AssetName(gun, "Reload"), 0.1f};
    w.audioS = &audio;
    AudioSystem& sounds = AudioSystem::Of(engine);
    // The first of these look-ups is where the wait for the synthesised sounds falls, if they are
    // not ready yet.
    w.shotClips = {sounds.FindClip(AssetName(gun, "Shot A")), sounds.FindClip(AssetName(gun, "Shot B"))};
    w.reloadingClip = sounds.FindClip(AssetName(gun, "Reload"));
    w.noAmmo = sounds.FindClip(kClick);
    // The end of the reload animation readies the gun.
    anim.AddMarkerEvent(AssetName(gun, "Reload"), "End", Bind(&w, &WeaponBase::FinishReloading));
    // The weapon manager on the camera, if it is there, switches to the
    // guns' sound unless its source has one of its own.
    if (camera.GetComponent<WeaponManager>())
        if (AudioSource* switching = camera.GetComponent<AudioSource>(); switching && !switching->clip)
            switching->clip = sounds.FindClip(std::string(kSwitchSound));
    return w;
}

}  // namespace weapon_models
