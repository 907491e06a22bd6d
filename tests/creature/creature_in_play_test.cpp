// The creature in the real levels, as a player meets it. The escape: the
// shotgun's pellets are hits of their own, so one shot can ask for a flight
// point and then take the last of its life; once it runs for its escape it
// never comes back into play. The hunt: it begins with a roar, and a hunt
// that cannot reach the player (on The Lobby's ledge) ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../bot/bot_fixture.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_hit_box.h"
#include "game/feed_back_player_controller.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"
#include "weapons/shotgun.h"
#include "weapons/weapon_manager.h"

using namespace engine;

namespace {

// The first object named `name` below `o`, depth first.
SceneObject* FindNamed(SceneObject& o, const std::string& name) {
    if (o.Name() == name) return &o;
    for (const auto& child : o.Children())
        if (SceneObject* found = FindNamed(*child, name)) return found;
    return nullptr;
}
SceneObject* FindNamed(Engine& engine, const std::string& name) {
    for (const auto& root : engine.Roots())
        if (SceneObject* found = FindNamed(*root, name)) return found;
    return nullptr;
}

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

namespace {

// The Lobby at a frame rate, the creature hunting the player.
class HuntInPlayTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
        engine.Run(2);
        ai = GorvaneAI::_instance.Get();
        player = engine.FindWithTag("Player");
        ASSERT_TRUE(ai && player);
    }
    float Dt() const { return 1.0f / float(GetParam()); }
    // Steps until `done` holds, at most `seconds`; whether it held.
    bool RunFor(float seconds, const std::function<bool()>& done) {
        for (int i = 0, n = int(seconds * float(GetParam())); i < n; ++i) {
            if (done()) return true;
            engine.Step(Dt());
        }
        return done();
    }
    void StandAt(const Vector3& at) {
        player->GetComponent<Kestrum::Player>()->TeleportTo(at, true);
        engine.Run(GetParam() / 2, Dt());  // lands and settles
    }
    // The chase roll, made to succeed.
    void HuntBegins() {
        ai->currentDifficult = CurrentDifficult::Normal;
        ai->Set_Idle();
        for (std::uint64_t seed = 1;; ++seed) {
            Random r(seed);
            if (r.Range(0, 100) <= 49) {
                SharedRandom().Seed(seed);
                break;
            }
        }
        ai->RandomChanceToChasePlayer();
    }

    BotGame game{11};
    Engine& engine = game.engine;
    GorvaneAI* ai = nullptr;
    SceneObject* player = nullptr;
};

// A hunt begins with a roar (its sound, its clip, standing), and the roar's
// clip ends it in a chase with the chase music.
TEST_P(HuntInPlayTest, AHuntBeginsWithARoarAndTheRoarsEndStartsTheChase) {
    HuntBegins();
    ASSERT_EQ(ai->currentEnemyState, EnemyState::Shout);
    EXPECT_TRUE(ai->audioS_Shout->IsPlaying());
    EXPECT_EQ(ai->animationPlayer->CurrentClipName(), ai->shoutAnimClip.clip);
    EXPECT_TRUE(ai->_agent->IsStopped());
    EXPECT_FALSE(ai->attackClimateMusic->IsPlaying());
    float roared = 0;
    ASSERT_TRUE(RunFor(3, [&] {
        roared += Dt();
        return ai->currentEnemyState != EnemyState::Shout;
    }));
    EXPECT_EQ(ai->currentEnemyState, EnemyState::GoToPlayer);
    EXPECT_NEAR(roared, 1.8f, 0.1f) << "the length of the roar clip";
    EXPECT_FALSE(ai->_agent->IsStopped());
    EXPECT_TRUE(ai->attackClimateMusic->IsPlaying());

    // A pause in the middle of a roar restarts the remembered clip; the roar
    // still ends, and the hunt goes on.
    HuntBegins();
    engine.Run(GetParam() / 2, Dt());
    ai->Object().SetActive(false);
    engine.Run(GetParam(), Dt());
    ai->Object().SetActive(true);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::Shout);
    EXPECT_TRUE(RunFor(2.6f, [&] { return ai->currentEnemyState == EnemyState::GoToPlayer; }));
}

// On the 0.9 m ledge the creature cannot reach the player: standing below
// it out of reach, it roars and gives up, and flees; a later roll hunts
// again. On the floor beside it the same hunt strikes.
TEST_P(HuntInPlayTest, AHuntThatCannotReachThePlayerOnTheLedgeEndsAndComesAgain) {
    SceneObject* ledge = FindNamed(engine, "Ledge");
    ASSERT_NE(ledge, nullptr);
    const Vector3 centre = ledge->GetTransform().Position();
    const float top = centre.y + ledge->GetComponent<BoxCollider>()->size.Get().y * 0.5f;
    ASSERT_NEAR(top, 0.9f, 0.01f);
    const Vector3 start = player->GetTransform().Position();
    StandAt(Vector3(centre.x, top, centre.z));
    ASSERT_NEAR(player->GetTransform().Position().y, top, 0.1f) << "stands on the ledge";
    PlayerLifeController& life = *PlayerLifeController::_instance.Get();

    for (int hunt = 0; hunt < 2; ++hunt) {
        SCOPED_TRACE(hunt == 0 ? "the first hunt" : "the next roll's hunt");
        HuntBegins();
        ASSERT_TRUE(RunFor(3, [&] { return ai->currentEnemyState == EnemyState::GoToPlayer; }));
        float closest = 1e9f;
        ASSERT_TRUE(RunFor(30, [&] {
            closest = std::min(closest, ai->distancePlayer);
            EXPECT_NE(ai->currentEnemyState, EnemyState::Attack);
            return ai->currentEnemyState == EnemyState::Shout;
        })) << "still hunting, " << closest << " m from the player at the closest";
        EXPECT_GT(closest, 1.2f);
        EXPECT_LT(closest, 3.0f) << "comes to the foot of the ledge first";
        EXPECT_TRUE(ai->audioS_Shout->IsPlaying()) << "gives up with a roar";
        // After the roar it flees to a point of its own, the calm music back.
        ASSERT_TRUE(RunFor(10, [&] { return ai->currentEnemyState == EnemyState::GetAway; }));
        ASSERT_TRUE(RunFor(20, [&] { return ai->currentEnemyState == EnemyState::Idle; }));
        EXPECT_TRUE(RunFor(3, [&] { return !ai->attackClimateMusic->IsPlaying(); }));
        EXPECT_FLOAT_EQ(life.currentLife, 100);
    }

    // Back on the floor where the level starts, the same hunt strikes, with
    // no roar between.
    StandAt(start);
    HuntBegins();
    ASSERT_TRUE(RunFor(3, [&] { return ai->currentEnemyState == EnemyState::GoToPlayer; }));
    EXPECT_TRUE(RunFor(40, [&] {
        EXPECT_NE(ai->currentEnemyState, EnemyState::Shout) << "gave up a hunt that reaches the player";
        return ai->currentEnemyState == EnemyState::Attack;
    })) << "state " << int(ai->currentEnemyState);
}

// A swing's blow falls half a second after it begins: on a player who stands
// within the creature's reach, and not on one who has sprinted off by then
// (it once struck a player 6 m away).
TEST_P(HuntInPlayTest, TheBlowLandsOnAPlayerInReachAndMissesOneWhoGotAway) {
    PlayerLifeController& life = *PlayerLifeController::_instance.Get();
    StandAt(Vector3(12, 0, 39));  // the middle of the first room
    const auto swingBegins = [&] {
        HuntBegins();
        return RunFor(40, [&] { return ai->currentEnemyState == EnemyState::Attack; });
    };
    const auto swingEnds = [&] { return RunFor(3, [&] { return ai->currentEnemyState != EnemyState::Attack; }); };

    ASSERT_TRUE(swingBegins());
    ASSERT_TRUE(swingEnds());
    EXPECT_FLOAT_EQ(life.currentLife, 85) << "one blow of Normal's 15";

    ai->Set_Idle();
    StandAt(Vector3(12, 0, 39));
    ASSERT_TRUE(swingBegins());
    // Off at once at a sprint: 4.5 m from the creature by the time the blow
    // falls.
    const Vector3 from = ai->GetTransform().Position();
    Vector3 away = player->GetTransform().Position() - from;
    away.y = 0;
    player->GetComponent<Kestrum::Player>()->TeleportTo(from + Normalize(away) * 4.5f, true);
    ASSERT_TRUE(swingEnds());
    EXPECT_FALSE(ai->canHit) << "the blow fell";
    EXPECT_FLOAT_EQ(life.currentLife, 85) << "and missed";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, HuntInPlayTest, testing::Values(30, 60, 144, 360),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
