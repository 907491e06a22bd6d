// AudioClip: a sound made by code: interleaved float samples in [-1, 1], a
// channel count (1 mono, 2 stereo) and a sample rate. Immutable once made and
// shared through std::shared_ptr by every source and voice that plays it;
// the audio service's clip library names clips for scene files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // `samples` holds frames × channels values, channel-interleaved (L, R, L,
    // R... for stereo). A trailing partial frame is dropped. Channels below 1
    // count as 1; a sample rate below 1 counts as 1 Hz.
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int sampleRate) {
        return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, sampleRate);
    }

    const std::string& Name() const { return name_; }
    // Seconds at normal pitch: frames / sample rate.
    float Length() const { return float(LengthExact()); }
    double LengthExact() const { return double(Frames()) / sampleRate_; }
    int Channels() const { return channels_; }
    // Hz (frames per second).
    int SampleRate() const { return sampleRate_; }
    // Sample frames (one value per channel each).
    int Frames() const { return int(samples_.size()) / channels_; }
    std::span<const float> Samples() const { return samples_; }
    // Unique per clip made in this process (outputs key their uploads by it;
    // an address may be reused by a later clip).
    std::uint64_t Id() const { return id_; }

private:
    std::string name_;
    std::vector<float> samples_;
    int channels_;
    int sampleRate_;
    std::uint64_t id_;
};

}  // namespace engine
