// The creature's walk and run keep its feet on the ground: the clips' stride
// agrees with how far the keyed foot is pushed back, and at any speed the
// level sets the creature covers that stride per step.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "creature/gorvane_clips.h"
#include "creature/gorvane_sounds.h"
#include "creature_fixture.h"
#include "platform/audio/audio_system.h"
#include "player/player.h"

using namespace engine;
namespace clips = gorvane_clips;

namespace {

class GorvaneGait : public CreatureFixture {};

TEST_F(GorvaneGait, StrideIsHowFarThePlantedFootIsPushedBack) {
    ai->SetEnabled(false);  // stands still and plays only what the test plays
    SceneObject* foot = creature->FindChild(clips::kFootL);
    ASSERT_NE(foot, nullptr);
    for (const ClipTransition* gait : {&ai->walkAnimClip, &ai->runAnimClip}) {
        SCOPED_TRACE(gait->clip);
        ClipTransition cut = *gait;
        cut.fadeDuration = 0;
        animation->Play(cut);
        const float loop = animation->CurrentClip()->Length();
        const Transform& body = creature->GetTransform();
        float ahead = -1e9f, behind = 1e9f;
        const float dt = 1.0f / 240.0f;
        for (int f = 0; f < int(loop / dt) + 2; ++f) {
            engine.Step(dt);
            const float along = Dot(foot->GetTransform().Position() - body.Position(), body.Forward());
            ahead = std::max(ahead, along);
            behind = std::min(behind, along);
        }
        const float step = clips::Stride(gait->clip) * 0.5f;
        EXPECT_NEAR(ahead - behind, step, step * 0.05f);
        EXPECT_NEAR(clips::NaturalSpeed(gait->clip), clips::Stride(gait->clip) / loop, 1e-4f);
    }
    EXPECT_EQ(clips::Stride(clips::kIdleBreath), 0.0f);
    EXPECT_EQ(clips::NaturalSpeed(clips::kAttackSwipe), 0.0f);
}

TEST_F(GorvaneGait, EachStepCoversTheStrideWhateverTheSpeed) {
    struct Case {
        bool run;
        float speed;  // m/s
    };
    // Slower and faster than either clip was keyed for (walk 1.5, run 4.5).
    const Case cases[] = {{false, 1.2f}, {false, 1.8f}, {true, 4.0f}, {true, 6.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.run ? "run at " : "walk at ") << c.speed);
        Reload();
        // Out of its sight, so nothing turns the walk into a flight.
        player->GetComponent<Kestrum::Player>()->TeleportTo(Cell(1, 9), true);
        engine.Step(kDt);
        ASSERT_EQ(ai->currentEnemyState, EnemyState::Idle);

        std::vector<Vector3> landings;
        const auto heard = AudioSystem::Of(engine).Played.Subscribe([&](const AudioSource&, const AudioClip& clip) {
            const auto& names = gorvane_sounds::kStep;
            if (std::find(names.begin(), names.end(), clip.Name()) != names.end())
                landings.push_back(CreaturePosition());
        });
        // Down the long corridor: walking on patrol, running in flight.
        Place(*creature, Cell(3, 3));
        search->searchingPath = false;
        search->randomPoint = Cell(10, 3);
        const EnemyState moving = c.run ? EnemyState::GetAway : EnemyState::Patrol;
        if (c.run) {
            ai->ChasingSpeed = c.speed;
            ai->Set_GetAway();
        } else {
            ai->walkSpeed = c.speed;
            ai->Set_Patrol();
        }
        RunUntil([&] { return ai->currentEnemyState != moving; }, 60 * 20);
        AudioSystem::Of(engine).Played.Unsubscribe(heard);

        // The first steps get going, the last slow down for the end.
        const float step = clips::Stride(c.run ? clips::kRun : clips::kWalk) * 0.5f;
        ASSERT_GE(landings.size(), 7u);
        for (std::size_t i = 3; i + 2 < landings.size(); ++i) {
            Vector3 d = landings[i] - landings[i - 1];
            d.y = 0;
            EXPECT_NEAR(Length(d), step, step * 0.15f) << "step " << i;
        }
    }
}

}  // namespace
