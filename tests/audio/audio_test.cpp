// One-shot playback: how long each temporary object lives (with and without a
// pitch), what every form sets, absent clips, attached sounds that go with
// their parent; and the small helpers of Extensions.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "allocation_counter.h"
#include "audio/audio.h"
#include "audio/extensions.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_output.h"

namespace {

using engine::AudioRolloffMode;
using engine::AudioSource;
using engine::Vector3;
using Kestrum::Audio;

// 1200 frames at 48 kHz: one buffer is 25 ms, five frames of this test.
constexpr float kBuffer = 0.025f;
// Small beside a buffer, because the lifetime checks allow an object to outlive its time by less
// than one frame.
constexpr float kFrame = 0.005f;

// Gives each test an engine with a silent output of known buffer size, a parent object and a
// one-second clip. With a length of 1 s, the time a sound is heard is simply 1 / pitch.
class AudioTest : public testing::Test {
protected:
    AudioTest() {
        // Fixes the buffer at 1200 / 48000 = 0.025 s, so the expected lifetimes don't depend on
        // the machine's sound device.
        audio.SetOutput(std::make_unique<engine::NullAudioOutput>(48000, 1200));
        // Away from the origin, so that a sound placed on the parent can be told from one placed
        // at the world's origin.
        parent.GetTransform().SetPosition({3, 0, 4});
        engine.Run(3, kFrame);  // start in the middle of a run
    }
    // The group is static in Audio and would otherwise carry over into later tests. This body runs
    // before the members are destroyed, so the engine still exists here.
    ~AudioTest() override { Audio::SetOutputAudioMixerGroup(nullptr); }

    // Must stay first: the audio system and the parent below are obtained from it.
    engine::Engine engine;
    engine::AudioSystem& audio = engine::AudioSystem::Of(engine);
    engine::SceneObject& parent = engine.CreateObject("Player");
    std::shared_ptr<engine::AudioClip> step = engine::AudioSynth::Silence("step", 1.0f, 8000);
};

TEST_F(AudioTest, TheObjectLivesForTheClipOverItsPitchPlusOneBuffer) {
    EXPECT_FLOAT_EQ(Audio::DSPBufferDuration(), kBuffer);
    struct Case {
        const char* form;
        // Held as a call, so that the loop can note the start time before the sound begins.
        std::function<AudioSource*()> play;
        float heard;  // seconds the clip plays
    };
    const Case cases[] = {
        {"Play, pitch 2", [&] { return Audio::Play(step, 1, 2); }, 0.5f},
        {"Play, pitch 0.5", [&] { return Audio::Play(step, 1, 0.5f); }, 2},
        {"Play, no pitch", [&] { return Audio::Play(step, 0.7f); }, 1},
        {"Play3D on a parent, pitch 2", [&] { return Audio::Play3D(step, parent.GetTransform(), 1, 2); }, 0.5f},
        {"Play3D on a parent with a range, pitch 0.5",
         [&] { return Audio::Play3D(step, parent.GetTransform(), 1, 0.5f, 10); }, 2},
        {"Play3D at a position, no pitch", [&] { return Audio::Play3D(step, Vector3(1, 2, 3)); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const double start = engine.Time().time;
        // A Ref reads as empty once its object is destroyed, which lets the loop below watch for
        // the end; a raw pointer would dangle.
        engine::Ref<AudioSource> source = c.play();
        ASSERT_TRUE(source);
        engine::Ref<engine::SceneObject> object = &source->Object();
        std::optional<double> silentAt;
        // No case should last longer than 2.025 s, so 5 s is only there to end the loop if an
        // object never goes.
        while (object && engine.Time().time < start + 5) {
            engine.Step(kFrame);
            // Only the first silent frame is recorded. A source that is already gone counts as
            // silent too.
            if (!silentAt && (!source || !source->IsPlaying())) silentAt = engine.Time().time - start;
        }
        const double lifetime = engine.Time().time - start;
        // For pitch 2 the object must last at least 0.5 + 0.025 = 0.525 s and go before 0.530 s,
        // the first frame boundary after that.
        EXPECT_GE(lifetime, c.heard + kBuffer - 1e-4);
        EXPECT_LT(lifetime, c.heard + kBuffer + kFrame);
        ASSERT_TRUE(silentAt);
        EXPECT_NEAR(*silentAt, c.heard, kFrame + 1e-4) << "the sound itself ends one buffer before its object";
    }
}

// Runs through the overloads with and without volume, pitch and range, and checks both what each
// one sets and what it must leave at the default.
TEST_F(AudioTest, EachFormPlacesAndSetsUpItsSource) {
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    engine::Transform& p = parent.GetTransform();
    const Vector3 at(-2, 1, 6);
    struct Case {
        const char* form;
        std::function<AudioSource*()> play;
        bool attached;
        Vector3 where;
        float blend, volume, pitch;
        // Empty when the form takes no range; then the rolloff mode and the greatest distance must
        // keep their defaults. With a range, the rolloff is linear and ends at that distance.
        std::optional<float> range;
    };
    const Vector3 origin(0, 0, 0), parentAt(3, 0, 4);
    const Case cases[] = {
        {"Play", [&] { return Audio::Play(step); }, false, origin, 0, 1, 1, {}},
        {"Play v", [&] { return Audio::Play(step, 0.3f); }, false, origin, 0, 0.3f, 1, {}},
        {"Play v p", [&] { return Audio::Play(step, 0.3f, 1.5f); }, false, origin, 0, 0.3f, 1.5f, {}},
        {"Play3D parent", [&] { return Audio::Play3D(step, p); }, true, parentAt, 1, 1, 1, {}},
        {"Play3D parent v", [&] { return Audio::Play3D(step, p, 0.3f); }, true, parentAt, 1, 0.3f, 1, {}},
        {"Play3D parent v p", [&] { return Audio::Play3D(step, p, 0.3f, 1.5f); }, true, parentAt, 1, 0.3f, 1.5f, {}},
        {"Play3D parent v p r", [&] { return Audio::Play3D(step, p, 0.3f, 1.5f, 12); }, true, parentAt, 1, 0.3f, 1.5f,
         12.0f},
        {"Play3D at", [&] { return Audio::Play3D(step, at); }, false, at, 1, 1, 1, {}},
        {"Play3D at v", [&] { return Audio::Play3D(step, at, 0.3f); }, false, at, 1, 0.3f, 1, {}},
        {"Play3D at v p", [&] { return Audio::Play3D(step, at, 0.3f, 1.5f); }, false, at, 1, 0.3f, 1.5f, {}},
        {"Play3D at v p r", [&] { return Audio::Play3D(step, at, 0.3f, 1.5f, 12); }, false, at, 1, 0.3f, 1.5f, 12.0f},
    };
    // A source on no object, read only for its default values, so the expectations follow the
    // component if its defaults change.
    const AudioSource defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        AudioSource* s = c.play();
        ASSERT_NE(s, nullptr);
        engine::SceneObject& o = s->Object();
        EXPECT_EQ(o.Name(), "AudioClip: step");
        EXPECT_EQ(o.Parent(), c.attached ? &parent : nullptr);
        if (c.attached) {
            // The local position is checked as well as the world one: an attached sound sits
            // exactly on its parent and so moves with it.
            EXPECT_EQ(o.GetTransform().LocalPosition(), origin);
        }
        EXPECT_NEAR(engine::Distance(o.GetTransform().Position(), c.where), 0, 1e-5);
        EXPECT_EQ(s->clip, step);
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_FLOAT_EQ(s->spatialBlend, c.blend);
        EXPECT_FLOAT_EQ(s->volume, c.volume);
        EXPECT_FLOAT_EQ(s->pitch, c.pitch);
        EXPECT_EQ(s->rolloffMode, c.range ? AudioRolloffMode::Linear : defaults.rolloffMode);
        EXPECT_FLOAT_EQ(s->maxDistance, c.range ? *c.range : defaults.maxDistance);
        EXPECT_FLOAT_EQ(s->minDistance, defaults.minDistance);
        EXPECT_EQ(s->outputAudioMixerGroup.Get(), nullptr);
        // Removes the sound at once, long before its scheduled end, so the rows don't pile up
        // objects of the same name.
        engine.DestroyImmediate(&o);
    }
}

TEST_F(AudioTest, AnAbsentClipMakesNothing) {
    // Both counts are needed: an unattached sound would add a root object, an attached one a child
    // of the parent.
    const std::size_t roots = engine.Roots().size();
    const std::size_t children = parent.Children().size();
    EXPECT_EQ(Audio::Play(nullptr, 1, 1), nullptr);
    EXPECT_EQ(Audio::Play3D(nullptr, parent.GetTransform(), 1, 1, 5), nullptr);
    EXPECT_EQ(Audio::Play3D(nullptr, Vector3(1, 1, 1)), nullptr);
    EXPECT_EQ(engine.Roots().size(), roots);
    EXPECT_EQ(parent.Children().size(), children);
}

TEST_F(AudioTest, AnAttachedSoundFollowsItsParentAndGoesWithIt) {
    engine::Ref<AudioSource> s = Audio::Play3D(step, parent.GetTransform(), 1, 1);
    parent.GetTransform().SetPosition({-5, 2, 0});
    engine.Step(kFrame);
    // Reads the position handed on for mixing, not just the transform, to show that the move
    // reaches the sound itself.
    EXPECT_NEAR(engine::Distance(audio.ParamsFor(*s).position, Vector3(-5, 2, 0)), 0, 1e-5);
    engine.Destroy(&parent);
    engine.Step(kFrame);
    EXPECT_FALSE(s);
    EXPECT_EQ(audio.PlayingVoiceCount(), 0);
    // 400 frames are 2 s, well past the 1.025 s at which the sound would have been removed.
    engine.Run(400, kFrame);  // past the scheduled destruction of the object already gone
    EXPECT_EQ(audio.PlayingVoiceCount(), 0);
}

// Finished objects are kept and used again: nothing of the last use may show.
TEST_F(AudioTest, AnObjectUsedAgainIsLikeANewOne) {
    // Differs from the first clip in name and length, so a name or an end time kept from an
    // earlier use would show.
    const auto other = engine::AudioSynth::Silence("a longer clip name", 0.2f, 8000);
    AudioSource* first = Audio::Play3D(step, parent.GetTransform(), 0.3f, 1.5f, 12);
    engine::Ref<AudioSource> firstSource = first;
    engine::Ref<engine::SceneObject> firstObject = &first->Object();
    // The playing forms take no argument for any of these, so the values would stay on the object
    // unless they are put back before its next use. Looping doesn't prolong its life either: it
    // still goes after about 1 / 1.5 + 0.025 = 0.69 s.
    first->loop = true;
    first->minDistance = 4;
    first->Object().SetTag("Player");
    first->Object().SetLayer(5);
    first->GetTransform().SetLocalEulerAngles({0, 40, 0});
    first->GetTransform().SetLocalScale(Vector3(2.0f));
    while (firstObject) engine.Step(kFrame);
    EXPECT_FALSE(firstSource) << "the source reads as gone with its object";
    EXPECT_EQ(parent.Children().size(), 0u);

    const AudioSource defaults;
    // Each pass waits for its object to go before the next begins, so the second clip also starts
    // with a finished object at hand. The first pass turns an attached 3D sound into a flat one
    // with no parent.
    for (const auto& clip : {step, other}) {
        SCOPED_TRACE(clip->Name());
        AudioSource* s = Audio::Play(clip, 0.5f);
        ASSERT_NE(s, nullptr);
        engine::SceneObject& o = s->Object();
        EXPECT_EQ(o.Name(), "AudioClip: " + clip->Name());
        EXPECT_EQ(o.Parent(), nullptr);
        EXPECT_TRUE(o.ActiveInHierarchy());
        EXPECT_EQ(o.Tag(), "Untagged");
        EXPECT_EQ(o.Layer(), 0);
        EXPECT_EQ(o.GetTransform().Position(), Vector3(0.0f));
        EXPECT_NEAR(engine::Angle(o.GetTransform().Forward(), Vector3(0, 0, 1)), 0, 1e-3);
        EXPECT_EQ(o.GetTransform().LossyScale(), Vector3(1.0f));
        // Just the transform's object and one source: using it again must not add a second
        // AudioSource.
        EXPECT_EQ(o.Components().size(), 1u);
        EXPECT_TRUE(s->IsPlaying());
        EXPECT_FLOAT_EQ(s->volume, 0.5f);
        EXPECT_FLOAT_EQ(s->pitch, defaults.pitch);
        EXPECT_FLOAT_EQ(s->spatialBlend, defaults.spatialBlend);
        EXPECT_EQ(s->rolloffMode, defaults.rolloffMode);
        EXPECT_FLOAT_EQ(s->minDistance, defaults.minDistance);
        EXPECT_FLOAT_EQ(s->maxDistance, defaults.maxDistance);
        EXPECT_EQ(s->loop, defaults.loop);
        // The lookup by name must find the object under its present clip's name.
        EXPECT_EQ(engine.Find(o.Name()), &o);
        engine::Ref<engine::SceneObject> object = &o;
        while (object) engine.Step(kFrame);
        EXPECT_EQ(engine.Find("AudioClip: " + clip->Name()), nullptr) << "a finished object is out of the scene";
    }
}

// Footsteps: two clips in turn every 0.1 s on the player, five or six heard
// at once.
// Once the first ones have made their objects, walking on allocates nothing.
TEST_F(AudioTest, StepsAfterTheFirstAllocateNothing) {
    const auto other = engine::AudioSynth::Silence("another step", 1.0f, 8000);
    int played = 0;
    // A step comes every 20 frames, or 0.1 s. At pitch 2 the one-second clip is heard for 0.5 s
    // and its object lasts 0.525 s, so several overlap.
    auto walk = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            // Adds 1 for each sound actually made, so the final 60 shows that no step was dropped
            // to avoid allocating.
            played += Audio::Play3D(i % 2 ? step : other, parent.GetTransform(), 0.5f, 2.0f) != nullptr;
            engine.Run(20, kFrame);
        }
    };
    // Two seconds of walking, nearly four object lifetimes, so that as many objects as ever
    // overlap have been made before counting starts.
    walk(20);
    const long long before = AllocationCount();
    walk(40);
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(played, 60);
    // Counted 0.1 s after the last step: those started 0.1, 0.2, 0.3, 0.4 and 0.5 s ago are still
    // within their 0.525 s.
    EXPECT_EQ(parent.Children().size(), 5u) << "the steps still heard";
}

TEST_F(AudioTest, AnObjectWhoseSourceWasTakenAwayStillGoesAtItsEnd) {
    AudioSource* s = Audio::Play(step, 1, 2);
    engine::Ref<engine::SceneObject> object = &s->Object();
    // Destroys only the component. The object's end must therefore not depend on its source still
    // being there.
    engine.DestroyImmediate(s);
    // The whole lifetime is about 105 frames. One frame short of it the object must still exist;
    // the three frames after that leave room for rounding.
    engine.Run(int((0.5f + kBuffer) / kFrame) - 1, kFrame);
    EXPECT_TRUE(object);
    engine.Run(3, kFrame);
    EXPECT_FALSE(object);
}

TEST_F(AudioTest, SourcesGoToTheOutputGroupWhileItExists) {
    engine::AudioMixerGroup* effects = audio.FindGroup("Effects");
    Audio::SetOutputAudioMixerGroup(effects);
    EXPECT_EQ(Audio::OutputAudioMixerGroup(), effects);
    AudioSource* s = Audio::Play(step, 1, 1);
    EXPECT_EQ(s->outputAudioMixerGroup.Get(), effects);
    // Changed after the sound has started: the gain follows the group's present volume, here 1 *
    // 0.5, and is not fixed when playing begins.
    effects->volume = 0.5f;
    EXPECT_FLOAT_EQ(audio.ParamsFor(*s).gain, 0.5f);
}

// Uses no fixture, because it needs one engine to end and another to begin while the static group
// setting stays in place.
TEST(AudioGroupLifetimeTest, TheOutputGroupReadsEmptyOnceItsServiceIsGone) {
    {
        // Owns the mixer group through its audio system, so the closing brace destroys the group
        // while Audio still refers to it.
        engine::Engine engine;
        Audio::SetOutputAudioMixerGroup(engine::AudioSystem::Of(engine).FindGroup("Music"));
        EXPECT_NE(Audio::OutputAudioMixerGroup(), nullptr);
    }
    // A new engine must not bring the old group back: the setting reads empty, and a sound played
    // now goes to no group.
    engine::Engine next;
    EXPECT_EQ(Audio::OutputAudioMixerGroup(), nullptr);
    auto* s = Audio::Play(engine::AudioSynth::Silence("blip", 0.1f), 1);
    EXPECT_EQ(s->outputAudioMixerGroup.Get(), nullptr);
}

// In C++ a shift by a negative count or by 32 or more is undefined for a 32-bit mask, so the layer
// has to be brought into 0 to 31 first.
TEST(ExtensionsTest, ContainsTakesTheLayerModulo32) {
    struct Case {
        unsigned mask;
        int layer;
        bool expected;
    };
    // Layer 40 gives 40 - 32 = 8 and layer -24 gives -24 + 32 = 8, so both match bit 8. Layer -1
    // gives 31, the top bit.
    const Case cases[] = {{1u << 8, 8, true},  {1u << 8, 9, false}, {1u << 8, 40, true}, {1u << 8, -24, true},
                          {1u << 8, 0, false}, {0u, 0, false},      {~0u, 31, true},     {1u << 31, -1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Kestrum::Extensions::Contains(c.mask, c.layer), c.expected) << c.mask << " " << c.layer;
}

TEST(ExtensionsTest, IsNullOrWhitespace) {
    using Kestrum::Extensions;
    // An absent string counts as null and is kept apart from an empty one, though both give true.
    EXPECT_TRUE(Extensions::IsNullOrWhitespace(std::nullopt));
    EXPECT_TRUE(Extensions::IsNullOrWhitespace(""));
    EXPECT_TRUE(Extensions::IsNullOrWhitespace("  "));
    EXPECT_FALSE(Extensions::IsNullOrWhitespace(" a "));
    // The other ASCII white space: tab, line feed, carriage return, vertical tab and form feed.
    EXPECT_TRUE(Extensions::IsNullOrWhitespace("\t\r\n\v\f"));
    // These take two or three bytes each in UTF-8, so the text must be read by character and not
    // byte by byte.
    EXPECT_TRUE(Extensions::IsNullOrWhitespace("\u00A0\u2003\u3000"));  // no-break, em and ideographic spaces
    // A leading space isn't enough: a single other character, here an accented letter, makes the
    // answer false.
    EXPECT_FALSE(Extensions::IsNullOrWhitespace("\u00A0\u00E9"));
    // This byte begins the two-byte no-break space, C2 A0, but nothing follows it; the check must
    // neither accept it nor read past the end.
    EXPECT_FALSE(Extensions::IsNullOrWhitespace("\xC2"));  // a cut-off sequence is not a space
    // In UTF-8 it shares its first two bytes, E2 80, with the em space above, so the last byte has
    // to be compared too.
    EXPECT_FALSE(Extensions::IsNullOrWhitespace("\u200B")) << "a zero-width space is not white space";
}

}  // namespace
