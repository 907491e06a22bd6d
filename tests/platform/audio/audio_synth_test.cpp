// The clip generators: exact lengths, envelopes that start and end silent,
// the pitch of a tone, reproducible and filterable noise, layering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_synth.h"

namespace engine {
namespace {

// Uses absolute values, so a negative swing counts as much as a positive one. A clip without
// samples gives 0.
float Peak(const AudioClip& c) {
    float p = 0;
    for (float v : c.Samples()) p = std::max(p, std::fabs(v));
    return p;
}

// Mean absolute step between neighbouring samples: high for bright sounds.
float Roughness(const AudioClip& c) {
    auto s = c.Samples();
    double sum = 0;
    // Starts at the second sample because each step looks back by one. There is one step fewer
    // than there are samples, so the clip needs at least two of them for the mean to exist.
    for (std::size_t i = 1; i < s.size(); ++i) sum += std::fabs(s[i] - s[i - 1]);
    return float(sum / double(s.size() - 1));
}

TEST(AudioSynthTest, EnvelopeRisesHoldsAndFallsToSilence) {
    // In a 1 s sound this rises until 0.1 s, falls to 0.5 by 0.2 s, holds until 0.8 s and then
    // fades. At 0.15 s it is halfway from 1 to 0.5, so 0.75; at 0.9 s half the release is left, so
    // 0.25. In 0.15 s, attack and release together want 0.3 s and are halved to 0.05 s and 0.1 s,
    // which puts the peak at 0.05 s.
    Envelope e{.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.2f};
    EXPECT_FLOAT_EQ(e.Level(0, 1), 0);
    EXPECT_FLOAT_EQ(e.Level(0.05f, 1), 0.5f);
    EXPECT_FLOAT_EQ(e.Level(0.1f, 1), 1);
    EXPECT_FLOAT_EQ(e.Level(0.15f, 1), 0.75f);
    EXPECT_FLOAT_EQ(e.Level(0.5f, 1), 0.5f);
    EXPECT_FLOAT_EQ(e.Level(0.9f, 1), 0.25f);
    EXPECT_FLOAT_EQ(e.Level(1, 1), 0);
    // Too short for attack + release: both shrink, the clip still ends silent.
    EXPECT_FLOAT_EQ(e.Level(0.05f, 0.15f), 1);
    EXPECT_FLOAT_EQ(e.Level(0.15f, 0.15f), 0);
}

TEST(AudioSynthTest, ToneHasItsLengthPitchAndPeak) {
    // 400 Hz at 8000 samples a second is 20 samples a cycle, so half a second holds 4000 frames
    // and 200 cycles. The short attack and release leave nearly all of it at full level.
    auto tone = AudioSynth::Tone("beep", {.frequency = 400, .seconds = 0.5f, .amplitude = 0.8f,
                                          .envelope = {.attack = 0.01f, .decay = 0, .sustain = 1, .release = 0.01f}},
                                 8000);
    EXPECT_EQ(tone->Name(), "beep");
    EXPECT_EQ(tone->Frames(), 4000);
    EXPECT_EQ(tone->Channels(), 1);
    EXPECT_FLOAT_EQ(tone->Length(), 0.5f);
    EXPECT_NEAR(Peak(*tone), 0.8f, 0.01f);
    EXPECT_FLOAT_EQ(tone->Samples().front(), 0);
    EXPECT_FLOAT_EQ(tone->Samples().back(), 0);
    int rising = 0;  // upward zero crossings: one per cycle
    auto s = tone->Samples();
    // Adds 1 for each pair that goes from below zero to zero or above. Counting zero on one side
    // alone keeps a sample that is exactly zero from being counted twice.
    for (std::size_t i = 1; i < s.size(); ++i) rising += s[i - 1] < 0 && s[i] >= 0;
    EXPECT_NEAR(rising, 200, 2);
}

TEST(AudioSynthTest, NoiseIsReproducibleAndALowPassDullsIt) {
    NoiseSettings settings{.seconds = 0.2f, .amplitude = 0.5f, .envelope = {.attack = 0.001f, .decay = 0, .sustain = 1, .release = 0.001f}};
    auto a = AudioSynth::Noise("a", settings, 8000);
    auto b = AudioSynth::Noise("b", settings, 8000);
    // The first two clips share the default seed and differ in name alone, so their equality shows
    // that the name has no effect on the noise.
    settings.seed = 2;
    auto c = AudioSynth::Noise("c", settings, 8000);
    EXPECT_TRUE(std::equal(a->Samples().begin(), a->Samples().end(), b->Samples().begin()));
    EXPECT_FALSE(std::equal(a->Samples().begin(), a->Samples().end(), c->Samples().begin()));
    EXPECT_LE(Peak(*a), 0.5f + 1e-6f);
    EXPECT_GT(Peak(*a), 0.4f);

    // The seed is still 2, so the filtered clip comes from the same noise as "c", and their
    // roughness can be compared directly.
    settings.lowPass = 300;
    auto dull = AudioSynth::Noise("dull", settings, 8000);
    EXPECT_GT(Peak(*dull), 0.4f) << "filtering keeps the peak";
    EXPECT_LT(Roughness(*dull), 0.5f * Roughness(*c));
}

TEST(AudioSynthTest, LayerSumsClipsOfOneRateAsLongAsTheLongest) {
    // The clip at 200 Hz is the longest and would stretch the mix to five frames if it were used.
    // It is left out because its rate differs from the first clip's, and the null entry is passed
    // over too.
    std::shared_ptr<AudioClip> parts[] = {AudioClip::Create("x", {0.5f, 0.5f, 0.5f}, 1, 100),
                                          AudioClip::Create("y", {0.25f, 0.75f}, 1, 100),
                                          AudioClip::Create("other rate", {1, 1, 1, 1, 1}, 1, 200), nullptr};
    auto mix = AudioSynth::Layer("mix", parts);
    // Fatal, because the checks below index three samples. The third comes from "x" alone, since
    // "y" has already ended.
    ASSERT_EQ(mix->Frames(), 3);
    EXPECT_EQ(mix->SampleRate(), 100);
    EXPECT_FLOAT_EQ(mix->Samples()[0], 0.75f);
    EXPECT_FLOAT_EQ(mix->Samples()[1], 1.0f);  // 1.25 clipped
    EXPECT_FLOAT_EQ(mix->Samples()[2], 0.5f);
}

TEST(AudioSynthTest, StereoClipsCountFramesNotSamples) {
    // 8001 samples in two channels make 4000 whole frames with one sample over; at 4000 frames a
    // second that is exactly 1 s.
    auto clip = AudioClip::Create("stereo", std::vector<float>(8001, 0.0f), 2, 4000);
    EXPECT_EQ(clip->Frames(), 4000) << "the odd sample is dropped";
    EXPECT_FLOAT_EQ(clip->Length(), 1);
    EXPECT_NE(clip->Id(), AudioSynth::Silence("s", 1)->Id());
}

}  // namespace
}  // namespace engine
