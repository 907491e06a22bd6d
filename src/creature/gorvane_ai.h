// GorvaneAI: the controller of the hunted creature. One per gameplay scene,
// on the creature's object next to its PathAgent and EnemyCalculatePath,
// reached by others through _instance. A state machine advanced once per
// frame by its own timed routine (UpdateAI): it rests, patrols near the
// player, flees when it sees the player or is hurt, hunts the player at
// random intervals set by the difficulty, strikes, and runs to the escape
// point when its life is gone. State entries are also called by animation
// events (the blow, the end of an attack, a roar), by the path search's
// callback and by the guns (SetEnemyDamage).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "creature/enemy_state.h"
#include "game/current_difficult.h"
#include "platform/animation/animation_player.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/routine.h"

namespace engine {
class AudioClip;
class AudioSource;
class LineOfSightSensor;
class PathAgent;
class Slider;
}  // namespace engine

class EnemyCalculatePath;

// What the difficulty changes in the creature. Practice's row is never read
// for chases and blows: in Practice the creature neither hunts nor hurts, and
// its chase-roll period stays as it was.
struct GorvaneDifficulty {
    float minChasePeriod = 0;  // s, next chase-roll period (both bounds included)
    float maxChasePeriod = 0;
    int chaseThreshold = -1;        // chase when the roll (0..99) is at most this
    int persistenceThreshold = -1;  // chase on after an attack when the roll (0..999) is at most this
    float blowDamage = 0;           // life points per blow to the player
};
// The row of the table for `difficulty` (an unknown value reads as Normal).
const GorvaneDifficulty& DifficultyTable(CurrentDifficult difficulty);

class GorvaneAI : public engine::Component {
public:
    using Clips = std::vector<std::shared_ptr<engine::AudioClip>>;

    static inline engine::Ref<GorvaneAI> _instance{};

    CurrentDifficult currentDifficult = CurrentDifficult::Normal;
    EnemyState currentEnemyState = EnemyState::None;
    std::int32_t maxEnemyLife = 100;
    std::int32_t currentEnemyLife = 0;  // never left below 0
    engine::Ref<engine::Slider> gorvaneLifeSlider;
    // The object tagged "Player" (found at creation); its transform is the
    // player's position.
    engine::Ref<engine::SceneObject> player;
    float walkSpeed = 1.5f;     // m/s, patrolling
    float ChasingSpeed = 5.0f;  // m/s, chasing, fleeing and escaping
    float distancePlayer = 0;   // m, measured each pass (for inspection)
    engine::Ref<engine::PathAgent> _agent;
    float currentIdleDelay = 0;           // s rested
    float maxTimeToChasePlayer = 0;       // s, period of the next chase roll (30 at start)
    float currentTimeToChasePlayer = 0;   // s since the last chase roll
    engine::Ref<engine::AnimationPlayer> animationPlayer;
    engine::ClipTransition walkAnimClip;
    engine::ClipTransition runAnimClip;
    std::vector<engine::ClipTransition> idleAnimClip;
    engine::ClipTransition shoutAnimClip;
    std::vector<engine::ClipTransition> attackAnimClip;
    // The last clip a state entry started: replayed when re-enabled.
    std::optional<engine::ClipTransition> _currentAnimClip;
    // Where _currentAnimClip resumes when re-enabled, s (nothing writes it).
    float _currentAnimClipTime = 0;
    engine::Ref<engine::AudioSource> audioS_Idle;
    Clips idleSounds;
    engine::Ref<engine::AudioSource> audioS_Shout;
    Clips shoutSounds;
    engine::Ref<engine::AudioSource> audioS_Attack;
    Clips attackSounds;
    engine::Ref<engine::AudioSource> audioS_Escape;
    Clips escapeSounds;
    engine::Ref<engine::AudioSource> audioS_Cry;
    Clips crySounds;
    engine::Ref<engine::LineOfSightSensor> sensor_Front;
    engine::Ref<engine::LineOfSightSensor> sensor_Back;
    engine::Ref<engine::SceneObject> pointToEscape;
    // The blocker of the way to the next level, deactivated at the escape.
    engine::Ref<engine::SceneObject> nextLevelCollider;
    engine::Ref<EnemyCalculatePath> _enemyCalculatePath;
    bool canHit = false;  // the current attack may still deal its blow
    // Damage taken during one chase that makes the creature break it off.
    std::int32_t maxAccumulatedDamage = 30;
    std::int32_t currentAccumulatedDamage = 0;
    engine::Ref<engine::AudioSource> idleClimateMusic;
    engine::Ref<engine::AudioSource> attackClimateMusic;

    // State entries. Once the escape has begun it is final: every entry but
    // the escape's arrival (Set_None in LevelEscape) is refused, and so are
    // blows, attack ends and path requests.
    void Set_Idle();
    void Set_None();
    void Set_Patrol();
    void Set_GoToPlayer();
    void Set_Attack();
    void Set_Shout();
    void Set_GetAway();
    void Set_LevelEscape();
    void Set_Death();
    // The escape has begun (the way onward is open); it never ends.
    bool HasEscaped() const { return escaped_; }

    // The creature loses `damage` life points (the guns, the hit boxes).
    void SetEnemyDamage(std::int32_t damage);
    // The blow of the current attack (an animation event): at most one per
    // attack entry, and only on a player still within the blow's reach.
    void ApplyDamage();
    // The end of an attack (an animation event): chase on or flee.
    void PostAttack();
    // The end of a roar (an animation event of the roar clip): a roar that
    // begins a hunt starts the chase, one that gives a hunt up sends the
    // creature off to a flight point. Nothing outside a roar.
    void PostShout();
    // The chase roll; draws the next roll's period. A success begins a hunt
    // with a roar (Set_Shout); its end starts the chase.
    void RandomChanceToChasePlayer();
    // Path requests: a patrol or a flight destination near the player; when
    // found, Set_Patrol or Set_GetAway.
    void GetPath();
    void GetPath_GetAway();
    // The repeating update routine, one pass per frame while enabled.
    engine::Routine UpdateAI();

    template <class V> void describe(V& v) {
        v.field("maxEnemyLife", maxEnemyLife);
        v.ref("gorvaneLifeSlider", gorvaneLifeSlider);
        v.field("walkSpeed", walkSpeed);
        v.field("ChasingSpeed", ChasingSpeed);
        v.ref("animationPlayer", animationPlayer);
        v.field("walkAnimClip", walkAnimClip);
        v.field("runAnimClip", runAnimClip);
        v.field("idleAnimClip", idleAnimClip);
        v.field("shoutAnimClip", shoutAnimClip);
        v.field("attackAnimClip", attackAnimClip);
        v.ref("audioS_Idle", audioS_Idle);
        v.field("idleSounds", idleSoundNames_);
        v.ref("audioS_Shout", audioS_Shout);
        v.field("shoutSounds", shoutSoundNames_);
        v.ref("audioS_Attack", audioS_Attack);
        v.field("attackSounds", attackSoundNames_);
        v.ref("audioS_Escape", audioS_Escape);
        v.field("escapeSounds", escapeSoundNames_);
        v.ref("audioS_Cry", audioS_Cry);
        v.field("crySounds", crySoundNames_);
        v.ref("sensor_Front", sensor_Front);
        v.ref("sensor_Back", sensor_Back);
        v.ref("pointToEscape", pointToEscape);
        v.ref("nextLevelCollider", nextLevelCollider);
        v.field("maxAccumulatedDamage", maxAccumulatedDamage);
        v.ref("idleClimateMusic", idleClimateMusic);
        v.ref("attackClimateMusic", attackClimateMusic);
        v.action("Set_Idle", &GorvaneAI::Set_Idle);
        v.action("Set_None", &GorvaneAI::Set_None);
        v.action("Set_Patrol", &GorvaneAI::Set_Patrol);
        v.action("Set_GoToPlayer", &GorvaneAI::Set_GoToPlayer);
        v.action("Set_Attack", &GorvaneAI::Set_Attack);
        v.action("Set_Shout", &GorvaneAI::Set_Shout);
        v.action("Set_GetAway", &GorvaneAI::Set_GetAway);
        v.action("Set_LevelEscape", &GorvaneAI::Set_LevelEscape);
        v.action("Set_Death", &GorvaneAI::Set_Death);
        v.action("SetEnemyDamage", &GorvaneAI::SetEnemyDamage);
        v.action("ApplyDamage", &GorvaneAI::ApplyDamage);
        v.action("PostAttack", &GorvaneAI::PostAttack);
        v.action("PostShout", &GorvaneAI::PostShout);
    }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // One pass of the update routine, in the order of its steps.
    void UpdatePass();
    void UpdateChaseTimer(float dt);
    void SensorCheck(const engine::SceneObject* target);
    // A chase that cannot reach the player (it has stood out of reach for a
    // while) ends: the creature roars and gives up.
    void WatchChase(float dt);
    // The chase's destination: the player, or as near as the mesh comes.
    void ChaseTo(const engine::Vector3& point);
    void GiveUpHunt();
    // Sets the destination; whether the creature is within `reach` m of it.
    bool GoTowards(const engine::Vector3& point, float reach);
    void SetDestination(const engine::Vector3& point);
    // Turns toward `point` (only about the vertical axis when `horizontal`).
    void TurnTowards(const engine::Vector3& point, float dt, bool horizontal);
    // The path search's last destination.
    engine::Vector3 RoamPoint() const;
    engine::SceneObject* Player();

    void PlayClip(const engine::ClipTransition& clip, bool remember);
    void PlayRandomClip(const std::vector<engine::ClipTransition>& clips);
    void StopAgent();
    void RunAgent(float speed);
    bool ChaseMusicPlaying() const;
    // Back to the calm music when the chase music plays.
    void CalmMusic();
    void FadeMusic(const engine::Ref<engine::AudioSource>& in, const engine::Ref<engine::AudioSource>& out);

    bool escaped_ = false;
    float roarTime_ = 0;     // s into the current roar
    bool givingUp_ = false;  // the current roar ends a hunt
    float stalledTime_ = 0;  // s the chase has stood out of reach

    // The sound arrays as scene files name them (the audio service's clip
    // library); resolved at creation into the arrays above when given.
    std::vector<std::string> idleSoundNames_, shoutSoundNames_, attackSoundNames_, escapeSoundNames_,
        crySoundNames_;
};
