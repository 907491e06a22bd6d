#include "audio/surface_footsteps.h"

#include <string>
#include <vector>

#include "audio/footstep_asset.h"
#include "platform/audio/audio_synth.h"

namespace surface_footsteps {

namespace {

using engine::AudioClip;
using engine::AudioSynth;
using engine::Envelope;
using engine::NoiseSettings;
using engine::ToneSettings;
using engine::Waveform;

using Clip = std::shared_ptr<AudioClip>;

// A percussive shape: a sharp rise, then a fall to silence over `decay`.
Envelope Hit(float decay) { return {0.002f, decay, 0.0f, 0.01f}; }

Clip Burst(const std::string& name, float seconds, float amplitude, float lowPass, std::uint32_t seed) {
    return AudioSynth::Noise(name, NoiseSettings{.seconds = seconds, .amplitude = amplitude, .lowPass = lowPass,
                                                 .envelope = Hit(seconds * 0.8f), .seed = seed});
}

Clip Ring(const std::string& name, Waveform w, float from, float to, float seconds, float amplitude) {
    return AudioSynth::Tone(name, ToneSettings{.waveform = w, .frequency = from, .endFrequency = to, .seconds = seconds,
                                               .amplitude = amplitude, .envelope = Hit(seconds * 0.9f)});
}

Clip Mix(const std::string& name, std::vector<Clip> parts) { return AudioSynth::Layer(name, parts); }

// One step on the surface, variant 0..2 (each variant its own noise and a
// slightly different pitch, so a walk does not sound like a loop).
Clip Step(const std::string& surface, int variant) {
    const std::string name = "Footstep" + surface + std::to_string(variant + 1);
    const auto seed = std::uint32_t(100 + variant);
    const float shift = 1.0f + 0.06f * float(variant - 1);
    if (surface == "Carpet")  // a soft, dull brush
        return Burst(name, 0.09f, 0.3f, 450 * shift, seed);
    if (surface == "Tile")  // a hard click over a short hiss
        return Mix(name, {Burst(name + "Hiss", 0.05f, 0.3f, 0, seed),
                          Ring(name + "Click", Waveform::Triangle, 2400 * shift, 1800 * shift, 0.025f, 0.25f)});
    if (surface == "Metal")  // a clank that rings on
        return Mix(name, {Burst(name + "Hit", 0.04f, 0.35f, 3500, seed),
                          Ring(name + "Ring", Waveform::Triangle, 410 * shift, 400 * shift, 0.28f, 0.22f),
                          Ring(name + "Overtone", Waveform::Sine, 1130 * shift, 1100 * shift, 0.18f, 0.12f)});
    if (surface == "Grating")  // a light clank with the mesh rattling on
        return Mix(name, {Burst(name + "Hit", 0.03f, 0.3f, 4500, seed),
                          Ring(name + "Buzz", Waveform::Square, 230 * shift, 215 * shift, 0.12f, 0.08f),
                          Burst(name + "Rattle", 0.14f, 0.12f, 6000, seed + 10)});
    if (surface == "Wood")  // a hollow knock
        return Mix(name, {Burst(name + "Knock", 0.05f, 0.3f, 1200 * shift, seed),
                          Ring(name + "Body", Waveform::Sine, 180 * shift, 150 * shift, 0.1f, 0.3f),
                          Ring(name + "Board", Waveform::Triangle, 420 * shift, 400 * shift, 0.04f, 0.1f)});
    if (surface == "Rungs")  // a bright tap on a thin bar
        return Mix(name, {Burst(name + "Tap", 0.02f, 0.25f, 4000, seed),
                          Ring(name + "Ring", Waveform::Triangle, 880 * shift, 860 * shift, 0.15f, 0.16f)});
    if (surface == "Fabric")  // hardly a sound: a muffled press
        return Burst(name, 0.1f, 0.2f, 300 * shift, seed);
    // Concrete: a gritty scuff over a low thud.
    return Mix(name, {Burst(name + "Grit", 0.08f, 0.4f, 1600 * shift, seed),
                      Ring(name + "Thud", Waveform::Sine, 95 * shift, 60 * shift, 0.07f, 0.35f)});
}

Kestrum::FootstepAsset::Data Record(const std::string& surface, int index) {
    Kestrum::FootstepAsset::Data d;
    d.name = surface;
    for (int v = 0; v < 3; ++v) d.footstepClips.push_back(Step(surface, v));
    const auto seed = std::uint32_t(200 + index);
    const bool soft = surface == "Carpet" || surface == "Fabric";
    d.jumpingClips.push_back(Burst("Jump" + surface, 0.12f, soft ? 0.25f : 0.35f, soft ? 600 : 1400, seed));
    d.landingClips.push_back(Mix("Landing" + surface,
                                 {Burst("Landing" + surface + "Noise", 0.1f, soft ? 0.3f : 0.45f, soft ? 500 : 1800, seed),
                                  Ring("Landing" + surface + "Thump", Waveform::Sine, 80, 45, 0.16f, 0.5f)}));
    return d;
}

}  // namespace

std::shared_ptr<Kestrum::FootstepAsset> MakeAsset() {
    auto asset = std::make_shared<Kestrum::FootstepAsset>();
    asset->defaultFootstepsName = kDefaultSurface;
    for (std::size_t i = 0; i < kSurfaces.size(); ++i) asset->footsteps.push_back(Record(kSurfaces[i], int(i)));
    return asset;
}

void Register() { Kestrum::FootstepAsset::Register(kAssetName, MakeAsset()); }

}  // namespace surface_footsteps
