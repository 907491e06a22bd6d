/*
 * Turns a source's settings into voices on the audio output and keeps their ids, one for the main
 * clip (0 when there is none) and a list for the one-shots. OnEnable stores the system pointer and
 * OnDisable clears it; playing, stopping and seeking do nothing while it is null.
 * CollectEndedVoices drops the ids of voices that have ended, and PushVoices sends fresh
 * parameters for those still held.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace engine {

namespace {
// One-shots a source plays at once before its list has to grow.
constexpr std::size_t kOneShotsReserved = 8;
}  // namespace

void AudioSource::OnCreate() {
    AudioSystem& system = CachedService<AudioSystem>();
    // A clip already set by code wins over the name, which is then not looked up.
    if (!clipName_.empty() && !clip) {
        clip = system.FindClip(clipName_);
        if (!clip) LogWarning("AudioSource on '", Object().Path(), "': no clip named '", clipName_, "' in the clip library");
    }
    if (!outputName_.empty() && !outputAudioMixerGroup) {
        outputAudioMixerGroup = system.FindGroup(outputName_);
        if (!outputAudioMixerGroup)
            LogWarning("AudioSource on '", Object().Path(), "': no mixer group named '", outputName_, "'; using Master");
    }
}

void AudioSource::OnEnable() {
    system_ = &CachedService<AudioSystem>();
    // The pointer and the registration come before Play, which returns at once while system_ is
    // null.
    system_->AddSource(*this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    if (!system_) return;
    // Stop reaches the output through system_, so it has to run before the pointer is cleared.
    Stop();
    system_->RemoveSource(*this);
    system_ = nullptr;
}

void AudioSource::RestoreDefaults() {
    // Copying from a default-made source keeps the defaults in one place, the header. The two
    // scene-file names are not reset.
    const AudioSource fresh;
    clip = fresh.clip;
    volume = fresh.volume;
    pitch = fresh.pitch;
    spatialBlend = fresh.spatialBlend;
    rolloffMode = fresh.rolloffMode;
    minDistance = fresh.minDistance;
    maxDistance = fresh.maxDistance;
    outputAudioMixerGroup = fresh.outputAudioMixerGroup;
    loop = fresh.loop;
    playOnAwake = fresh.playOnAwake;
}

void AudioSource::Play() {
    if (!system_ || !clip) return;
    AudioOutput& out = system_->Output();
    if (mainVoice_) out.StopVoice(mainVoice_);
    mainVoice_ = out.StartVoice(clip, system_->ParamsFor(*this));
    // StartVoice may return 0, and then no event is raised. The id is stored before the event, so
    // a handler that calls Stop ends this voice too.
    if (mainVoice_) system_->Played.Raise(*this, *clip);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!system_ || !oneShot) return;
    VoiceId voice = system_->Output().StartVoice(oneShot, system_->ParamsFor(*this, true, volumeScale));
    if (!voice) return;
    ReserveOneShots();  // once, not at every doubling
    oneShots_.push_back({voice, volumeScale});
    system_->Played.Raise(*this, *oneShot);
}

void AudioSource::ReserveOneShots() {
    if (oneShots_.capacity() < kOneShotsReserved) oneShots_.reserve(kOneShotsReserved);
}

void AudioSource::Stop() {
    if (!system_) return;
    AudioOutput& out = system_->Output();
    if (mainVoice_) out.StopVoice(mainVoice_);
    mainVoice_ = 0;
    for (const OneShot& s : oneShots_) out.StopVoice(s.voice);
    oneShots_.clear();
}

bool AudioSource::IsPlaying() const { return VoiceCount() > 0; }

int AudioSource::VoiceCount() const {
    if (!system_) return 0;
    const AudioOutput& out = system_->Output();
    // With no main voice the id is 0, which the output reports as not playing.
    int n = out.VoicePlaying(mainVoice_) ? 1 : 0;
    for (const OneShot& s : oneShots_) n += out.VoicePlaying(s.voice) ? 1 : 0;
    return n;
}

float AudioSource::Time() const { return system_ ? system_->Output().VoiceTime(mainVoice_) : 0.0f; }

void AudioSource::SetTime(float seconds) {
    if (system_ && mainVoice_) system_->Output().SetVoiceTime(mainVoice_, seconds);
}

void AudioSource::CollectEndedVoices(AudioOutput& output) {
    if (mainVoice_ && !output.VoicePlaying(mainVoice_)) {
        output.StopVoice(mainVoice_);
        mainVoice_ = 0;
    }
    for (std::size_t i = 0; i < oneShots_.size();) {
        if (output.VoicePlaying(oneShots_[i].voice)) {
            ++i;
            continue;
        }
        // An ended voice is still handed to StopVoice, so that the output forgets it. The last
        // entry then fills the gap and i stays put, because that entry is unchecked: with A ended,
        // A B C becomes C B and slot 0 is tested again. The order of one-shots is not kept.
        output.StopVoice(oneShots_[i].voice);
        oneShots_[i] = oneShots_.back();
        oneShots_.pop_back();
    }
}

void AudioSource::PushVoices(const AudioSystem& system, AudioOutput& output) const {
    if (mainVoice_) output.UpdateVoice(mainVoice_, system.ParamsFor(*this));
    for (const OneShot& s : oneShots_) output.UpdateVoice(s.voice, system.ParamsFor(*this, true, s.volumeScale));
}

void AudioSource::ForgetVoices() {
    // No StopVoice here: the ids mean nothing once their output is gone.
    mainVoice_ = 0;
    oneShots_.clear();
}

}  // namespace engine
