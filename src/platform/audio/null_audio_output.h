// NullAudioOutput: the silent output of headless runs and tests, and the
// fallback when no audio device opens. Voices advance with game time (times
// their pitch) and end at their clip's end, so "is playing", playback time
// and clip ends are right without a sound card. Owned by the AudioSystem.
#pragma once

#include <memory>

#include "platform/audio/audio_output.h"
#include "platform/audio/voice_clock.h"
#include "platform/audio/voice_slots.h"

namespace engine {

class NullAudioOutput final : public AudioOutput {
public:
    // The figures a real output would report: 1024 frames at 48 kHz is a
    // common desktop buffer (about 21 ms).
    explicit NullAudioOutput(int sampleRate = 48000, int bufferLength = 1024);

    std::string_view Name() const override { return "null"; }
    int SampleRate() const override { return sampleRate_; }
    int BufferLength() const override { return bufferLength_; }

    VoiceId StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
    void UpdateVoice(VoiceId voice, const VoiceParams& params) override;
    void StopVoice(VoiceId voice) override { voices_.Remove(voice); }
    bool VoicePlaying(VoiceId voice) const override;
    float VoiceTime(VoiceId voice) const override;
    void SetVoiceTime(VoiceId voice, float seconds) override;
    void SetListener(const ListenerPose&) override {}
    void Advance(float gameSeconds) override;

    // Voices held (playing, or ended and not yet collected by the service).
    std::size_t VoiceCount() const { return voices_.Count(); }

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        VoiceClock clock;
    };
    VoiceSlots<Voice> voices_;
    int sampleRate_;
    int bufferLength_;
};

}  // namespace engine
