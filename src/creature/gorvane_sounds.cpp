#include "creature/gorvane_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/core/math.h"
#include "platform/core/noise.h"
#include "platform/core/random.h"

using namespace engine;

namespace gorvane_sounds {

namespace {

constexpr int kRate = AudioSynth::kDefaultSampleRate;

std::shared_ptr<AudioClip> Tone(const char* name, Waveform w, float from, float to, float seconds, float amplitude,
                                Envelope e = {}) {
    ToneSettings t;
    t.waveform = w;
    t.frequency = from;
    t.endFrequency = to;
    t.seconds = seconds;
    t.amplitude = amplitude;
    t.envelope = e;
    return AudioSynth::Tone(name, t);
}

std::shared_ptr<AudioClip> Breath(const char* name, float seconds, float amplitude, float lowPass,
                                  std::uint32_t seed, Envelope e = {}) {
    NoiseSettings n;
    n.seconds = seconds;
    n.amplitude = amplitude;
    n.lowPass = lowPass;
    n.envelope = e;
    n.seed = seed;
    return AudioSynth::Noise(name, n);
}

std::shared_ptr<AudioClip> Layer(const char* name, std::vector<std::shared_ptr<AudioClip>> parts) {
    return AudioSynth::Layer(name, parts);
}

// Slow swells: rises over `attack`, fades over `release`.
Envelope Swell(float attack, float release, float sustain = 0.8f) { return {attack, 0.1f, sustain, release}; }

// A calm drone: a low fifth and octave breathing slowly in and out, the
// loop's length a whole number of every partial's periods and of the swell.
std::shared_ptr<AudioClip> CalmMusic() {
    const float seconds = 8.0f;
    std::vector<float> samples(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / kRate;
        const float swell = 0.6f + 0.4f * std::sin(2 * kPi * t / seconds);
        const float v = std::sin(2 * kPi * 55 * t) * 0.5f + std::sin(2 * kPi * 82.5f * t) * 0.25f +
                        std::sin(2 * kPi * 110 * t) * 0.15f;
        samples[i] = 0.5f * swell * v;
    }
    return AudioClip::Create(kCalmMusic, std::move(samples), 1, kRate);
}

// A chase: a low buzzing pulse, four beats a second, whose pitch climbs a
// semitone every bar of the loop and falls back at its start.
std::shared_ptr<AudioClip> ChaseMusic() {
    const float seconds = 4.0f, beat = 0.25f;
    std::vector<float> samples(std::size_t(seconds * kRate));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / kRate;
        const int bar = int(t);  // four bars of 1 s
        const float frequency = 55.0f * std::pow(2.0f, float(bar) / 12.0f);
        phase += frequency / kRate;
        const float saw = float(2 * (phase - std::floor(phase)) - 1);
        const float inBeat = std::fmod(t, beat) / beat;
        const float gate = std::exp(-6.0f * inBeat);
        samples[i] = 0.45f * gate * saw;
    }
    return AudioClip::Create(kChaseMusic, std::move(samples), 1, kRate);
}

// One footstep variant. The thump alone (40 to 75 Hz) is felt more than
// heard and small speakers drop it, so the body's ring and the scrape above
// it are what carries down a corridor.
struct StepVoice {
    float thumpFrom, thumpTo;  // Hz: the thump's pitch sags as the weight settles
    float body;                // Hz of the short ring of the body
    float scrapeAt;            // s after the contact: the claws drag
    float scrape;              // its peak, 0..1
    std::uint32_t seed;        // of the scrape's and the pad's noise
};
constexpr StepVoice kStepVoices[kStep.size()] = {
    {68, 40, 225, 0.055f, 0.22f, 21},
    {62, 37, 205, 0.070f, 0.28f, 22},
    {74, 44, 250, 0.050f, 0.18f, 23},
    {65, 39, 232, 0.085f, 0.25f, 24},
};

std::shared_ptr<AudioClip> Step(const char* name, const StepVoice& v) {
    const float seconds = 0.45f;
    std::vector<float> samples(std::size_t(seconds * kRate));
    auto noise = engine::WhiteNoise::FromSeed(v.seed);
    // One-pole low-passes: the pad's dull thud, and the scrape's band (the
    // difference of a bright and a dull pass of the same noise).
    float pad = 0, bright = 0, dull = 0;
    const auto pole = [](float hz) { return 1.0f - std::exp(-2 * kPi * hz / kRate); };
    const float padPole = pole(300), brightPole = pole(2400), dullPole = pole(450);
    double thumpPhase = 0, bodyPhase = 0;
    float peak = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / kRate;
        // A padded contact: no click, a rise over 6 ms.
        const float rise = std::min(t / 0.006f, 1.0f);
        const float land = rise * rise * (3 - 2 * rise);
        const float thumpHz = v.thumpTo + (v.thumpFrom - v.thumpTo) * std::exp(-t / 0.06f);
        thumpPhase += thumpHz / kRate;
        bodyPhase += v.body / kRate;
        const float thump = land * std::exp(-t / 0.11f) *
                            (std::sin(float(2 * kPi * thumpPhase)) + 0.3f * std::sin(float(4 * kPi * thumpPhase)));
        const float body = land * std::exp(-t / 0.045f) * std::sin(float(2 * kPi * bodyPhase));
        const float n = noise.Next();
        pad += padPole * (n - pad);
        bright += brightPole * (n - bright);
        dull += dullPole * (n - dull);
        const float padded = land * std::exp(-t / 0.03f) * pad;
        const float s = t - v.scrapeAt;
        const float scrape = s <= 0 ? 0.0f : std::min(s / 0.025f, 1.0f) * std::exp(-s / 0.06f) * (bright - dull);
        samples[i] = 0.8f * thump + 0.5f * body + 2.5f * padded + v.scrape * 5.5f * scrape;
        peak = std::max(peak, std::fabs(samples[i]));
    }
    // Silent at the end (no click), then to a common peak.
    const std::size_t fade = std::size_t(0.01f * kRate);
    for (std::size_t i = 0; i < fade; ++i) samples[samples.size() - 1 - i] *= float(i) / float(fade);
    const float gain = peak > 0 ? 0.9f / peak : 1.0f;
    for (float& x : samples) x *= gain;
    return AudioClip::Create(name, std::move(samples), 1, kRate);
}

}  // namespace

void AddGorvaneSounds(AudioSystem& audio) {
    // Calls: breathy noise over a low, sagging buzz.
    audio.AddClip(Layer(kIdle[0], {Breath("", 1.3f, 0.35f, 450, 11, Swell(0.3f, 0.5f)),
                                   Tone("", Waveform::Saw, 72, 55, 1.3f, 0.25f, Swell(0.25f, 0.5f)),
                                   Tone("", Waveform::Square, 144, 108, 1.3f, 0.06f, Swell(0.3f, 0.4f))}));
    audio.AddClip(Layer(kIdle[1], {Breath("", 0.9f, 0.45f, 700, 12, Swell(0.15f, 0.5f, 0.5f)),
                                   Tone("", Waveform::Triangle, 95, 80, 0.9f, 0.2f, Swell(0.2f, 0.4f))}));
    // The roar rises, and its upper voice breaks in late (a long attack).
    audio.AddClip(Layer(kShout[0], {Tone("", Waveform::Saw, 85, 190, 1.7f, 0.45f, Swell(0.2f, 0.4f, 0.9f)),
                                    Tone("", Waveform::Square, 240, 330, 1.7f, 0.18f, Swell(1.0f, 0.3f, 0.9f)),
                                    Breath("", 1.7f, 0.4f, 1800, 13, Swell(0.4f, 0.4f, 0.9f))}));
    audio.AddClip(Layer(kAttack[0], {Tone("", Waveform::Saw, 170, 90, 0.55f, 0.4f, Swell(0.02f, 0.2f, 0.7f)),
                                     Breath("", 0.55f, 0.35f, 2200, 14, Swell(0.02f, 0.2f, 0.5f))}));
    audio.AddClip(Layer(kAttack[1], {Tone("", Waveform::Square, 130, 75, 0.45f, 0.25f, Swell(0.01f, 0.2f, 0.6f)),
                                     Breath("", 0.45f, 0.45f, 3000, 15, Swell(0.01f, 0.15f, 0.5f))}));
    audio.AddClip(Layer(kEscape[0], {Tone("", Waveform::Saw, 120, 65, 1.0f, 0.35f, Swell(0.1f, 0.5f, 0.7f)),
                                     Breath("", 1.0f, 0.3f, 600, 16, Swell(0.1f, 0.5f))}));
    // Pain: sharp and short, white noise on a falling squeal.
    audio.AddClip(Layer(kCry[0], {Tone("", Waveform::Square, 720, 340, 0.35f, 0.3f, {0.003f, 0.05f, 0.6f, 0.1f}),
                                  Breath("", 0.2f, 0.35f, 0, 17, {0.002f, 0.04f, 0.4f, 0.08f})}));
    audio.AddClip(Layer(kCry[1], {Tone("", Waveform::Saw, 560, 300, 0.25f, 0.35f, {0.002f, 0.04f, 0.5f, 0.08f}),
                                  Breath("", 0.15f, 0.3f, 0, 18, {0.002f, 0.03f, 0.4f, 0.06f})}));
    for (std::size_t i = 0; i < kStep.size(); ++i) audio.AddClip(Step(kStep[i], kStepVoices[i]));
    audio.AddClip(CalmMusic());
    audio.AddClip(ChaseMusic());
}

AudioSource* PlayStep(const Vector3& foot, const StepGait& gait) {
    AudioSystem& audio = CachedService<AudioSystem>();
    Random& random = SharedRandom();
    auto clip = audio.FindClip(kStep[std::size_t(random.Range(0, int(kStep.size())))]);
    const float pitch = random.Range(gait.minPitch, gait.maxPitch);
    if (!clip) return nullptr;
    // Lend the one-shot helper the effects group for this call, so the
    // voice starts there (the comfort volume of effects applies).
    AudioMixerGroup* before = Kestrum::Audio::OutputAudioMixerGroup();
    Kestrum::Audio::SetOutputAudioMixerGroup(audio.FindGroup("Effects"));
    AudioSource* source = Kestrum::Audio::Play3D(clip, foot, gait.volume, pitch, kStepReach);
    Kestrum::Audio::SetOutputAudioMixerGroup(before);
    // The helper's range form keeps the default 1 m of full volume; a
    // creature this size is loud further out (pushed to the output this
    // frame, before the voice is mixed).
    if (source) source->minDistance = kStepNear;
    return source;
}

}  // namespace gorvane_sounds
