// The autoplay bot plays each level headless at Normal difficulty from a
// fixed seed until the game goes on: the next level loads, or the last
// level's closing screen opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bot/autoplay.h"
#include "bot_fixture.h"
#include "creature/gorvane_ai.h"
#include "life/player_life_controller.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr long long kTenMinutes = 10 * 60 * 60;

struct LevelCase {
    const char* level;
    const char* next;  // the scene that follows; empty for the closing screen
};

class LevelPlaythrough : public testing::TestWithParam<LevelCase> {
protected:
    // Plays until `done` holds or the frame budget runs out; the frames used.
    template <class Done>
    long long PlayUntil(Autoplay& bot, Done done, long long limit) {
        const bool trace = std::getenv("GORVANE_BOT_TRACE") != nullptr;
        for (long long i = 0; i < limit; ++i) {
            if (done()) return i;
            bot.BeforeFrame();
            engine.Step(kFrame);
            if (trace && i % 300 == 0) {
                engine::SceneObject* p = engine.FindWithTag("Player");
                const GorvaneAI* ai = GorvaneAI::_instance.Get();
                const engine::Vector3 at = p ? p->GetTransform().Position() : engine::Vector3(0.0f);
                std::printf("%6lld %-11s (%.1f %.1f %.1f) creature %d life state %d, shots %d unstick %d\n", i,
                            GoalName(bot.CurrentGoal()), double(at.x), double(at.y), double(at.z),
                            ai ? ai->currentEnemyLife : -1, ai ? int(ai->currentEnemyState) : -1,
                            bot.GetStats().shots, bot.GetStats().unstickMoves);
            }
        }
        return done() ? limit : -1;
    }

    BotGame game{7};
    engine::Engine& engine = game.engine;
};

TEST_P(LevelPlaythrough, TheBotTakesAGunAndAmmunitionDrivesTheCreatureOffAndGoesOn) {
    const LevelCase c = GetParam();
    ASSERT_TRUE(engine.Scenes().Load(c.level));
    Autoplay bot(engine, 7);
    auto goneOn = [&] {
        return *c.next ? engine.Scenes().ActiveSceneName() == c.next : game.EndPanelOpen();
    };
    const long long frames = PlayUntil(bot, goneOn, kTenMinutes);
    const Autoplay::Stats& s = bot.GetStats();
    std::printf("%s: %lld frames (%.0f s), %d shots, %d reloads, %d kits used, %d unstick moves\n", c.level, frames,
                double(frames) * double(kFrame), s.shots, s.reloads, s.medicalKitsUsed, s.unstickMoves);
    ASSERT_GE(frames, 0) << "the bot did not finish " << c.level << " in 10 simulated minutes";
    EXPECT_GE(s.gunsPickedUp, 1);
    EXPECT_GE(s.ammunitionPickedUp, 1);
    EXPECT_EQ(s.creatureEscapes, 1);
    EXPECT_GT(s.shots, 0);
}

// Hurt with a kit in the bag, the bot uses it at once, and only one.
TEST(AutoplayHealing, AHurtBotUsesAMedicalKit) {
    BotGame game(7);
    ASSERT_TRUE(game.engine.Scenes().Load("The Lobby"));
    Autoplay bot(game.engine, 7);
    for (int i = 0; i < kTenMinutes && bot.GetStats().medicalKitsPickedUp == 0; ++i) {
        bot.BeforeFrame();
        game.engine.Step(kFrame);
    }
    ASSERT_GE(bot.GetStats().medicalKitsPickedUp, 1);
    PlayerLifeController* life = PlayerLifeController::_instance.Get();
    ASSERT_NE(life, nullptr);
    life->SetDamage(life->currentLife - 40);  // down to 40, under the bot's mark
    for (int i = 0; i < 10; ++i) {
        bot.BeforeFrame();
        game.engine.Step(kFrame);
    }
    EXPECT_FLOAT_EQ(life->currentLife, 90);  // one kit: +50
    EXPECT_EQ(bot.GetStats().medicalKitsUsed, 1);
}

// Same seed, same game: a run can be recorded and replayed, so the bot's
// choices depend on nothing but the world (no clock, no outside random).
TEST(AutoplayDeterminism, TwoRunsFromOneSeedEndAlike) {
    struct End {
        engine::Vector3 at{0.0f};
        int shots = 0, unstick = 0, life = 0;
        long long frames = 0;
    };
    auto run = [] {
        BotGame game(21);
        End end;
        if (!game.engine.Scenes().Load("The Lobby")) return end;
        Autoplay bot(game.engine, 21);
        for (int i = 0; i < 2900; ++i) {
            bot.BeforeFrame();
            game.engine.Step(kFrame);
        }
        if (engine::SceneObject* p = game.engine.FindWithTag("Player")) end.at = p->GetTransform().Position();
        end.shots = bot.GetStats().shots;
        end.unstick = bot.GetStats().unstickMoves;
        end.life = GorvaneAI::_instance ? GorvaneAI::_instance->currentEnemyLife : -1;
        end.frames = bot.GetStats().frames;
        return end;
    };
    const End a = run(), b = run();
    EXPECT_EQ(a.frames, 2900);
    EXPECT_GT(a.shots, 0);  // far enough in to have hunted
    EXPECT_EQ(a.at.x, b.at.x);
    EXPECT_EQ(a.at.y, b.at.y);
    EXPECT_EQ(a.at.z, b.at.z);
    EXPECT_EQ(a.shots, b.shots);
    EXPECT_EQ(a.unstick, b.unstick);
    EXPECT_EQ(a.life, b.life);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlaythrough,
                         testing::Values(LevelCase{"The Lobby", "Habitable Zone"},
                                         LevelCase{"Habitable Zone", "Pipe Dreams"}, LevelCase{"Pipe Dreams", ""}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return TestNameOf(info.param.level); });

}  // namespace
