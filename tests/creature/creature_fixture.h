// The creature's test level loaded headless, with a private preference store
// (GameFixture), a fixed random seed, and the creature's parts at hand. The
// stored difficulty is read when the creature starts, in the first frame:
// set it with StoreDifficulty before stepping.
#pragma once

#include <string>

#include "../support/game_fixture.h"
#include "content/creature_test_level.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "game/feed_back_player_controller.h"
#include "life/player_life_controller.h"
#include "platform/animation/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/scene_manager.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/storage/preference_store.h"

class CreatureFixture : public GameFixture {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        creature_test_level::Register(engine);
        Reload();
    }

    // A fresh copy of the level, before its first frame.
    void Reload(std::uint64_t seed = 42) {
        ASSERT_TRUE(engine.Scenes().Load(creature_test_level::kSceneName));
        ASSERT_NE(engine::NavigationSystem::Get().Mesh(), nullptr);
        engine::SharedRandom().Seed(seed);
        creature = engine.Find("Gorvane");
        player = engine.FindWithTag("Player");
        ASSERT_NE(creature, nullptr);
        ASSERT_NE(player, nullptr);
        ai = creature->GetComponent<GorvaneAI>();
        agent = creature->GetComponent<engine::PathAgent>();
        search = creature->GetComponent<EnemyCalculatePath>();
        animation = creature->GetComponent<engine::AnimationPlayer>();
        life = PlayerLifeController::_instance.Get();
        feedback = FeedBackPlayerController::_instance.Get();
        door = engine.Find("NextLevelDoor");
        ASSERT_TRUE(ai && agent && search && animation && life && feedback && door);
    }

    void StoreDifficulty(const std::string& text) { engine::PreferenceStore::Shared().SetString("Difficulty", text); }

    // Steps until `done` holds, at most `frames` frames; whether it held.
    template <class F> bool RunUntil(F done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine.Step(kDt);
        }
        return done();
    }
    bool RunUntilState(EnemyState state, int frames) {
        return RunUntil([&] { return ai->currentEnemyState == state; }, frames);
    }

    // Moves an object (the creature's agent notices and re-plans from there).
    void Place(engine::SceneObject& o, const engine::Vector3& at) { o.GetTransform().SetPosition(at); }
    engine::Vector3 CreaturePosition() const { return creature->GetTransform().Position(); }
    engine::Vector3 PlayerPosition() const { return player->GetTransform().Position(); }
    // The centre of a cell of the level's map (column, row from the far side).
    static engine::Vector3 Cell(int column, int row) {
        return {(float(column) - 5.5f) * creature_test_level::kCell, 0.0f,
                (5.5f - float(row)) * creature_test_level::kCell};
    }

    engine::SceneObject* creature = nullptr;
    engine::SceneObject* player = nullptr;
    engine::SceneObject* door = nullptr;
    GorvaneAI* ai = nullptr;
    engine::PathAgent* agent = nullptr;
    EnemyCalculatePath* search = nullptr;
    engine::AnimationPlayer* animation = nullptr;
    PlayerLifeController* life = nullptr;
    FeedBackPlayerController* feedback = nullptr;
};
