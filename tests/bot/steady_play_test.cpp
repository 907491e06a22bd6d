// Steady play allocates nothing: each level with the autoplay bot at the
// controls, headless, counting heap allocations made by the frame steps (and
// by the bot's look at the world) once the level has warmed up, through the
// creature's escape (its message, its music), until the way on begins (the
// exit's load, behind the loading panel). The bot's own look is not counted
// after the escape: it builds a new mesh for the opened way.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "bot/autoplay.h"
#include "bot_fixture.h"
#include "creature/gorvane_ai.h"
#include "game/game_controller.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The first 20 s: the first footsteps, pick-ups and shots, the creature's
// first flights. Then up to a minute of play.
constexpr long long kWarmUp = 1200;
constexpr long long kMeasured = 3600;
// Frames measured after the escape began (the creature runs off, the bot
// heads for the opened way).
constexpr long long kAfterEscape = 600;

// Plays `level` and checks that the measured frames allocate nothing.
void ExpectSteadyPlayAllocatesNothing(engine::Engine& engine, const std::string& level) {
    ASSERT_TRUE(engine.Scenes().Load(level));
    Autoplay bot(engine, 5);
    long long stepAllocations = 0, botAllocations = 0, measured = 0, escapeFrame = -1;
    for (long long i = 0; i < kWarmUp + kMeasured; ++i) {
        const long long a0 = AllocationCount();
        bot.BeforeFrame();
        const long long a1 = AllocationCount();
        engine.Step(kFrame);
        const long long a2 = AllocationCount();
        const GorvaneAI* creature = GorvaneAI::_instance.Get();
        const GameController* game = GameController::_instance.Get();
        const engine::SceneObject* loading = game ? game->loadingPanel.Get() : nullptr;
        if (!creature || engine.Scenes().ActiveSceneName() != level || (loading && loading->ActiveSelf())) break;
        if (i < kWarmUp) continue;
        stepAllocations += a2 - a1;
        if (escapeFrame < 0) botAllocations += a1 - a0;
        ++measured;
        if (escapeFrame < 0 && creature->currentEnemyState == EnemyState::LevelEscape) escapeFrame = measured;
        if (escapeFrame >= 0 && measured - escapeFrame >= kAfterEscape) break;
    }
    EXPECT_GE(escapeFrame, 600) << "at least 10 s of play measured before the escape";
    EXPECT_GT(measured, escapeFrame) << "frames after the escape measured too";
    EXPECT_GT(bot.GetStats().shots, 0) << "the measured play includes shooting";
    // None at all: what play would make on first use (animation bindings,
    // one-shot sound objects, routine frames, trigger and contact lists,
    // path buffers, the inventory's list, the message line's texts) is made
    // while the level loads.
    EXPECT_EQ(stepAllocations, 0) << "over " << measured << " frames of play";
    EXPECT_EQ(botAllocations, 0) << "over " << measured << " frames of play";
}

class SteadyPlay : public testing::TestWithParam<const char*> {
protected:
    BotGame game{5};
};

TEST_P(SteadyPlay, FramesAfterTheWarmUpAllocateOnlyForFirstUses) {
    ExpectSteadyPlayAllocatesNothing(game.engine, GetParam());
}

// The window's start-up makes the set-up on a worker thread: what play
// keeps per thread (the routine frames) must still be the frame thread's.
TEST(SteadyPlayAside, ASetUpMadeOnAWorkerPlaysAsAllocationFree) {
    BotGame game(5, true);
    ExpectSteadyPlayAllocatesNothing(game.engine, "The Lobby");
}

INSTANTIATE_TEST_SUITE_P(Levels, SteadyPlay, testing::Values("The Lobby", "Habitable Zone", "Pipe Dreams"),
                         [](const testing::TestParamInfo<const char*>& info) { return TestNameOf(info.param); });

}  // namespace
