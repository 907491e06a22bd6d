#include "creature/gorvane_ai.h"

#include <cmath>
#include <utility>

#include "audio/audio_fade_script.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_clips.h"
#include "game/feed_back_player_controller.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/engine.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/slider.h"

using namespace engine;

namespace {

// Seconds of rest before the creature looks for a patrol point.
constexpr float kRestTime = 5.0f;
// Arrival at a patrol or flight point, and at the escape point, m.
constexpr float kPointReach = 0.75f;
constexpr float kEscapeReach = 0.1f;
// At this distance from the player a chase turns into an attack, m.
constexpr float kAttackReach = 1.2f;
// The blow, when it falls (0.55 to 0.65 s into a swing that began at
// kAttackReach), reaches the player this far from the creature's feet: its
// arms and claws are about 2 m long, and it lunges. A player who steps back
// at a walk (about 2 m by then) is still struck; one who sprinted off is
// missed.
constexpr float kBlowReach = 3.5f;
// How fast the creature turns to the player while attacking or roaring:
// the fraction of the remaining turn per second.
constexpr float kTurnRate = 15.0f;
constexpr float kFirstChasePeriod = 30.0f;  // s
// A roar ends with its clip (an animation event calls PostShout); this long
// it lasts at most, when that end never comes (a pause restarted another
// clip), s. The roar clip is 1.8 s.
constexpr float kLongestRoar = 2.5f;
// A hunt that cannot reach the player: the creature has stood (slower than
// kStallSpeed, m/s) out of striking reach this long, s. It then gives up.
constexpr float kStallSpeed = 0.5f;
constexpr float kGiveUpTime = 3.0f;
// A player standing off the mesh (on a ledge or a crate) is chased to the
// nearest mesh point within this reach, m: the foot of the ledge.
constexpr float kOffMeshReach = 3.0f;
// The music fades: seconds, and the volume the faded-in track reaches.
constexpr float kMusicFadeTime = 1.0f;
constexpr float kMusicVolume = 0.4f;

const char* const kDifficultyKey = "Difficulty";

// How far a gait's playback may be sped up or slowed down to match the
// ground speed: beyond this the limbs look wrong sooner than the feet slide.
constexpr float kMinGaitRate = 0.6f;
constexpr float kMaxGaitRate = 1.6f;

// A walk or run plays at the rate that keeps its planted foot still on the
// ground: the agent's actual speed over the speed the clip was keyed for.
// The step markers, and so the footsteps, follow. Other clips are left alone.
void MatchGaitToGround(AnimationPlayer& anim, const PathAgent& agent) {
    const float natural = gorvane_clips::NaturalSpeed(anim.CurrentClipName());
    if (natural <= 0) return;
    const Vector3& v = agent.Velocity();
    const float ground = std::sqrt(v.x * v.x + v.z * v.z);
    anim.SetCurrentSpeed(Clamp(ground / natural, kMinGaitRate, kMaxGaitRate));
}

// Chase-roll period (s), chase threshold (of 0..99), persistence threshold
// (of 0..999), damage per blow. Practice never chases, never persists, never
// hurts, and keeps the period it had.
const GorvaneDifficulty kTable[] = {
    {0, 0, -1, -1, 0},        // Pratice
    {300, 600, 29, 49, 10},   // Easy
    {180, 480, 49, 299, 15},  // Normal
    {120, 300, 79, 499, 20},  // Hard
    {40, 180, 94, 699, 35},   // Nightmare
};

// The stored text onto the enumeration; any other text leaves `fallback`.
CurrentDifficult DifficultyFromText(const std::string& text, CurrentDifficult fallback) {
    static const std::pair<const char*, CurrentDifficult> names[] = {
        {"Practice", CurrentDifficult::Pratice}, {"Easy", CurrentDifficult::Easy},
        {"Normal", CurrentDifficult::Normal},    {"Hard", CurrentDifficult::Hard},
        {"Nightmare", CurrentDifficult::Nightmare}};
    for (const auto& [name, value] : names)
        if (text == name) return value;
    return fallback;
}

template <class T>
const T* RandomElement(const std::vector<T>& items) {
    if (items.empty()) return nullptr;
    return &items[std::size_t(SharedRandom().Range(0, int(items.size())))];
}

// "If free": a source that is not playing gets a random clip of its array
// and plays it.
void PlayIfFree(const Ref<AudioSource>& source, const GorvaneAI::Clips& clips) {
    AudioSource* s = source.Get();
    if (!s || s->IsPlaying()) return;
    const std::shared_ptr<AudioClip>* clip = RandomElement(clips);
    if (!clip) return;
    s->clip = *clip;
    s->Play();
}

void ResolveClips(const std::vector<std::string>& names, GorvaneAI::Clips& clips) {
    if (names.empty()) return;
    clips.clear();
    AudioSystem& audio = AudioSystem::Of(Engine::Get());
    for (const std::string& name : names) {
        std::shared_ptr<AudioClip> clip = audio.FindClip(name);
        if (clip)
            clips.push_back(std::move(clip));
        else
            LogWarning("GorvaneAI: no sound named '", name, "'");
    }
}

}  // namespace

const GorvaneDifficulty& DifficultyTable(CurrentDifficult difficulty) {
    const int i = int(difficulty);
    return kTable[i >= 0 && i <= 4 ? i : int(CurrentDifficult::Normal)];
}

// ---- lifecycle ----------------------------------------------------------------

void GorvaneAI::OnCreate() {
    _instance = this;
    _enemyCalculatePath = GetComponent<EnemyCalculatePath>();
    _agent = GetComponent<PathAgent>();
    player = Engine::Get().FindWithTag("Player");
    ResolveClips(idleSoundNames_, idleSounds);
    ResolveClips(shoutSoundNames_, shoutSounds);
    ResolveClips(attackSoundNames_, attackSounds);
    ResolveClips(escapeSoundNames_, escapeSounds);
    ResolveClips(crySoundNames_, crySounds);
}

void GorvaneAI::OnStart() {
    maxTimeToChasePlayer = kFirstChasePeriod;
    PreferenceStore& store = PreferenceStore::Shared();
    if (store.HasKey(kDifficultyKey)) {
        currentDifficult = DifficultyFromText(store.GetString(kDifficultyKey), currentDifficult);
    } else {
        store.SetString(kDifficultyKey, "Normal");
        currentDifficult = CurrentDifficult::Normal;
    }
    currentEnemyLife = maxEnemyLife;
    if (Slider* bar = gorvaneLifeSlider.Get()) {
        bar->maxValue = float(maxEnemyLife);
        bar->SetValue(float(maxEnemyLife));
    }
    if (PathAgent* agent = _agent.Get()) agent->SetEnabled(true);
    Set_Idle();
    StartRoutine(UpdateAI());
}

void GorvaneAI::OnEnable() {
    // The first activation comes before start: nothing to resume yet.
    if (!_currentAnimClip) return;
    if (AnimationPlayer* anim = animationPlayer.Get()) {
        anim->Play(*_currentAnimClip);
        anim->SetTime(_currentAnimClipTime);
    }
    StartRoutine(UpdateAI());
}

void GorvaneAI::OnDisable() {
    if (PathAgent* agent = _agent.Get()) agent->SetVelocity(VectorZero());
    // The update routine and the music fades end here.
    StopAllRoutines();
}

// ---- state entries ---------------------------------------------------------------

void GorvaneAI::PlayClip(const ClipTransition& clip, bool remember) {
    if (AnimationPlayer* anim = animationPlayer.Get()) anim->Play(clip);
    if (remember) {
        // Room for any clip name once (at the first clip, when the creature
        // starts): later clips are copied in place and allocate nothing.
        if (!_currentAnimClip) _currentAnimClip.emplace().clip.reserve(64);
        *_currentAnimClip = clip;
    }
}

void GorvaneAI::PlayRandomClip(const std::vector<ClipTransition>& clips) {
    if (const ClipTransition* clip = RandomElement(clips)) PlayClip(*clip, true);
}

void GorvaneAI::StopAgent() {
    PathAgent* agent = _agent.Get();
    if (!agent) return;
    agent->SetStopped(true);
    agent->SetVelocity(VectorZero());
}

void GorvaneAI::RunAgent(float speed) {
    PathAgent* agent = _agent.Get();
    if (!agent) return;
    agent->SetStopped(false);
    agent->speed = speed;
}

bool GorvaneAI::ChaseMusicPlaying() const {
    const AudioSource* chase = attackClimateMusic.Get();
    return chase && chase->IsPlaying();
}

void GorvaneAI::FadeMusic(const Ref<AudioSource>& in, const Ref<AudioSource>& out) {
    // Started on the creature, so that disabling it stops them.
    if (in) StartRoutine(AudioFadeScript::FadeIn(in, kMusicFadeTime, kMusicVolume));
    if (out) StartRoutine(AudioFadeScript::FadeOut(out, kMusicFadeTime));
}

void GorvaneAI::Set_Idle() {
    if (escaped_) return;
    PlayIfFree(audioS_Idle, idleSounds);
    PlayRandomClip(idleAnimClip);
    StopAgent();
    currentIdleDelay = 0;
    currentEnemyState = EnemyState::Idle;
}

void GorvaneAI::Set_None() {
    // After the escape only its arrival stands the creature still.
    if (escaped_ && currentEnemyState != EnemyState::LevelEscape) return;
    PlayRandomClip(idleAnimClip);
    StopAgent();
    currentEnemyState = EnemyState::None;
}

void GorvaneAI::Set_Patrol() {
    if (escaped_) return;
    PlayClip(walkAnimClip, true);
    RunAgent(walkSpeed);
    currentEnemyState = EnemyState::Patrol;
}

void GorvaneAI::Set_GoToPlayer() {
    if (escaped_) return;
    if (!ChaseMusicPlaying()) {
        if (idleClimateMusic) StartRoutine(AudioFadeScript::FadeOut(idleClimateMusic, kMusicFadeTime));
        if (attackClimateMusic)
            StartRoutine(AudioFadeScript::FadeIn(attackClimateMusic, kMusicFadeTime, kMusicVolume));
    }
    PlayClip(runAnimClip, true);
    RunAgent(ChasingSpeed);
    currentEnemyState = EnemyState::GoToPlayer;
    currentAccumulatedDamage = 0;
    stalledTime_ = 0;
}

void GorvaneAI::Set_Attack() {
    if (escaped_) return;
    PlayIfFree(audioS_Attack, attackSounds);
    PlayRandomClip(attackAnimClip);
    StopAgent();
    canHit = true;
    currentIdleDelay = 0;
    currentEnemyState = EnemyState::Attack;
}

void GorvaneAI::Set_Shout() {
    if (escaped_) return;
    PlayIfFree(audioS_Shout, shoutSounds);
    PlayClip(shoutAnimClip, false);
    StopAgent();
    currentEnemyState = EnemyState::Shout;
    roarTime_ = 0;
    givingUp_ = false;  // a roar begins a hunt unless GiveUpHunt says otherwise
}

void GorvaneAI::PostShout() {
    if (currentEnemyState != EnemyState::Shout) return;
    if (givingUp_) {
        // The hunt is over: off to a flight point, the calm music back.
        givingUp_ = false;
        GetPath_GetAway();
    } else {
        Set_GoToPlayer();
    }
}

void GorvaneAI::GiveUpHunt() {
    Set_Shout();
    givingUp_ = true;
}

void GorvaneAI::CalmMusic() {
    if (ChaseMusicPlaying()) FadeMusic(idleClimateMusic, attackClimateMusic);
}

void GorvaneAI::Set_GetAway() {
    if (escaped_) return;
    CalmMusic();
    PlayIfFree(audioS_Escape, escapeSounds);
    PlayClip(runAnimClip, true);
    RunAgent(ChasingSpeed);
    currentEnemyState = EnemyState::GetAway;
}

void GorvaneAI::Set_LevelEscape() {
    CalmMusic();
    // Entered once, and final: later hits only repeat the music step, also
    // after the creature has arrived.
    if (escaped_) return;
    escaped_ = true;
    // A search still open (a pellet before the last one asked for a flight
    // point) would call the creature back into play when it finds its point.
    if (EnemyCalculatePath* path = _enemyCalculatePath.Get()) {
        path->searchingPath = false;
        path->SetPatrolCallback = nullptr;
    }
    canHit = false;  // a swing under way lands no blow
    if (SceneObject* blocker = nextLevelCollider.Get()) blocker->SetActive(false);
    if (FeedBackPlayerController* feedback = FeedBackPlayerController::_instance.Get())
        feedback->ShowFeedBackText("GorvaneEscaped");
    PlayIfFree(audioS_Escape, escapeSounds);
    PlayClip(runAnimClip, true);
    RunAgent(ChasingSpeed);
    currentEnemyState = EnemyState::LevelEscape;
}

void GorvaneAI::Set_Death() {}

// ---- damage, blows and rolls --------------------------------------------------------

void GorvaneAI::SetEnemyDamage(std::int32_t damage) {
    currentEnemyLife -= damage;
    if (Slider* bar = gorvaneLifeSlider.Get()) bar->SetValue(float(currentEnemyLife));
    if (currentEnemyLife <= 0) {
        currentEnemyLife = 0;
        Set_LevelEscape();
    } else if (currentEnemyState == EnemyState::Idle || currentEnemyState == EnemyState::Patrol) {
        // The state changes once the flight path is found.
        GetPath_GetAway();
        PlayIfFree(audioS_Cry, crySounds);
    }
    if (currentEnemyState == EnemyState::GoToPlayer) {
        currentAccumulatedDamage += damage;
        if (currentAccumulatedDamage >= maxAccumulatedDamage && currentEnemyLife >= 1) {
            currentAccumulatedDamage = 0;
            GetPath_GetAway();
        }
    }
}

void GorvaneAI::ApplyDamage() {
    if (!canHit || escaped_) return;
    canHit = false;
    if (currentDifficult == CurrentDifficult::Pratice) return;
    // Measured as the blow falls: the swing began at kAttackReach, and a
    // player who ran or stepped back since is out of its way.
    const SceneObject* target = Player();
    if (!target || Distance(GetTransform().Position(), target->GetTransform().Position()) > kBlowReach) return;
    if (PlayerLifeController* life = PlayerLifeController::_instance.Get())
        life->SetDamage(DifficultyTable(currentDifficult).blowDamage);
}

void GorvaneAI::PostAttack() {
    if (escaped_) return;
    const int roll = SharedRandom().Range(0, 1000);
    LogInfo("GorvaneAI: persistence roll ", roll);
    if (currentDifficult == CurrentDifficult::Pratice) {
        GetPath_GetAway();
        return;
    }
    if (roll <= DifficultyTable(currentDifficult).persistenceThreshold)
        Set_GoToPlayer();
    else
        GetPath_GetAway();
}

void GorvaneAI::RandomChanceToChasePlayer() {
    currentTimeToChasePlayer = 0;
    const int roll = SharedRandom().Range(0, 100);
    if (currentDifficult == CurrentDifficult::Pratice) return;
    const GorvaneDifficulty& d = DifficultyTable(currentDifficult);
    maxTimeToChasePlayer = SharedRandom().Range(d.minChasePeriod, d.maxChasePeriod);
    // A hunt begins with a roar; the roar's end starts the chase.
    if (roll <= d.chaseThreshold) Set_Shout();
}

// ---- path requests --------------------------------------------------------------

void GorvaneAI::GetPath() {
    if (escaped_) return;
    if (EnemyCalculatePath* path = _enemyCalculatePath.Get()) {
        path->SetPatrolCallback = Bind<&GorvaneAI::Set_Patrol>(this);
        path->searchingPath = true;
    }
}

void GorvaneAI::GetPath_GetAway() {
    if (escaped_) return;
    if (EnemyCalculatePath* path = _enemyCalculatePath.Get()) {
        path->SetPatrolCallback = Bind<&GorvaneAI::Set_GetAway>(this);
        path->searchingPath = true;
    }
}

// ---- the update routine ------------------------------------------------------------

Routine GorvaneAI::UpdateAI() {
    for (;;) {
        UpdatePass();
        co_await NextFrame{};
    }
}

SceneObject* GorvaneAI::Player() {
    // Found at creation; looked for again only while there is none.
    if (!player) player = Engine::Get().FindWithTag("Player");
    return player.Get();
}

void GorvaneAI::UpdatePass() {
    const float dt = Time().deltaTime;
    UpdateChaseTimer(dt);
    SceneObject* target = Player();
    const Vector3 position = GetTransform().Position();
    const Vector3 playerPosition = target ? target->GetTransform().Position() : position;
    distancePlayer = Distance(position, playerPosition);

    switch (currentEnemyState) {
        case EnemyState::Idle:
            currentIdleDelay += dt;
            if (currentIdleDelay >= kRestTime) {
                currentIdleDelay = 0;
                GetPath();
            }
            SensorCheck(target);
            break;
        case EnemyState::Patrol:
            if (GoTowards(RoamPoint(), kPointReach)) Set_Idle();
            SensorCheck(target);
            break;
        case EnemyState::GoToPlayer:
            if (target && distancePlayer <= kAttackReach) Set_Attack();
            if (target) ChaseTo(playerPosition);
            if (currentEnemyState == EnemyState::GoToPlayer) WatchChase(dt);
            break;
        case EnemyState::Attack:
            if (target) TurnTowards(playerPosition, dt, true);
            break;
        case EnemyState::Shout:
            if (target) TurnTowards(playerPosition, dt, false);
            roarTime_ += dt;
            if (roarTime_ >= kLongestRoar) PostShout();
            break;
        case EnemyState::GetAway:
            if (GoTowards(RoamPoint(), kPointReach)) Set_Idle();
            break;
        case EnemyState::LevelEscape:
            if (const SceneObject* exit = pointToEscape.Get())
                if (GoTowards(exit->GetTransform().Position(), kEscapeReach)) Set_None();
            break;
        case EnemyState::None:
        case EnemyState::Death:
            break;
    }
    AnimationPlayer* anim = animationPlayer.Get();
    const PathAgent* moving = _agent.Get();
    if (anim && moving) MatchGaitToGround(*anim, *moving);
}

void GorvaneAI::UpdateChaseTimer(float dt) {
    // Counts in every state; the roll waits for a pass in Idle or Patrol.
    currentTimeToChasePlayer += dt;
    if (currentTimeToChasePlayer >= maxTimeToChasePlayer &&
        (currentEnemyState == EnemyState::Idle || currentEnemyState == EnemyState::Patrol)) {
        currentTimeToChasePlayer = 0;
        RandomChanceToChasePlayer();
    }
}

void GorvaneAI::ChaseTo(const Vector3& point) {
    PathAgent* agent = _agent.Get();
    if (!agent || agent->SetDestination(point)) return;
    const NavPoint below = NavigationSystem::Get().NearestPoint(point, kOffMeshReach);
    if (below.found) agent->SetDestination(below.position);
}

void GorvaneAI::WatchChase(float dt) {
    // Standing still out of reach: the agent is at the end of the best path
    // there is (the player on a ledge or a crate it cannot climb), or it is
    // stuck. A player moving about keeps it moving, and the hunt going.
    const PathAgent* agent = _agent.Get();
    const Vector3 v = agent ? agent->Velocity() : VectorZero();
    if (v.x * v.x + v.z * v.z >= kStallSpeed * kStallSpeed) {
        stalledTime_ = 0;
        return;
    }
    stalledTime_ += dt;
    if (stalledTime_ >= kGiveUpTime) GiveUpHunt();
}

Vector3 GorvaneAI::RoamPoint() const {
    const EnemyCalculatePath* path = _enemyCalculatePath.Get();
    return path ? path->randomPoint : GetTransform().Position();
}

void GorvaneAI::SetDestination(const Vector3& point) {
    if (PathAgent* agent = _agent.Get()) agent->SetDestination(point);
}

bool GorvaneAI::GoTowards(const Vector3& point, float reach) {
    SetDestination(point);
    return Distance(GetTransform().Position(), point) <= reach;
}

void GorvaneAI::TurnTowards(const Vector3& point, float dt, bool horizontal) {
    Transform& t = GetTransform();
    Vector3 look = point - t.Position();
    if (horizontal) look.y = 0;
    // Standing on the player's spot there is no direction to turn to.
    if (SqrLength(look) < 1e-10f) return;
    t.SetRotation(Slerp(t.Rotation(), LookRotation(look), dt * kTurnRate));
}

void GorvaneAI::SensorCheck(const SceneObject* target) {
    if (!target) return;
    LineOfSightSensor* front = sensor_Front.Get();
    if (front && front->Detects(*target)) {
        GetPath_GetAway();
        return;
    }
    LineOfSightSensor* back = sensor_Back.Get();
    if (back && back->Detects(*target)) GetPath_GetAway();
}
