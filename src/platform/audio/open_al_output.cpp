/*
 * Plays voices through OpenAL Soft, on a real device or on a loopback one that renders into the
 * caller's memory. Each voice pairs an OpenAL source with a clock run by game time; the game's
 * questions about playing and position are answered from the clock, and the device follows it.
 * StartVoice uploads a clip once, takes a source, applies the parameters and plays, while
 * StopVoice hands the source back for reuse. Apply reads the stored listener, so SetListener
 * belongs before UpdateVoice in a frame. Two free functions find out beforehand which back ends
 * are worth trying.
 */
#include "platform/audio/open_al_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/voice_clock.h"
#include "platform/audio/voice_slots.h"
#include "platform/core/log.h"

namespace engine {

namespace {

// The one conversion point from our left-handed frame (z forward) to
// OpenAL's right-handed one (-z forward).
void ToAl(const Vector3& v, ALfloat* out) {
    // Our forward (0, 0, 1) becomes (0, 0, -1), the direction an OpenAL listener faces by default.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

ALCint HrtfRequest(HeadphoneMode mode) {
    switch (mode) {
        case HeadphoneMode::On: return ALC_TRUE;
        case HeadphoneMode::Off: return ALC_FALSE;
        case HeadphoneMode::Automatic: break;
    }
    // Automatic leaves the decision to the library and its configuration.
    return ALC_DONT_CARE_SOFT;
}

const char* HrtfStatusText(ALCint status) {
    switch (status) {
        case ALC_HRTF_DISABLED_SOFT: return "off";
        case ALC_HRTF_ENABLED_SOFT: return "on";
        case ALC_HRTF_DENIED_SOFT: return "off (denied by the OpenAL configuration)";
        case ALC_HRTF_REQUIRED_SOFT: return "on (required by the OpenAL configuration)";
        case ALC_HRTF_HEADPHONES_DETECTED_SOFT: return "on (the output reports headphones)";
        case ALC_HRTF_UNSUPPORTED_FORMAT_SOFT: return "off (the output's format cannot take it)";
    }
    return "unknown";
}

// OpenAL Soft refuses a pitch of 0 or above 255 (the call is then ignored):
// this nearly holds still.
constexpr float kMinPitch = 1e-3f;
constexpr float kMaxPitch = 255.0f;

}  // namespace

// Owns the device, the context and the sources and buffers made in it. The opening functions fill
// it in step by step, and the destructor copes with a partly filled one, so a failed opening only
// has to drop it.
struct OpenAlOutput::Impl {
    struct Voice {
        ALuint source = 0;
        std::shared_ptr<const AudioClip> clip;
        VoiceClock clock;  // what the game is told; the device only sounds it
    };
    // The weak pointer lets a clip die while its buffer is still cached; ReleaseUnused then finds
    // the expired entry and deletes the buffer.
    struct Upload {
        std::weak_ptr<const AudioClip> clip;
        ALuint buffer = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // loopback devices only
    // The context's attributes without the headphone request and the end
    // mark (a reset gives them again), and whether ALC_SOFT_HRTF is there.
    std::vector<ALCint> attributes;
    bool hrtfExtension = false;
    std::string name;
    int sampleRate = 0;
    int bufferLength = 1024;
    bool sourceDistanceModel = false;  // AL_EXT_source_distance_model
    bool warnedNoSource = false;
    // The last pose received, for the distances that Apply works out itself.
    ListenerPose listener;
    VoiceSlots<Voice> voices;
    // Stopped sources with no buffer attached, ready for AcquireSource. They are deleted only with
    // the context.
    std::vector<ALuint> idleSources;
    std::unordered_map<std::uint64_t, Upload> uploads;  // by clip id

    // The order matters: OpenAL refuses to delete a buffer that a source still uses, so sources go
    // first, then buffers, then the context, and the device last. The context is null when the
    // opening failed before or while creating it.
    ~Impl() {
        if (context) {
            MakeCurrent();
            voices.ForEach([](VoiceId, Voice& v) {
                alSourceStop(v.source);
                alDeleteSources(1, &v.source);
            });
            if (!idleSources.empty()) alDeleteSources(ALsizei(idleSources.size()), idleSources.data());
            for (auto& [id, u] : uploads) alDeleteBuffers(1, &u.buffer);
            // A context should not be current when it is destroyed; another output's context is
            // left in place.
            if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // Several outputs may exist at once (tests): each call works on its own
    // context.
    void MakeCurrent() const {
        // The current context is shared by the whole process, so another output may have changed
        // it since the last call.
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // The attributes with the headphone request, ended.
    std::vector<ALCint> AttributesFor(HeadphoneMode mode) const {
        // The list is made of key and value pairs closed by a 0. A real device with mode On gives
        // {ALC_HRTF_SOFT, ALC_TRUE, 0}, and without the extension just {0}. Working on a copy
        // keeps `attributes` open for the next reset.
        std::vector<ALCint> all = attributes;
        if (hrtfExtension) all.insert(all.end(), {ALC_HRTF_SOFT, HrtfRequest(mode)});
        all.push_back(0);
        return all;
    }

    // Needs `device` set, and for a loopback device `attributes` too. On false the caller drops
    // the Impl, which closes the device.
    bool Init(HeadphoneMode mode) {
        // Has to be known before AttributesFor, which leaves the headphone request out without it.
        hrtfExtension = alcIsExtensionPresent(device, "ALC_SOFT_HRTF");
        context = alcCreateContext(device, AttributesFor(mode).data());
        if (!context) return false;
        MakeCurrent();
        // AL extensions are asked of the current context, so this cannot move above MakeCurrent.
        sourceDistanceModel = alIsExtensionPresent("AL_EXT_source_distance_model");
        if (sourceDistanceModel) {
            // Each source now carries its own distance model, which Apply sets, in place of the
            // context's.
            alEnable(AL_SOURCE_DISTANCE_MODEL);
            alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        } else {
            alDistanceModel(AL_NONE);  // every attenuation is then computed here
        }
        // Turns the Doppler shift off, so movement does not alter a voice's pitch.
        alDopplerFactor(0);
        ALCint frequency = 0, refresh = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        // Half the divisor is added below to round to the nearest frame: 44100 Hz at 43 updates a
        // second gives (44100 + 21) / 43 = 1026, where plain division gives 1025.
        alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
        sampleRate = frequency > 0 ? frequency : 44100;
        // OpenAL reports updates per second, not the period itself.
        bufferLength = refresh > 0 ? (sampleRate + refresh / 2) / refresh : 1024;
        const ALCchar* deviceName = alcGetString(device, ALC_DEVICE_SPECIFIER);
        name = std::string("OpenAL Soft (") + (deviceName ? deviceName : "?") + ")";
        return true;
    }

    // Returns the clip's cached buffer, or converts and uploads the samples on first use. 0 means
    // failure: more than two channels, or an OpenAL error. Failures are not cached, so the next
    // start tries again.
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto it = uploads.find(clip->Id()); it != uploads.end()) return it->second.buffer;
        const ALenum format = clip->Channels() == 1 ? AL_FORMAT_MONO16 : clip->Channels() == 2 ? AL_FORMAT_STEREO16 : 0;
        if (!format) return 0;
        auto samples = clip->Samples();
        std::vector<ALshort> pcm(samples.size());
        // Samples outside [-1, 1] are clamped first, as they would not fit 16 bits. 1 becomes
        // 32767, -1 becomes -32767 and 0.5 becomes 16384.
        for (std::size_t i = 0; i < samples.size(); ++i)
            pcm[i] = ALshort(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        // Clears an error left by an earlier call, so that the check below speaks only for this
        // upload.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, format, pcm.data(), ALsizei(pcm.size() * sizeof(ALshort)), clip->SampleRate());
        if (alGetError() != AL_NO_ERROR) {
            if (buffer) alDeleteBuffers(1, &buffer);
            return 0;
        }
        uploads.emplace(clip->Id(), Upload{clip, buffer});
        return buffer;
    }

    // Reuses an idle source before asking OpenAL for a new one, since the number of sources is
    // limited. 0 means none could be had, and the sound is then not started.
    ALuint AcquireSource() {
        if (!idleSources.empty()) {
            ALuint s = idleSources.back();
            idleSources.pop_back();
            return s;
        }
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() == AL_NO_ERROR) return s;
        // The shortage can come back with each new sound, so it is logged once per output.
        if (!warnedNoSource) LogWarning("audio: OpenAL has no free source left; sounds are dropped");
        warnedNoSource = true;
        return 0;
    }

    void ReleaseSource(ALuint s) {
        alSourceStop(s);
        // The buffer of a playing source cannot be changed, hence the stop first. Detaching it
        // allows ReleaseUnused to delete the buffer later.
        alSourcei(s, AL_BUFFER, 0);
        idleSources.push_back(s);
    }

    // Sends all of a voice's parameters in one of three ways. With blend 0 the source sits on the
    // listener and is not attenuated; a fully 3D mono clip is attenuated by OpenAL; anything
    // between, a stereo clip, or a library without per-source models gets its attenuation through
    // the gain.
    void Apply(ALuint s, const VoiceParams& p, bool mono) const {
        alSourcef(s, AL_PITCH, std::clamp(p.pitch, kMinPitch, kMaxPitch));
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        const float blend = p.spatialBlend;
        ALfloat pos[3] = {0, 0, 0};
        float gain = p.gain;
        ALenum model = AL_NONE;
        if (blend > 0) {
            ToAl(p.position, pos);
            if (mono && blend >= 1 && sourceDistanceModel) {
                // OpenAL attenuates; its clamped models are our two roll-offs.
                model = p.rolloff == AudioRolloffMode::Linear ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED;
                // The small margins keep OpenAL's formulas from dividing by zero: a minimum and
                // maximum of 0 are sent as 0.0001 and 0.0002.
                const float ref = std::max(p.minDistance, 1e-4f);
                alSourcef(s, AL_REFERENCE_DISTANCE, ref);
                alSourcef(s, AL_MAX_DISTANCE, std::max(p.maxDistance, ref + 1e-4f));
                // With a factor of 1 the inverse model is reference / distance between the two
                // limits: a reference of 2 heard from 8 away plays at a quarter.
                alSourcef(s, AL_ROLLOFF_FACTOR, 1);
            } else {
                // A partial blend (or a stereo clip): the attenuation is
                // blended here; the direction still pans fully.
                const float d = Distance(listener.position, p.position);
                // Gain 0.8, blend 0.25 and an attenuation of 0.4 give 0.8 * (0.75 + 0.1) = 0.68.
                gain *= (1 - blend) + blend * DistanceAttenuation(p.rolloff, d, p.minDistance, p.maxDistance);
            }
        }
        // A relative position is an offset from the listener, so (0, 0, 0) stays with it wherever
        // it moves.
        alSourcei(s, AL_SOURCE_RELATIVE, blend > 0 ? AL_FALSE : AL_TRUE);
        alSourcefv(s, AL_POSITION, pos);
        // AL_NONE in the other cases stops OpenAL from attenuating a gain that already includes
        // the distance. Without the extension, Init has set AL_NONE for the whole context.
        if (sourceDistanceModel) alSourcei(s, AL_DISTANCE_MODEL, model);
        alSourcef(s, AL_GAIN, gain);
    }
};

OpenAlOutput::OpenAlOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting the Impl needs its full type, which the header does not have.
OpenAlOutput::~OpenAlOutput() = default;

// A setting already in the environment wins unchanged. Otherwise the result is "pulse", "alsa",
// "pulse,alsa" or empty, and on empty AudioSystem opens nothing.
std::string ChooseAudioBackEnds(const AudioBackEndProbe& probe) {
    if (probe.driversSetting) return *probe.driversSetting;
    std::string drivers;
    if (probe.soundServer) drivers = "pulse";
    if (probe.soundCard) drivers += drivers.empty() ? "alsa" : ",alsa";
    return drivers;
}

AudioBackEndProbe ProbeAudioBackEnds() {
    namespace fs = std::filesystem;
    AudioBackEndProbe probe;
    // An empty variable counts as not set.
    if (const char* set = std::getenv("ALSOFT_DRIVERS"); set && *set) probe.driversSetting = set;
    // With an error code, exists() answers false for a path it cannot check instead of throwing.
    std::error_code ec;
    const char* server = std::getenv("PULSE_SERVER");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeDir = runtime && *runtime ? runtime : "/run/user/" + std::to_string(::getuid());
    // A server named in PULSE_SERVER is taken at its word; otherwise the local socket must exist.
    probe.soundServer = (server && *server) || fs::exists(runtimeDir + "/pulse/native", ec);
    // "--- no soundcards ---" when the kernel has none.
    std::ifstream cards("/proc/asound/cards");
    // Only the first line is looked at: a missing file, a blank line or the "no soundcards" text
    // all mean no card.
    std::string first;
    const bool card = cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos &&
                      first.find_first_not_of(" \t") != std::string::npos;
    const char* home = std::getenv("HOME");
    // An ALSA configuration can send sound somewhere other than a kernel card, so its presence is
    // enough.
    const bool routed = fs::exists("/etc/asound.conf", ec) || (home && fs::exists(std::string(home) + "/.asoundrc", ec));
    probe.soundCard = card || routed;
    return probe;
}

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenDevice(std::string_view deviceName, HeadphoneMode headphones) {
    // A string_view need not end in a zero, which the C call requires. A null name asks for the
    // default device.
    std::string name(deviceName);
    ALCdevice* device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!device) return nullptr;
    auto impl = std::make_unique<Impl>();
    // From here the Impl owns the device, so the early return below closes it too.
    impl->device = device;
    if (!impl->Init(headphones)) return nullptr;
    return std::unique_ptr<OpenAlOutput>(new OpenAlOutput(std::move(impl)));
}

std::unique_ptr<OpenAlOutput> OpenAlOutput::OpenLoopback(int sampleRate, HeadphoneMode headphones) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // The format query is optional: without it the format is not checked beforehand, and creating
    // the context decides.
    if (!open || !render) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->renderSamples = render;
    if (supported && !supported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) return nullptr;
    impl->attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                        ALC_FREQUENCY, sampleRate};
    // The limiter would lower the level of loud mixes; with it off, the caller gets the mix as it
    // is.
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter"))
        impl->attributes.insert(impl->attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    if (!impl->Init(headphones)) return nullptr;
    return std::unique_ptr<OpenAlOutput>(new OpenAlOutput(std::move(impl)));
}

void OpenAlOutput::RenderLoopback(std::span<float> frames) {
    if (!impl_->renderSamples) {
        std::fill(frames.begin(), frames.end(), 0.0f);
        return;
    }
    impl_->MakeCurrent();
    // The format is stereo, so a span of 1024 floats holds 512 frames.
    impl_->renderSamples(impl_->device, frames.data(), ALCsizei(frames.size() / 2));
}

bool OpenAlOutput::IsLoopback() const { return impl_->renderSamples != nullptr; }
std::string_view OpenAlOutput::Name() const { return impl_->name; }
int OpenAlOutput::SampleRate() const { return impl_->sampleRate; }
int OpenAlOutput::BufferLength() const { return impl_->bufferLength; }

VoiceId OpenAlOutput::StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    if (!clip || clip->Frames() == 0) return 0;
    impl_->MakeCurrent();
    const ALuint buffer = impl_->BufferFor(clip);
    if (!buffer) return 0;
    const ALuint source = impl_->AcquireSource();
    if (!source) return 0;
    alSourcei(source, AL_BUFFER, ALint(buffer));
    // Applied before playing, so the first samples already have the right gain, pitch and place,
    // not those of the source's previous voice.
    impl_->Apply(source, params, clip->Channels() == 1);
    alSourcePlay(source);
    Impl::Voice v{source, clip, {}};
    v.clock.Start(clip->LengthExact(), params.pitch, params.loop);
    const VoiceId id = impl_->voices.Add(std::move(v));
    // No slot was given, so the source is stopped and goes back to the idle list.
    if (!id) impl_->ReleaseSource(source);
    return id;
}

void OpenAlOutput::UpdateVoice(VoiceId voice, const VoiceParams& params) {
    if (Impl::Voice* v = impl_->voices.Find(voice)) {
        // A pitch of 0 reaches the clock as 0, while the device gets kMinPitch.
        v->clock.pitch = std::max(params.pitch, 0.0f);
        v->clock.loop = params.loop;
        impl_->MakeCurrent();
        impl_->Apply(v->source, params, v->clip->Channels() == 1);
    }
}

void OpenAlOutput::StopVoice(VoiceId voice) {
    if (const Impl::Voice* v = impl_->voices.Find(voice)) {
        impl_->MakeCurrent();
        // `v` points into the slot, so its source is taken before Remove gives the slot up.
        impl_->ReleaseSource(v->source);
        impl_->voices.Remove(voice);
    }
}

bool OpenAlOutput::VoicePlaying(VoiceId voice) const {
    const Impl::Voice* v = impl_->voices.Find(voice);
    return v && v->clock.playing;
}

float OpenAlOutput::VoiceTime(VoiceId voice) const {
    const Impl::Voice* v = impl_->voices.Find(voice);
    return v ? v->clock.Time() : 0.0f;
}

void OpenAlOutput::SetVoiceTime(VoiceId voice, float seconds) {
    Impl::Voice* v = impl_->voices.Find(voice);
    // An ended voice stays ended; moving it does not start it again.
    if (!v || !v->clock.playing) return;
    v->clock.SetTime(seconds);
    impl_->MakeCurrent();
    // The time is read back from the clock, so the device goes to the position the game is told.
    alSourcef(v->source, AL_SEC_OFFSET, v->clock.Time());
}

// Moves the clocks and stops the device for voices that have just ended. Those keep their slot and
// source until StopVoice, and the first check passes over them in later frames.
void OpenAlOutput::Advance(float gameSeconds) {
    bool current = false;
    impl_->voices.ForEach([&](VoiceId, Impl::Voice& v) {
        if (!v.clock.playing) return;
        v.clock.Advance(gameSeconds);
        if (v.clock.playing) return;
        // Ended by the game's clock: the device falls silent with it (it may
        // be a few milliseconds short of the clip's end, or past it).
        if (!current) impl_->MakeCurrent();
        current = true;
        alSourceStop(v.source);
    });
}

void OpenAlOutput::SetListener(const ListenerPose& listener) {
    impl_->MakeCurrent();
    // Kept for Apply, which needs the position for partly blended voices.
    impl_->listener = listener;
    ALfloat position[3];
    ALfloat orientation[6];  // "at", then "up"
    ToAl(listener.position, position);
    ToAl(listener.forward, orientation);
    ToAl(listener.up, orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
    // Without a listener the whole output is silent, while the voices' clocks run on.
    alListenerf(AL_GAIN, listener.present ? 1.0f : 0.0f);
}

void OpenAlOutput::SetHeadphoneMode(HeadphoneMode mode) {
    if (!impl_->hrtfExtension) {
        if (mode == HeadphoneMode::On) LogWarning("audio: this OpenAL library has no headphone (3D) filtering");
        return;
    }
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(impl_->device, "alcResetDeviceSOFT"));
    // A reset takes the complete attribute list, so a loopback device is given its format again
    // along with the new request.
    if (!reset || !reset(impl_->device, impl_->AttributesFor(mode).data())) {
        LogWarning("audio: the device could not switch its headphone (3D) filtering");
        return;
    }
    // The library may turn the request down, so the log reports the state it actually reached.
    ALCint status = 0;
    alcGetIntegerv(impl_->device, ALC_HRTF_STATUS_SOFT, 1, &status);
    LogInfo("audio: headphones (3D) ", HrtfStatusText(status));
}

// Asks the device instead of recalling the mode last requested, since Automatic or a denied
// request can end either way.
bool OpenAlOutput::HeadphonesActive() const {
    if (!impl_->hrtfExtension) return false;
    ALCint on = ALC_FALSE;
    alcGetIntegerv(impl_->device, ALC_HRTF_SOFT, 1, &on);
    return on == ALC_TRUE;
}

void OpenAlOutput::ReleaseUnused() {
    impl_->MakeCurrent();
    for (auto it = impl_->uploads.begin(); it != impl_->uploads.end();) {
        // A voice holds its clip, so an expired clip has no voice left, and ReleaseSource has
        // already detached the buffer. Deleting it therefore meets no source that uses it.
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            it = impl_->uploads.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
