// AudioSystem: the engine's audio service. Owns the output (null or OpenAL
// Soft), the clip library, the mixer groups and the list of enabled sources
// and listeners. At the start of each frame it advances the output by the
// frame's game time and collects ended voices; after the late steps it sends
// the listener's pose and every voice's parameters to the output.
// Made on the null output by Of() on first use; the desktop game calls
// OpenDevice() once at start-up to hear something.
#pragma once

#include <functional>
#include <future>
#include <mutex>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_output.h"
#include "platform/core/event.h"
#include "platform/scene/engine.h"

namespace engine {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineService {
public:
    // nullptr: a NullAudioOutput.
    explicit AudioSystem(std::unique_ptr<AudioOutput> output = nullptr);
    ~AudioSystem() override;

    // The engine's audio service; made (on the null output) at first use.
    static AudioSystem& Of(Engine& engine);

    // ---- output ----
    // Switches to the OpenAL Soft device of that name (empty: the system's
    // default). When it cannot be opened the current output stays (the null
    // output unless another was set), one warning line is logged and the
    // result is false.
    // The device opens with the headphone mode last set.
    bool OpenDevice(std::string_view deviceName = {});
    // The same in three steps, for a start-up that hides the opening (tens
    // of milliseconds; more with a sound server) behind other work:
    // ChooseBackEnds picks the back ends of the system's default device (it
    // sets ALSOFT_DRIVERS: call it before threads that read the environment
    // run); OpenDeviceAside opens that device on a worker thread; UseDevice
    // switches to what it opened, before anything plays (voices on the old
    // output stop), with the headphone mode set meanwhile, and logs and
    // answers as OpenDevice does.
    struct OpenedDevice {
        std::unique_ptr<AudioOutput> output;  // nullptr when none opened
        std::string backEnds;   // those chosen; empty when named or none
        bool nothingToTry = false;  // no back end had anything behind it
        HeadphoneMode headphones = HeadphoneMode::Automatic;  // opened with
    };
    static OpenedDevice ChooseBackEnds();
    static std::future<OpenedDevice> OpenDeviceAside(OpenedDevice chosen);
    bool UseDevice(OpenedDevice opened, std::string_view deviceName = {});
    // Replaces the output; every playing voice stops.
    void SetOutput(std::unique_ptr<AudioOutput> output);
    // The headphone (3D) filtering, kept for devices opened later; the
    // output is reset only when the mode changes. Automatic until set.
    void SetHeadphoneMode(HeadphoneMode mode);
    HeadphoneMode GetHeadphoneMode() const { return headphoneMode_; }
    bool HeadphonesActive() const { return output_->HeadphonesActive(); }
    AudioOutput& Output() const { return *output_; }
    // Of the output: mixing rate (Hz), one buffer (sample frames), and that
    // buffer in seconds (the delay before a started sound is heard).
    int SampleRate() const { return output_->SampleRate(); }
    int BufferLength() const { return output_->BufferLength(); }
    float BufferDuration() const { return float(BufferLength()) / float(SampleRate()); }

    // ---- clip library: names for scene files ----
    // Adds a clip under its name, replacing one of the same name.
    void AddClip(std::shared_ptr<AudioClip> clip);
    // nullptr for an unknown name. A name not known yet while clips are
    // being made aside (below) waits for them first.
    std::shared_ptr<AudioClip> FindClip(std::string_view name) const;
    // Runs `make` on a worker thread now, to add clips made by code (tones,
    // noises: a few hundred milliseconds of work at start-up that only play
    // needs) while the window, the splash and the menu come up. `make` may
    // only build clips and AddClip them; the clips are there for FindClip
    // once it is done, and the system waits for it before it goes.
    void AddClipsAside(std::function<void(AudioSystem&)> make);
    // Waits until everything AddClipsAside started is done (main thread).
    void WaitForClipsAside() const;

    // ---- mixer groups ----
    // "Master" with "Effects", "Music" and "Interface" below it exist from
    // the start.
    AudioMixerGroup& Master() const { return *groups_.front(); }
    AudioMixerGroup* FindGroup(std::string_view name) const;
    // A new group (under `parent`, default Master), or the existing one of
    // that name.
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
    // Where a source routed to no group plays: empty means "Master". The
    // game points it at "Effects", so that one-shots made on the fly (steps,
    // shots) follow the effects volume without naming a group each.
    Ref<AudioMixerGroup> unroutedGroup;

    // ---- sources and listeners ----
    AudioListener* ActiveListener() const { return listeners_.empty() ? nullptr : listeners_.back(); }
    // Voices playing over every enabled source.
    int PlayingVoiceCount() const;
    // What a voice of `source` is told this frame: its world position, its
    // volume × volumeScale × its group's gain, its pitch and 3D settings;
    // `oneShot` voices never loop.
    VoiceParams ParamsFor(const AudioSource& source, bool oneShot = false, float volumeScale = 1) const;
    // Raised whenever a source starts a clip (Play or PlayOneShot) on the
    // output, with the source and the clip.
    Event<const AudioSource&, const AudioClip&> Played;

    void FrameBegin() override;
    void Render() override;
    void SceneUnloaded() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);

    std::unique_ptr<AudioOutput> output_;
    HeadphoneMode headphoneMode_ = HeadphoneMode::Automatic;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
    mutable std::mutex clipsMutex_;  // clips_: AddClip may come from a worker
    mutable std::vector<std::future<void>> aside_;  // main thread only
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
};

}  // namespace engine
