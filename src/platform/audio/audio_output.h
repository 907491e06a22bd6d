// AudioOutput: where voices are heard. The AudioSystem owns one output and
// drives it every frame; the engine keeps every source's state and tells the
// output what each voice should sound like. Two outputs: NullAudioOutput
// (headless runs and tests: nothing is heard) and OpenAlOutput (the desktop:
// OpenAL Soft mixes). In both, a voice's playing state and time follow game
// time (VoiceClock), never a device's clock, so play is deterministic.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/core/math.h"

namespace engine {

class AudioClip;

// How loudness falls with distance for 3D sound.
enum class AudioRolloffMode { Logarithmic, Linear };
inline std::span<const std::string_view> EnumNames(AudioRolloffMode*) {
    static constexpr std::string_view names[] = {"Logarithmic", "Linear"};
    return names;
}

// The gain of a fully 3D sound at `distance` metres: 1 up to `minDistance`;
// beyond it Linear falls straight to 0 at `maxDistance`, Logarithmic falls
// as minDistance / distance and holds its value past `maxDistance`.
float DistanceAttenuation(AudioRolloffMode mode, float distance, float minDistance, float maxDistance);

// Filtering for headphones (OpenAL Soft's head-related transfer functions):
// each ear hears a sound with the delay and the colouring that the head
// gives it, so sounds are placed above, behind and around, not only panned
// left and right. Automatic: on where the output reports headphones, off on
// speakers (where it would only colour the sound).
enum class HeadphoneMode { Automatic, Off, On };

// One playing clip: identifies it to its output. 0 is never a voice.
using VoiceId = std::uint32_t;

// What a voice should sound like, in world terms; recomputed by the
// AudioSystem every frame from its source.
struct VoiceParams {
    Vector3 position{0, 0, 0};   // world, m
    float gain = 1;              // source volume × one-shot scale × mixer group gain, ≥ 0
    float pitch = 1;             // playback speed factor, ≥ 0 (0 holds the voice still)
    float spatialBlend = 0;      // 0: 2D (no distance, no panning); 1: fully 3D
    AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
    float minDistance = 1;       // m
    float maxDistance = 500;     // m
    bool loop = false;
};

// Where the sound is heard from: the active AudioListener's transform.
struct ListenerPose {
    bool present = false;        // no listener: nothing is heard
    Vector3 position{0, 0, 0};
    Vector3 forward{0, 0, 1};
    Vector3 up{0, 1, 0};
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    virtual std::string_view Name() const = 0;
    // The output's mixing rate (Hz) and the length of one of its buffers
    // (sample frames): one buffer is the delay between a change and hearing it.
    virtual int SampleRate() const = 0;
    virtual int BufferLength() const = 0;

    // Starts `clip` from its beginning; 0 when it cannot (empty clip, no free
    // voice). The output keeps the clip alive while the voice exists.
    virtual VoiceId StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) = 0;
    virtual void UpdateVoice(VoiceId voice, const VoiceParams& params) = 0;
    // Silences and forgets the voice (its id reads as not playing after).
    virtual void StopVoice(VoiceId voice) = 0;
    // False once a non-looping voice has reached its clip's end, and for an
    // unknown or stopped voice.
    virtual bool VoicePlaying(VoiceId voice) const = 0;
    // Seconds into the clip (0 for a voice that is not playing).
    virtual float VoiceTime(VoiceId voice) const = 0;
    virtual void SetVoiceTime(VoiceId voice, float seconds) = 0;
    virtual void SetListener(const ListenerPose& listener) = 0;
    // Once per frame, with the frame's game time in seconds.
    virtual void Advance(float gameSeconds) = 0;
    // Frees what no clip alive needs any more (after a scene change).
    virtual void ReleaseUnused() {}
    // Switches the headphone filtering (outputs without it ignore this) and
    // whether it is on now (it may be refused: a surround output).
    virtual void SetHeadphoneMode(HeadphoneMode) {}
    virtual bool HeadphonesActive() const { return false; }
};

}  // namespace engine
