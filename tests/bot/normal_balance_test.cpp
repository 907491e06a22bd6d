// Every level in content/levels is won at Normal by the autoplay bot from
// several seeds, without dying, in well under the 10 minutes a player might
// give it (the README's balance table has the figures).
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "bot/level_run.h"
#include "bot_fixture.h"
#include "content/world/level_builder.h"

namespace {

class NormalBalance : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(NormalBalance, TheBotWinsTheLevelAtNormalWithoutDying) {
    const auto& [level, seed] = GetParam();
    BotGame game{std::uint64_t(seed)};  // Normal stored
    const LevelRun run = PlayLevel(game.engine, level, std::uint64_t(seed), 10 * 60 * 60);
    EXPECT_TRUE(run.finished) << level << " not won in 10 simulated minutes";
    EXPECT_EQ(run.deaths, 0) << level << ": " << run.damage << " damage taken";
    EXPECT_GT(run.hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, NormalBalance,
                         testing::Combine(testing::ValuesIn(level_builder::LevelNames()), testing::Values(1, 2, 3)),
                         [](const testing::TestParamInfo<NormalBalance::ParamType>& info) {
                             return TestNameOf(std::get<0>(info.param)) + "Seed" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
