// The OpenAL Soft output, heard through a loopback device (no sound card,
// mixed on demand): distance models, blends, mixer gains, panning with the
// listener's turn, pitch and clip ends on the game's clock; and a real-time
// device on OpenAL Soft's null backend. Tests skip when the library cannot give them one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/open_al_output.h"
#include "platform/core/log.h"

namespace engine {
namespace {

// A real-time device without a sound card: OpenAL Soft's null backend. Set
// before the library first runs (it reads this once); a driver list given by
// the environment wins.
const bool kNullBackend = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

constexpr int kRate = 48000;

// A steady, looping 500 Hz sine of amplitude 0.25 (a whole number of cycles,
// so the loop is seamless).
std::shared_ptr<AudioClip> SteadySine() {
    std::vector<float> s(kRate / 10);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.25f * std::sin(2 * kPi * 500 * float(i) / kRate);
    return AudioClip::Create("sine", std::move(s), 1, kRate);
}

struct Levels {
    float left = 0, right = 0;
    float Total() const { return std::sqrt(left * left + right * right); }
};

class OpenAlOutputTest : public testing::Test {
protected:
    void SetUp() override {
        auto out = OpenAlOutput::OpenLoopback(kRate);
        if (!out) GTEST_SKIP() << "this OpenAL library has no loopback device";
        loopback = out.get();
        audio.SetOutput(std::move(out));
        listener = &engine.CreateObject("Camera").AddComponent<AudioListener>();
    }

    // One frame (the service sends the listener and the voices), then the
    // loudness of what the device mixes after gains have settled.
    Levels Listen() {
        engine.Step(1.0f / 60);
        std::vector<float> buffer(2 * 4800);
        loopback->RenderLoopback(buffer);  // gain changes glide in over the first mix
        loopback->RenderLoopback(buffer);
        double l = 0, r = 0;
        for (std::size_t i = 0; i < buffer.size(); i += 2) {
            l += double(buffer[i]) * buffer[i];
            r += double(buffer[i + 1]) * buffer[i + 1];
        }
        const double n = double(buffer.size() / 2);
        return {float(std::sqrt(l / n)), float(std::sqrt(r / n))};
    }

    AudioSource& Sine(const Vector3& at) {
        AudioSource& s = engine.CreateObject("Sine").AddComponent<AudioSource>();
        s.GetTransform().SetPosition(at);
        s.clip = SteadySine();
        s.loop = true;
        s.Play();
        return s;
    }

    Engine engine;
    AudioSystem& audio = AudioSystem::Of(engine);
    OpenAlOutput* loopback = nullptr;
    AudioListener* listener = nullptr;
};

TEST_F(OpenAlOutputTest, LoudnessFollowsDistanceModelsBlendsAndGroups) {
    AudioSource& reference = Sine({0, 0, 0});
    const float full = Listen().Total();
    ASSERT_GT(full, 0.05f);
    engine.DestroyImmediate(&reference.Object());

    struct Case {
        const char* what;
        float blend;
        AudioRolloffMode rolloff;
        float min, max, distance;
        float groupVolume;
        float expected;
    };
    const Case cases[] = {
        {"linear, halfway", 1, AudioRolloffMode::Linear, 1, 11, 6, 1, 0.5f},
        {"linear, beyond the end", 1, AudioRolloffMode::Linear, 1, 11, 15, 1, 0},
        {"logarithmic, 4 x min", 1, AudioRolloffMode::Logarithmic, 1, 500, 4, 1, 0.25f},
        {"logarithmic holds past max", 1, AudioRolloffMode::Logarithmic, 1, 2, 8, 1, 0.5f},
        {"half 3D", 0.5f, AudioRolloffMode::Linear, 1, 11, 6, 1, 0.75f},
        {"2D ignores distance", 0, AudioRolloffMode::Linear, 1, 11, 15, 1, 1},
        {"mixer group", 0, AudioRolloffMode::Linear, 1, 11, 15, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioSource& s = Sine({0, 0, c.distance});  // straight ahead
        s.spatialBlend = c.blend;
        s.rolloffMode = c.rolloff;
        s.minDistance = c.min;
        s.maxDistance = c.max;
        audio.FindGroup("Effects")->volume = c.groupVolume;
        s.outputAudioMixerGroup = audio.FindGroup("Effects");
        EXPECT_NEAR(Listen().Total() / full, c.expected, 0.02f);
        engine.DestroyImmediate(&s.Object());
    }
}

TEST_F(OpenAlOutputTest, PanningFollowsTheListenersTurn) {
    AudioSource& right = Sine({5, 0, 0});
    right.spatialBlend = 1;
    Levels l = Listen();
    EXPECT_GT(l.right, 5 * l.left) << "+x is to the right of a listener facing +z";

    listener->GetTransform().SetEulerAngles({0, 90, 0});  // now facing +x
    l = Listen();
    EXPECT_NEAR(l.left, l.right, 0.05f * l.right) << "straight ahead";

    right.GetTransform().SetPosition({0, 0, 5});  // now on the listener's left
    l = Listen();
    EXPECT_GT(l.left, 5 * l.right);

    listener->SetEnabled(false);
    EXPECT_LT(Listen().Total(), 1e-4f) << "nobody listens";
}

// What the game reads of a voice (playing, time) follows game time, as with
// the silent output; the device sounds it and falls silent when it ends.
TEST_F(OpenAlOutputTest, ClipsEndOnGameTimeWithPitch) {
    auto energy = [](const std::vector<float>& b) {
        double e = 0;
        for (float x : b) e += double(x) * x;
        return e;
    };
    AudioSource& s = engine.CreateObject("Click").AddComponent<AudioSource>();
    s.clip = SteadySine();  // 0.1 s
    s.pitch = 2;
    s.Play();
    std::vector<float> longMix(2 * 4800);  // 100 ms: the device plays it through
    loopback->RenderLoopback(longMix);
    EXPECT_TRUE(s.IsPlaying()) << "the device has ended it, the game's clock has not";
    EXPECT_EQ(s.Time(), 0.0f) << "no game time has passed";
    engine.Step(0.025f);
    EXPECT_NEAR(s.Time(), 0.05f, 1e-6f) << "twice as fast";

    s.pitch = 1;
    s.Play();  // again from the start
    std::vector<float> shortMix(2 * 480);  // 10 ms
    loopback->RenderLoopback(shortMix);
    EXPECT_GT(energy(shortMix), 1.0) << "heard";
    engine.Step(0.12f);  // past the end of the clip on the game's clock
    EXPECT_FALSE(s.IsPlaying());
    loopback->RenderLoopback(shortMix);
    loopback->RenderLoopback(shortMix);
    EXPECT_LT(energy(shortMix), 1e-6) << "silent with the game's clock, 80 ms before the device would have ended it";
    engine.Step(1.0f / 60);
    EXPECT_EQ(audio.PlayingVoiceCount(), 0);
    s.Play();  // the voice and its buffer are reused
    EXPECT_TRUE(s.IsPlaying());
}

// Headphones (3D): a sound on the left reaches the far (right) ear later
// and duller, not only quieter, as a head would make it; plain panning gives
// the ears the same sound at two levels. Measured with a click (its arrival
// at each ear) and a chord of tones (how much quieter each is at the far
// ear, and how a sound ahead differs from one behind). Automatic is off on
// an output that reports no headphones, as the loopback does.
TEST_F(OpenAlOutputTest, HeadphonesReachTheEarsDifferentlyInTimeAndSpectrum) {
    // Looped 0.1 s clips: one click each, and a chord of tones of whole
    // cycles from 400 Hz to 10 kHz.
    std::vector<float> click(kRate / 10, 0.0f);
    click[0] = 0.9f;
    constexpr float kTones[] = {400, 1000, 2000, 4000, 6000, 8000, 10000};
    std::vector<float> chord(kRate / 10, 0.0f);
    for (std::size_t i = 0; i < chord.size(); ++i)
        for (float hz : kTones) chord[i] += 0.1f * std::sin(2 * kPi * hz * float(i) / kRate);

    // Plays `samples` 2 m off to the listener's front left (45°: hard left,
    // plain panning leaves the right ear silent) and mixes 0.1 s after a
    // settling one (the filters glide in). Measured here: 0.375 ms later,
    // 12.6 dB more shadow on the high tone and 12.5 dB between ahead and
    // behind (at 8 kHz) with the filtering; 0, 0 and 0 without.
    auto mix = [&](std::vector<float> samples, Vector3 at = {-1.4f, 0, 1.4f}) {
        AudioSource& s = engine.CreateObject("Left").AddComponent<AudioSource>();
        s.GetTransform().SetPosition(at);
        s.spatialBlend = 1;
        s.clip = AudioClip::Create("left", std::move(samples), 1, kRate);
        s.loop = true;
        s.Play();
        engine.Step(1.0f / 60);
        std::vector<float> buffer(2 * kRate / 10);
        loopback->RenderLoopback(buffer);
        loopback->RenderLoopback(buffer);
        engine.DestroyImmediate(&s.Object());
        return buffer;
    };
    // Milliseconds by which the click reaches the right ear after the left:
    // its first sample above a fifth of that ear's peak.
    auto delay = [](const std::vector<float>& b) {
        int arrival[2] = {-1, -1};
        for (int ear = 0; ear < 2; ++ear) {
            float peak = 0;
            for (std::size_t i = std::size_t(ear); i < b.size(); i += 2) peak = std::max(peak, std::fabs(b[i]));
            for (std::size_t i = std::size_t(ear); i < b.size() && arrival[ear] < 0; i += 2)
                if (peak > 0 && std::fabs(b[i]) > 0.2f * peak) arrival[ear] = int(i / 2);
        }
        return float(arrival[1] - arrival[0]) * 1000.0f / kRate;
    };
    // One ear's level (dB) of the tone of `hz` (0 left, 1 right), and by how
    // much the right ear hears it quieter.
    auto level = [](const std::vector<float>& b, float hz, std::size_t ear) {
        double re = 0, im = 0;
        for (std::size_t i = ear; i < b.size(); i += 2) {
            const double phase = 2 * kPi * hz * double(i / 2) / kRate;
            re += b[i] * std::cos(phase);
            im += b[i] * std::sin(phase);
        }
        return float(10 * std::log10(re * re + im * im));
    };
    auto levelDifference = [&](const std::vector<float>& b, float hz) { return level(b, hz, 0) - level(b, hz, 1); };

    struct Case {
        HeadphoneMode mode;
        bool filtered;
    };
    for (const Case c :
         {Case{HeadphoneMode::Off, false}, Case{HeadphoneMode::On, true}, Case{HeadphoneMode::Automatic, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
        audio.SetHeadphoneMode(c.mode);
        ASSERT_EQ(audio.HeadphonesActive(), c.filtered);
        const float late = delay(mix(click));
        const std::vector<float> tones = mix(chord);
        const float low = levelDifference(tones, 400), high = levelDifference(tones, 6000);
        EXPECT_GT(low, 1.0f) << "the near ear hears it louder";
        // Ahead and behind: the same to plain panning, told apart by the
        // ear's shape with the filtering: the largest change of a tone's
        // level against the lowest one's.
        const std::vector<float> ahead = mix(chord, {0, 0, 2}), behind = mix(chord, {0, 0, -2});
        float frontBack = 0;
        for (float hz : kTones)
            frontBack = std::max(frontBack, std::fabs((level(ahead, hz, 0) - level(ahead, 400, 0)) -
                                                      (level(behind, hz, 0) - level(behind, 400, 0))));
        if (c.filtered) {
            EXPECT_GT(late, 0.2f) << "the far ear hears the click later (ms)";
            EXPECT_GT(high - low, 4.0f) << "the head shadows the high tone more than the low one (dB)";
            EXPECT_GT(frontBack, 3.0f) << "ahead and behind sound different (dB)";
        } else {
            EXPECT_NEAR(late, 0.0f, 0.05f) << "both ears at once (ms)";
            EXPECT_NEAR(high - low, 0.0f, 0.5f) << "every tone panned alike (dB)";
            EXPECT_LT(frontBack, 0.1f) << "ahead and behind alike (dB)";
        }
    }
}

TEST(OpenAlDeviceTest, ARealTimeDeviceKeepsTheGamesClock) {
    ASSERT_TRUE(kNullBackend);
    Engine engine;
    AudioSystem& audio = AudioSystem::Of(engine);
    if (!audio.OpenDevice()) GTEST_SKIP() << "no OpenAL device opens here, not even the null backend";
    EXPECT_NE(audio.Output().Name().find("OpenAL"), std::string_view::npos);
    EXPECT_GT(audio.SampleRate(), 0);
    EXPECT_GT(audio.BufferLength(), 0);
    EXPECT_LT(audio.BufferDuration(), 0.2f);

    AudioSource& s = engine.CreateObject("Beep").AddComponent<AudioSource>();
    s.clip = AudioSynth::Tone("beep", {.seconds = 0.1f, .envelope = {}});
    s.Play();
    engine.Step(1.0f / 60);
    EXPECT_TRUE(s.IsPlaying());
    // The device plays it through in real time, but the game has not moved
    // on: for the game (and a replay of it) the beep is still sounding.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(s.IsPlaying());
    for (int i = 0; i < 6; ++i) engine.Step(1.0f / 60);
    EXPECT_FALSE(s.IsPlaying()) << "7/60 s of game time is past 0.1 s";
}

// Start-up opens the device on a worker while the game's set-up applies the
// stored headphone mode to the output it has then (the null one): the
// device takes the mode when the game switches to it.
TEST(OpenAlDeviceTest, ADeviceOpenedAsideTakesTheHeadphoneModeSetMeanwhile) {
    ASSERT_TRUE(kNullBackend);
    Engine engine;
    AudioSystem& audio = AudioSystem::Of(engine);
    std::future<AudioSystem::OpenedDevice> opened = AudioSystem::OpenDeviceAside(AudioSystem::ChooseBackEnds());
    audio.SetHeadphoneMode(HeadphoneMode::On);
    if (!audio.UseDevice(opened.get())) GTEST_SKIP() << "no OpenAL device opens here, not even the null backend";
    EXPECT_NE(audio.Output().Name().find("OpenAL"), std::string_view::npos);
    EXPECT_TRUE(audio.HeadphonesActive());
    audio.SetHeadphoneMode(HeadphoneMode::Off);
    EXPECT_FALSE(audio.HeadphonesActive());
}

// The default device tries only the back ends with something behind them
// (ALSA without a card prints its own error lines); nothing there: none is
// tried at all; a user's own setting is kept.
TEST(AudioBackEndTest, OnlyBackEndsWithSomethingBehindThemAreTried) {
    struct Case {
        std::optional<std::string> setting;
        bool server, card;
        const char* drivers;
    } cases[] = {
        {std::nullopt, false, false, ""},
        {std::nullopt, true, false, "pulse"},
        {std::nullopt, false, true, "alsa"},
        {std::nullopt, true, true, "pulse,alsa"},
        {std::string("jack"), false, false, "jack"},
    };
    for (const Case& c : cases) {
        AudioBackEndProbe probe;
        probe.driversSetting = c.setting;
        probe.soundServer = c.server;
        probe.soundCard = c.card;
        EXPECT_EQ(ChooseAudioBackEnds(probe), c.drivers) << c.server << c.card;
    }
}

// Without a sound server or card (this machine's case when it has none), the
// audio opens silent with one line of its own and nothing from ALSA.
TEST(AudioBackEndTest, NoSoundCardMeansOneLineAndNoDeviceTried) {
    // This file's other tests use OpenAL's null back end: not this one.
    const std::string kept = std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "";
    ::unsetenv("ALSOFT_DRIVERS");
    struct Restore {
        std::string value;
        ~Restore() { ::setenv("ALSOFT_DRIVERS", value.empty() ? "null" : value.c_str(), 1); }
    } restore{kept};
    const AudioBackEndProbe probe = ProbeAudioBackEnds();
    if (!ChooseAudioBackEnds(probe).empty())
        GTEST_SKIP() << "this machine has a sound server or card: " << ChooseAudioBackEnds(probe);
    LogCapture log;
    testing::internal::CaptureStderr();
    AudioSystem audio;
    EXPECT_FALSE(audio.OpenDevice());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(log.Count("audio:"), 1);
}

}  // namespace
}  // namespace engine
