#include "creature/gorvane_sounds.h"

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/core/math.h"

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
    audio.AddClip(CalmMusic());
    audio.AddClip(ChaseMusic());
}

}  // namespace gorvane_sounds
