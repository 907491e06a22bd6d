// The game's cost per frame in real play: each level with the autoplay bot
// at the controls, headless, each level in a process of its own (so its
// peak memory is its own). For each level: the load three ways (the
// process's first, once the set-up's work aside is done, with the
// navigation mesh the build shipped; again building the mesh and storing
// it; again with the stored mesh), the bot's own mesh, the simulation cost
// per frame (Engine::Step wall time, median, 99th percentile, worst), the
// heap allocations in the measured frames of steady play (the goal is 0)
// and the most in one frame, and the peak memory: the heap in use (malloc's
// own count, sampled after the loads and every frame) and the process's
// peak resident set.
//
// A last row plays The Lobby with 200 more pushable crates (heavy ones,
// 1.1 m and 6 kg, on free floor all over the level): the physics of a
// crowd of bodies.
//
//   bench_frame [frames per level (default 3600)] [warm-up frames (default 600)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "allocation_counter.h"
#include "bot/autoplay.h"
#include "content/world/game_setup.h"
#include "platform/audio/audio_system.h"
#include "game/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/texture.h"
#include "player/player.h"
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

// The heap in use now (MB): malloc's arenas and its mapped blocks.
double HeapMegabytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct Row {
    std::string level;
    double firstLoadMs = 0, storedLoadMs = 0, builtLoadMs = 0, botMeshMs = 0;
    double medianUs = 0, p99Us = 0, maxUs = 0;
    long long measured = 0, stepAllocs = 0, maxAllocsInAFrame = 0, botAllocs = 0;
    double heapPeakMb = 0, peakMb = 0;
    int reloads = 0;
    bool shipped = false;  // the first load took the build's mesh
};

// `count` heavy crates on free floor of the loaded level (nowhere near the
// player's start or one another), dropped from 1 cm, turned at random.
void AddCrates(engine::Engine& engine, int count) {
    const engine::NavigationSystem& nav = engine::NavigationSystem::Of(engine);
    const Kestrum::Player* player = engine.FindObjectOfType<Kestrum::Player>();
    if (!player || !nav.Mesh()) {
        std::fprintf(stderr, "bench_frame: no player or navigation mesh for the crates\n");
        std::exit(1);
    }
    const engine::Vector3 start = player->GetTransform().Position();
    constexpr float kSize = 1.1f, kApart = 1.6f, kClear = 3.0f;
    std::vector<engine::Vector3> placed;
    engine::Random random(11);
    for (int tries = 0; int(placed.size()) < count && tries < 200000; ++tries) {
        const engine::Vector3 guess = start + engine::Vector3(random.Range(-60.0f, 60.0f), 0, random.Range(-60.0f, 60.0f));
        const engine::NavPoint p = nav.NearestPoint(guess, 0.5f);
        if (!p.found || engine::Length(p.position - start) < kClear) continue;
        bool free = true;
        for (const engine::Vector3& q : placed) free = free && engine::Length(q - p.position) >= kApart;
        if (!free) continue;
        placed.push_back(p.position);
        engine::SceneObject& o = engine.CreateObject("Heavy Crate");
        o.GetTransform().SetPositionAndRotation(p.position + engine::Vector3(0, kSize * 0.5f + 0.01f, 0),
                                                engine::Euler(0, random.Range(0.0f, 90.0f), 0));
        o.AddComponent<engine::BoxCollider>().size = engine::Vector3(kSize);
        o.AddComponent<engine::RigidBody>().mass = 6;
    }
    if (int(placed.size()) < count) {
        std::fprintf(stderr, "bench_frame: room for %zu crates only\n", placed.size());
        std::exit(1);
    }
}

double TimedLoad(engine::Engine& engine, const std::string& level) {
    const auto t0 = Clock::now();
    if (!engine.Scenes().Load(level)) {
        std::fprintf(stderr, "bench_frame: %s does not load\n", level.c_str());
        std::exit(1);
    }
    return Milliseconds(Clock::now() - t0);
}

Row Measure(const std::string& level, long long frames, long long warmUp, int crates) {
    Row row;
    row.level = level;
    engine::SharedRandom().Seed(5);
    engine::Engine engine;
    SetUpGame(engine);
    engine::PreferenceStore::Shared().SetString("Difficulty", "Normal");
    engine::NavigationSystem& nav = engine::NavigationSystem::Of(engine);
    nav.SetShippedFolder(GORVANE_SHIPPED_NAVIGATION);
    // The sounds the set-up makes aside are done before the first load, as
    // they are in the game by the time the menu has been up a moment (a load
    // started at once waits for them, which is set-up, not load).
    engine::AudioSystem::Of(engine).WaitForClipsAside();
    // So are the levels' textures, which the splash starts making aside.
    engine::Texture::MakeBuiltinsAside();
    engine::Texture::WaitForBuiltinsAside();

    // The first load of the process (with the mesh the build shipped, or
    // building it where there is none), once more building it (and storing
    // it in the data folder), and again with the stored mesh.
    row.firstLoadMs = TimedLoad(engine, level);
    row.heapPeakMb = HeapMegabytes();
    row.shipped = nav.LastMeshWasShipped();
    nav.SetShippedFolder("");
    row.builtLoadMs = TimedLoad(engine, level);
    row.storedLoadMs = TimedLoad(engine, level);
    if (!nav.LastMeshWasStored()) std::fprintf(stderr, "bench_frame: %s: the stored mesh was not used\n", level.c_str());
    TimedLoad(engine, level);  // play starts from a fresh scene
    if (crates > 0) AddCrates(engine, crates);
    row.heapPeakMb = std::max(row.heapPeakMb, HeapMegabytes());

    Autoplay bot(engine, 5);
    const auto t1 = Clock::now();
    bot.BeforeFrame();  // the bot builds its own mesh on its first look
    row.botMeshMs = Milliseconds(Clock::now() - t1);

    std::vector<double> steps;
    steps.reserve(std::size_t(frames));
    bool first = true;
    for (long long i = 0; i < warmUp + frames; ++i) {
        // A finished level is loaded again (outside the figures). Crates
        // dropped on it again fall and settle as the first ones did during
        // the warm-up: all of them awake at once for a second or two, the
        // bench's own set-up rather than a crowd at play, so that settle is
        // played outside the figures too (frames it plays are not counted
        // in `frames`).
        bool reloaded = false;
        if (engine.Scenes().ActiveSceneName() != level) {
            engine.Scenes().Load(level);
            ++row.reloads;
            reloaded = true;
            if (crates > 0) {
                AddCrates(engine, crates);
                for (long long k = 0; k < warmUp && engine.Scenes().ActiveSceneName() == level; ++k) {
                    bot.BeforeFrame();
                    engine.Step(1.0f / 60.0f);
                }
            }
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
        row.heapPeakMb = std::max(row.heapPeakMb, HeapMegabytes());
        // Frames that load a scene (the way on, behind the loading panel)
        // are load time, not play.
        const GameController* game = GameController::_instance.Get();
        const engine::SceneObject* loading = game ? game->loadingPanel.Get() : nullptr;
        if (i < warmUp || reloaded || engine.Scenes().ActiveSceneName() != level || (loading && loading->ActiveSelf()))
            continue;
        steps.push_back(Milliseconds(s1 - s0) * 1000.0);
        row.stepAllocs += a2 - a1;
        row.botAllocs += a1 - a0;
        row.maxAllocsInAFrame = std::max(row.maxAllocsInAFrame, a2 - a1);
        ++row.measured;
    }
    row.medianUs = Percentile(steps, 0.5);
    row.p99Us = Percentile(steps, 0.99);
    row.maxUs = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    row.peakMb = StatusMegabytes("VmHWM");
    return row;
}

// One level measured in this process: its row on stdout as one line of
// fields (the level's name last, it has spaces).
int MeasureOne(const std::string& level, long long frames, long long warmUp, int crates) {
    const Row r = Measure(level, frames, warmUp, crates);
    std::printf("row %.3f %.3f %.3f %.3f %.3f %.3f %.3f %lld %lld %lld %lld %.3f %.3f %d %d %s\n", r.firstLoadMs,
                r.storedLoadMs, r.builtLoadMs, r.botMeshMs, r.medianUs, r.p99Us, r.maxUs, r.measured, r.stepAllocs,
                r.maxAllocsInAFrame, r.botAllocs, r.heapPeakMb, r.peakMb, r.reloads, int(r.shipped), r.level.c_str());
    std::fflush(stdout);
    return 0;
}

// Runs this program again for one level and reads its row back.
bool MeasureApart(const char* self, const std::string& level, long long frames, long long warmUp, int crates,
                  Row& row) {
    // The level names are the game's own (letters and spaces): quoting them
    // for the shell is enough.
    const std::string command = std::string("'") + self + "' --level '" + level + "' " + std::to_string(frames) + " " +
                                std::to_string(warmUp) + " " + std::to_string(crates);
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return false;
    char line[1024];
    bool found = false;
    while (std::fgets(line, sizeof line, out)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag != "row") continue;
        in >> row.firstLoadMs >> row.storedLoadMs >> row.builtLoadMs >> row.botMeshMs >> row.medianUs >> row.p99Us >>
            row.maxUs >> row.measured >> row.stepAllocs >> row.maxAllocsInAFrame >> row.botAllocs >> row.heapPeakMb >>
            row.peakMb >> row.reloads >> row.shipped;
        row.level = crates > 0 ? level + " +" + std::to_string(crates) : level;
        found = bool(in);
    }
    return ::pclose(out) == 0 && found;
}

}  // namespace

int main(int argc, char** argv) {
    const bool one = argc > 2 && std::string(argv[1]) == "--level";
    const int first = one ? 3 : 1;
    const long long frames = Number(argc > first ? argv[first] : nullptr, 3600);
    const long long warmUp = Number(argc > first + 1 ? argv[first + 1] : nullptr, 600);
    // A fresh data folder for each level's process: nothing stored there
    // before its own build.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gorvane-bench-frame-" + std::to_string(::getpid()));
    engine::SetDataDirOverride(dir.string());
    engine::SetLogStderrLevel(engine::LogLevel::Warning);
    if (one) {
        const int crates = int(Number(argc > first + 2 ? argv[first + 2] : nullptr, 0));
        const int status = MeasureOne(argv[2], frames, warmUp, crates);
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return status;
    }

    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    std::vector<Row> rows;
    const struct {
        const char* level;
        int crates;
    } runs[] = {{"The Lobby", 0}, {"Habitable Zone", 0}, {"Pipe Dreams", 0}, {"The Lobby", 200}};
    for (const auto& run : runs) {
        Row row;
        if (!MeasureApart(self.c_str(), run.level, frames, warmUp, run.crates, row)) {
            std::fprintf(stderr, "bench_frame: measuring %s failed\n", run.level);
            return 1;
        }
        rows.push_back(row);
    }

    std::printf("%lld frames of play per level after %lld of warm-up, headless, 1/60 s a frame, one process a level\n\n",
                frames, warmUp);
    std::printf("%-19s %10s %10s %10s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "level", "1st load", "stored", "built",
                "bot mesh", "step p50", "step p99", "step max", "allocs", "max/frame", "bot alloc", "heap MB",
                "VmHWM MB");
    for (const Row& r : rows)
        std::printf("%-19s %7.1fms%c %8.1fms %8.1fms %7.1fms %7.0fus %7.0fus %7.0fus %9lld %9lld %9lld %9.1f %9.1f\n",
                    r.level.c_str(), r.firstLoadMs, r.shipped ? '*' : ' ', r.storedLoadMs, r.builtLoadMs, r.botMeshMs,
                    r.medianUs, r.p99Us,
                    r.maxUs, r.stepAllocs, r.maxAllocsInAFrame, r.botAllocs, r.heapPeakMb, r.peakMb);
    std::printf("\n1st load: the process's first, once the sounds and textures made aside are done (* with the mesh the build"
                " shipped, else building it); built: again,"
                " building the mesh (and storing it in the data folder); stored: again, with the stored mesh.\n");
    std::printf("allocs: heap allocations in all %lld measured frames of the level (the goal is 0); max/frame: the most"
                " in one.\nheap MB: the game's peak heap in use; VmHWM MB: the process's peak resident set (code and"
                " mappings too).\n",
                rows.empty() ? 0LL : rows.front().measured);
    return 0;
}
