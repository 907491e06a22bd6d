// The creature's escape in a real level, as a player brings it about: the
// shotgun's pellets are hits of their own, so one shot can ask for a flight
// point and then take the last of its life. Once it runs for its escape it
// never comes back into play.
#include <gtest/gtest.h>

#include <vector>

#include "../bot/bot_fixture.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_hit_box.h"
#include "game/feed_back_player_controller.h"
#include "life/player_life_controller.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"
#include "weapons/shotgun.h"
#include "weapons/weapon_manager.h"

using namespace engine;

namespace {

TEST(EscapeInPlayTest, AShotgunShotThatFirstHurtsThenEndsTheCreatureSendsItAwayForGood) {
    BotGame game(5);
    Engine& engine = game.engine;
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(2);
    GorvaneAI& ai = *GorvaneAI::_instance.Get();
    SceneObject& creature = ai.Object();
    EnemyCalculatePath& search = *creature.GetComponent<EnemyCalculatePath>();
    WeaponManager& weapons = *WeaponManager::_instance.Get();
    PlayerLifeController& life = *PlayerLifeController::_instance.Get();
    SceneObject& blocker = *engine.Find("Next Level Blocker");
    ASSERT_EQ(ai.currentEnemyState, EnemyState::Idle);

    // The shotgun in hand, loaded, every pellet straight at the torso.
    auto* shotgun = weapons.Object().FindChild("Shotgun")->GetComponent<Shotgun>();
    ASSERT_NE(shotgun, nullptr);
    weapons.EquipWeapon(shotgun);
    shotgun->currentAmmo = shotgun->maxAmmo;
    shotgun->inaccuracyDistance = 0;
    engine.Run(60);  // past its fire-rate time
    ASSERT_EQ(ai.currentEnemyState, EnemyState::Idle);

    // The creature resting with one point of life more than a pellet deals;
    // the player two cells down the hall from it.
    ai.currentEnemyLife = shotgun->damage + 1;
    const Vector3 at = creature.GetTransform().Position();
    engine.FindWithTag("Player")->GetComponent<Kestrum::Player>()->TeleportTo(at + Vector3(-7, 0, 0), true);
    engine.Run(1);
    SceneObject* torso = nullptr;
    std::vector<GorvaneHitBox*> boxes;
    creature.GetComponentsInChildren<GorvaneHitBox>(boxes);
    for (GorvaneHitBox* box : boxes)
        if (box->Object().Name() == "HitBoxTorso") torso = &box->Object();
    ASSERT_NE(torso, nullptr);
    Transform& camera = weapons.GetTransform();
    camera.SetRotation(LookRotation(torso->GetTransform().Position() - camera.Position()));
    weapons.ShootCurrentWeapon();
    ASSERT_EQ(ai.currentEnemyLife, 0) << "all five pellets on the torso";
    ASSERT_EQ(ai.currentEnemyState, EnemyState::LevelEscape);
    EXPECT_FALSE(blocker.ActiveSelf());
    EXPECT_FALSE(search.searchingPath) << "the flight search the first pellet opened is closed";

    // Forty-five seconds: it runs to its escape point and stands there; it
    // never rests, patrols, chases or strikes again, the way onward stays
    // open, and the message is shown once.
    const float health = life.currentLife;
    FeedBackPlayerController& feedback = *FeedBackPlayerController::_instance.Get();
    int messages = 0;
    bool showing = true;
    for (int frame = 0; frame < 45 * 60; ++frame) {
        engine.Step(1.0f / 60);
        ASSERT_TRUE(ai.currentEnemyState == EnemyState::LevelEscape || ai.currentEnemyState == EnemyState::None)
            << "state " << int(ai.currentEnemyState) << " after " << frame << " frames";
        ASSERT_FALSE(search.searchingPath);
        const bool shown = feedback.RoutineCount() > 0;
        if (shown && !showing) ++messages;
        showing = shown;
        if (frame % 60 == 0) ai.SetEnemyDamage(shotgun->damage);  // the player keeps shooting
    }
    EXPECT_EQ(ai.currentEnemyState, EnemyState::None) << "arrived at its escape point";
    EXPECT_EQ(messages, 0) << "no second \"GorvaneEscaped\"";
    EXPECT_FLOAT_EQ(life.currentLife, health);
    EXPECT_FALSE(blocker.ActiveSelf());
}

}  // namespace
