// What the bot's tests share: a game engine with a data folder of its own,
// Normal difficulty stored and the random source seeded.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "content/world/game_setup.h"
#include "localization/localization_controller.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

class BotGame {
public:
    // `setUpAside`: the game's set-up made on a worker, as the executable
    // does while its window opens.
    explicit BotGame(std::uint64_t seed, bool setUpAside = false) {
        dir_ = std::filesystem::path(testing::TempDir()) / ("bot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine::SetDataDirOverride(dir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        engine::SharedRandom().Seed(seed);
        if (setUpAside) SetUpGameAside(engine).get();
        else SetUpGame(engine);
        engine::PreferenceStore::Shared().SetString("Difficulty", "Normal");
    }
    ~BotGame() {
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::filesystem::remove_all(dir_);
    }
    BotGame(const BotGame&) = delete;
    BotGame& operator=(const BotGame&) = delete;

    // The last level's closing screen is up.
    bool EndPanelOpen() const {
        engine::SceneObject* ui = engine.Find("Gameplay Interface");
        engine::SceneObject* end = ui ? ui->FindChild("End Panel") : nullptr;
        return end && end->ActiveSelf();
    }

    engine::Engine engine;

private:
    std::filesystem::path dir_;
};

// "Habitable Zone" → "HabitableZone", for test names.
inline std::string TestNameOf(std::string level) {
    std::erase(level, ' ');
    return level;
}
