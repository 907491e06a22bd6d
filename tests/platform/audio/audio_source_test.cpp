// Audio sources on the null output: when clips end (with pitch, loops and
// one-shots), what each voice is told (gains, groups, positions), listeners,
// scene files, output switching and the allocation-free frame.
#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

#include "platform/audio/audio_components.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_output.h"
#include "platform/core/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace {
}  // namespace

// Counts heap allocations (the steady frame must make none). GCC cannot see
// that these replacements pair new with delete themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Game time per step, 10 ms, so 25 steps are 0.25 s and 100 steps play the one-second clip through
// at pitch 1.
constexpr float kFrame = 0.01f;

// gtest builds a new fixture for each test, so group volumes, listeners, clips and time scale
// changed in one test do not reach the next. The audio system is looked up from the engine, which
// is why the engine is declared first.
class AudioSourceTest : public testing::Test {
protected:
    Engine engine;
    AudioSystem& audio = AudioSystem::Of(engine);
    // 8 kHz keeps the lengths exact: 8000 frames are 1 s.
    std::shared_ptr<AudioClip> oneSecond = AudioSynth::Silence("one second", 1.0f, 8000);

    // The source is already enabled when it is returned and still has no clip, so a test sets the
    // clip and then calls Play itself.
    AudioSource& MakeSource(const char* name = "Source") {
        return engine.CreateObject(name).AddComponent<AudioSource>();
    }
    // Frames stepped until the source stops (at most `limit` seconds).
    float SecondsUntilSilent(AudioSource& s, float limit = 5) {
        float t = 0;
        // The end is noticed only between steps, so the result can be up to one frame late;
        // callers allow kFrame plus a little rounding. The limit keeps a source that never stops,
        // such as a looping one, from hanging the test.
        while (s.IsPlaying() && t < limit) {
            engine.Step(kFrame);
            t += kFrame;
        }
        return t;
    }
};

TEST_F(AudioSourceTest, MainClipEndsAtItsLengthOverPitch) {
    struct Case {
        float pitch;
        float seconds;
    };
    // At pitch 2 the first 0.25 s of game time cover 0.5 s of the clip, and the other half takes
    // 0.25 s more, 0.5 s in all. At pitch 0.5 the same steps cover 0.125 s and the whole takes 2
    // s.
    for (Case c : {Case{1, 1}, Case{2, 0.5f}, Case{0.5f, 2}}) {
        SCOPED_TRACE(c.pitch);
        AudioSource& s = MakeSource();
        s.clip = oneSecond;
        s.pitch = c.pitch;
        s.Play();
        EXPECT_TRUE(s.IsPlaying());
        EXPECT_FLOAT_EQ(s.Time(), 0);
        engine.Run(25, kFrame);
        EXPECT_NEAR(s.Time(), 0.25f * c.pitch, 1e-4);
        EXPECT_NEAR(0.25f + SecondsUntilSilent(s), c.seconds, kFrame + 1e-4);
        // Once the clip has ended the time reads zero again, not the clip's length.
        EXPECT_FLOAT_EQ(s.Time(), 0);
        engine.DestroyImmediate(&s.Object());
    }
}

TEST_F(AudioSourceTest, PitchChangedWhilePlayingChangesTheRestOfTheClip) {
    AudioSource& s = MakeSource();
    s.clip = oneSecond;
    s.Play();
    engine.Run(25, kFrame);
    // No call follows the assignment: the source's fields are read again while it plays, not just
    // at Play.
    s.pitch = 2;  // the remaining 0.75 s of clip take 0.375 s
    EXPECT_NEAR(0.25f + SecondsUntilSilent(s), 0.625f, kFrame + 1e-4);
}

TEST_F(AudioSourceTest, OneShotsOverlapOnOneSourceAndStopEndsThemAll) {
    std::vector<std::string> played;
    // The event carries the source and the clip, and fires for one-shots as well as for the main
    // clip, in the order they were started.
    audio.Played.Subscribe([&](const AudioSource& from, const AudioClip& c) {
        played.push_back(from.Object().Name() + ": " + c.Name());
    });
    AudioSource& s = MakeSource("Gun");
    s.clip = oneSecond;
    s.loop = true;
    s.Play();
    s.PlayOneShot(AudioSynth::Silence("short", 0.3f, 8000));
    s.PlayOneShot(AudioSynth::Silence("longer", 0.6f, 8000), 0.5f);
    // One voice for the main clip and one for each one-shot; none of them replaces another.
    EXPECT_EQ(s.VoiceCount(), 3);
    EXPECT_EQ(played, (std::vector<std::string>{"Gun: one second", "Gun: short", "Gun: longer"}));
    // At 0.4 s the 0.3 s one-shot is over. The next 30 steps reach 0.7 s and end the 0.6 s one; 50
    // more reach 1.2 s, which is 0.2 s into the second round of the loop.
    engine.Run(40, kFrame);
    EXPECT_EQ(s.VoiceCount(), 2);
    engine.Run(30, kFrame);
    EXPECT_EQ(s.VoiceCount(), 1);  // the looping main clip
    engine.Run(50, kFrame);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_NEAR(s.Time(), 0.2f, 1e-3) << "the loop starts over at 1 s";
    EXPECT_EQ(audio.PlayingVoiceCount(), 1);

    // Adds a new one-shot so that Stop has both kinds of voice to end.
    s.PlayOneShot(oneSecond);
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(s.VoiceCount(), 0);
}

TEST_F(AudioSourceTest, OneShotAloneCountsAsPlayingButHasNoMainTime) {
    AudioSource& s = MakeSource();
    s.PlayOneShot(oneSecond);
    engine.Run(10, kFrame);
    // IsPlaying counts any voice of the source, while Time belongs to the main clip, which was
    // never started here.
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_FLOAT_EQ(s.Time(), 0);
    // A null clip is ignored: it adds no voice and leaves the one already sounding alone.
    s.PlayOneShot(nullptr);
    EXPECT_EQ(s.VoiceCount(), 1);
}

TEST_F(AudioSourceTest, PlayRestartsAndNeedsAnEnabledSourceWithAClip) {
    AudioSource& s = MakeSource();
    s.Play();
    EXPECT_FALSE(s.IsPlaying()) << "no clip";
    s.clip = oneSecond;
    s.Play();
    engine.Run(50, kFrame);
    // Play on a source that is already playing starts the main clip over in place of the old one,
    // so the voice count stays at one. One-shots, by contrast, add up.
    s.Play();
    EXPECT_FLOAT_EQ(s.Time(), 0);
    EXPECT_EQ(s.VoiceCount(), 1);

    s.SetEnabled(false);
    EXPECT_FALSE(s.IsPlaying()) << "disabling stops";
    s.Play();
    EXPECT_FALSE(s.IsPlaying()) << "a disabled source does not play";
    // Enabling starts the clip whenever playOnAwake is set, not just the first time. Turning the
    // object off and on again also leaves it playing. With the flag cleared, enabling alone starts
    // nothing.
    s.SetEnabled(true);  // playOnAwake
    EXPECT_TRUE(s.IsPlaying());
    s.Object().SetActive(false);
    s.Object().SetActive(true);
    EXPECT_TRUE(s.IsPlaying());
    s.playOnAwake = false;
    s.SetEnabled(false);
    s.SetEnabled(true);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, PlaybackFollowsGameTimeAndSeeks) {
    AudioSource& s = MakeSource();
    s.clip = oneSecond;
    s.Play();
    // With the scale at zero, 200 steps would be 2 s of real frames, twice the clip's length, and
    // yet the position does not move.
    engine.MutableTime().timeScale = 0;
    engine.Run(200, kFrame);
    EXPECT_FLOAT_EQ(s.Time(), 0) << "a frozen game holds its sounds";
    engine.MutableTime().timeScale = 1;
    // A seek takes effect on the playing voice: 0.9 s plus five steps gives 0.95 s, and the clip
    // then ends after the 0.05 s that are left.
    s.SetTime(0.9f);
    engine.Run(5, kFrame);
    EXPECT_NEAR(s.Time(), 0.95f, 1e-4);
    EXPECT_NEAR(SecondsUntilSilent(s), 0.05f, kFrame + 1e-4);
}

TEST_F(AudioSourceTest, VoicesAreToldGainsOfVolumeGroupAndOneShotScale) {
    AudioSource& s = MakeSource();
    SceneObject& parent = engine.CreateObject("Parent");
    s.Object().SetParent(&parent, false);
    s.GetTransform().SetLocalPosition({0, 0, 2});
    parent.GetTransform().SetPosition({1, 0, 0});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    s.volume = 0.5f;
    s.outputAudioMixerGroup = audio.FindGroup("Music");
    audio.FindGroup("Music")->volume = 0.5f;
    audio.Master().volume = 0.8f;

    // The gain is the product of the source's volume, its group and Master: 0.5 x 0.5 x 0.8 = 0.2.
    // A one-shot scale of 0.5 halves that to 0.1. The position is in world space: the parent's
    // turn carries the local 2 m onto +x, and its own 1 m is added.
    VoiceParams p = audio.ParamsFor(s);
    EXPECT_FLOAT_EQ(p.gain, 0.2f);
    EXPECT_NEAR(p.position.x, 3, 1e-5);  // 2 m ahead of a parent turned to +x
    EXPECT_NEAR(p.position.z, 0, 1e-5);
    EXPECT_FLOAT_EQ(audio.ParamsFor(s, true, 0.5f).gain, 0.1f);

    s.volume = 1.5f;  // clamped
    s.outputAudioMixerGroup = nullptr;  // Master
    s.pitch = -1;
    s.loop = true;
    // Out-of-range fields are limited on the way to the voice: volume 1.5 counts as 1, leaving
    // Master's 0.8, and a negative pitch becomes 0 rather than playing backwards.
    p = audio.ParamsFor(s);
    EXPECT_FLOAT_EQ(p.gain, 0.8f);
    EXPECT_FLOAT_EQ(p.pitch, 0);
    EXPECT_TRUE(p.loop);
    EXPECT_FALSE(audio.ParamsFor(s, true).loop) << "one-shots never loop";

    // Asking for an existing name returns the same group, and it stays under its first parent
    // although the second call names none. The gain below shows the whole chain at work: 1 x 0.5
    // for Effects x 0.8 for Master = 0.4.
    AudioMixerGroup& steps = audio.AddGroup("Footsteps", audio.FindGroup("Effects"));
    EXPECT_EQ(&audio.AddGroup("Footsteps"), &steps);
    audio.FindGroup("Effects")->volume = 0.5f;
    s.outputAudioMixerGroup = &steps;
    EXPECT_FLOAT_EQ(audio.ParamsFor(s).gain, 0.4f);
}

TEST_F(AudioSourceTest, TheListenerEnabledLastHears) {
    EXPECT_EQ(audio.ActiveListener(), nullptr);
    auto& first = engine.CreateObject("Camera").AddComponent<AudioListener>();
    EXPECT_EQ(audio.ActiveListener(), &first);
    // Started after the first listener, so the one line counted comes from enabling the second.
    LogCapture log;
    auto& second = engine.CreateObject("Other camera").AddComponent<AudioListener>();
    EXPECT_EQ(audio.ActiveListener(), &second);
    EXPECT_EQ(log.Count("more than one audio listener"), 1);
    // The earlier listener is still enabled, so it takes over again; with that one destroyed too,
    // nobody hears.
    second.SetEnabled(false);
    EXPECT_EQ(audio.ActiveListener(), &first);
    engine.DestroyImmediate(&first.Object());
    EXPECT_EQ(audio.ActiveListener(), nullptr);
}

TEST_F(AudioSourceTest, SceneFilesNameClipsFromTheLibraryAndGroups) {
    // Has to come before loading, so that the scene's component type names are known. The clip
    // added next is needed as early, because names are looked up while the scene loads.
    RegisterAudioComponents(engine.Registry());
    audio.AddClip(AudioSynth::Tone("hum", {.frequency = 120, .seconds = 2, .envelope = {}}, 8000));
    const char* scene = R"J({"name": "Hall", "objects": [
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "AudioListener"}]},
        {"name": "Hum", "position": [0, 2, 5], "components": [
            {"type": "AudioSource", "clip": "hum", "output": "Music", "loop": true, "volume": 0.4,
             "spatialBlend": 1, "rolloffMode": "Linear", "minDistance": 2, "maxDistance": 20}]},
        {"name": "Broken", "components": [
            {"type": "AudioSource", "clip": "no such clip", "output": "No such group"}]}]})J";
    LogCapture log;
    ASSERT_TRUE(engine.Scenes().LoadFromText("Hall", scene, "hall.json"));
    // An unknown name is logged and leaves its field null; the load as a whole still succeeds.
    EXPECT_EQ(log.Count("no clip named 'no such clip'"), 1);
    EXPECT_EQ(log.Count("no mixer group named 'No such group'"), 1);

    auto* hum = engine.Find("Hum")->GetComponent<AudioSource>();
    ASSERT_NE(hum->clip, nullptr);
    EXPECT_EQ(hum->clip->Name(), "hum");
    EXPECT_TRUE(hum->IsPlaying()) << "playOnAwake";
    EXPECT_EQ(hum->outputAudioMixerGroup.Get(), audio.FindGroup("Music"));
    VoiceParams p = audio.ParamsFor(*hum);
    EXPECT_EQ(p.rolloff, AudioRolloffMode::Linear);
    EXPECT_FLOAT_EQ(p.spatialBlend, 1);
    EXPECT_FLOAT_EQ(p.minDistance, 2);
    EXPECT_FLOAT_EQ(p.maxDistance, 20);
    EXPECT_FLOAT_EQ(p.gain, 0.4f);
    EXPECT_TRUE(p.loop);
    EXPECT_NE(audio.ActiveListener(), nullptr);

    auto* broken = engine.Find("Broken")->GetComponent<AudioSource>();
    EXPECT_EQ(broken->clip, nullptr);
    EXPECT_FALSE(broken->IsPlaying());
    EXPECT_EQ(broken->outputAudioMixerGroup.Get(), nullptr);

    // Stopped first, so that the playing state below can come only from the call by name.
    hum->Stop();
    EXPECT_TRUE(engine.Registry().Invoke(*hum, "Play"));
    EXPECT_TRUE(hum->IsPlaying());
}

TEST_F(AudioSourceTest, SourcesOnADestroyedParentStopWithIt) {
    SceneObject& parent = engine.CreateObject("Player");
    SceneObject& child = parent.CreateChild("Step");
    // A Ref and not a plain reference: it turns false once the component is gone, which lets the
    // test ask about it after the destruction.
    Ref<AudioSource> s = &child.AddComponent<AudioSource>();
    s->PlayOneShot(oneSecond);
    s->PlayOneShot(oneSecond);
    EXPECT_EQ(audio.PlayingVoiceCount(), 2);
    engine.Destroy(&parent);
    engine.Step(kFrame);
    EXPECT_FALSE(s);
    EXPECT_EQ(audio.PlayingVoiceCount(), 0);
    // The cast holds because this test never replaces the output the engine starts with. The
    // output keeps its own voices, so they are checked apart from the system's count.
    EXPECT_EQ(static_cast<NullAudioOutput&>(audio.Output()).VoiceCount(), 0u) << "voices freed";
}

TEST_F(AudioSourceTest, AnUnopenableDeviceLeavesTheNullOutputWithOneLogLine) {
    AudioSource& s = MakeSource();
    s.clip = oneSecond;
    {
        LogCapture log;
        EXPECT_FALSE(audio.OpenDevice("Gorvane test: no such device"));
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    EXPECT_EQ(audio.Output().Name(), "null");
    // One buffer of 1024 frames at 48000 Hz, about 21.3 ms. The null output reports a duration
    // like a device, and clips still end on time on it after the failed opening.
    EXPECT_NEAR(audio.BufferDuration(), 1024.0f / 48000.0f, 1e-7);
    s.Play();
    EXPECT_NEAR(SecondsUntilSilent(s), 1, kFrame + 1e-4);
}

TEST_F(AudioSourceTest, ANewOutputStopsEveryVoice) {
    AudioSource& s = MakeSource();
    s.clip = oneSecond;
    s.Play();
    s.PlayOneShot(oneSecond);
    // Playing voices are not carried over to the new output, neither the main clip nor the
    // one-shot. The source itself stays usable and can be played again.
    audio.SetOutput(std::make_unique<NullAudioOutput>(44100, 512));
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(audio.SampleRate(), 44100);
    EXPECT_EQ(audio.BufferLength(), 512);
    s.Play();
    engine.Run(3, kFrame);
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioSourceTest, SteadyFramesDoNotAllocateEvenAsVoicesEnd) {
    auto& listener = engine.CreateObject("Camera").AddComponent<AudioListener>();
    listener.GetTransform().SetPosition({0, 1, 0});
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 20; ++i) {
        AudioSource& s = MakeSource();
        s.clip = oneSecond;
        s.loop = true;
        s.spatialBlend = 1;
        s.Play();
        sources.push_back(&s);
    }
    auto startOneShots = [&] {
        // The lengths run from 0.05 s to 0.24 s, so the one-shots end in different frames rather
        // than all at once.
        for (int i = 0; i < 20; ++i) sources[std::size_t(i)]->PlayOneShot(AudioSynth::Silence("tick", 0.05f + 0.01f * float(i), 8000));
    };
    startOneShots();
    // This first round of 0.4 s outlasts the longest one-shot, so whatever storage grows when
    // voices start and end has grown before the counting begins.
    engine.Run(40, kFrame);  // every one-shot has ended and been collected once
    startOneShots();
    ASSERT_EQ(audio.PlayingVoiceCount(), 40);
    // Read after the second round has started, since making clips and starting voices may
    // allocate. What is measured is the frame work alone.
    const long long before = AllocationCount();
    // Calls the audio system's two frame steps directly instead of stepping the engine, so that
    // allocations made elsewhere in a frame are not counted.
    for (int i = 0; i < 40; ++i) {
        audio.FrameBegin();
        audio.Render();
    }
    // The difference is taken before the next check, because the test framework may allocate as
    // well.
    const long long allocations = AllocationCount() - before;
    EXPECT_EQ(audio.PlayingVoiceCount(), 20) << "the one-shots ended in the measured frames";
    EXPECT_EQ(allocations, 0);
}

// Clips made aside (on a worker thread at start-up) are there for the first
// look-up that needs them: it waits for the work; names known already, or
// known nowhere, do not change.
TEST_F(AudioSourceTest, ClipsMadeAsideAreFoundByTheFirstLookUpThatNeedsThem) {
    audio.AddClip(AudioSynth::Silence("menu click", 0.1f, 8000));
    // Holds the work aside in its loop until the test lets go, which makes the order certain.
    // Atomic, because one thread writes it while another reads it.
    std::atomic<bool> release{false};
    audio.AddClipsAside([&](AudioSystem& a) {
        while (!release) std::this_thread::yield();
        a.AddClip(AudioSynth::Silence("roar", 0.5f, 8000));
        a.AddClip(AudioSynth::Silence("step", 0.2f, 8000));
    });
    // A clip made before is found without waiting for the work aside.
    EXPECT_NE(audio.FindClip("menu click"), nullptr);
    // Must come before the look-up of "roar". That look-up waits for the work, and the work waits
    // for this flag, so the other order would hang.
    release = true;
    const auto roar = audio.FindClip("roar");
    ASSERT_NE(roar, nullptr);
    EXPECT_NEAR(roar->Length(), 0.5f, 1e-3f);
    EXPECT_NE(audio.FindClip("step"), nullptr);
    EXPECT_EQ(audio.FindClip("nothing of the sort"), nullptr);

    // Work still running when the engine ends is waited for (the sanitizer
    // build would see the system used after it went).
    audio.AddClipsAside([](AudioSystem& a) {
        // The sleep makes it likely that the test body has returned and the engine is being torn
        // down while this still runs. The lambda captures nothing from the test, so it holds no
        // reference to a local that has gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        a.AddClip(AudioSynth::Silence("late", 0.1f, 8000));
    });
}

}  // namespace
}  // namespace engine
