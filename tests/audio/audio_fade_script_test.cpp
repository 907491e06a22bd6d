// Volume fades at 60 frames a second: how long they take, where they leave
// the volume and the playback, overshooting last steps, and fades cut short.
#include <gtest/gtest.h>

#include "audio/audio_fade_script.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace {

// Checks volume fades step by step at a fixed frame time. The fixture supplies a music source that
// is already playing and a bare component whose routines run the fades. A fade takes its first
// step inside StartRoutine and the later ones as the engine is stepped, which is why the frame
// counts below start one step ahead. The owner's routine count shows when a fade has ended; the
// source's volume and play state show what it left behind.
constexpr float kFrameAt60Hz = 1.0f / 60;

// Adds nothing to Component: it is only there to own the fade routines, so that they can be
// counted and stopped.
class Owner : public engine::Component {};

class AudioFadeTest : public testing::Test {
protected:
    AudioFadeTest() {
        music.clip = engine::AudioSynth::Silence("calm", 10, 8000);
        // Looping keeps the ten-second clip from ending by itself, so a source that is not playing
        // was stopped by the fade.
        music.loop = true;
        music.Play();
        engine.Step(kFrameAt60Hz);  // a frame time to fade with
    }

    // Frames stepped until the owner's routines have all ended (at most `limit`).
    int FramesUntilDone(int limit = 600) {
        int n = 0;
        // The limit of 600 steps is 10 s of game time; a fade that never ends then fails the
        // caller's frame check instead of hanging the test.
        while (owner.RoutineCount() > 0 && n < limit) {
            engine.Step(kFrameAt60Hz);
            ++n;
        }
        return n;
    }

    // Declared first because the two references below are made from it.
    engine::Engine engine;
    Owner& owner = engine.CreateObject("Gorvane").AddComponent<Owner>();
    engine::AudioSource& music = engine.CreateObject("Music").AddComponent<engine::AudioSource>();
};

TEST_F(AudioFadeTest, FadeOutTakesFadeTimeThenStopsAndRestoresTheVolume) {
    music.volume = 0.8f;
    owner.StartRoutine(AudioFadeScript::FadeOut(&music, 1));
    EXPECT_NEAR(music.volume, 0.8f - 0.8f / 60, 1e-6) << "the first step is in the starting frame";
    // With the starting step this makes 30 of 60 steps: 0.8 * (1 - 30/60) = 0.4.
    engine.Run(29, kFrameAt60Hz);
    EXPECT_NEAR(music.volume, 0.4f, 1e-4);
    EXPECT_TRUE(music.IsPlaying());
    // The starting step costs no frame, so 59 frames bring the volume to 0 and the 60th stops the
    // source.
    const int frames = 29 + FramesUntilDone();
    // 60 steps reach 0 (give or take a rounding error); the next one stops.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_FLOAT_EQ(music.volume, 0.8f);
}

TEST_F(AudioFadeTest, FadeInToPoint4WithFadeTime1TakesTwoSecondsFromTheStart) {
    // Moves playback to about half a second, so that the restart at 0 can be seen.
    engine.Run(30, kFrameAt60Hz);
    ASSERT_GT(music.Time(), 0.4f);
    owner.StartRoutine(AudioFadeScript::FadeIn(&music, 1, 0.4f));
    EXPECT_FLOAT_EQ(music.Time(), 0) << "restarted although it was playing";
    EXPECT_NEAR(music.volume, 0.2f / 60, 1e-6);
    engine.Run(59, kFrameAt60Hz);
    EXPECT_NEAR(music.volume, 0.2f, 1e-4) << "0.2 per FadeTime, whatever the target";
    // At 0.2 / 60 a step, 0.4 takes 120 steps, which is 2 s although FadeTime is 1.
    const int frames = 59 + FramesUntilDone();
    EXPECT_GE(frames, 120);
    EXPECT_LE(frames, 121);
    EXPECT_EQ(music.volume, 0.4f);
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(AudioFadeTest, AlreadySilentFadesEndInTheirFirstStep) {
    music.volume = 0;
    owner.StartRoutine(AudioFadeScript::FadeOut(&music, 1));
    // The volume is already at its goal, so the routine finishes inside StartRoutine without
    // waiting for a frame.
    EXPECT_EQ(owner.RoutineCount(), 0);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(music.volume, 0);

    owner.StartRoutine(AudioFadeScript::FadeIn(&music, 1, 0));
    EXPECT_EQ(owner.RoutineCount(), 0);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.volume, 0);
}

TEST_F(AudioFadeTest, OvershootingLastStepsEndInTheNextFrame) {
    // A FadeTime shorter than two frames: 1 - 2/3 - 2/3 goes below 0.
    music.volume = 1;
    // Each step takes off (1/60) / 0.025 = 2/3 of the starting volume.
    owner.StartRoutine(AudioFadeScript::FadeOut(&music, 0.025f));
    EXPECT_NEAR(music.volume, 1.0f / 3, 1e-5);
    engine.Step(kFrameAt60Hz);
    // The volume is not clamped: it stays below 0 for one frame, until the next one stops the
    // source and restores 1.
    EXPECT_NEAR(music.volume, -1.0f / 3, 1e-5);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(owner.RoutineCount(), 1);
    engine.Step(kFrameAt60Hz);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(music.volume, 1);
    EXPECT_EQ(owner.RoutineCount(), 0);

    // Rising by 1/3 a frame towards 0.4: 1/3, 2/3, then exactly 0.4.
    owner.StartRoutine(AudioFadeScript::FadeIn(&music, 0.01f, 0.4f));
    EXPECT_NEAR(music.volume, 1.0f / 3, 1e-5);
    engine.Step(kFrameAt60Hz);
    EXPECT_NEAR(music.volume, 2.0f / 3, 1e-5);
    engine.Step(kFrameAt60Hz);
    EXPECT_EQ(music.volume, 0.4f);
    EXPECT_EQ(owner.RoutineCount(), 0);
}

TEST_F(AudioFadeTest, AFadeCutShortLeavesTheSourceWhereItWas) {
    owner.StartRoutine(AudioFadeScript::FadeOut(&music, 1));
    engine.Run(29, kFrameAt60Hz);
    // The stop and the restored volume come at the end of the fade, so a fade cut here does
    // neither: the volume stays at 1 - 30/60 = 0.5.
    owner.StopAllRoutines();
    const float reduced = music.volume;
    EXPECT_NEAR(reduced, 0.5f, 1e-4);
    engine.Run(120, kFrameAt60Hz);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.volume, reduced);
}

TEST_F(AudioFadeTest, ASourceDestroyedMidFadeEndsTheFadeWithAnError) {
    owner.StartRoutine(AudioFadeScript::FadeOut(&music, 1));
    engine.Step(kFrameAt60Hz);
    engine.DestroyImmediate(&music.Object());
    // Capturing starts after the destruction, so the one error counted comes from the fade's next
    // step.
    engine::LogCapture log;
    engine.Step(kFrameAt60Hz);
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 1);
    EXPECT_EQ(owner.RoutineCount(), 0);
}

}  // namespace
