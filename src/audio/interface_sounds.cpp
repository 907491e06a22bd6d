#include "audio/interface_sounds.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"

namespace interface_sounds {

namespace {

using engine::AudioClip;
using engine::AudioSynth;
using engine::Envelope;
using engine::Waveform;

constexpr int kRate = AudioSynth::kDefaultSampleRate;

struct Part {
    std::shared_ptr<AudioClip> clip;
    float start;  // seconds into the sound
};

// The parts mixed at their start times, clipped to [-1, 1].
std::shared_ptr<AudioClip> Sequence(const char* name, std::initializer_list<Part> parts) {
    std::size_t frames = 0;
    for (const Part& p : parts) frames = std::max(frames, std::size_t(p.start * kRate) + p.clip->Samples().size());
    std::vector<float> samples(frames, 0.0f);
    for (const Part& p : parts) {
        const std::size_t offset = std::size_t(p.start * kRate);
        const auto in = p.clip->Samples();
        for (std::size_t i = 0; i < in.size(); ++i) samples[offset + i] += in[i];
    }
    for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
    return AudioClip::Create(name, std::move(samples), 1, kRate);
}

std::shared_ptr<AudioClip> Tone(const engine::ToneSettings& settings) { return AudioSynth::Tone("", settings); }
std::shared_ptr<AudioClip> Noise(const engine::NoiseSettings& settings) { return AudioSynth::Noise("", settings); }

// A plucked note: a fast attack and a long fall.
constexpr Envelope kPluck{0.003f, 0.08f, 0.35f, 0.12f};

}  // namespace

void AddInterfaceSounds(engine::AudioSystem& audio) {
    using W = Waveform;
    // Pick-up: two bright notes a fifth apart, quick and light.
    audio.AddClip(Sequence(
        kPickUp, {{Tone({.frequency = 784, .seconds = 0.12f, .amplitude = 0.35f, .envelope = kPluck}), 0},
                  {Tone({.waveform = W::Triangle, .frequency = 1175, .seconds = 0.2f, .amplitude = 0.3f,
                         .envelope = kPluck}),
                   0.07f},
                  {Noise({.seconds = 0.03f, .amplitude = 0.08f, .envelope = {0.001f, 0.01f, 0.3f, 0.015f}, .seed = 31}),
                   0}}));
    // Healing: a soft major arpeggio rising over a warm swell.
    audio.AddClip(Sequence(
        kHeal, {{Tone({.frequency = 523, .seconds = 0.25f, .amplitude = 0.28f, .envelope = kPluck}), 0},
                {Tone({.frequency = 659, .seconds = 0.25f, .amplitude = 0.28f, .envelope = kPluck}), 0.09f},
                {Tone({.frequency = 784, .seconds = 0.4f, .amplitude = 0.3f, .envelope = kPluck}), 0.18f},
                {Tone({.waveform = W::Triangle, .frequency = 262, .endFrequency = 392, .seconds = 0.6f,
                       .amplitude = 0.18f, .envelope = {0.15f, 0.1f, 0.7f, 0.3f}}),
                 0}}));
    // Hurt: a dull body thud with a short, choked grunt on top.
    audio.AddClip(Sequence(
        kHurt, {{Tone({.frequency = 130, .endFrequency = 55, .seconds = 0.22f, .amplitude = 0.6f,
                       .envelope = {0.002f, 0.05f, 0.5f, 0.12f}}),
                 0},
                {Noise({.seconds = 0.12f, .amplitude = 0.4f, .lowPass = 500, .envelope = {0.001f, 0.03f, 0.4f, 0.06f},
                        .seed = 32}),
                 0},
                {Tone({.waveform = W::Saw, .frequency = 190, .endFrequency = 120, .seconds = 0.18f,
                       .amplitude = 0.14f, .envelope = {0.01f, 0.04f, 0.6f, 0.08f}}),
                 0.02f}}));
    // Click: a tiny tick with a short tonal body.
    audio.AddClip(Sequence(
        kClick, {{Noise({.seconds = 0.012f, .amplitude = 0.25f, .envelope = {0.0005f, 0.004f, 0.2f, 0.006f}, .seed = 33}),
                  0},
                 {Tone({.frequency = 1400, .endFrequency = 900, .seconds = 0.035f, .amplitude = 0.2f,
                        .envelope = {0.001f, 0.01f, 0.3f, 0.02f}}),
                  0}}));
}

void Install(engine::AudioSystem& audio) {
    AddInterfaceSounds(audio);
    engine::Button::clickFeedback = [] { Play(kClick); };
}

void Play(std::string_view name) {
    engine::Engine* world = engine::Engine::Current();
    engine::AudioSystem* audio = world ? world->GetService<engine::AudioSystem>() : nullptr;
    std::shared_ptr<AudioClip> clip = audio ? audio->FindClip(name) : nullptr;
    if (!clip) return;
    // The one-shot helper routes through its output group: lend it ours for
    // this call, so the voice starts in the right group.
    engine::AudioMixerGroup* before = Kestrum::Audio::OutputAudioMixerGroup();
    Kestrum::Audio::SetOutputAudioMixerGroup(audio->FindGroup(name == kClick ? "Interface" : "Effects"));
    Kestrum::Audio::Play(clip);
    Kestrum::Audio::SetOutputAudioMixerGroup(before);
}

void PlaySourceOr(engine::AudioSource* source, std::string_view fallback) {
    if (source && source->clip) source->Play();
    else Play(fallback);
}

}  // namespace interface_sounds
