/*
 * Computes mono clips sample by sample: tones, filtered noise, silence and mixes of other clips.
 * Tone and Noise turn seconds into a frame count, generate a raw signal and shape it with
 * Envelope::Level before handing the samples to a new clip. Sample rates below 1 are raised to 1
 * first, so the divisions by the rate are defined.
 */
#include "platform/audio/audio_synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/noise.h"

namespace engine {

namespace {

int FrameCount(float seconds, int sampleRate) {
    // Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050.
    return seconds > 0 ? int(std::lround(double(seconds) * sampleRate)) : 0;
}

// Time of frame i, spread so that the last frame sits exactly at the end
// (the envelope is 0 there).
float FrameTime(int i, int frames, float length) {
    return frames > 1 ? length * float(i) / float(frames - 1) : 0.0f;
}

float Wave(Waveform w, double phase) {  // phase in cycles, [0, 1)
    switch (w) {
        case Waveform::Sine: return float(std::sin(2.0 * kPi * phase));
        case Waveform::Square: return phase < 0.5 ? 1.0f : -1.0f;
        // Rises from -1 at phase 0 to 1 at 0.5, then falls back.
        case Waveform::Triangle: return float(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Waveform::Saw: return float(2.0 * phase - 1.0);
    }
    return 0;
}

}  // namespace

float Envelope::Level(float t, float length) const {
    if (length <= 0 || t < 0 || t > length) return 0;
    float a = std::max(attack, 0.0f), r = std::max(release, 0.0f), d = std::max(decay, 0.0f);
    // Attack and release shrink in proportion when they don't fit: 0.3 s and 0.1 s in a 0.2 s
    // sound give k = 0.5, so 0.15 s and 0.05 s.
    if (a + r > length) {
        float k = length / (a + r);
        a *= k;
        r *= k;
    }
    const float s = Clamp01(sustain);
    auto before = [&](float x) {  // the level without the release
        // A zero attack or decay fails its comparison, so neither division meets a zero.
        if (x < a) return x / a;
        if (x < a + d) return Lerp(1.0f, s, (x - a) / d);
        return s;
    };
    const float releaseStart = length - r;
    if (t <= releaseStart || r <= 0) return before(t);
    // The release fades from the level reached at its start, not from sustain, so a sound too
    // short to finish its decay has no jump.
    return before(releaseStart) * (length - t) / r;
}

std::shared_ptr<AudioClip> AudioSynth::Tone(std::string name, const ToneSettings& settings, int sampleRate) {
    sampleRate = std::max(sampleRate, 1);
    const int frames = FrameCount(settings.seconds, sampleRate);
    const float length = float(frames) / float(sampleRate);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    const double f0 = std::max(settings.frequency, 0.0f);
    // An end frequency of 0 or less means no sweep.
    const double f1 = settings.endFrequency > 0 ? double(settings.endFrequency) : f0;
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        float t = FrameTime(i, frames, length);
        samples[std::size_t(i)] = settings.amplitude * settings.envelope.Level(t, length) * Wave(settings.waveform, phase);
        double u = frames > 1 ? double(i) / (frames - 1) : 0.0;
        // The sweep is exponential, covering equal pitch intervals in equal times: 200 to 800 Hz
        // passes 400 Hz halfway.
        double f = (f0 > 0 && f1 != f0) ? f0 * std::pow(f1 / f0, u) : f0;
        // Summing small phase steps keeps the wave continuous while the frequency changes.
        // Dropping the whole cycles keeps the phase in the [0, 1) that Wave expects.
        phase += f / sampleRate;
        phase -= std::floor(phase);
    }
    return AudioClip::Create(std::move(name), std::move(samples), 1, sampleRate);
}

std::shared_ptr<AudioClip> AudioSynth::Noise(std::string name, const NoiseSettings& settings, int sampleRate) {
    sampleRate = std::max(sampleRate, 1);
    const int frames = FrameCount(settings.seconds, sampleRate);
    const float length = float(frames) / float(sampleRate);
    std::vector<float> raw(static_cast<std::size_t>(frames));
    auto white = WhiteNoise::Raw(settings.seed ? settings.seed : 1u);  // a state of 0 stays 0
    // Weight of a one-pole low-pass filter: the lower the cutoff, the less each new value moves y.
    // At 1 the noise passes unfiltered.
    const float alpha = settings.lowPass > 0 ? 1.0f - std::exp(-2.0f * kPi * settings.lowPass / float(sampleRate)) : 1.0f;
    float y = 0, peak = 0;
    for (int i = 0; i < frames; ++i) {
        y += alpha * (white.Next() - y);
        raw[std::size_t(i)] = y;
        peak = std::max(peak, std::fabs(y));
    }
    // Filtering lowers the level, so the loudest sample is scaled to the amplitude, before the
    // envelope. A peak of 0 gives silence instead of a division by zero.
    const float scale = peak > 0 ? settings.amplitude / peak : 0.0f;
    for (int i = 0; i < frames; ++i)
        raw[std::size_t(i)] *= scale * settings.envelope.Level(FrameTime(i, frames, length), length);
    return AudioClip::Create(std::move(name), std::move(raw), 1, sampleRate);
}

std::shared_ptr<AudioClip> AudioSynth::Silence(std::string name, float seconds, int sampleRate) {
    sampleRate = std::max(sampleRate, 1);
    return AudioClip::Create(std::move(name), std::vector<float>(std::size_t(FrameCount(seconds, sampleRate))), 1,
                             sampleRate);
}

std::shared_ptr<AudioClip> AudioSynth::Layer(std::string name, std::span<const std::shared_ptr<AudioClip>> parts) {
    int rate = 0;
    int frames = 0;
    for (const auto& p : parts) {
        if (!p || p->Channels() != 1) continue;
        // The first mono part sets the rate; parts at another rate are left out, not resampled.
        if (rate == 0) rate = p->SampleRate();
        if (p->SampleRate() == rate) frames = std::max(frames, p->Frames());
    }
    std::vector<float> mix(static_cast<std::size_t>(frames));
    for (const auto& p : parts) {
        if (!p || p->Channels() != 1 || p->SampleRate() != rate) continue;
        auto s = p->Samples();
        for (std::size_t i = 0; i < s.size(); ++i) mix[i] += s[i];
    }
    // Sums may leave the range: 0.7 + 0.6 = 1.3 is cut to 1.
    for (float& v : mix) v = std::clamp(v, -1.0f, 1.0f);
    // Without a usable part the result is an empty clip at the default rate.
    return AudioClip::Create(std::move(name), std::move(mix), 1, rate > 0 ? rate : kDefaultSampleRate);
}

}  // namespace engine
