// Makes the navigation mesh of every level of the game into a folder, when
// the game is built, for it to ship with its content: the first run of a
// level then loads its mesh instead of building it (see
// NavigationSystem::SetShippedFolder). Each file carries the key of what it
// was built from, so a level changed after the build is built again.
//   gorvane_navigation FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gorvane_navigation FOLDER\n");
        return 2;
    }
    std::error_code error;
    const fs::path folder = fs::absolute(argv[1], error);
    // The set-up reads and writes preferences: a scratch data folder keeps
    // the builder's own untouched.
    const fs::path scratch = folder / ".data";
    fs::remove_all(scratch, error);
    engine::SetDataDirOverride(scratch.string());
    int failed = 0;
    {
        engine::Engine engine;
        SetUpGame(engine);
        engine::NavigationSystem& navigation = engine::NavigationSystem::Of(engine);
        navigation.SetShippedFolder("");  // every mesh built afresh
        navigation.SetStoreFolder(folder.string());
        for (const std::string& level : level_builder::LevelNames()) {
            const fs::path file = folder / engine::NavigationSystem::FileName(level);
            fs::remove(file, error);
            if (!engine.Scenes().Load(level) || !navigation.Mesh() || !fs::is_regular_file(file, error)) {
                std::fprintf(stderr, "gorvane_navigation: no navigation mesh for '%s' in %s\n", level.c_str(),
                             folder.string().c_str());
                ++failed;
            }
        }
    }
    engine::PreferenceStore::ResetShared();
    fs::remove_all(scratch, error);
    return failed ? 1 : 0;
}
