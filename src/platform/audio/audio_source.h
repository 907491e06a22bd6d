// AudioSource: a component that plays clips from its object's position: one
// main clip (Play/Stop, Time, loop) and any number of one-shots at once
// (PlayOneShot). Its object owns it; the AudioSystem holds its voices while
// it is enabled, collects ended ones at the start of each frame and pushes
// its position, gains and pitch to the output after the late steps.
// In a scene file the clip and the mixer group are named:
//   {"type": "AudioSource", "clip": "hum", "output": "Music", "loop": true,
//    "volume": 0.4, "spatialBlend": 1, "rolloffMode": "Linear", "maxDistance": 20}
// "clip" is looked up in the audio service's clip library (AudioSystem::AddClip,
// done by code before the scene loads) and "output" among its mixer groups,
// when the source is created; an unknown name logs a warning and leaves the
// clip empty or the group at "Master".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_output.h"
#include "platform/scene/component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    // The main clip, played by Play (and at enable with playOnAwake).
    std::shared_ptr<AudioClip> clip;
    // Linear gain 0..1 (clamped where it is used, so fades may step past it).
    float volume = 1;
    // Playback speed factor: 2 plays an octave higher and ends in half the
    // time, 0.5 an octave lower in twice the time; 0 or less holds still.
    float pitch = 1;
    // 0: heard the same everywhere (2D); 1: positional (3D) with distance
    // attenuation and panning; in between, the attenuation is blended.
    float spatialBlend = 0;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    // Metres. Full volume up to minDistance (too small and a logarithmic
    // source is loud only right at the listener); Linear reaches silence at
    // maxDistance, Logarithmic stops falling there.
    float minDistance = 1;
    float maxDistance = 500;
    // Empty: "Master".
    Ref<AudioMixerGroup> outputAudioMixerGroup;
    // The main clip starts over at its end, until Stop. One-shots never loop.
    bool loop = false;
    // Play the main clip each time the source is enabled.
    bool playOnAwake = true;

    // Every setting above back to a new source's value (no clip), for a
    // source reused in place of a new one; the voices are left alone.
    void RestoreDefaults();

    // (Re)starts the main clip from its beginning; one-shots go on. Nothing
    // without a clip, or while the source is not active and enabled.
    void Play();
    // Plays `oneShot` once on top of whatever plays, with volume ×
    // volumeScale; as many at a time as are started. Same conditions as Play.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    // Makes the room one-shots take on the first PlayOneShot now (at a
    // scene's load), so that the first one in play allocates nothing.
    void ReserveOneShots();
    // Stops the main clip and every one-shot.
    void Stop();
    // The main clip or any one-shot is playing.
    bool IsPlaying() const;
    // Voices playing: the main clip (0 or 1) plus one-shots.
    int VoiceCount() const;
    // Seconds into the main clip (0 when it is not playing); setting it seeks
    // a playing main clip.
    float Time() const;
    void SetTime(float seconds);

    template <class V> void describe(V& v) {
        v.field("clip", clipName_);
        v.field("volume", volume);
        v.field("pitch", pitch);
        v.field("spatialBlend", spatialBlend);
        v.field("rolloffMode", rolloffMode);
        v.field("minDistance", minDistance);
        v.field("maxDistance", maxDistance);
        v.field("output", outputName_);
        v.field("loop", loop);
        v.field("playOnAwake", playOnAwake);
        v.action("Play", &AudioSource::Play);
        v.action("Stop", &AudioSource::Stop);
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        VoiceId voice = 0;
        float volumeScale = 1;
    };

    // Called by the AudioSystem.
    void CollectEndedVoices(AudioOutput& output);
    void PushVoices(const AudioSystem& system, AudioOutput& output) const;
    void ForgetVoices();  // the output they belonged to is gone

    AudioSystem* system_ = nullptr;  // set while enabled
    int systemIndex_ = -1;           // slot in the system's source list
    VoiceId mainVoice_ = 0;
    std::vector<OneShot> oneShots_;
    std::string clipName_;
    std::string outputName_;
};

}  // namespace engine
