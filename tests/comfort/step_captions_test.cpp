// Captions of the creature's footsteps in a real level: one line with the
// side they come from while the steps come near the listener, held between
// steps, gone a moment after the last; nothing for steps heard from afar.
#include <gtest/gtest.h>

#include <algorithm>

#include "comfort/captions.h"
#include "comfort/comfort_options.h"
#include "comfort_fixture.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_sounds.h"
#include "platform/animation/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "player/player.h"

namespace {

class StepCaptions : public ComfortFixture {
protected:
    void SetUp() override {
        LoadLevel();
        comfort::ComfortSettings s = comfort::ComfortOptions::Of(Game()).Settings();
        s.captions = true;
        comfort::ComfortOptions::Of(Game()).Set(s);
        creature = GorvaneAI::_instance.Get();
        ASSERT_NE(creature, nullptr);
        creature->SetEnabled(false);  // it walks only when the test says
        captions = Interface("Captions")->GetComponent<comfort::Captions>();
        ASSERT_NE(captions, nullptr);
        played_ = engine::AudioSystem::Of(Game()).Played.Subscribe(
            [this](const engine::AudioSource&, const engine::AudioClip& clip) {
                const auto& names = gorvane_sounds::kStep;
                if (std::find(names.begin(), names.end(), clip.Name()) == names.end()) return;
                ++steps;
                lastStep = Game().Time().time;
            });
    }
    void TearDown() override { engine::AudioSystem::Of(Game()).Played.Unsubscribe(played_); }

    const engine::Transform& Eye() {
        auto* player = Game().FindWithTag("Player")->GetComponent<Kestrum::Player>();
        return player->Main().Camera()->GetTransform();
    }
    // The creature `metres` from the listener along `direction`, on its own floor.
    void PlaceCreature(const engine::Vector3& direction, float metres) {
        engine::Transform& body = creature->Object().GetTransform();
        const engine::Vector3 at = Eye().Position() + direction * metres;
        body.SetPosition({at.x, body.Position().y, at.z});
    }
    void Walk() { creature->animationPlayer->Play(creature->walkAnimClip); }
    void Rest() { creature->animationPlayer->Play(creature->idleAnimClip[0]); }

    GorvaneAI* creature = nullptr;
    comfort::Captions* captions = nullptr;
    int steps = 0;
    double lastStep = 0;

private:
    engine::SubscriptionId played_ = 0;
};

TEST_F(StepCaptions, NearStepsHoldOneLineWithTheirSideAndItGoesAfterTheLast) {
    PlaceCreature(Eye().Right(), 6);
    Walk();
    Frames(2);
    ASSERT_GT(steps, 0);
    // Three seconds of walking: the line is up in every frame, between
    // steps too, and there is one line, not one per step.
    for (int f = 0; f < 180; ++f) {
        Frames(1);
        const auto shown = captions->Current();
        ASSERT_EQ(shown.size(), 1u) << "frame " << f;
        EXPECT_EQ(shown[0].key, "CreatureSteps");
        EXPECT_EQ(shown[0].direction, comfort::SoundDirection::Right);
    }
    EXPECT_GE(steps, 4);
    EXPECT_EQ(captions->LineText(0), "▶ Heavy footsteps (right)");

    // It stops: the line stays the hold time after the last step, then goes.
    Rest();
    int frames = 0;
    while (!captions->Current().empty() && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(captions->Current().empty());
    EXPECT_NEAR(Game().Time().time - lastStep, comfort::Captions::kStepsGap, 2.5 / 60);
    EXPECT_EQ(captions->LineText(0), "");
}

TEST_F(StepCaptions, StepsHeardFromAfarAreNotCaptioned) {
    PlaceCreature(-Eye().Forward(), 22);  // in hearing (30 m), not near (15 m)
    Walk();
    for (int f = 0; f < 180; ++f) {
        Frames(1);
        ASSERT_TRUE(captions->Current().empty()) << "frame " << f;
    }
    EXPECT_GE(steps, 4) << "the steps were played";

    // Coming near, from behind.
    PlaceCreature(-Eye().Forward(), 8);
    Frames(60);
    ASSERT_EQ(captions->Current().size(), 1u);
    EXPECT_EQ(captions->Current()[0].direction, comfort::SoundDirection::Behind);
}

}  // namespace
