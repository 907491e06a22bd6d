// The creature's state machine in its test level, on the level's real
// navigation mesh and colliders: the transitions of its state table, the
// difficulty read from the preferences and what each difficulty changes,
// Practice, blows, accumulated damage, the escape, the music, pausing, the
// hit boxes and the component in a scene file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "creature/gorvane_hit_box.h"
#include "creature/register_creature.h"
#include "creature_fixture.h"
#include "platform/core/log.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/registry.h"
#include "player/player.h"

using namespace engine;

namespace {

// The first seed whose generator passes `accept` (a replay of the draws the
// creature is about to make).
template <class F> std::uint64_t SeedWhere(F accept) {
    // Each seed gets a fresh generator, so `accept` must make the same draws, in the same order
    // and with the same bounds, as the call it stands in for. The search has no upper end: a
    // condition that no seed meets would loop forever.
    for (std::uint64_t seed = 1;; ++seed) {
        Random r(seed);
        if (accept(r)) return seed;
    }
}

// Tests here drive the creature in two ways: by stepping the engine, and by calling its state
// entries directly. After a direct call nothing moves on until the next step, which lets a test
// look at the moment between a request and its answer.
class GorvaneAITest : public CreatureFixture {
protected:
    // The first frame: the creature starts resting in its corner, facing
    // along its corridor (+x), the player out of its sight.
    void Start() {
        // The state is None until the first step, so a test needs this before it enters any other
        // state. A failed ASSERT in here leaves only this helper, not the test that called it.
        engine.Step(kDt);
        ASSERT_EQ(ai->currentEnemyState, EnemyState::Idle);
    }
    void PlacePlayer(const Vector3& at) { player->GetComponent<Kestrum::Player>()->TeleportTo(at, true); }
    // The result of the lookup is dereferenced at once, so `name` must be a child of the level's
    // "Music" object that carries an AudioSource.
    AudioSource& Music(const char* name) { return *engine.Find((std::string("Music/") + name).c_str())->GetComponent<AudioSource>(); }
};

TEST_F(GorvaneAITest, StartsRestingWithFullLifeAndItsFirstChaseRollDueIn30Seconds) {
    EXPECT_EQ(GorvaneAI::_instance.Get(), ai);
    EXPECT_EQ(ai->player.Get(), player);
    EXPECT_EQ(ai->_agent.Get(), agent);
    EXPECT_EQ(ai->_enemyCalculatePath.Get(), search);
    // Checked before the first step: the references are already filled in, while the state machine
    // has not begun.
    EXPECT_EQ(ai->currentEnemyState, EnemyState::None);
    Start();
    EXPECT_EQ(ai->currentEnemyLife, ai->maxEnemyLife);
    EXPECT_FLOAT_EQ(ai->maxTimeToChasePlayer, 30);
    EXPECT_TRUE(agent->IsStopped());
    ASSERT_TRUE(ai->_currentAnimClip);
    EXPECT_EQ(animation->CurrentClipName(), ai->_currentAnimClip->clip);
    // The one routine is the state machine's own update. Other tests count from this base: two
    // music fades on top of it make 3.
    EXPECT_EQ(ai->RoutineCount(), 1);
}

// Runs every row on a freshly loaded level: `enter` brings the creature to `from`, `event` sets
// off the change, and the creature must then reach `to` within `frames` steps. Rows marked
// `bySearch` must also stay in `from` while the path search is open.
TEST_F(GorvaneAITest, FollowsItsStateTable) {
    const Vector3 ahead = Cell(4, 1), twoCellsAhead = Cell(3, 1), corner = Cell(1, 1);
    const auto chaseRollSucceeds = [this] {
        // A full timer makes the roll due at the next update. The seed only settles the first draw
        // after it, which must be at most 49, the limit of Normal, the difficulty used when none
        // is stored.
        ai->currentTimeToChasePlayer = ai->maxTimeToChasePlayer;
        SharedRandom().Seed(SeedWhere([](Random& r) { return r.Range(0, 100) <= 49; }));
    };
    const auto persistence = [this](bool succeeds) {
        // The comparison with `succeeds` lets one condition pick either outcome: 299 is the last
        // roll that keeps Normal chasing, 300 the first that makes it flee. PostAttack() is then
        // called directly, without waiting for a swing to end.
        SharedRandom().Seed(SeedWhere([succeeds](Random& r) { return (r.Range(0, 1000) <= 299) == succeeds; }));
        ai->PostAttack();
    };
    struct Transition {
        const char* what;
        EnemyState from;
        std::function<void()> enter, event;
        EnemyState to;
        bool bySearch;  // reached through the path search's callback
        // The most steps allowed. It is 0 where the event's own call must complete the change. In
        // a `bySearch` row it limits two waits in turn, for the search to open and then for the
        // state to change.
        int frames;
    };
    // The lambdas read `ai`, `search` and `creature` when they run, not when the table is built,
    // so each row works on the objects that its own Reload() left. The first row allows 320 frames
    // for a rest of 5 s, which is 300 frames.
    const std::vector<Transition> table = {
        {"Idle: 5 s of rest", EnemyState::Idle, [] {}, [] {}, EnemyState::Patrol, true, 320},
        {"Idle: the chase roll succeeds (a hunt begins with a roar)", EnemyState::Idle, [] {}, chaseRollSucceeds,
         EnemyState::Shout, false, 2},
        {"Patrol: the chase roll succeeds", EnemyState::Patrol, [this] { ai->Set_Patrol(); }, chaseRollSucceeds,
         EnemyState::Shout, false, 2},
        {"Shout: the roar clip ends", EnemyState::Idle, [] {}, [this] { ai->Set_Shout(); }, EnemyState::GoToPlayer,
         false, 2 * 60},
        {"Idle: the front sensor sees the player", EnemyState::Idle, [] {}, [&] { PlacePlayer(ahead); },
         EnemyState::GetAway, true, 5},
        {"Patrol: the back sensor sees the player", EnemyState::Patrol,
         [&] {
             // Moved out of the corner first, so that the corner lies behind the creature and a
             // player placed there is one for the back sensor.
             Place(*creature, twoCellsAhead);
             ai->Set_Patrol();
         },
         [&] { PlacePlayer(corner); }, EnemyState::GetAway, true, 5},
        {"Idle: a hit that leaves life", EnemyState::Idle, [] {}, [this] { ai->SetEnemyDamage(10); },
         EnemyState::GetAway, true, 5},
        {"Patrol: a hit that leaves life", EnemyState::Patrol, [this] { ai->Set_Patrol(); },
         [this] { ai->SetEnemyDamage(10); }, EnemyState::GetAway, true, 5},
        {"Patrol: arrives at its point", EnemyState::Patrol,
         [&] {
             // Set_Patrol() walks to whatever `randomPoint` holds, so writing it beforehand
             // chooses the destination without running a search.
             search->randomPoint = twoCellsAhead;
             ai->Set_Patrol();
         },
         [] {}, EnemyState::Idle, false, 400},
        {"GoToPlayer: reaches the player", EnemyState::GoToPlayer,
         [&] {
             PlacePlayer(ahead);
             ai->Set_GoToPlayer();
         },
         [] {}, EnemyState::Attack, false, 300},
        {"GoToPlayer: the damage of the chase adds up to its limit", EnemyState::GoToPlayer,
         [this] { ai->Set_GoToPlayer(); }, [this] { ai->SetEnemyDamage(ai->maxAccumulatedDamage); },
         EnemyState::GetAway, true, 5},
        {"Attack: the persistence roll succeeds", EnemyState::Attack, [this] { ai->Set_Attack(); },
         [&] { persistence(true); }, EnemyState::GoToPlayer, false, 0},
        {"Attack: the persistence roll fails", EnemyState::Attack, [this] { ai->Set_Attack(); },
         [&] { persistence(false); }, EnemyState::GetAway, true, 5},
        {"GetAway: arrives at its point", EnemyState::GetAway,
         [&] {
             // As with the patrol, the flight runs to the stored point, so it must be written
             // before Set_GetAway().
             search->randomPoint = twoCellsAhead;
             ai->Set_GetAway();
         },
         [] {}, EnemyState::Idle, false, 300},
        {"Patrol: a hit that takes all its life", EnemyState::Patrol, [this] { ai->Set_Patrol(); },
         [this] { ai->SetEnemyDamage(ai->maxEnemyLife); }, EnemyState::LevelEscape, false, 0},
        {"Attack: a hit that takes all its life", EnemyState::Attack, [this] { ai->Set_Attack(); },
         [this] { ai->SetEnemyDamage(ai->maxEnemyLife + 50); }, EnemyState::LevelEscape, false, 0},
        {"LevelEscape: reaches the escape point", EnemyState::LevelEscape,
         [this] {
             Place(*creature, Cell(9, 9));
             ai->Set_LevelEscape();
         },
         [] {}, EnemyState::None, false, 300},
        {"GoToPlayer: a roar", EnemyState::GoToPlayer, [this] { ai->Set_GoToPlayer(); }, [this] { ai->Set_Shout(); },
         EnemyState::Shout, false, 0},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(t.what);
        // A new level for each row: lost life, a moved player or a search left open by one row
        // would change the outcome of the next.
        Reload();
        Start();
        t.enter();
        ASSERT_EQ(ai->currentEnemyState, t.from);
        t.event();
        if (t.bySearch) {
            // The state holds until the flight or patrol path is found.
            EXPECT_TRUE(RunUntil([this] { return search->searchingPath; }, t.frames));
            EXPECT_EQ(ai->currentEnemyState, t.from);
        }
        // For a `bySearch` row this is where the search's callback makes the change. The search
        // must be closed by the time the new state is seen.
        EXPECT_TRUE(RunUntilState(t.to, t.frames)) << "still in state " << int(ai->currentEnemyState);
        if (t.bySearch) {
            EXPECT_FALSE(search->searchingPath);
        }
    }
}

// What the arrivals and the approach measure, and what the entries do to
// the agent and the clips.
TEST_F(GorvaneAITest, StateEntriesSetTheAgentTheClipAndTheDistances) {
    Start();
    const Vector3 point = Cell(3, 1);
    // Stored before the entry because Set_Patrol() takes its destination from here.
    search->randomPoint = point;
    ai->Set_Patrol();
    EXPECT_FALSE(agent->IsStopped());
    EXPECT_FLOAT_EQ(agent->speed, ai->walkSpeed);
    EXPECT_EQ(ai->_currentAnimClip->clip, ai->walkAnimClip.clip);
    ASSERT_TRUE(RunUntilState(EnemyState::Idle, 400));
    EXPECT_LE(Distance(CreaturePosition(), point), 0.75f);
    // With the line above, this leaves a band from 0.6 m to 0.75 m. A creature that walked on to
    // the point itself would end near 0 and fail.
    EXPECT_GT(Distance(CreaturePosition(), point), 0.6f) << "should stop as soon as it is within 0.75 m";
    EXPECT_TRUE(agent->IsStopped());
    EXPECT_EQ(agent->Velocity(), VectorZero());

    PlacePlayer(Cell(4, 1));
    ai->Set_GoToPlayer();
    EXPECT_FLOAT_EQ(agent->speed, ai->ChasingSpeed);
    EXPECT_EQ(ai->_currentAnimClip->clip, ai->runAnimClip.clip);
    ASSERT_TRUE(RunUntilState(EnemyState::Attack, 300));
    EXPECT_LE(ai->distancePlayer, 1.2f);
    // The stored distance is the full one between the two positions, height included, and is up to
    // date in the frame the attack begins.
    EXPECT_FLOAT_EQ(ai->distancePlayer, Distance(CreaturePosition(), PlayerPosition()));
    // Entering an attack arms its blow; ApplyDamage() uses it up.
    EXPECT_TRUE(ai->canHit);

    // In an attack it turns to face the player, about the vertical only.
    creature->GetTransform().SetRotation(Euler(0, -90, 0));
    engine.Run(30);
    Vector3 toPlayer = PlayerPosition() - CreaturePosition();
    // The turn is about the vertical only, so a difference in height between the two must not
    // count as an error of angle.
    toPlayer.y = 0;
    EXPECT_LT(Angle(creature->GetTransform().Forward(), toPlayer), 1.0f);
    EXPECT_NEAR(creature->GetTransform().Forward().y, 0, 1e-4f);

    // A roar is not remembered: the attack clip is.
    const std::string attackClip = ai->_currentAnimClip->clip;
    ai->Set_Shout();
    EXPECT_EQ(animation->CurrentClipName(), ai->shoutAnimClip.clip);
    // The remembered clip is what plays again when the creature's object is enabled, so a roar cut
    // off by a pause comes back as the clip before it.
    EXPECT_EQ(ai->_currentAnimClip->clip, attackClip);
    EXPECT_TRUE(agent->IsStopped());
}

TEST_F(GorvaneAITest, ReadsTheStoredDifficultyAtStart) {
    struct Case {
        const char* stored;  // nullptr: no key
        CurrentDifficult expected;
        const char* storedAfter;
    };
    // The absent key first: the fixture's store starts empty.
    const Case cases[] = {
        {nullptr, CurrentDifficult::Normal, "Normal"},
        {"Practice", CurrentDifficult::Pratice, "Practice"},
        {"Easy", CurrentDifficult::Easy, "Easy"},
        {"Normal", CurrentDifficult::Normal, "Normal"},
        {"Hard", CurrentDifficult::Hard, "Hard"},
        {"Nightmare", CurrentDifficult::Nightmare, "Nightmare"},
        {"Pratice", CurrentDifficult::Normal, "Pratice"},
        {"nightmare", CurrentDifficult::Normal, "nightmare"},
        {"", CurrentDifficult::Normal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no key)");
        // Checked before this case stores anything. It holds from the second case on because the
        // first one, run without a key, makes the creature write "Normal" into the store.
        EXPECT_EQ(PreferenceStore::Shared().HasKey("Difficulty"), c.stored != nullptr);
        if (c.stored) StoreDifficulty(c.stored);
        Reload();
        Start();
        EXPECT_EQ(ai->currentDifficult, c.expected);
        // Only a missing key is filled in. A word that matches no difficulty plays as Normal but
        // stays in the store as it was: "nightmare" with a small n gives Normal and is still
        // "nightmare" afterwards.
        EXPECT_EQ(PreferenceStore::Shared().GetString("Difficulty"), c.storedAfter);
    }
}

// Each difficulty's row, pinned at its thresholds by replaying the rolls.
TEST_F(GorvaneAITest, TheDifficultySetsTheChaseRollThePersistenceAndTheBlow) {
    // One difficulty's numbers. The periods are the bounds, in seconds, of the time to the next
    // chase roll. The two limits are on different scales: the chase roll is drawn with Range(0,
    // 100), the persistence roll with Range(0, 1000). `blow` is the life one hit takes.
    struct Row {
        CurrentDifficult difficulty;
        float minPeriod, maxPeriod;
        int chaseAtMost, persistAtMost;
        float blow;
    };
    const Row rows[] = {
        {CurrentDifficult::Easy, 300, 600, 29, 49, 10},
        {CurrentDifficult::Normal, 180, 480, 49, 299, 15},
        {CurrentDifficult::Hard, 120, 300, 79, 499, 20},
        {CurrentDifficult::Nightmare, 40, 180, 94, 699, 35},
    };
    Start();
    LogCapture log;
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.difficulty));
        // Set on the running creature without a reload, so the test relies on each roll and blow
        // looking up the current difficulty instead of values kept from the start.
        ai->currentDifficult = row.difficulty;
        // The last roll that hunts and the first that does not: 29 and 30 for Easy, 94 and 95 for
        // Nightmare.
        for (int roll : {row.chaseAtMost, row.chaseAtMost + 1}) {
            // A roll that succeeded in the pass before left the creature roaring; it must rest
            // again for the failing roll to be seen as Idle.
            ai->Set_Idle();
            const std::uint64_t seed = SeedWhere([roll](Random& r) { return r.Range(0, 100) == roll; });
            Random replay(seed);
            // The creature draws the chase roll first and the period second. The replay has to use
            // up the roll too, or its period would come from the wrong draw. With the same order
            // the two periods are exactly equal, which is why no tolerance is needed below.
            replay.Range(0, 100);
            const float period = replay.Range(row.minPeriod, row.maxPeriod);
            SharedRandom().Seed(seed);
            // Any value but 0 will do: it shows that the roll itself sets the timer back.
            ai->currentTimeToChasePlayer = 12;
            ai->RandomChanceToChasePlayer();
            EXPECT_EQ(ai->currentTimeToChasePlayer, 0);
            EXPECT_EQ(ai->maxTimeToChasePlayer, period);
            EXPECT_EQ(ai->currentEnemyState, roll <= row.chaseAtMost ? EnemyState::Shout : EnemyState::Idle)
                << "chase roll " << roll;
        }
        for (int roll : {row.persistAtMost, row.persistAtMost + 1}) {
            ai->Set_Attack();
            // No step runs in this loop, so a search opened by a failed roll would still be open
            // in the next pass and spoil the check for a successful one.
            search->searchingPath = false;
            log.Clear();
            SharedRandom().Seed(SeedWhere([roll](Random& r) { return r.Range(0, 1000) == roll; }));
            ai->PostAttack();
            EXPECT_EQ(log.Count("persistence roll " + std::to_string(roll)), 1);
            const bool chases = roll <= row.persistAtMost;
            // A failed roll only asks for a flight point. The state stays Attack because the
            // flight begins when the search answers, and that takes a step.
            EXPECT_EQ(ai->currentEnemyState, chases ? EnemyState::GoToPlayer : EnemyState::Attack) << roll;
            EXPECT_EQ(search->searchingPath, !chases) << roll;
        }
        // Life is filled up for each row, so the blow can be read as a plain difference: 100 - 35
        // = 65 for Nightmare.
        life->currentLife = 100;
        PlacePlayer(CreaturePosition() + Vector3(1, 0, 0));  // within the blow's reach
        ai->Set_Attack();
        ai->ApplyDamage();
        EXPECT_FLOAT_EQ(life->currentLife, 100 - row.blow);
    }
    // The period of the next roll is drawn over its whole range.
    ai->currentDifficult = CurrentDifficult::Nightmare;
    // The bounds start outside the range, so the first draw replaces both. With 400 draws over the
    // 140 s from 40 to 180, the chance that none falls within 2 s of a given end is about 0.3 %.
    float low = 1e9f, high = 0;
    for (int i = 0; i < 400; ++i) {
        ai->Set_Idle();
        ai->RandomChanceToChasePlayer();
        low = std::min(low, ai->maxTimeToChasePlayer);
        high = std::max(high, ai->maxTimeToChasePlayer);
    }
    EXPECT_GE(low, 40);
    EXPECT_LT(low, 42);
    EXPECT_LE(high, 180);
    EXPECT_GT(high, 178);
}

TEST_F(GorvaneAITest, InPracticeItNeverHuntsNorHurts) {
    // Stored before the reload because the preference is read when the creature starts.
    StoreDifficulty("Practice");
    Reload();
    Start();
    ASSERT_EQ(ai->currentDifficult, CurrentDifficult::Pratice);
    for (int i = 0; i < 300; ++i) {
        ai->RandomChanceToChasePlayer();
        ASSERT_EQ(ai->currentEnemyState, EnemyState::Idle);
    }
    // In Practice a roll does not draw a new period either: it stays at the 30 s of the start.
    EXPECT_FLOAT_EQ(ai->maxTimeToChasePlayer, 30);

    LogCapture log;
    for (int i = 0; i < 50; ++i) {
        ai->Set_Attack();
        ai->ApplyDamage();
        // Closed by hand so that the PostAttack() below has to open a search of its own in each of
        // the 50 passes.
        search->searchingPath = false;
        ai->PostAttack();
        ASSERT_EQ(ai->currentEnemyState, EnemyState::Attack);
        ASSERT_TRUE(search->searchingPath) << "always flees";
    }
    // The roll is still made and logged in Practice, though no result of it leads back to a chase.
    EXPECT_EQ(log.Count("persistence roll"), 50);
    EXPECT_FLOAT_EQ(life->currentLife, 100);

    // Two minutes with the player next to its corridor: rolls come every
    // 30 s and none starts a hunt.
    Reload(7);
    Start();
    PlacePlayer(Cell(4, 3));
    int rolls = 0;
    float last = 0;
    for (int f = 0; f < 120 * 60; ++f) {
        engine.Step(kDt);
        ASSERT_NE(ai->currentEnemyState, EnemyState::GoToPlayer);
        ASSERT_NE(ai->currentEnemyState, EnemyState::Attack);
        ASSERT_NE(ai->currentEnemyState, EnemyState::Shout) << "no hunt, no roar";
        // The timer only falls when a roll sets it back to 0, so a value below the last frame's
        // marks one roll. The 120 s hold four periods of 30 s; the check below asks for three.
        if (ai->currentTimeToChasePlayer < last) ++rolls;
        last = ai->currentTimeToChasePlayer;
    }
    EXPECT_GE(rolls, 3);
    EXPECT_FLOAT_EQ(life->currentLife, 100);
}

TEST_F(GorvaneAITest, EachAttackDealsOneBlow) {
    Start();
    PlacePlayer(CreaturePosition() + Vector3(1, 0, 0));
    ai->Set_Attack();
    ai->ApplyDamage();
    // The first call used up `canHit`, so this one takes nothing: 100 - 15 = 85, not 70.
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 85);
    EXPECT_FALSE(ai->canHit);
    // A new attack arms the blow again, which brings the life from 85 to 70.
    ai->Set_Attack();
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 70);
    // A blow that falls with the player out of its reach misses, and is
    // the attack's one blow all the same.
    PlacePlayer(CreaturePosition() + Vector3(3.6f, 0, 0));
    ai->Set_Attack();
    ai->ApplyDamage();
    EXPECT_FALSE(ai->canHit);
    // The player is back within reach, but the missed blow has already used up the attack, so the
    // life stays at 70.
    PlacePlayer(CreaturePosition() + Vector3(1, 0, 0));
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 70);
    // Stepped back at a walk, still within its reach: struck.
    PlacePlayer(CreaturePosition() + Vector3(3.3f, 0, 0));
    ai->Set_Attack();
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 55);

    // Through the attack clips: the swing's blow lands once, the end of the
    // swing decides what comes next.
    Reload();
    Start();
    PlacePlayer(Cell(4, 1));
    ai->Set_GoToPlayer();
    ASSERT_TRUE(RunUntilState(EnemyState::Attack, 300));
    LogCapture log;
    // The persistence roll is logged when the swing ends, so by then the blow has had its chance.
    // The reloaded player has gone from 100 to 85, one blow and no more.
    ASSERT_TRUE(RunUntil([&] { return log.Count("persistence roll") == 1; }, 120));
    EXPECT_FLOAT_EQ(life->currentLife, 85);
    EXPECT_FALSE(ai->canHit);
}

TEST_F(GorvaneAITest, DamageDuringAChaseAddsUpUntilItBreaksOffAndStartsAgainAtZero) {
    Start();
    // Fixed here so the sums below can be followed: 25 + 25 = 50 stays under 60, and the third hit
    // makes 75, which breaks off the chase and sets the sum to 0.
    ai->maxAccumulatedDamage = 60;
    ai->Set_GoToPlayer();
    ai->SetEnemyDamage(25);
    ai->SetEnemyDamage(25);
    EXPECT_EQ(ai->currentAccumulatedDamage, 50);
    EXPECT_FALSE(search->searchingPath);
    EXPECT_EQ(ai->currentEnemyLife, ai->maxEnemyLife - 50);
    ai->SetEnemyDamage(25);
    EXPECT_EQ(ai->currentAccumulatedDamage, 0);
    EXPECT_TRUE(search->searchingPath);
    // The chase goes on until the search has found a flight point; only its callback changes the
    // state.
    EXPECT_EQ(ai->currentEnemyState, EnemyState::GoToPlayer);
    ASSERT_TRUE(RunUntilState(EnemyState::GetAway, 5));

    // A new chase starts the sum again.
    ai->Set_GoToPlayer();
    ai->SetEnemyDamage(25);
    EXPECT_EQ(ai->currentAccumulatedDamage, 25);
    // Entering the chase clears the sum even when the creature is already chasing.
    ai->Set_GoToPlayer();
    EXPECT_EQ(ai->currentAccumulatedDamage, 0);

    // Outside a chase nothing adds up; a hit that ends its life during a
    // chase is an escape, not a flight.
    ai->currentAccumulatedDamage = 5;
    ai->Set_Attack();
    ai->SetEnemyDamage(20);
    EXPECT_EQ(ai->currentAccumulatedDamage, 5);
    ai->Set_GoToPlayer();
    ai->currentEnemyLife = 30;
    // Written after Set_GoToPlayer(), which would clear it. The hit of 30 then meets both limits
    // at once, 50 + 30 over 60 and life 30 down to 0. The end of life is settled first, so the sum
    // stays at 50 and no search opens.
    ai->currentAccumulatedDamage = 50;
    search->searchingPath = false;
    ai->SetEnemyDamage(30);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::LevelEscape);
    EXPECT_EQ(ai->currentAccumulatedDamage, 50);
    EXPECT_FALSE(search->searchingPath);
}

TEST_F(GorvaneAITest, TheEscapeIsEnteredOnce) {
    Start();
    ai->Set_GoToPlayer();
    engine.Run(150);  // the chase music has faded in
    ASSERT_TRUE(Music("Chase").IsPlaying());
    ai->currentEnemyLife = 5;
    ai->SetEnemyDamage(8);
    // Life stops at 0: a hit of 8 on 5 points does not leave -3.
    EXPECT_EQ(ai->currentEnemyLife, 0);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::LevelEscape);
    EXPECT_FALSE(door->ActiveSelf());
    EXPECT_EQ(feedback->RoutineCount(), 1);
    EXPECT_TRUE(ai->audioS_Escape->IsPlaying());
    EXPECT_FLOAT_EQ(agent->speed, ai->ChasingSpeed);

    // Later hits: the life stays at 0, the blocker and the message are left
    // alone (the door put back by hand stays), only the music step repeats.
    door->SetActive(true);
    engine.Run(10);
    // Counted with no step between here and the check below, so no fade can end in the meantime.
    // Two hits with two fades each add 4.
    const int fades = ai->RoutineCount();
    ai->SetEnemyDamage(8);
    ai->SetEnemyDamage(1);
    EXPECT_EQ(ai->currentEnemyLife, 0);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::LevelEscape);
    EXPECT_TRUE(door->ActiveSelf());
    EXPECT_EQ(feedback->RoutineCount(), 1);
    EXPECT_EQ(ai->RoutineCount(), fades + 4) << "a fade in and a fade out per hit while the chase music plays";

    // It runs to the escape point and stops there for good.
    ASSERT_TRUE(RunUntilState(EnemyState::None, 20 * 60));
    EXPECT_LE(Distance(CreaturePosition(), creature_test_level::kEscapePoint), 0.1f);
    const Vector3 there = CreaturePosition();
    engine.Run(120);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::None);
    EXPECT_LT(Distance(CreaturePosition(), there), 0.01f);
    EXPECT_FALSE(Music("Chase").IsPlaying());
    EXPECT_TRUE(Music("Calm").IsPlaying());
}

// A hit that leaves life opens a flight search; one that ends it (the next
// pellet of the same shot) starts the escape, which closes that search and
// is final: no entry, blow, attack end or path request brings the creature
// back into play, before or after its arrival.
TEST_F(GorvaneAITest, TheEscapeIsFinal) {
    const std::vector<std::pair<const char*, std::function<void()>>> backIntoPlay = {
        {"Set_Idle", [this] { ai->Set_Idle(); }},
        {"Set_Patrol", [this] { ai->Set_Patrol(); }},
        {"Set_GoToPlayer", [this] { ai->Set_GoToPlayer(); }},
        {"Set_Attack", [this] { ai->Set_Attack(); }},
        {"Set_Shout", [this] { ai->Set_Shout(); }},
        {"Set_GetAway", [this] { ai->Set_GetAway(); }},
        {"GetPath", [this] { ai->GetPath(); }},
        {"GetPath_GetAway", [this] { ai->GetPath_GetAway(); }},
        {"PostAttack", [this] { ai->PostAttack(); }},
        {"the chase roll", [this] {
             // Seeded so that the roll would succeed on Normal. If the creature stays away, it is
             // because of the escape and not because of an unlucky roll.
             SharedRandom().Seed(SeedWhere([](Random& r) { return r.Range(0, 100) <= 49; }));
             ai->RandomChanceToChasePlayer();
         }},
        {"the chase timer", [this] { ai->currentTimeToChasePlayer = ai->maxTimeToChasePlayer; engine.Run(2); }},
    };
    // Takes the state to hold as a parameter because the whole list is tried twice: while the
    // creature is running to its escape point, and after it has arrived and is in None.
    const auto staysAway = [&](EnemyState state) {
        for (const auto& [what, call] : backIntoPlay) {
            SCOPED_TRACE(what);
            call();
            EXPECT_EQ(ai->currentEnemyState, state);
            EXPECT_FALSE(search->searchingPath);
        }
    };

    Start();
    // The first hit of 10 leaves 1 point and so asks for a flight; the second takes that last
    // point. No step runs between them, so the search is still open when the escape begins.
    ai->currentEnemyLife = 11;
    ai->canHit = true;  // a swing's blow still to land
    ai->SetEnemyDamage(10);
    ASSERT_TRUE(search->searchingPath) << "the first pellet asks for a flight point";
    ai->SetEnemyDamage(10);
    ASSERT_EQ(ai->currentEnemyState, EnemyState::LevelEscape);
    EXPECT_TRUE(ai->HasEscaped());
    EXPECT_FALSE(search->searchingPath);
    // A search that ends normally keeps its callback stored. The escape has to drop it as well as
    // close the search, or a flight could still be started through it.
    EXPECT_FALSE(search->SetPatrolCallback) << "its callback is gone with it";
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 100) << "no blow after the escape began";
    staysAway(EnemyState::LevelEscape);
    // Armed again by hand, so a used-up `canHit` cannot be the reason why no life is lost.
    ai->canHit = true;
    ai->ApplyDamage();
    EXPECT_FLOAT_EQ(life->currentLife, 100);

    // Arrived, it stands for good; a hit then shows no second message and
    // leaves the way onward open.
    ASSERT_TRUE(RunUntilState(EnemyState::None, 20 * 60));
    // The first message must be over before the next hit: only then does a count of 0 afterwards
    // show that no new one was started.
    ASSERT_TRUE(RunUntil([this] { return feedback->RoutineCount() == 0; }, 4 * 60)) << "the message is over";
    const Vector3 there = CreaturePosition();
    ai->SetEnemyDamage(10);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::None);
    EXPECT_EQ(feedback->RoutineCount(), 0) << "no second \"GorvaneEscaped\"";
    EXPECT_FALSE(door->ActiveSelf());
    staysAway(EnemyState::None);
    ai->Set_None();
    engine.Run(120);
    EXPECT_EQ(ai->currentEnemyState, EnemyState::None);
    EXPECT_LT(Distance(CreaturePosition(), there), 0.01f);
    EXPECT_FLOAT_EQ(life->currentLife, 100);
}

// A chase that stands out of reach for 3 s gives up with a roar, whose end
// sends the creature off to a flight point; any other roar begins a hunt,
// also one that cuts a give-up roar short.
TEST_F(GorvaneAITest, AChaseThatCannotGetCloserGivesUpWithARoar) {
    const auto chaseRoll = [this] {
        SharedRandom().Seed(SeedWhere([](Random& r) { return r.Range(0, 100) <= 49; }));
        ai->RandomChanceToChasePlayer();
    };
    for (bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "a new hunt's roar cuts the give-up short" : "the give-up roar ends");
        Reload();
        Start();
        PlacePlayer(Cell(4, 3));
        agent->SetEnabled(false);  // held where it stands
        ai->Set_GoToPlayer();
        // About 174 frames, just short of the 3 s limit. The 12 frames allowed below put the roar
        // between 2.9 s and 3.1 s.
        engine.Run(int(2.9f / kDt));
        ASSERT_EQ(ai->currentEnemyState, EnemyState::GoToPlayer);
        ASSERT_TRUE(RunUntilState(EnemyState::Shout, 12));
        EXPECT_FALSE(search->searchingPath);
        // Back on before the roar ends, as the flight or the new chase needs the agent to move.
        agent->SetEnabled(true);
        // Rolled in the middle of the give-up roar. A success starts a new roar, and that one's
        // end must lead to a chase, not to the flight the first was heading for.
        if (cutShort) chaseRoll();
        // Two ways out: a hunt leaves Shout directly, while a give-up stays in Shout and opens a
        // search, since the flight waits for its point.
        ASSERT_TRUE(RunUntil([this] { return ai->currentEnemyState != EnemyState::Shout || search->searchingPath; },
                             3 * 60));
        if (cutShort) {
            EXPECT_EQ(ai->currentEnemyState, EnemyState::GoToPlayer);
            EXPECT_FALSE(search->searchingPath);
        } else {
            EXPECT_TRUE(search->searchingPath) << "asks for a flight point";
            EXPECT_TRUE(RunUntilState(EnemyState::GetAway, 5));
        }
    }
    // Outside a roar its end does nothing.
    ai->Set_Idle();
    ai->PostShout();
    EXPECT_EQ(ai->currentEnemyState, EnemyState::Idle);
}

TEST_F(GorvaneAITest, TheChaseSwitchesTheMusicAndAFlightSwitchesItBack) {
    Start();
    AudioSource& calm = Music("Calm");
    AudioSource& chase = Music("Chase");
    ASSERT_TRUE(calm.IsPlaying());
    ASSERT_FALSE(chase.IsPlaying());

    ai->Set_GoToPlayer();
    // The update, the calm music's fade out and the chase music's fade in.
    EXPECT_EQ(ai->RoutineCount(), 3);
    engine.Run(61);  // the calm music is out after 1 s
    EXPECT_FALSE(calm.IsPlaying());
    // The fade out ends by stopping the music and putting its volume back to 0.4, ready for the
    // next time it plays.
    EXPECT_FLOAT_EQ(calm.volume, 0.4f);
    EXPECT_TRUE(chase.IsPlaying());
    // Halfway through a fade of 2 s up to 0.4: 0.4 * 1 / 2 = 0.2.
    EXPECT_NEAR(chase.volume, 0.2f, 0.01f);
    engine.Run(61);  // the chase music reaches 0.4 after 2 s
    EXPECT_FLOAT_EQ(chase.volume, 0.4f);
    EXPECT_EQ(ai->RoutineCount(), 1);

    // Chasing again while the chase music plays changes nothing.
    ai->Set_GoToPlayer();
    EXPECT_EQ(ai->RoutineCount(), 1);

    ai->Set_GetAway();
    EXPECT_EQ(ai->RoutineCount(), 3);
    // A little over 2 s, enough for the slower fade in to finish.
    engine.Run(130);
    EXPECT_FALSE(chase.IsPlaying());
    EXPECT_TRUE(calm.IsPlaying());
    EXPECT_FLOAT_EQ(calm.volume, 0.4f);
    // Fleeing again with the calm music on: no fade.
    ai->Set_GetAway();
    EXPECT_EQ(ai->RoutineCount(), 1);
}

// Pausing deactivates the creature's object: the state machine and its fades
// stop, and it resumes in the same state with its remembered clip from 0.
TEST_F(GorvaneAITest, DisablingAndEnablingResumesTheSameStateAndClip) {
    struct Case {
        const char* what;
        std::function<void()> enter;
        EnemyState state;
        // Null for resting, where the clip is one of two idle clips and has no fixed name to
        // compare. "walk" and "run" are only keys for the check below, not clip names.
        const char* clip;  // the clip replayed on enable
    };
    const std::vector<Case> cases = {
        {"resting", [] {}, EnemyState::Idle, nullptr},
        {"patrolling", [this] { search->randomPoint = Cell(4, 3); ai->Set_Patrol(); }, EnemyState::Patrol, "walk"},
        {"chasing", [this] { PlacePlayer(Cell(4, 3)); ai->Set_GoToPlayer(); }, EnemyState::GoToPlayer, "run"},
        {"roaring on a patrol", [this] { search->randomPoint = Cell(4, 3); ai->Set_Patrol(); ai->Set_Shout(); },
         EnemyState::Shout, "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        Start();
        c.enter();
        // Half a second in, a chase's fades are still under way, so disabling the object cuts them
        // off in the middle.
        engine.Run(30);
        ASSERT_EQ(ai->currentEnemyState, c.state);
        const std::string remembered = ai->_currentAnimClip->clip;
        if (c.clip) {
            EXPECT_EQ(remembered, std::string(c.clip) == "walk" ? ai->walkAnimClip.clip : ai->runAnimClip.clip);
        }
        const float chaseVolume = Music("Chase").volume;
        const float idleDelay = ai->currentIdleDelay;

        creature->SetActive(false);
        EXPECT_EQ(ai->RoutineCount(), 0) << "the update routine and the fades end";
        EXPECT_EQ(agent->Velocity(), VectorZero());
        const Vector3 at = CreaturePosition();
        engine.Run(120);
        EXPECT_EQ(CreaturePosition(), at);
        EXPECT_EQ(Music("Chase").volume, chaseVolume) << "a fade stopped midway stays where it was";

        creature->SetActive(true);
        EXPECT_EQ(ai->currentEnemyState, c.state);
        EXPECT_EQ(animation->CurrentClipName(), remembered);
        EXPECT_FLOAT_EQ(animation->CurrentTime(), ai->_currentAnimClipTime);
        // Only the update starts again; fades cut off by the pause are not taken up.
        EXPECT_EQ(ai->RoutineCount(), 1);
        engine.Run(30);
        if (c.state == EnemyState::Idle) {
            // The rest goes on from the delay it had reached: 30 frames add about 0.5 s to it.
            EXPECT_GT(ai->currentIdleDelay, idleDelay + 0.4f);
        } else if (c.state == EnemyState::Patrol || c.state == EnemyState::GoToPlayer) {
            EXPECT_GT(Distance(CreaturePosition(), at), 0.3f) << "walks on";
        }
    }
}

TEST_F(GorvaneAITest, HitBoxesPassTheirDamageWithTheirBonus) {
    Start();
    std::vector<GorvaneHitBox*> boxes;
    creature->GetComponentsInChildren<GorvaneHitBox>(boxes);
    ASSERT_EQ(boxes.size(), 3u);
    // Kept as a running total because the hits add up on one creature: a box with a bonus of 15
    // takes 25 for a hit of 10. The three hits together must leave some life, as it stops at 0 and
    // the sum would no longer match.
    int expected = ai->currentEnemyLife;
    for (GorvaneHitBox* box : boxes) {
        EXPECT_EQ(box->enemy.Get(), ai);
        box->DamageProvider(10);
        expected -= 10 + box->hitBoxDamageBonus;
        EXPECT_EQ(ai->currentEnemyLife, expected) << box->Object().Name();
    }
    // A child of the creature, but with `enemy` left unset: a box does not look for a creature
    // among its parents.
    GorvaneHitBox& loose = creature->CreateChild("Loose").AddComponent<GorvaneHitBox>();
    loose.DamageProvider(10);  // no creature: nothing
    EXPECT_EQ(ai->currentEnemyLife, expected);
}

TEST(GorvaneAISceneTest, IsReadFromASceneFileWithItsOperationsBound) {
    Engine engine;
    // Component types must be registered before the scene is read, since the file names them by
    // text.
    RegisterCreatureComponents(engine.Registry());
    RegisterNavigationComponents(engine.Registry());
    ASSERT_TRUE(engine.Scenes().LoadFromText("Level", R"({ "name": "Level", "objects": [
        { "name": "Exit" },
        { "name": "Gorvane", "components": [
            { "type": "PathAgent" },
            { "type": "EnemyCalculatePath", "range": 9 },
            { "type": "GorvaneAI", "maxEnemyLife": 250, "walkSpeed": 1.2, "ChasingSpeed": 6,
              "maxAccumulatedDamage": 45, "pointToEscape": "Exit",
              "walkAnimClip": { "clip": "Walk", "fadeDuration": 0.3 },
              "idleAnimClip": [ { "clip": "IdleA" }, { "clip": "IdleB" } ] } ],
          "children": [ { "name": "Head", "components": [
            { "type": "GorvaneHitBox", "hitBoxDamageBonus": 15, "enemy": "Gorvane" } ] } ] } ] })",
                                             "level.json"));
    auto* ai = engine.Find("Gorvane")->GetComponent<GorvaneAI>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->maxEnemyLife, 250);
    EXPECT_FLOAT_EQ(ai->walkSpeed, 1.2f);
    EXPECT_FLOAT_EQ(ai->ChasingSpeed, 6);
    EXPECT_EQ(ai->maxAccumulatedDamage, 45);
    EXPECT_EQ(ai->pointToEscape.Get(), engine.Find("Exit"));
    EXPECT_EQ(ai->walkAnimClip.clip, "Walk");
    ASSERT_EQ(ai->idleAnimClip.size(), 2u);
    auto* box = engine.Find("Gorvane/Head")->GetComponent<GorvaneHitBox>();
    ASSERT_NE(box, nullptr);
    // The file gives only the object's name, "Gorvane"; the reference comes out as the GorvaneAI
    // component on it.
    EXPECT_EQ(box->enemy.Get(), ai);
    EXPECT_EQ(box->hitBoxDamageBonus, 15);

    // The first step is what fills the life from `maxEnemyLife`, so it has to come before any hit.
    engine.Step(1.0f / 60);
    EXPECT_EQ(ai->currentEnemyLife, 250);
    ActionArg damage;
    damage.kind = ActionArg::Kind::Int;
    damage.integer = 20;
    ASSERT_TRUE(engine.Registry().Invoke(*box, "DamageProvider", damage));
    // Through the head's box: 250 - (20 + 15) = 215. The direct call below has no bonus: 215 - 20
    // = 195.
    EXPECT_EQ(ai->currentEnemyLife, 215);
    ASSERT_TRUE(engine.Registry().Invoke(*ai, "SetEnemyDamage", damage));
    EXPECT_EQ(ai->currentEnemyLife, 195);
    // These operations take no argument. The loop checks only that each can be called by its name,
    // not what it does.
    for (const char* action : {"ApplyDamage", "PostAttack", "Set_Shout"})
        EXPECT_TRUE(engine.Registry().Invoke(*ai, action)) << action;
}

}  // namespace
