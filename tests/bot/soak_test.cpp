// The bot plays each level for a stretch of simulated time (2 minutes, or
// GORVANE_SOAK_MINUTES): no error line may be logged, and the resident set
// of the second half may not outgrow the first half's by more than a
// generous bound. A level the bot finishes is loaded again, so the soak also
// covers loading and unloading. bench/soak.sh runs it for 30 minutes a level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bot/autoplay.h"
#include "bot_fixture.h"
#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"

namespace {

// Resident set, MB (from /proc; 0 where there is none).
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double SoakMinutes() {
    const char* text = std::getenv("GORVANE_SOAK_MINUTES");
    const double minutes = text ? std::atof(text) : 2.0;
    return minutes > 0 ? minutes : 2.0;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer holds freed blocks in its quarantine (256 MB by default)
// before it reuses them, so the resident set climbs for a while by design.
constexpr double kGrowthBoundMb = 320;
#else
constexpr double kGrowthBoundMb = 48;
#endif

class Soak : public testing::TestWithParam<const char*> {
protected:
    BotGame game{11};
    engine::Engine& engine = game.engine;
};

TEST_P(Soak, TheBotPlaysForMinutesWithoutErrorsOrGrowingMemory) {
    const std::string level = GetParam();
    engine::LogCapture log;
    ASSERT_TRUE(engine.Scenes().Load(level));
    Autoplay bot(engine, 11);
    const long long frames = (long long)(SoakMinutes() * 60 * 60);
    double firstHalf = 0, secondHalf = 0;
    int loads = 1;
    // The longest stretch the player stood within 1 m of one spot (s).
    engine::Vector3 spot(1e9f);
    long long spotSince = 0, longestStand = 0;
    for (long long i = 0; i < frames; ++i) {
        // Finished (the next level is up, or the closing screen): again.
        if (engine.Scenes().ActiveSceneName() != level || game.EndPanelOpen()) {
            ASSERT_TRUE(engine.Scenes().Load(level));
            ++loads;
        }
        bot.BeforeFrame();
        engine.Step(1.0f / 60.0f);
        if (engine::SceneObject* p = engine.FindWithTag("Player")) {
            const engine::Vector3 at = p->GetTransform().Position();
            if (engine::Distance(at, spot) > 1.0f) {
                spot = at;
                spotSince = i;
            }
            longestStand = std::max(longestStand, i - spotSince);
        }
        if (i % 600 == 599) {
            // The first minute settles (caches, pools, the first reload).
            const double rss = ResidentMegabytes();
            if (i < frames / 2) firstHalf = std::max(firstHalf, rss);
            else secondHalf = std::max(secondHalf, rss);
        }
    }
    std::printf("%s: %.1f simulated minutes, %d loads, resident %.1f MB (first half) / %.1f MB (second half), "
                "%d shots, %d unstick moves, longest stand %.1f s\n",
                level.c_str(), double(frames) / 3600.0, loads, firstHalf, secondHalf, bot.GetStats().shots,
                bot.GetStats().unstickMoves, double(longestStand) / 60.0);
    for (const engine::LogLine& line : log.Lines())
        EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    EXPECT_GT(firstHalf, 0.0);
    // Never stuck for good: the unstick moves and the hunt's patience keep
    // it going (a stand covers a fight or the closing screen's frame).
    EXPECT_LT(longestStand, 30 * 60);
    EXPECT_LE(secondHalf, firstHalf + kGrowthBoundMb);
}

INSTANTIATE_TEST_SUITE_P(Levels, Soak, testing::Values("The Lobby", "Habitable Zone", "Pipe Dreams"),
                         [](const testing::TestParamInfo<const char*>& info) { return TestNameOf(info.param); });

}  // namespace
