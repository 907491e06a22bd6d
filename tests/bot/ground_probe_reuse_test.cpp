// The capsule controller answers a ground probe asked again with the same
// arguments from the world's earlier answer while the world's query state is
// unchanged. On each real level with the bot playing (moving and spinning
// platforms, crates pushed and carried, doors, pick-ups taken, the creature
// about), every answer so reused must be, bit for bit, what the world itself
// answers at that moment: a probe that differs from the one it takes its
// answer from in any argument shows here (the ground changing between two
// of one frame's probes is the table in capsule_controller_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>

#include "bot/autoplay.h"
#include "bot_fixture.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/scene_manager.h"

namespace ground_probe_test {

constexpr float kFrame = 1.0f / 60.0f;

class GroundProbeReuse : public testing::TestWithParam<const char*> {
protected:
    BotGame game{7};
};

TEST_P(GroundProbeReuse, EveryReusedAnswerIsTheWorldsOwn) {
    engine::Engine& engine = game.engine;
    const std::string level = GetParam();
    ASSERT_TRUE(engine.Scenes().Load(level));
    Autoplay bot(engine, 7);
    // Half a minute of play; a player made again (after a death) is audited
    // from its first move too.
    engine::CapsuleController* audited = nullptr;
    std::int64_t reused = 0, misses = 0, seenReused = 0, seenMisses = 0;
    for (int i = 0; i < 1800 && engine.Scenes().ActiveSceneName() == level; ++i) {
        engine::SceneObject* player = engine.FindWithTag("Player");
        engine::CapsuleController* capsule = player ? player->GetComponent<engine::CapsuleController>() : nullptr;
        if (capsule != audited) {
            audited = capsule;
            seenReused = seenMisses = 0;
            if (capsule) capsule->SetReuseAudit(true);
        }
        bot.BeforeFrame();
        engine.Step(kFrame);
        if (!audited || engine.FindWithTag("Player") != player) continue;
        reused += audited->ReusedProbes() - seenReused;
        misses += audited->ReuseMisses() - seenMisses;
        seenReused = audited->ReusedProbes();
        seenMisses = audited->ReuseMisses();
    }
    ASSERT_EQ(engine.Scenes().ActiveSceneName(), level);
    // About one probe in five of the Player's sweeps is asked again.
    EXPECT_GT(reused, 1800) << "answers reused";
    EXPECT_EQ(misses, 0) << "reused answers that differ from the world's";
}

INSTANTIATE_TEST_SUITE_P(Levels, GroundProbeReuse, testing::Values("The Lobby", "Habitable Zone", "Pipe Dreams"),
                         [](const testing::TestParamInfo<const char*>& info) { return TestNameOf(info.param); });

}  // namespace ground_probe_test
