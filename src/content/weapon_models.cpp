#include "content/weapon_models.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

constexpr std::array<Gun, 5> kGuns = {Gun::Pistol01, Gun::M16, Gun::Mp5, Gun::RiflePremium, Gun::Shotgun};
constexpr const char* kMuzzleFlashClip = "Gun Muzzle Flash";
constexpr const char* kClick = "Gun Empty Click";
// Where a gun sits in the view, m from the camera: right, down, ahead.
const Vector3 kHandOffset(0.18f, -0.2f, 0.4f);

// What sets one gun apart: its stored values and its sound.
struct GunTable {
    int damage;
    float range;         // m
    float fireRateTime;  // s between shots
    int maxAmmo;
    float inaccuracy;  // m of spread at the full range
    float reloadSeconds;
    // The shot: a crack of filtered noise over a falling thump.
    float crackSeconds, crackLowPass, thumpFrom, thumpTo, thumpSeconds;
};

const GunTable& TableOf(Gun gun) {
    static const GunTable pistol{20, 40, 0.25f, 12, 0.3f, 1.2f, 0.14f, 6500, 190, 60, 0.16f};
    static const GunTable m16{14, 80, 0.1f, 30, 0.8f, 1.8f, 0.12f, 5200, 140, 50, 0.14f};
    static const GunTable mp5{10, 50, 0.07f, 30, 1.0f, 1.5f, 0.09f, 4200, 210, 80, 0.1f};
    static const GunTable premium{18, 100, 0.12f, 30, 0.6f, 1.8f, 0.2f, 3600, 110, 40, 0.2f};
    static const GunTable shotgun{12, 25, 0.9f, 6, 1.6f, 2.2f, 0.35f, 2400, 80, 30, 0.3f};
    switch (gun) {
        case Gun::Pistol01: return pistol;
        case Gun::M16: return m16;
        case Gun::Mp5: return mp5;
        case Gun::RiflePremium: return premium;
        case Gun::Shotgun: return shotgun;
    }
    return pistol;
}

std::string AssetName(Gun gun, const char* what) { return std::string(GunName(gun)) + " " + what; }

struct Looks {
    std::shared_ptr<Material> metal, polymer, wood, flash;
};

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
    SceneObject& p = parent.CreateChild(name);
    p.GetTransform().SetLocalPositionAndRotation(position, Euler(euler));
    auto& r = p.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>(std::move(mesh));
    r.materials = {material};
    return p;
}
SceneObject& Block(SceneObject& parent, const char* name, Vector3 size, const std::shared_ptr<Material>& m,
                   Vector3 position, Vector3 euler = Vector3(0.0f)) {
    return Part(parent, name, MakeBox(size), m, position, euler);
}
// A round part along z (barrels, the pump).
SceneObject& Tube(SceneObject& parent, const char* name, float radius, float length,
                  const std::shared_ptr<Material>& m, Vector3 position) {
    return Part(parent, name, MakeCylinder(radius, length, 10), m, position, {90, 0, 0});
}

// The parts of each gun, about the grip at the model's origin, barrel along +z.
// Returns where the muzzle is.
Vector3 BuildParts(SceneObject& model, Gun gun) {
    const Looks& l = Materials();
    switch (gun) {
        case Gun::Pistol01:
            Block(model, "Slide", {0.035f, 0.035f, 0.19f}, l.metal, {0, 0.03f, 0.05f});
            Block(model, "Frame", {0.03f, 0.02f, 0.15f}, l.polymer, {0, 0.005f, 0.04f});
            Block(model, "Grip", {0.03f, 0.11f, 0.045f}, l.polymer, {0, -0.05f, -0.01f}, {-12, 0, 0});
            return {0, 0.03f, 0.15f};
        case Gun::M16:
            Block(model, "Receiver", {0.045f, 0.07f, 0.3f}, l.metal, {0, 0.02f, 0.08f});
            Block(model, "Carry Handle", {0.02f, 0.03f, 0.14f}, l.metal, {0, 0.07f, 0.06f});
            Tube(model, "Handguard", 0.025f, 0.22f, l.polymer, {0, 0.02f, 0.34f});
            Tube(model, "Barrel", 0.009f, 0.2f, l.metal, {0, 0.02f, 0.55f});
            Block(model, "Stock", {0.04f, 0.08f, 0.26f}, l.polymer, {0, -0.01f, -0.2f});
            Block(model, "Grip", {0.03f, 0.09f, 0.04f}, l.polymer, {0, -0.05f, 0}, {-15, 0, 0});
            return {0, 0.02f, 0.65f};
        case Gun::Mp5:
            Block(model, "Receiver", {0.05f, 0.075f, 0.26f}, l.metal, {0, 0.02f, 0.07f});
            Block(model, "Handguard", {0.055f, 0.05f, 0.12f}, l.polymer, {0, 0.01f, 0.26f});
            Tube(model, "Barrel", 0.01f, 0.06f, l.metal, {0, 0.02f, 0.35f});
            Block(model, "Stock", {0.04f, 0.05f, 0.12f}, l.polymer, {0, 0.01f, -0.12f});
            Block(model, "Grip", {0.03f, 0.09f, 0.04f}, l.polymer, {0, -0.05f, 0}, {-15, 0, 0});
            return {0, 0.02f, 0.38f};
        case Gun::RiflePremium:
            Block(model, "Receiver", {0.05f, 0.065f, 0.34f}, l.metal, {0, 0.02f, 0.1f});
            Block(model, "Scope", {0.035f, 0.035f, 0.18f}, l.polymer, {0, 0.075f, 0.08f});
            Tube(model, "Barrel", 0.011f, 0.32f, l.metal, {0, 0.02f, 0.43f});
            Block(model, "Stock", {0.045f, 0.1f, 0.3f}, l.wood, {0, -0.02f, -0.22f}, {6, 0, 0});
            Block(model, "Grip", {0.03f, 0.09f, 0.04f}, l.wood, {0, -0.05f, 0}, {-15, 0, 0});
            return {0, 0.02f, 0.6f};
        case Gun::Shotgun:
            Block(model, "Receiver", {0.055f, 0.07f, 0.24f}, l.metal, {0, 0.02f, 0.06f});
            Tube(model, "Barrel", 0.018f, 0.5f, l.metal, {0, 0.035f, 0.42f});
            Tube(model, "Magazine Tube", 0.014f, 0.4f, l.metal, {0, 0.0f, 0.38f});
            Tube(model, "Pump", 0.025f, 0.16f, l.wood, {0, 0.0f, 0.34f});
            Block(model, "Stock", {0.05f, 0.1f, 0.3f}, l.wood, {0, -0.02f, -0.22f}, {8, 0, 0});
            return {0, 0.035f, 0.68f};
    }
    return {0, 0, 0};
}

// The part that drops on a reload; the shotgun's shells go in through its
// loading port, so its "magazine" is a shell.
void BuildMagazine(SceneObject& model, Gun gun) {
    const Looks& l = Materials();
    switch (gun) {
        case Gun::Pistol01:
            Block(model, "Magazine", {0.022f, 0.09f, 0.032f}, l.metal, {0, -0.06f, -0.01f}, {-12, 0, 0});
            return;
        case Gun::M16:
        case Gun::RiflePremium:
            Block(model, "Magazine", {0.025f, 0.14f, 0.05f}, l.metal, {0, -0.07f, 0.12f}, {10, 0, 0});
            return;
        case Gun::Mp5:
            Block(model, "Magazine", {0.022f, 0.13f, 0.035f}, l.metal, {0, -0.07f, 0.12f}, {14, 0, 0});
            return;
        case Gun::Shotgun:
            Tube(model, "Magazine", 0.011f, 0.06f, l.wood, {0, -0.03f, 0.05f});
            return;
    }
}

// Adds `clip` into `samples` from `at` seconds on (cut at the end).
void MixInto(std::vector<float>& samples, const AudioClip& clip, float at) {
    const std::size_t start = std::size_t(at * float(clip.SampleRate()));
    for (std::size_t i = 0; i < clip.Samples().size() && start + i < samples.size(); ++i)
        samples[start + i] += clip.Samples()[i];
}

// Switching guns: the one in hand lowered (a soft rustle of cloth), the
// other brought up and seated in the grip (a bright metal clack with a short
// ring), then its safety (a small click). 0.35 s, quieter than any shot.
std::shared_ptr<AudioClip> SwitchSound() {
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
    std::vector<float> samples(std::size_t(AudioSynth::kDefaultSampleRate * 0.35f), 0.0f);
    MixInto(samples, *AudioSynth::Noise("rustle", rustle), 0.0f);
    MixInto(samples, *AudioSynth::Noise("clack", clack), 0.16f);
    MixInto(samples, *AudioSynth::Tone("ring", ring), 0.16f);
    MixInto(samples, *AudioSynth::Noise("safety", safety), 0.26f);
    return AudioClip::Create(std::string(kSwitchSound), std::move(samples), 1, AudioSynth::kDefaultSampleRate);
}

void AddSounds(AudioSystem& audio) {
    for (Gun gun : kGuns) {
        const GunTable& t = TableOf(gun);
        for (int variant = 0; variant < 2; ++variant) {
            NoiseSettings crack;
            crack.seconds = t.crackSeconds;
            crack.amplitude = 0.8f;
            crack.lowPass = t.crackLowPass * (variant ? 0.85f : 1.0f);
            crack.envelope = {0.001f, t.crackSeconds * 0.3f, 0.25f, t.crackSeconds * 0.5f};
            crack.seed = std::uint32_t(17 + int(gun) * 7 + variant);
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
            audio.AddClip(AudioSynth::Layer(name, parts));
        }
        // Reload: the magazine out (a dull knock), then in (a sharper clack).
        NoiseSettings out{0.06f, 0.4f, 1500, {0.001f, 0.02f, 0.2f, 0.03f}, 5};
        NoiseSettings in{0.05f, 0.5f, 4000, {0.001f, 0.015f, 0.2f, 0.03f}, 6};
        const std::shared_ptr<AudioClip> knock = AudioSynth::Noise("knock", out);
        const std::shared_ptr<AudioClip> clack = AudioSynth::Noise("clack", in);
        const float gap = t.reloadSeconds * 0.6f;
        std::vector<float> samples(std::size_t(AudioSynth::kDefaultSampleRate * t.reloadSeconds), 0.0f);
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

void AddClips(ClipLibrary& library) {
    for (Gun gun : kGuns) {
        const GunTable& t = TableOf(gun);
        const float kick = gun == Gun::Shotgun ? 2.0f : 1.0f;
        library.Add(ClipBuilder(AssetName(gun, "Idle"), 3.0f, true)
                        .Position("Model", 0, {0, 0, 0})
                        .Position("Model", 1.5f, {0, -0.004f, 0})
                        .Position("Model", 3.0f, {0, 0, 0})
                        .Build());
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

WeaponBase& AddGunComponent(SceneObject& o, Gun gun) {
    switch (gun) {
        case Gun::Pistol01: return o.AddComponent<Pistol01>();
        case Gun::M16: return o.AddComponent<M16>();
        case Gun::Mp5: return o.AddComponent<Mp5>();
        case Gun::RiflePremium: return o.AddComponent<RiflePremium>();
        case Gun::Shotgun: return o.AddComponent<Shotgun>();
    }
    return o.AddComponent<Pistol01>();
}

}  // namespace

std::string_view GunName(Gun gun) {
    switch (gun) {
        case Gun::Pistol01: return "Pistol01";
        case Gun::M16: return "M16";
        case Gun::Mp5: return "Mp5";
        case Gun::RiflePremium: return "RiflePremium";
        case Gun::Shotgun: return "Shotgun";
    }
    return "Pistol01";
}

void AddWeaponAssets(Engine& engine) {
    AddSounds(AudioSystem::Of(engine));
    AddClips(ClipLibrary::Of(engine));
}

void BuildModel(SceneObject& gunObject, Gun gun) {
    SceneObject& model = gunObject.CreateChild("Model");
    const Vector3 muzzle = BuildParts(model, gun);
    BuildMagazine(model, gun);
    SceneObject& flash = Part(model, "Muzzle Flash", MakeSphere(0.04f, 8), Materials().flash, muzzle);
    flash.GetTransform().SetLocalScale(VectorZero());
}

WeaponBase& BuildGun(SceneObject& camera, Gun gun, std::shared_ptr<Item> ammunition) {
    Engine& engine = Engine::Get();
    if (!ClipLibrary::Of(engine).Contains(AssetName(gun, "Shot"))) AddWeaponAssets(engine);
    const GunTable& t = TableOf(gun);

    SceneObject& o = camera.CreateChild(std::string(GunName(gun)));
    // Hidden before anything is attached: the gun is created when first taken in hand.
    o.SetActive(false);
    o.GetTransform().SetLocalPosition(kHandOffset);
    BuildModel(o, gun);

    auto& audio = o.AddComponent<AudioSource>();
    audio.playOnAwake = false;
    audio.spatialBlend = 0;
    auto& anim = o.AddComponent<AnimationPlayer>();
    SceneObject& flashObject = *o.FindChild("Model/Muzzle Flash");
    auto& flash = flashObject.AddComponent<AnimationPlayer>();
    TriggerRule& rule = flash.triggers.emplace_back();
    rule.trigger = "Shot";
    rule.play.clip = kMuzzleFlashClip;
    rule.play.fadeDuration = 0;

    WeaponBase& w = AddGunComponent(o, gun);
    w.damage = t.damage;
    w.range = t.range;
    w.fireRateTime = t.fireRateTime;
    w.maxAmmo = t.maxAmmo;
    w.inaccuracyDistance = t.inaccuracy;
    w.bulletObject = std::move(ammunition);
    w.layerMask = LayerMask({"EnemyHitBox"});
    w.reloadingAmmo = false;
    w.animationPlayer = &anim;
    w.muzzleFlashEffect = &flash;
    w.idleClip = {AssetName(gun, "Idle"), 0.2f};
    w.shotClip = {AssetName(gun, "Shot"), 0.03f};
    w.reloadClip = {AssetName(gun, "Reload"), 0.1f};
    w.audioS = &audio;
    AudioSystem& sounds = AudioSystem::Of(engine);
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
