// The game's executable: options, the engine, and the frame loop.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"

namespace {

constexpr const char* kUsage =
    "usage: gorvane [options]\n"
    "  --headless          run without a window, at a fixed frame time of 1/60 s\n"
    "  --scene NAME        the scene to open (content/scenes/NAME.json)\n"
    "  --frames N          run N frames, then exit (headless runs need it)\n"
    "  --seed S            seed of the random source (default 1)\n"
    "  --data-dir DIR      where preferences and the log are kept\n"
    "                      (default $XDG_DATA_HOME/gorvane, else ~/.local/share/gorvane;\n"
    "                      the environment variable GORVANE_DATA_DIR does the same)\n"
    "  --content DIR       the content folder (default: found beside the executable)\n"
    "  --version           print the version and exit\n"
    "  --help              print this text and exit\n";

struct Options {
    bool headless = false;
    std::string scene;
    long long frames = -1;
    unsigned long long seed = 1;
};

bool ParseNumber(std::string_view text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Returns 0 to go on, else the process's exit code (+1).
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gorvane: %s needs a value\n%s", argv[i], kUsage);
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        } else if (a == "--version") {
            std::printf("gorvane %.*s\n", int(engine::Application::Version().size()),
                        engine::Application::Version().data());
            return 1;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            if (!value(v)) return 3;
            o.scene = std::string(v);
        } else if (a == "--frames") {
            if (!value(v)) return 3;
            if (!ParseNumber(v, n) || n < 0) {
                std::fprintf(stderr, "gorvane: --frames needs a whole number >= 0, not '%.*s'\n", int(v.size()), v.data());
                return 3;
            }
            o.frames = n;
        } else if (a == "--seed") {
            if (!value(v)) return 3;
            if (!ParseNumber(v, n)) {
                std::fprintf(stderr, "gorvane: --seed needs a whole number, not '%.*s'\n", int(v.size()), v.data());
                return 3;
            }
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--data-dir") {
            if (!value(v)) return 3;
            engine::SetDataDirOverride(std::string(v));
        } else if (a == "--content") {
            if (!value(v)) return 3;
            engine::Assets::SetContentRoot(std::string(v));
        } else {
            std::fprintf(stderr, "gorvane: unknown option '%s'\n%s", argv[i], kUsage);
            return 3;
        }
    }
    return 0;
}

int RunHeadless(const Options& o) {
    if (o.scene.empty() || o.frames < 0) {
        std::fprintf(stderr, "gorvane: a headless run needs --scene NAME and --frames N\n%s", kUsage);
        return 2;
    }
    engine::Engine engine;
    if (!engine.Scenes().Load(o.scene)) return 1;
    const float frameTime = 1.0f / 60.0f;
    for (long long i = 0; i < o.frames; ++i) engine.Step(frameTime);
    std::printf("scene \"%s\": %lld frames, %.3f s of game time, %zu root objects, %zu active components\n",
                engine.Scenes().ActiveSceneName().c_str(), o.frames, engine.Time().time, engine.Roots().size(),
                engine.ActiveComponentCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int code = ParseOptions(argc, argv, options)) return code - 1;
    engine::SharedRandom().Seed(options.seed);
    engine::SetLogFile(engine::DataDir() + "/gorvane.log");
    if (options.headless) return RunHeadless(options);
    std::fprintf(stderr,
                 "gorvane: this build has no window yet; run it headless:\n"
                 "  gorvane --headless --scene NAME --frames N\n");
    return 2;
}
