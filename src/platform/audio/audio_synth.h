// AudioSynth: small generators of mono clips for tests and for the game's
// procedural sounds (footsteps, clicks, drones): tones and noise bursts
// shaped by an envelope, and layering. Pure functions; the caller owns the
// clips (and usually adds them to the audio service's clip library).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/audio_clip.h"

namespace engine {

// Attack-decay-sustain-release, as a level in [0, 1] over a clip's length.
// Times in seconds. The level rises from 0 to 1 in `attack`, falls to
// `sustain` in `decay`, holds, and falls to 0 in the last `release` seconds,
// so a clip always starts and ends silent (no click). When attack + release
// exceed the clip, both shrink in proportion.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.6f;  // level held after the decay, 0..1
    float release = 0.05f;

    // The level at `t` seconds of a clip `length` seconds long.
    float Level(float t, float length) const;
};

enum class Waveform { Sine, Square, Triangle, Saw };

struct ToneSettings {
    Waveform waveform = Waveform::Sine;
    float frequency = 440;     // Hz at the start
    float endFrequency = 0;    // Hz at the end (an exponential glide); 0: no glide
    float seconds = 0.2f;
    float amplitude = 0.5f;    // peak, 0..1
    Envelope envelope;
};

struct NoiseSettings {
    float seconds = 0.1f;
    float amplitude = 0.5f;    // peak after filtering, 0..1
    // One-pole low-pass cut-off (Hz): lower is duller (carpet, concrete),
    // 0 keeps white noise (sharp tile, hiss).
    float lowPass = 0;
    Envelope envelope;
    std::uint32_t seed = 1;    // same seed, same samples (independent of the game's random)
};

class AudioSynth {
public:
    static constexpr int kDefaultSampleRate = 44100;

    static std::shared_ptr<AudioClip> Tone(std::string name, const ToneSettings& settings,
                                           int sampleRate = kDefaultSampleRate);
    static std::shared_ptr<AudioClip> Noise(std::string name, const NoiseSettings& settings,
                                            int sampleRate = kDefaultSampleRate);
    static std::shared_ptr<AudioClip> Silence(std::string name, float seconds, int sampleRate = kDefaultSampleRate);
    // The sum of mono clips of one sample rate (the first part's), as long as
    // the longest, clipped to [-1, 1]. Parts of another rate or channel count,
    // and empty pointers, are left out.
    static std::shared_ptr<AudioClip> Layer(std::string name, std::span<const std::shared_ptr<AudioClip>> parts);
};

}  // namespace engine
