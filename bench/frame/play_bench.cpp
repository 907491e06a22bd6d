// The game's cost per frame in real play: each level with the autoplay bot
// at the controls, headless. For each level: the load (the scene, its
// navigation mesh, and the bot's own mesh), the simulation cost per frame
// (Engine::Step wall time, median and 99th percentile), heap allocations
// per frame in steady play (the goal is 0) and the process's peak memory.
//
//   bench_frame [frames per level (default 3600)] [warm-up frames (default 600)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "allocation_counter.h"
#include "bot/autoplay.h"
#include "content/world/game_setup.h"
#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

// Set while a measured frame steps the engine: a place for a debugger's
// conditional breakpoint on operator new to find what still allocates.
volatile bool g_measuringStep = false;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A line "Key:   123 kB" of /proc/self/status, in MB (0 where there is none).
double StatusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

long long Number(const char* text, long long fallback) {
    if (!text) return fallback;
    const long long n = std::atoll(text);
    return n > 0 ? n : fallback;
}

struct Row {
    std::string level;
    double loadMs = 0, botMeshMs = 0;
    double medianUs = 0, p99Us = 0, maxUs = 0;
    double allocsPerFrame = 0;
    long long maxAllocsInAFrame = 0;
    double botAllocsPerFrame = 0;
    double peakMb = 0;
    int reloads = 0;
};

Row Measure(const std::string& level, long long frames, long long warmUp) {
    Row row;
    row.level = level;
    engine::SharedRandom().Seed(5);
    engine::Engine engine;
    SetUpGame(engine);
    engine::PreferenceStore::Shared().SetString("Difficulty", "Normal");

    const auto t0 = Clock::now();
    if (!engine.Scenes().Load(level)) {
        std::fprintf(stderr, "bench_frame: %s does not load\n", level.c_str());
        std::exit(1);
    }
    row.loadMs = Milliseconds(Clock::now() - t0);
    Autoplay bot(engine, 5);
    const auto t1 = Clock::now();
    bot.BeforeFrame();  // the bot builds its own mesh on its first look
    row.botMeshMs = Milliseconds(Clock::now() - t1);

    std::vector<double> steps;
    steps.reserve(std::size_t(frames));
    long long stepAllocs = 0, botAllocs = 0, measured = 0;
    bool first = true;
    for (long long i = 0; i < warmUp + frames; ++i) {
        // A finished level is loaded again (outside the figures).
        bool reloaded = false;
        if (engine.Scenes().ActiveSceneName() != level) {
            engine.Scenes().Load(level);
            ++row.reloads;
            reloaded = true;
        }
        const long long a0 = AllocationCount();
        if (!first) bot.BeforeFrame();
        first = false;
        const long long a1 = AllocationCount();
        g_measuringStep = i >= warmUp && !reloaded;
        const auto s0 = Clock::now();
        engine.Step(1.0f / 60.0f);
        const auto s1 = Clock::now();
        g_measuringStep = false;
        const long long a2 = AllocationCount();
        // Frames that load a scene (the way on, behind the loading panel)
        // are load time, not play.
        const GameController* game = GameController::_instance.Get();
        const engine::SceneObject* loading = game ? game->loadingPanel.Get() : nullptr;
        if (i < warmUp || reloaded || engine.Scenes().ActiveSceneName() != level || (loading && loading->ActiveSelf()))
            continue;
        steps.push_back(Milliseconds(s1 - s0) * 1000.0);
        stepAllocs += a2 - a1;
        botAllocs += a1 - a0;
        row.maxAllocsInAFrame = std::max(row.maxAllocsInAFrame, a2 - a1);
        ++measured;
    }
    row.medianUs = Percentile(steps, 0.5);
    row.p99Us = Percentile(steps, 0.99);
    row.maxUs = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    row.allocsPerFrame = measured ? double(stepAllocs) / double(measured) : 0;
    row.botAllocsPerFrame = measured ? double(botAllocs) / double(measured) : 0;
    row.peakMb = StatusMegabytes("VmHWM");
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    const long long frames = Number(argc > 1 ? argv[1] : nullptr, 3600);
    const long long warmUp = Number(argc > 2 ? argv[2] : nullptr, 600);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gorvane-bench-frame-" + std::to_string(::getpid()));
    engine::SetDataDirOverride(dir.string());
    engine::SetLogStderrLevel(engine::LogLevel::Warning);

    std::vector<Row> rows;
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"}) rows.push_back(Measure(level, frames, warmUp));

    std::printf("%lld frames of play per level after %lld of warm-up, headless, 1/60 s a frame\n\n", frames, warmUp);
    std::printf("%-15s %9s %9s %10s %10s %10s %12s %10s %10s %9s\n", "level", "load ms", "bot mesh", "step p50",
                "step p99", "step max", "allocs/frame", "max/frame", "bot/frame", "VmHWM MB");
    for (const Row& r : rows)
        std::printf("%-15s %9.1f %9.1f %8.0fus %8.0fus %8.0fus %12.2f %10lld %10.2f %9.1f\n", r.level.c_str(), r.loadMs,
                    r.botMeshMs, r.medianUs, r.p99Us, r.maxUs, r.allocsPerFrame, r.maxAllocsInAFrame,
                    r.botAllocsPerFrame, r.peakMb);
    std::printf("\n(VmHWM is the process's peak so far: each row includes the levels above it.)\n");
    engine::PreferenceStore::ResetShared();
    engine::SetDataDirOverride("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
