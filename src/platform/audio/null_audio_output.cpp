#include "platform/audio/null_audio_output.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"

namespace engine {

namespace {
// Frame times are floats that add up with rounding errors: a clip counts as
// ended within this much of its length (the routine waits use the same).
constexpr double kEndTolerance = 1e-6;
}  // namespace

NullAudioOutput::NullAudioOutput(int sampleRate, int bufferLength)
    : sampleRate_(std::max(sampleRate, 1)), bufferLength_(std::max(bufferLength, 1)) {}

VoiceId NullAudioOutput::StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    if (!clip || clip->Frames() == 0) return 0;
    Voice v;
    v.clip = clip;
    v.length = clip->LengthExact();
    v.pitch = std::max(params.pitch, 0.0f);
    v.loop = params.loop;
    v.playing = true;
    return voices_.Add(std::move(v));
}

void NullAudioOutput::UpdateVoice(VoiceId voice, const VoiceParams& params) {
    if (Voice* v = voices_.Find(voice)) {
        v->pitch = std::max(params.pitch, 0.0f);
        v->loop = params.loop;
    }
}

bool NullAudioOutput::VoicePlaying(VoiceId voice) const {
    const Voice* v = voices_.Find(voice);
    return v && v->playing;
}

float NullAudioOutput::VoiceTime(VoiceId voice) const {
    const Voice* v = voices_.Find(voice);
    return v && v->playing ? float(v->time) : 0.0f;
}

void NullAudioOutput::SetVoiceTime(VoiceId voice, float seconds) {
    if (Voice* v = voices_.Find(voice); v && v->playing) v->time = std::clamp(double(seconds), 0.0, v->length);
}

void NullAudioOutput::Advance(float gameSeconds) {
    const double dt = std::max(gameSeconds, 0.0f);
    voices_.ForEach([dt](VoiceId, Voice& v) {
        if (!v.playing) return;
        v.time += dt * v.pitch;
        if (v.time + kEndTolerance < v.length) return;
        if (v.loop) {
            v.time = std::fmod(v.time, v.length);
            if (v.length - v.time <= kEndTolerance) v.time = 0;
        } else {
            v.playing = false;
            v.time = 0;
        }
    });
}

}  // namespace engine
