/*
 * Clamps the format to usable values and numbers each clip from a process-wide atomic counter.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_lastClipId{0};
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(std::max(channels, 1)),
      sampleRate_(std::max(sampleRate, 1)),
      id_(++g_lastClipId) {
    // Integer division drops a partial frame: 7 stereo samples become 7 / 2 * 2 = 6.
    samples_.resize(samples_.size() / std::size_t(channels_) * std::size_t(channels_));
}

}  // namespace engine
