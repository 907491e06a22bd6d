// The creature's footsteps: its walk and run clips land a foot at a gait's
// cadence, each landing plays a step clip where that foot is, the two feet
// take turns, a run is louder, and the variants and pitches come from the
// shared random so the same seed gives the same steps, and stepping on
// allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "creature/gorvane_sounds.h"
#include "creature_fixture.h"
#include "platform/audio/audio_system.h"

using namespace engine;

namespace {

struct Step {
    std::string clip;
    Vector3 at;
    float volume = 0, pitch = 0;
    double time = 0;
};

class GorvaneSteps : public CreatureFixture {
protected:
    void SetUp() override {
        CreatureFixture::SetUp();
        played_ = AudioSystem::Of(engine).Played.Subscribe([this](const AudioSource& source, const AudioClip& clip) {
            const auto& names = gorvane_sounds::kStep;
            if (std::find(names.begin(), names.end(), clip.Name()) == names.end()) return;
            steps.push_back({clip.Name(), source.GetTransform().Position(), source.volume, source.pitch,
                             engine.Time().time});
        });
        Quiet();
    }
    void TearDown() override { AudioSystem::Of(engine).Played.Unsubscribe(played_); }

    // The creature's own decisions off: it stands where it is and plays
    // only what the test plays.
    void Quiet() { ai->SetEnabled(false); }

    // Plays `clip` for `seconds`; the steps heard from `settle` s on.
    std::vector<Step> Play(const ClipTransition& clip, float seconds, float settle = 0.5f) {
        steps.clear();
        animation->Play(clip);
        const double from = engine.Time().time + settle;
        for (int f = 0; f < int((settle + seconds) / kDt); ++f) engine.Step(kDt);
        std::vector<Step> out;
        for (const Step& s : steps)
            if (s.time >= from) out.push_back(s);
        return out;
    }

    std::vector<Step> steps;

private:
    SubscriptionId played_ = 0;
};

TEST_F(GorvaneSteps, WalkAndRunStepAtTheirCadenceFromAlternateFeet) {
    struct Gait {
        const char* name;
        ClipTransition clip;
        float speed;                    // m/s the agent moves at with this clip
        float minCadence, maxCadence;   // steps/s of a 2.8 m creature
        float minStride, maxStride;     // m covered per step
    };
    const Gait gaits[] = {
        {"walk", ai->walkAnimClip, ai->walkSpeed, 1.2f, 1.7f, 0.7f, 1.3f},
        {"run", ai->runAnimClip, ai->ChasingSpeed, 2.2f, 2.9f, 1.6f, 2.8f},
    };
    const float seconds = 7;
    float cadence[2] = {}, volume[2] = {};
    for (int g = 0; g < 2; ++g) {
        const Gait& gait = gaits[g];
        SCOPED_TRACE(gait.name);
        const std::vector<Step> heard = Play(gait.clip, seconds);
        ASSERT_GE(heard.size(), 8u);
        cadence[g] = float(heard.size()) / seconds;
        EXPECT_GE(cadence[g], gait.minCadence);
        EXPECT_LE(cadence[g], gait.maxCadence);
        EXPECT_GE(gait.speed / cadence[g], gait.minStride);
        EXPECT_LE(gait.speed / cadence[g], gait.maxStride);
        volume[g] = heard[0].volume;

        // Evenly spaced (no step doubled or lost where the loop starts over;
        // a frame either way where a step falls on a frame's edge), at the
        // foot that lands: on the ground within a leg's reach of the
        // creature, left and right in turn.
        const Transform& body = creature->GetTransform();
        double shortest = 1e9, longest = 0;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const Step& s = heard[i];
            const Vector3 offset = s.at - body.Position();
            EXPECT_LT(Length(Vector3(offset.x, 0, offset.z)), 1.2f) << "step " << i;
            EXPECT_LT(std::abs(offset.y), 0.4f) << "step " << i;
            const float side = Dot(offset, body.Right());
            EXPECT_GT(std::abs(side), 0.05f) << "step " << i;
            if (i == 0) continue;
            EXPECT_NE(side > 0, Dot(heard[i - 1].at - body.Position(), body.Right()) > 0) << "step " << i;
            shortest = std::min(shortest, s.time - heard[i - 1].time);
            longest = std::max(longest, s.time - heard[i - 1].time);
        }
        EXPECT_LE(longest - shortest, 2.5 * kDt);

        // Varied: more than one variant, each at its own pitch.
        std::set<std::string> clips;
        std::set<float> pitches;
        for (const Step& s : heard) {
            clips.insert(s.clip);
            pitches.insert(s.pitch);
        }
        EXPECT_GE(clips.size(), 2u);
        EXPECT_GE(pitches.size(), heard.size() - 1);
    }
    EXPECT_GT(cadence[1], cadence[0] * 1.5f) << "a run steps quicker";
    EXPECT_GT(volume[1], volume[0]) << "and lands harder";

    // Resting makes no steps.
    EXPECT_TRUE(Play(ai->idleAnimClip[0], 3).empty());
}

TEST_F(GorvaneSteps, TheSameSeedGivesTheSameSteps) {
    auto walk = [&](std::uint64_t seed) {
        Reload(seed);
        Quiet();
        std::vector<std::pair<std::string, float>> out;
        for (const Step& s : Play(ai->walkAnimClip, 4, 0)) out.emplace_back(s.clip, s.pitch);
        return out;
    };
    const auto first = walk(7);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(walk(7), first);
    EXPECT_NE(walk(8), first);
}

TEST_F(GorvaneSteps, StepsAfterTheFirstFewAllocateNothing) {
    Play(ai->runAnimClip, 1, 0);  // the first sound objects and their names
    Play(ai->walkAnimClip, 1, 0);
    steps.clear();
    steps.reserve(100);
    long long allocations = 0;
    for (const ClipTransition* clip : {&ai->runAnimClip, &ai->walkAnimClip}) {
        animation->Play(*clip);
        const long long before = AllocationCount();
        for (int f = 0; f < 5 * 60; ++f) engine.Step(kDt);
        allocations += AllocationCount() - before;
    }
    ASSERT_GE(steps.size(), 15u);
    EXPECT_EQ(allocations, 0) << "over " << steps.size() << " steps";
}

TEST_F(GorvaneSteps, AStepIsAPositionalEffectHeardFromAfar) {
    const Vector3 at(3, 0, -2);
    AudioSource* source = gorvane_sounds::PlayStep(at, gorvane_sounds::kRunStep);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->spatialBlend, 1);
    EXPECT_LT(Distance(source->GetTransform().Position(), at), 1e-5f);
    EXPECT_EQ(source->outputAudioMixerGroup.Get(), AudioSystem::Of(engine).FindGroup("Effects"));
    EXPECT_EQ(source->rolloffMode, AudioRolloffMode::Linear);
    EXPECT_EQ(source->minDistance, gorvane_sounds::kStepNear);
    EXPECT_EQ(source->maxDistance, gorvane_sounds::kStepReach);
    EXPECT_GE(source->maxDistance, 25) << "heard a corridor or two away";
    EXPECT_TRUE(source->IsPlaying());
}

}  // namespace
