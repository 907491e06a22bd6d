// The levels' balance as the autoplay bot meets it: each level at each
// difficulty from a few seeds, headless, each run a PlayLevel (bot/level_run.h)
// of at most 15 simulated minutes. For each run: whether it finished, the
// time, the damage the player took, deaths, the bot's shots and hits. Prints
// a markdown table, then one line per level and difficulty with the runs
// finished and the medians.
//
//   bench_balance [seeds per case (default 3)] [level ...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bot/level_run.h"
#include "content/world/game_setup.h"
#include "localization/localization_controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

namespace {

constexpr long long kLimit = 15 * 60 * 60;  // frames: 15 simulated minutes

const char* kDifficulties[] = {"Practice", "Easy", "Normal", "Hard", "Nightmare"};

// One run in an engine and a data folder of its own, `difficulty` stored.
LevelRun Play(const std::string& level, const char* difficulty, std::uint64_t seed) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gorvane-balance-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::SetDataDirOverride(dir.string());
    engine::PreferenceStore::ResetShared();
    LocalizationController::Reset();
    engine::SharedRandom().Seed(seed);
    LevelRun run;
    {
        engine::Engine engine;
        SetUpGame(engine);
        engine::PreferenceStore::Shared().SetString("Difficulty", difficulty);
        run = PlayLevel(engine, level, seed, kLimit);
    }
    LocalizationController::Reset();
    engine::PreferenceStore::ResetShared();
    engine::SetDataDirOverride("");
    std::filesystem::remove_all(dir);
    return run;
}

template <class T> T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    engine::SetLogStderrLevel(engine::LogLevel::Error);
    const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> levels(argv + std::min(argc, 2), argv + argc);
    if (levels.empty()) levels = {"The Lobby", "Habitable Zone", "Pipe Dreams"};

    std::printf("| level | difficulty | seed | finished | time (s) | damage taken | deaths | shots | hits |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    struct Summary {
        std::string level;
        const char* difficulty;
        int won = 0, runs = 0;
        double seconds = 0;
        float damage = 0;
        int deaths = 0;
    };
    std::vector<Summary> summaries;
    for (const std::string& level : levels)
        for (const char* difficulty : kDifficulties) {
            std::vector<double> times;
            std::vector<float> damages;
            std::vector<int> deaths;
            Summary s{level, difficulty};
            for (int seed = 1; seed <= seeds; ++seed) {
                const LevelRun r = Play(level, difficulty, std::uint64_t(seed));
                std::printf("| %s | %s | %d | %s | %.0f | %.0f | %d | %d | %d |\n", level.c_str(), difficulty, seed,
                            r.finished ? "yes" : "no", r.seconds, double(r.damage), r.deaths, r.shots, r.hits);
                std::fflush(stdout);
                ++s.runs;
                s.won += r.finished;
                times.push_back(r.seconds);
                damages.push_back(r.damage);
                deaths.push_back(r.deaths);
            }
            s.seconds = Median(times);
            s.damage = Median(damages);
            s.deaths = Median(deaths);
            summaries.push_back(s);
        }
    std::printf("\n");
    for (const Summary& s : summaries)
        std::printf("%s, %s: %d of %d finished; median %.0f s, %.0f damage, %d deaths\n", s.level.c_str(),
                    s.difficulty, s.won, s.runs, s.seconds, double(s.damage), s.deaths);
    return 0;
}
