/*
 * Plays nothing, but runs a clock for each voice so that the game sees sounds progress and end.
 * StartVoice sets the clock from the clip's length, Advance moves it by game time and the queries
 * read it. An ended voice keeps its slot until StopVoice removes it.
 */
#include "platform/audio/null_audio_output.h"

#include <algorithm>

#include "platform/audio/audio_clip.h"

namespace engine {

// Both are held at 1 or more; AudioSystem::BufferDuration divides by the rate.
NullAudioOutput::NullAudioOutput(int sampleRate, int bufferLength)
    : sampleRate_(std::max(sampleRate, 1)), bufferLength_(std::max(bufferLength, 1)) {}

VoiceId NullAudioOutput::StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    // 0 means that no voice was started.
    if (!clip || clip->Frames() == 0) return 0;
    Voice v;
    v.clip = clip;
    v.clock.Start(clip->LengthExact(), params.pitch, params.loop);
    return voices_.Add(std::move(v));
}

void NullAudioOutput::UpdateVoice(VoiceId voice, const VoiceParams& params) {
    if (Voice* v = voices_.Find(voice)) {
        v->clock.pitch = std::max(params.pitch, 0.0f);
        v->clock.loop = params.loop;
    }
}

bool NullAudioOutput::VoicePlaying(VoiceId voice) const {
    const Voice* v = voices_.Find(voice);
    return v && v->clock.playing;
}

float NullAudioOutput::VoiceTime(VoiceId voice) const {
    const Voice* v = voices_.Find(voice);
    return v ? v->clock.Time() : 0.0f;
}

void NullAudioOutput::SetVoiceTime(VoiceId voice, float seconds) {
    if (Voice* v = voices_.Find(voice)) v->clock.SetTime(seconds);
}

void NullAudioOutput::Advance(float gameSeconds) {
    voices_.ForEach([dt = double(gameSeconds)](VoiceId, Voice& v) { v.clock.Advance(dt); });
}

}  // namespace engine
