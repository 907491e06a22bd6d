/*
 * Plays a recorded run in two stages: StartReplay puts back the conditions it began under and
 * loads its scene, then PlayReplay steps the engine through the recorded frames. PlayReplay checks
 * nothing itself, so call it only after StartReplay has returned true.
 */
#include "replay/game_replay.h"

#include <cstdlib>
#include <memory>

#include "content/world/game_setup.h"
#include "platform/ads/local_ad_service.h"
#include "platform/app/application.h"
#include "platform/core/random.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_script.h"
#include "platform/replay/input_recorder.h"
#include "platform/replay/replay_file.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

bool StartReplay(engine::Engine& engine, const engine::ReplayFile& file, std::string* error) {
    const engine::ReplaySettings& s = file.Settings();
    std::optional<engine::InputScript> script;
    // Parsed before anything is changed, so a bad script fails with the preferences untouched; an
    // empty one means no script.
    if (!s.script.empty() && !(script = engine::InputScript::Parse(s.script, "the recorded input script", error)))
        return false;
    if (!engine::ads::SetFault(s.adsFault)) {
        if (error) *error = "the recording names an unknown advertisement fault '" + s.adsFault + "'";
        return false;
    }
    engine::RestorePreferences(s.preferences);
    // The system's language is where a game with no stored one starts.
    setenv("LC_ALL", s.systemLanguage.c_str(), 1);
    // Seeded before the set-up and the scene load, so that shared random draws made there follow
    // the seed too.
    engine::SharedRandom().Seed(s.seed);
    SetUpGame(engine);
    engine::Application::SetQualityLevel(s.quality);
    if (!engine.Scenes().Load(s.scene)) {
        if (error) *error = "the recorded scene '" + s.scene + "' does not load";
        return false;
    }
    if (script) engine::InputManager::Of(engine).PlayScript(std::make_shared<engine::InputScript>(std::move(*script)));
    return true;
}

void PlayReplay(engine::Engine& engine, const engine::ReplayFile& file) {
    for (std::size_t i = 0; i < file.FrameCount(); ++i) {
        // The input goes in first, so that the step of the same index runs with it.
        file.ApplyInput(i);
        engine.Step(file.FrameTime(i));
    }
}
