/*
 * Registers the enabled sources and listeners, holds the named clips and mixer groups, and drives
 * whichever output is current; a null output stands in, so the pointer to it is never empty. Each
 * frame has two halves: FrameBegin advances the voice clocks and collects what ended, then Render
 * sends the listener's pose followed by the voices' parameters. Voice ids belong to the output
 * that gave them, so registered sources forget theirs before an output is replaced. Worker threads
 * share only the clip map, under its mutex; everything else here is used without a lock.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_output.h"
#include "platform/audio/open_al_output.h"
#include "platform/core/aside.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioOutput> output)
    : output_(output ? std::move(output) : std::make_unique<NullAudioOutput>()) {
    // Pushed directly rather than through AddGroup, because Master() is the first entry and
    // AddGroup needs it as the default parent.
    groups_.push_back(std::make_unique<AudioMixerGroup>("Master", nullptr));
    for (const char* name : {"Effects", "Music", "Interface"}) AddGroup(name);
    sources_.reserve(64);
}

AudioSystem::~AudioSystem() {
    // The workers hold a pointer to this object and write to clips_, so they must finish before
    // any member is destroyed.
    WaitForClipsAside();
    // The engine destroys every object before its services, so both lists are
    // normally empty here; a source that outlives the service just goes quiet.
    for (AudioSource* s : sources_) {
        s->ForgetVoices();
        s->system_ = nullptr;
        s->systemIndex_ = -1;
    }
    for (AudioListener* l : listeners_) l->system_ = nullptr;
}

AudioSystem& AudioSystem::Of(Engine& engine) {
    if (AudioSystem* s = engine.GetService<AudioSystem>()) return *s;
    return engine.AddService(std::make_unique<AudioSystem>());
}

namespace {

// The device, on the back ends chosen; logs nothing.
AudioSystem::OpenedDevice Open(std::string_view deviceName, HeadphoneMode headphones, AudioSystem::OpenedDevice chosen) {
    // Kept with the result so that UseDevice can tell whether the mode has changed since the
    // device was opened.
    chosen.headphones = headphones;
    if (!chosen.nothingToTry) chosen.output = OpenAlOutput::OpenDevice(deviceName, headphones);
    return chosen;
}

}  // namespace

bool AudioSystem::OpenDevice(std::string_view deviceName) {
    // A named device skips the choice of back ends: ALSOFT_DRIVERS stays as it is, and the empty
    // backEnds leaves the parentheses out of the log line.
    OpenedDevice chosen = deviceName.empty() ? ChooseBackEnds() : OpenedDevice{};
    return UseDevice(Open(deviceName, headphoneMode_, std::move(chosen)), deviceName);
}

// Only back ends with something behind them: no ALSA noise.
AudioSystem::OpenedDevice AudioSystem::ChooseBackEnds() {
    OpenedDevice chosen;
    chosen.backEnds = ChooseAudioBackEnds(ProbeAudioBackEnds());
    // OpenAL Soft reads this variable while setting itself up, so it has to be set before the
    // first device opens. A value that was already there comes back from ChooseAudioBackEnds
    // unchanged and is written again as it was.
    if (chosen.backEnds.empty()) chosen.nothingToTry = true;
    else ::setenv("ALSOFT_DRIVERS", chosen.backEnds.c_str(), 1);
    return chosen;
}

std::future<AudioSystem::OpenedDevice> AudioSystem::OpenDeviceAside(OpenedDevice chosen) {
    return RunAside([chosen = std::move(chosen)]() mutable {
        // A static function has no headphoneMode_ to read, so the device opens as Automatic and
        // UseDevice corrects the mode afterwards.
        return Open({}, HeadphoneMode::Automatic, std::move(chosen));
    });
}

bool AudioSystem::UseDevice(OpenedDevice opened, std::string_view deviceName) {
    if (opened.nothingToTry) {
        LogInfo("audio: no sound server and no sound card; the game runs silent");
        return false;
    }
    if (opened.output) {
        const std::string& backEnds = opened.backEnds;
        // Logged before the switch, because moving the output into SetOutput leaves opened.output
        // null.
        LogInfo("audio: ", opened.output->Name(), ", ", opened.output->SampleRate(), " Hz, buffers of ",
                opened.output->BufferLength(), " frames", backEnds.empty() ? "" : " (", backEnds,
                backEnds.empty() ? "" : ")", ", headphones (3D) ", opened.output->HeadphonesActive() ? "on" : "off");
        SetOutput(std::move(opened.output));
        // After OpenDevice the two modes agree and nothing is reset; a device opened aside as
        // Automatic is reset once if the mode is now On or Off.
        if (opened.headphones != headphoneMode_) output_->SetHeadphoneMode(headphoneMode_);
        return true;
    }
    if (deviceName.empty())
        LogWarning("audio: no audio device could be opened; the game runs silent");
    else
        LogWarning("audio: the audio device '", deviceName, "' could not be opened; the game runs silent");
    return false;
}

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> output) {
    if (!output) output = std::make_unique<NullAudioOutput>();
    // This must come before the old output goes: its voice ids mean nothing to the new one.
    for (AudioSource* s : sources_) s->ForgetVoices();
    output_ = std::move(output);  // the old output silences its own voices
}

void AudioSystem::SetHeadphoneMode(HeadphoneMode mode) {
    if (mode == headphoneMode_) return;
    headphoneMode_ = mode;
    output_->SetHeadphoneMode(mode);
}

void AudioSystem::AddClip(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::string name = clip->Name();
    const std::lock_guard<std::mutex> lock(clipsMutex_);
    clips_[std::move(name)] = std::move(clip);
}

std::shared_ptr<AudioClip> AudioSystem::FindClip(std::string_view name) const {
    {
        // This lock ends with its block. The workers need the same mutex in AddClip, so holding it
        // through the wait below would deadlock.
        const std::lock_guard<std::mutex> lock(clipsMutex_);
        auto it = clips_.find(name);
        if (it != clips_.end()) return it->second;
        if (aside_.empty()) return nullptr;
    }
    WaitForClipsAside();
    const std::lock_guard<std::mutex> lock(clipsMutex_);
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void AudioSystem::AddClipsAside(std::function<void(AudioSystem&)> make) {
    if (!make) return;
    // The async policy starts a thread at once, where the default policy could put the work off
    // until get(). An exception from `make` stays in the future until WaitForClipsAside.
    aside_.push_back(std::async(std::launch::async, [this, make = std::move(make)] { make(*this); }));
}

void AudioSystem::WaitForClipsAside() const {
    for (std::future<void>& work : aside_) {
        try {
            // get() waits and rethrows what the worker threw; catching inside the loop lets the
            // remaining futures still be waited for.
            work.get();
        } catch (const std::exception& e) {
            LogError("audio: making clips failed: ", e.what());
        }
    }
    // A future can be read only once, so the used ones are dropped. The empty list also lets
    // FindClip answer at once for unknown names.
    aside_.clear();
}

AudioMixerGroup* AudioSystem::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g->Name() == name) return g.get();
    return nullptr;
}

AudioMixerGroup& AudioSystem::AddGroup(std::string name, AudioMixerGroup* parent) {
    // An existing group is returned as it is, and `parent` is then ignored.
    if (AudioMixerGroup* g = FindGroup(name)) return *g;
    groups_.push_back(std::make_unique<AudioMixerGroup>(std::move(name), parent ? parent : &Master()));
    return *groups_.back();
}

int AudioSystem::PlayingVoiceCount() const {
    int n = 0;
    for (const AudioSource* s : sources_) n += s->VoiceCount();
    return n;
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& source, bool oneShot, float volumeScale) const {
    // The source's own group comes first, then unroutedGroup, then Master, so `group` is not null
    // below.
    const AudioMixerGroup* group = source.outputAudioMixerGroup.Get();
    if (!group) group = unroutedGroup.Get();
    if (!group) group = &Master();
    VoiceParams p;
    p.position = source.GetTransform().Position();
    // A volumeScale above 1 is allowed: volume 0.5, scale 1.5 and a group gain of 0.8 give 0.6.
    p.gain = Clamp01(source.volume) * std::max(volumeScale, 0.0f) * group->Gain();
    p.pitch = std::max(source.pitch, 0.0f);
    p.spatialBlend = Clamp01(source.spatialBlend);
    p.rolloff = source.rolloffMode;
    p.minDistance = std::max(source.minDistance, 0.0f);
    // Keeps the range from being inverted: a minimum of 5 with a maximum of 2 becomes 5 and 5.
    p.maxDistance = std::max(source.maxDistance, p.minDistance);
    p.loop = !oneShot && source.loop;
    return p;
}

void AudioSystem::FrameBegin() {
    // Advancing first means a voice that ends in this step is collected in the same frame.
    output_->Advance(Engine::Get().Time().deltaTime);
    for (AudioSource* s : sources_) s->CollectEndedVoices(*output_);
}

void AudioSystem::Render() {
    ListenerPose pose;
    if (const AudioListener* l = ActiveListener()) {
        const Transform& t = l->GetTransform();
        pose.present = true;
        pose.position = t.Position();
        pose.forward = t.Forward();
        pose.up = t.Up();
    }
    // Goes out before the voices, because OpenAlOutput measures distances from the last pose it
    // was given. With no listener, `present` keeps its default.
    output_->SetListener(pose);
    for (const AudioSource* s : sources_) s->PushVoices(*this, *output_);
}

// Clips still held by clips_ keep their device buffers from scene to scene; only those that
// nothing holds any more lose them.
void AudioSystem::SceneUnloaded() { output_->ReleaseUnused(); }

void AudioSystem::AddSource(AudioSource& source) {
    source.systemIndex_ = int(sources_.size());
    sources_.push_back(&source);
}

// Removes in constant time by moving the last source into the gap, so the order of sources_ is not
// kept. With four sources, removing index 1 moves the one at 3 there and sets its index to 1. A
// source that is not in the list is ignored.
void AudioSystem::RemoveSource(AudioSource& source) {
    const int i = source.systemIndex_;
    if (i < 0 || i >= int(sources_.size()) || sources_[std::size_t(i)] != &source) return;
    sources_[std::size_t(i)] = sources_.back();
    sources_[std::size_t(i)]->systemIndex_ = i;
    sources_.pop_back();
    // Must come last: when the source is itself the last entry, the lines above write its old
    // index back.
    source.systemIndex_ = -1;
}

void AudioSystem::AddListener(AudioListener& listener) {
    if (!listeners_.empty())
        LogWarning("audio: more than one audio listener is enabled; the one on '", listener.Object().Path(),
                   "' hears now");
    listeners_.push_back(&listener);
}

// The order of the rest is kept, so when the newest listener goes, the one added before it hears
// again.
void AudioSystem::RemoveListener(AudioListener& listener) { std::erase(listeners_, &listener); }

}  // namespace engine
