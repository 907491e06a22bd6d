// The creature's test level played headless with the player standing still:
// the creature rests, patrols, comes upon the player, sees it and flees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creature_fixture.h"

using namespace engine;

namespace {

class CreatureTestLevel : public CreatureFixture {};

TEST_F(CreatureTestLevel, TheCreatureRestsPatrolsSeesTheStillPlayerAndFlees) {
    const Vector3 playerAt = PlayerPosition();
    EXPECT_LT(Distance(playerAt, creature_test_level::kPlayerStart), 0.05f);
    EXPECT_LT(Distance(CreaturePosition(), creature_test_level::kCreatureStart), 0.05f);

    struct Stage {
        EnemyState state;
        int frame;          // the first frame in this state
        Vector3 from;       // where it was then
        std::string clip;   // the clip its entry started
        float speed = 0;    // fastest horizontal speed seen in the stage, m/s
    };
    std::vector<Stage> stages;
    bool seenBefore = false, seenWhenFleeing = false;
    Vector3 last = CreaturePosition();
    // Up to the first chase roll, which comes at 30 s.
    for (int f = 0; f < 29 * 60; ++f) {
        engine.Step(kDt);
        const Vector3 now = CreaturePosition();
        if (stages.empty() || stages.back().state != ai->currentEnemyState) {
            if (ai->currentEnemyState == EnemyState::GetAway && !stages.empty() && stages.back().state != EnemyState::GetAway)
                seenWhenFleeing = seenWhenFleeing || seenBefore;
            stages.push_back({ai->currentEnemyState, f, now, std::string(animation->CurrentClipName())});
        }
        stages.back().speed = std::max(stages.back().speed, Length(Vector3(now.x - last.x, 0, now.z - last.z)) / kDt);
        last = now;
        seenBefore = ai->sensor_Front->Detects(*player) || ai->sensor_Back->Detects(*player);
        ASSERT_LT(Distance(PlayerPosition(), playerAt), 0.05f) << "the player stands still";
    }

    ASSERT_GE(stages.size(), 4u);
    // Rests in its corner for 5 s, without a sound of alarm or a step.
    EXPECT_EQ(stages[0].state, EnemyState::Idle);
    EXPECT_EQ(stages[0].frame, 0);
    EXPECT_EQ(stages[0].speed, 0);
    EXPECT_TRUE(stages[0].clip == ai->idleAnimClip[0].clip || stages[0].clip == ai->idleAnimClip[1].clip);
    // Then walks off to a point near the player.
    EXPECT_EQ(stages[1].state, EnemyState::Patrol);
    EXPECT_NEAR(stages[1].frame * kDt, 5.0f, 0.05f);
    EXPECT_GT(stages[1].speed, ai->walkSpeed * 0.8f);
    EXPECT_LE(stages[1].speed, ai->walkSpeed * 1.01f);
    EXPECT_EQ(stages[1].clip, ai->walkAnimClip.clip);
    // Some patrol brings it into sight of the player: it runs away.
    auto flight = std::find_if(stages.begin(), stages.end(), [](const Stage& s) { return s.state == EnemyState::GetAway; });
    ASSERT_NE(flight, stages.end());
    EXPECT_TRUE(seenWhenFleeing) << "a sensor saw the player in the frame the flight was asked for";
    EXPECT_GT(flight->speed, ai->walkSpeed * 1.5f);
    EXPECT_EQ(flight->clip, ai->runAnimClip.clip);
    // And rests again where the flight took it.
    ASSERT_NE(flight + 1, stages.end());
    EXPECT_EQ((flight + 1)->state, EnemyState::Idle);
    // Every state of the run is one of resting, patrolling and fleeing.
    for (const Stage& s : stages)
        EXPECT_TRUE(s.state == EnemyState::Idle || s.state == EnemyState::Patrol || s.state == EnemyState::GetAway)
            << "state " << int(s.state) << " at frame " << s.frame;
    EXPECT_FLOAT_EQ(life->currentLife, life->maxLife);
}

}  // namespace
