// OpenAlOutput: the desktop audio output on OpenAL Soft. One OpenAL source
// per voice (reused), one OpenAL buffer per clip (uploaded at its first play,
// freed after a scene change once the clip is gone); the listener's pose and
// every voice's gain, pitch, position and distance model are set each frame.
// Owned by the AudioSystem. A loopback device (no sound card, mixed only when
// asked, faster than real time) lets tests listen to what it makes.
// Conventions: our world is left-handed (z forward), OpenAL's right-handed
// (-z forward): z is negated at the one point where vectors go to OpenAL.
// Only mono clips are positioned; stereo clips keep their channels and only
// their volume falls with distance. No Doppler shift.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/audio_output.h"

namespace engine {

// Which of OpenAL Soft's back ends the default device may try. Trying one
// that has nothing behind it is not quiet: ALSA without a sound card prints
// about ten error lines of its own. So only what is there is tried: a sound
// server (PulseAudio, or PipeWire's Pulse socket) and ALSA when the kernel
// lists a card or an ALSA configuration routes it elsewhere; a user's own
// ALSOFT_DRIVERS setting is kept as it is.
struct AudioBackEndProbe {
    std::optional<std::string> driversSetting;  // ALSOFT_DRIVERS, when set
    bool soundServer = false;
    bool soundCard = false;
};
// The ALSOFT_DRIVERS value to open the default device with; "" when nothing
// is there to try (the game runs silent without asking).
std::string ChooseAudioBackEnds(const AudioBackEndProbe& probe);
// The probe of this system: the environment, the server's socket under
// XDG_RUNTIME_DIR (or /run/user/UID), /proc/asound/cards, ~/.asoundrc and
// /etc/asound.conf.
AudioBackEndProbe ProbeAudioBackEnds();

class OpenAlOutput final : public AudioOutput {
public:
    // The named playback device (empty: the system's default); nullptr when
    // it cannot be opened (no sound card). Logs nothing itself.
    static std::unique_ptr<OpenAlOutput> OpenDevice(std::string_view deviceName = {},
                                                    HeadphoneMode headphones = HeadphoneMode::Automatic);
    // A loopback device mixing stereo floats at `sampleRate`; nullptr when the
    // OpenAL library has no loopback. No limiter, and no headphone filtering
    // unless asked: tests read plain gains.
    static std::unique_ptr<OpenAlOutput> OpenLoopback(int sampleRate = 48000,
                                                      HeadphoneMode headphones = HeadphoneMode::Off);
    ~OpenAlOutput() override;

    // Loopback only: mixes frames.size() / 2 stereo frames (L, R, L, R...);
    // the device's voices sound that much further on (what the game reads of
    // them moves with game time only). Elsewhere it fills zeros.
    void RenderLoopback(std::span<float> frames);
    bool IsLoopback() const;

    std::string_view Name() const override;
    int SampleRate() const override;
    int BufferLength() const override;
    VoiceId StartVoice(const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
    void UpdateVoice(VoiceId voice, const VoiceParams& params) override;
    void StopVoice(VoiceId voice) override;
    bool VoicePlaying(VoiceId voice) const override;
    float VoiceTime(VoiceId voice) const override;
    void SetVoiceTime(VoiceId voice, float seconds) override;
    void SetListener(const ListenerPose& listener) override;
    // Voices' state follows game time (VoiceClock); OpenAL plays them in
    // real time, and stops a voice whose game clock has reached its end.
    void Advance(float gameSeconds) override;
    void ReleaseUnused() override;
    // Resets the device with the new mode (its sources and buffers stay);
    // one log line says what OpenAL made of it.
    void SetHeadphoneMode(HeadphoneMode mode) override;
    bool HeadphonesActive() const override;

private:
    struct Impl;
    explicit OpenAlOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
