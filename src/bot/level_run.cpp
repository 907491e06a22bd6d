/*
 * Runs one level as a loop in which each pass reads what the previous step left, and only then
 * lets the bot write input and steps the engine. Damage, hits and deaths come from comparing life
 * and the game-over panel with the pass before, so the loop carries that little state between
 * frames.
 */
#include "bot/level_run.h"

#include "bot/autoplay.h"
#include "creature/gorvane_ai.h"
#include "game/game_controller.h"
#include "life/player_life_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

LevelRun PlayLevel(engine::Engine& engine, const std::string& level, std::uint64_t seed, long long frames) {
    constexpr float kFrame = 1.0f / 60.0f;
    LevelRun run;
    if (!engine.Scenes().Load(level)) return run;
    Autoplay bot(engine, seed);
    float lastLife = -1;  // the player's and the creature's, last frame; -1 before the first
    int lastEnemyLife = -1;
    bool restarting = false;
    long long frame = 0;
    for (; frame < frames; ++frame) {
        const std::string& scene = engine.Scenes().ActiveSceneName();
        engine::SceneObject* ui = engine.Find("Gameplay Interface");
        engine::SceneObject* end = ui ? ui->FindChild("End Panel") : nullptr;
        if ((!scene.empty() && scene != level) || (end && end->ActiveSelf())) {
            run.finished = true;
            break;
        }
        if (PlayerLifeController* life = PlayerLifeController::_instance.Get()) {
            // Only a fall counts and a rise is ignored: readings of 100, 70, 100 add 30 in all.
            if (lastLife >= 0 && life->currentLife < lastLife) run.damage += lastLife - life->currentLife;
            lastLife = life->currentLife;
            engine::SceneObject* over = life->gameOverPanel.Get();
            const bool dead = over && over->ActiveSelf();
            if (dead && !restarting) {  // once: the panel stays up until the level has loaded again
                ++run.deaths;
                if (GameController* game = GameController::_instance.Get()) game->Restart();
            }
            // Drops back to false once the panel is gone, which lets the next death count.
            restarting = dead;
        }
        if (const GorvaneAI* ai = GorvaneAI::_instance.Get()) {
            if (lastEnemyLife >= 0 && ai->currentEnemyLife < lastEnemyLife) ++run.hits;
            lastEnemyLife = ai->currentEnemyLife;
        }
        bot.BeforeFrame();
        engine.Step(kFrame);
    }
    // `frame` equals the steps taken, since the break comes before Step: 600 make 10 s.
    run.seconds = double(frame) * double(kFrame);
    run.shots = bot.GetStats().shots;
    return run;
}
