// The first-person controller on built scenes, through the Player with the
// game's own body (0.35 m radius, 1.7 m tall, 0.3 m step offset, 45° slope
// limit, 0.0001 m minimum move) and its default settings, at every frame rate
// a display may run at: 30, 60, 120, 144, 240 and 360 Hz, jittered frame
// times as vsync gives them, and a 0.25 s stall. What the player should do
// comes from the movement formulas integrated frame by frame (explicit Euler,
// as the movement step does) and from the geometry, never from a recording of
// what the code did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/player_body.h"
#include "content/world/game_setup.h"
#include "creature/gorvane_ai.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/input/input_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "player/modules/platform.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"

namespace {

using engine::Vector3;

constexpr float kGravity = 9.81f;
constexpr float kSpeed = 3.5f;       // walking speed, m/s
constexpr float kRate = 8.0f;        // input and slope-factor approach rate, 1/s
constexpr float kJumpPower = 3.0f;   // m/s
constexpr float kRadius = 0.35f;     // the game's capsule
constexpr float kSkin = 0.02f;

// A frame-time schedule.
struct Clock {
    const char* name;
    float hz;
    bool jitter = false;  // vsync jitter: each frame 0.6 to 1.4 frames long
    bool stall = false;   // one 0.25 s frame after 0.4 s
};

const Clock kClocks[] = {
    {"30 Hz", 30}, {"60 Hz", 60}, {"120 Hz", 120}, {"144 Hz", 144}, {"240 Hz", 240}, {"360 Hz", 360},
    {"60 Hz jittered", 60, true}, {"144 Hz jittered", 144, true}, {"60 Hz with a stall", 60, false, true},
};

// The frame times of `seconds` of play on `clock` (reproducible).
std::vector<float> FrameTimes(const Clock& clock, float seconds) {
    std::vector<float> dts;
    std::uint32_t seed = 12345u;
    float t = 0;
    bool stalled = false;
    while (t < seconds) {
        float dt = 1.0f / clock.hz;
        if (clock.jitter) {
            seed = seed * 1664525u + 1013904223u;
            dt *= 0.6f + 0.8f * float(seed >> 8) / float(1u << 24);
        }
        if (clock.stall && !stalled && t >= 0.4f) {
            dt = 0.25f;
            stalled = true;
        }
        dts.push_back(dt);
        t += dt;
    }
    return dts;
}

struct Block {
    Vector3 centre, size, euler{0.0f};
    // A kinematic body swung by a Platform component along this (m), one
    // full swing in 2 s, when non-zero.
    Vector3 swing{0.0f};
};

// A scene of boxes with the game's player standing at `start`, facing +z.
class Scene {
public:
    explicit Scene(std::vector<Block> blocks, Vector3 start = Vector3(0.0f),
                   const std::function<void(Kestrum::Player&, engine::CapsuleController&)>& tune = {}) {
        engine.Scenes().RegisterBuilder("Scenario", [blocks = std::move(blocks), start](engine::SceneBuilder& b) {
            for (const Block& k : blocks) {
                engine::SceneObject& o = b.CreateObject("Block");
                o.GetTransform().SetPositionAndRotation(k.centre, engine::Euler(k.euler));
                o.AddComponent<engine::BoxCollider>().size = k.size;
                if (engine::SqrLength(k.swing) > 0) {
                    o.AddComponent<engine::RigidBody>().isKinematic = true;
                    auto& platform = o.AddComponent<Kestrum::Platform>();
                    platform.Movement = k.swing;
                    platform.Frequency = 1.0f;
                }
            }
            const PlayerBody body = BuildPlayerBody(b, start, engine::Euler(0, 0, 0));
            body.object->AddComponent<Kestrum::Player>().Main().SetCamera(body.camera);
            return true;
        });
        EXPECT_TRUE(engine.Scenes().Load("Scenario"));
        object = engine.FindWithTag("Player");
        player = object->GetComponent<Kestrum::Player>();
        capsule = object->GetComponent<engine::CapsuleController>();
        if (tune) tune(*player, *capsule);
    }

    Vector3 Feet() const { return object->GetTransform().Position(); }
    void Hold(const char* axis, float v) { input.ScriptAxis(axis, v); }
    void Press(const char* button, bool held) { input.ScriptButton(button, held); }
    // Plays the frames; `each` sees the frame's index after it ran.
    void Play(const std::vector<float>& dts, const std::function<void(std::size_t)>& each = {}) {
        for (std::size_t k = 0; k < dts.size(); ++k) {
            engine.Step(dts[k]);
            if (each) each(k);
        }
    }
    // Lets the player come to rest where it stands.
    void Settle() { Play(std::vector<float>(30, 1.0f / 60.0f)); }

    engine::Engine engine;
    engine::InputManager& input = engine::InputManager::Of(engine);
    engine::SceneObject* object = nullptr;
    Kestrum::Player* player = nullptr;
    engine::CapsuleController* capsule = nullptr;
};

const Block kFloor{{0, -0.5f, 0}, {60, 1, 60}};

// Distance walked on flat ground holding forward for the frames `dts`, from
// standing after Settle: the smoothed input (from 0) and the slope factor
// (from 0 at start, approaching 1 during the settling too) both approach 1 at
// the acceleration rate; the speed is their product times the walking speed.
// `input` and `slope` are where the two start, when not from standing.
float ReferenceWalk(const std::vector<float>& dts, float input = 0,
                    float slope = 1 - std::pow(1 - kRate / 60.0f, 30.0f)) {
    float distance = 0;
    for (float dt : dts) {
        const float f = std::min(1.0f, kRate * dt);
        input += (1 - input) * f;
        slope += (1 - slope) * f;
        distance += kSpeed * input * slope * dt;
    }
    return distance;
}

// A jump from rest: the jump frame moves up at the jump power, each later
// frame continues from the last move's velocity less gravity × dt. Gives the
// apex (m above the start) and the frame index whose move reaches the floor.
struct Flight {
    float apex = 0;
    std::size_t landing = 0;
};
Flight ReferenceJump(const std::vector<float>& dts) {
    Flight f;
    float v = kJumpPower, y = kJumpPower * dts[0];
    for (std::size_t k = 1; k < dts.size(); ++k) {
        f.apex = std::max(f.apex, y);
        v -= kGravity * dts[k];
        y += v * dts[k];
        if (y <= 0) {
            f.landing = k;
            return f;
        }
    }
    f.landing = dts.size();
    return f;
}

// Seconds from the end of frame 0 to the end of frame `k`.
float TimeTo(const std::vector<float>& dts, std::size_t k) {
    float t = 0;
    for (std::size_t i = 1; i <= k && i < dts.size(); ++i) t += dts[i];
    return t;
}

// ---- movement in the open ----

TEST(ControllerScenarios, WalkDistanceJumpHeightAndAirTimeMatchTheFormulasAtEveryFrameRate) {
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        Scene s({kFloor});
        s.Settle();
        // Walking: 2 s from rest, the distance of the integrated formulas
        // within 1 %, and never off the floor.
        const std::vector<float> walk = FrameTimes(clock, 2.0f);
        const float z0 = s.Feet().z;
        bool grounded = true;
        s.Hold("Vertical", 1);
        s.Play(walk, [&](std::size_t) { grounded = grounded && s.player->IsGrounded(); });
        s.Hold("Vertical", 0);
        EXPECT_NEAR(s.Feet().z - z0, ReferenceWalk(walk), 0.01f * ReferenceWalk(walk));
        EXPECT_TRUE(grounded);
        EXPECT_NEAR(s.Feet().y, kSkin, 0.005f);
        s.Play(std::vector<float>(60, 1.0f / 60.0f));  // comes to rest

        // Jumping in place: the apex of the integrated flight within 1.5 cm,
        // back on the floor within two frames of it. Above about 313 Hz a
        // move through the apex is shorter than the minimum move distance:
        // the fall must still follow.
        const std::vector<float> jump = FrameTimes(clock, 1.5f);
        const Flight expected = ReferenceJump(jump);
        const float y0 = s.Feet().y;
        float apex = 0;
        std::size_t landed = jump.size();
        s.Press("Jump", true);
        s.Play(jump, [&](std::size_t k) {
            s.Press("Jump", false);
            apex = std::max(apex, s.Feet().y - y0);
            if (k > 0 && landed == jump.size() && s.player->IsGrounded()) landed = k;
        });
        EXPECT_NEAR(apex, expected.apex, 0.015f);
        ASSERT_LT(landed, jump.size()) << "never landed";
        EXPECT_NEAR(TimeTo(jump, landed), TimeTo(jump, expected.landing), 2.0f / clock.hz + 1e-3f);
        // The continuous apex v² / 2g, 0.459 m, within the Euler error.
        EXPECT_NEAR(apex, kJumpPower * kJumpPower / (2 * kGravity), 0.06f);
        EXPECT_NEAR(s.Feet().y, y0, 0.005f);
    }
}

TEST(ControllerScenarios, AFallFromRestTakesTheIntegratedTimeAtEveryFrameRate) {
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        const float height = 2.0f;
        Scene s({kFloor}, Vector3(0, height, 0));
        const std::vector<float> dts = FrameTimes(clock, 1.5f);
        // From rest: each frame's velocity is the last move's less g × dt.
        float v = 0, y = height;
        std::size_t expected = dts.size();
        for (std::size_t k = 0; k < dts.size() && expected == dts.size(); ++k) {
            v -= kGravity * dts[k];
            y += v * dts[k];
            if (y <= kSkin) expected = k;
        }
        std::size_t landed = dts.size();
        s.Play(dts, [&](std::size_t k) {
            if (landed == dts.size() && s.player->IsGrounded()) landed = k;
        });
        ASSERT_LT(landed, dts.size()) << "never landed";
        EXPECT_NEAR(TimeTo(dts, landed), TimeTo(dts, expected), 2.0f / clock.hz + 1e-3f);
        EXPECT_NEAR(s.Feet().y, kSkin, 0.005f);
    }
}

// ---- walls, corners, ceilings, moving floors, spawning ----

TEST(ControllerScenarios, SlidesAlongAWallAndStandsInACornerWithoutStickingOrJitter) {
    const float s45 = std::sin(45 * engine::kDeg2Rad);
    // A wall turned 45° across the walk (+z), and a 90° corner walked into
    // diagonally.
    const std::vector<Block> slide{kFloor, {{0, 1.5f, 3}, {12, 3, 0.5f}, {0, 45, 0}}};
    const std::vector<Block> corner{kFloor, {{2.5f, 1.5f, 0}, {1, 3, 10}}, {{0, 1.5f, 2.5f}, {10, 3, 1}}};
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        {
            Scene s(slide);
            s.Settle();
            s.Hold("Vertical", 1);
            s.Play(FrameTimes(clock, 1.0f));  // reaches the wall
            const Vector3 before = s.Feet();
            const std::vector<float> dts = FrameTimes(clock, 1.0f);
            float worstStep = 0, slowest = 1e9f;
            Vector3 prev = s.Feet();
            s.Play(dts, [&](std::size_t k) {
                const float moved = engine::Length(s.Feet() - prev) / dts[k];
                slowest = std::min(slowest, moved);
                worstStep = std::max(worstStep, std::fabs(moved - kSpeed * s45));
                prev = s.Feet();
            });
            // Along the wall at the walking speed's projection, every frame.
            float seconds = 0;
            for (float dt : dts) seconds += dt;
            EXPECT_NEAR(engine::Length(s.Feet() - before) / seconds, kSpeed * s45, 0.05f);
            EXPECT_LT(worstStep, 0.1f) << "uneven sliding";
            EXPECT_GT(slowest, 0.5f * kSpeed * s45) << "stuck";
            EXPECT_NEAR(s.Feet().y, kSkin, 0.005f);
        }
        {
            Scene s(corner);
            s.Settle();
            s.Hold("Vertical", 1);
            s.Hold("Horizontal", 1);
            s.Play(FrameTimes(clock, 1.5f));
            const Vector3 arrived = s.Feet();
            float worst = 0;
            Vector3 prev = arrived;
            s.Play(FrameTimes(clock, 1.0f), [&](std::size_t) {
                worst = std::max(worst, engine::Length(s.Feet() - prev));
                prev = s.Feet();
            });
            EXPECT_LT(worst, 1e-3f) << "jitter in the corner";
            // Against both walls: never into them, at most a skin off.
            for (float along : {s.Feet().x, s.Feet().z}) {
                EXPECT_LT(along, 2 - kRadius);
                EXPECT_GT(along, 2 - kRadius - kSkin - 0.005f);
            }
            EXPECT_NEAR(s.Feet().y, kSkin, 0.005f);
        }
    }
}

TEST(ControllerScenarios, ACeilingCutsAJumpShortAndTheFallFollows) {
    // 0.3 m of room over the head (more than the half radius the jump needs
    // free), less than the 0.46 m the jump would rise.
    const float ceiling = 1.7f + 0.3f;
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        Scene s({kFloor, {{0, ceiling + 0.1f, 0}, {4, 0.2f, 4}}});
        s.Settle();
        const std::vector<float> dts = FrameTimes(clock, 1.0f);
        const Flight free = ReferenceJump(dts);
        float apex = 0;
        std::size_t landed = dts.size();
        s.Press("Jump", true);
        s.Play(dts, [&](std::size_t k) {
            s.Press("Jump", false);
            apex = std::max(apex, s.Feet().y);
            if (k > 0 && landed == dts.size() && s.player->IsGrounded()) landed = k;
        });
        // The head stops a skin under the ceiling; from there the fall starts
        // from rest, so the flight is shorter than the free one.
        EXPECT_NEAR(apex + 1.7f, ceiling - kSkin, 0.01f);
        ASSERT_LT(landed, dts.size());
        EXPECT_LT(TimeTo(dts, landed), TimeTo(dts, free.landing) - 0.1f);
        EXPECT_NEAR(s.Feet().y, kSkin, 0.005f);
    }
}

TEST(ControllerScenarios, StandingOnARisingAndFallingFloorStaysOnIt) {
    // A slab swinging 1.35 m up and down (one full swing in 2 s, up to
    // 1.4 m/s), carrying the player by its velocity.
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        Scene s({kFloor, {{0, 1.0f, 0}, {3, 0.2f, 3}, {0, 0, 0}, {0, 3, 0}}}, Vector3(0, 1.1f, 0));
        s.Settle();
        const std::vector<float> dts = FrameTimes(clock, 4.0f);
        engine::SceneObject* slab = nullptr;
        for (const auto& root : s.engine.Roots())
            if (root->GetComponent<Kestrum::Platform>()) slab = root.get();
        ASSERT_NE(slab, nullptr);
        // A stall is carried at the slab's velocity before it (the carry is
        // the last contact's velocity × the frame time), which can throw the
        // player up when the slab turns meanwhile, and leaving a moving body
        // takes its velocity and the step-offset push along: it must land
        // back on the slab within 1.2 s of the stall and ride on.
        float airborne = 0, worst = 0, sinceStall = 1e9f;
        s.Play(dts, [&](std::size_t k) {
            sinceStall = dts[k] > 0.2f ? 0.0f : sinceStall + dts[k];
            if (sinceStall < 1.2f) return;
            airborne += s.player->IsGrounded() ? 0.0f : dts[k];
            const float top = slab->GetTransform().Position().y + 0.1f;
            worst = std::max(worst, std::fabs(s.Feet().y - kSkin - top));
        });
        EXPECT_EQ(airborne, 0.0f);
        // Within what the slab moves in one physics step (it moves in
        // steps; the player between them).
        EXPECT_LT(worst, 0.04f);
    }
}

TEST(ControllerScenarios, SpawningInsideACrateOrAWallPushesThePlayerOut) {
    struct Case {
        const char* what;
        Block block;
    };
    const Case cases[] = {
        {"crate around the legs", {{0, 0.4f, 0.2f}, {0.8f, 0.8f, 0.8f}}},
        {"wall through the body", {{0.3f, 1.5f, 0}, {0.2f, 3, 4}}},
    };
    for (const Case& c : cases)
        for (const Clock& clock : kClocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + clock.name);
            Scene s({kFloor, c.block});
            s.Play(FrameTimes(clock, 0.5f));
            engine::PhysicsWorld& world = engine::PhysicsWorld::Of(s.engine);
            // Clear of the block, standing (on the floor or on the crate).
            engine::ShapePenetration found[4];
            engine::CapsuleQuery q;
            q.self = s.capsule;
            q.radius = kRadius;
            q.halfSegment = 1.7f * 0.5f - kRadius;
            EXPECT_EQ(world.CapsulePenetrations(q, s.capsule->WorldCenter(), found, 4), 0);
            EXPECT_TRUE(s.player->IsGrounded());
        }
}

// ---- steps and stairs ----

// A flight of `count` risers of `riser` m with 0.3 m treads, starting at
// z = 2, and a long landing at the top.
std::vector<Block> Stairs(float riser, int count) {
    std::vector<Block> b{kFloor};
    const float tread = 0.3f;
    for (int i = 0; i < count; ++i) {
        const float top = riser * float(i + 1);
        b.push_back({{0, top * 0.5f, 2 + tread * float(i) + tread * 0.5f}, {3, top, tread}});
    }
    const float top = riser * float(count);
    b.push_back({{0, top * 0.5f, 2 + tread * float(count) + 3}, {3, top, 6}});
    return b;
}

TEST(ControllerScenarios, StairsBelowTheStepOffsetAreWalkedUpAndTallerRisersRefused) {
    struct Case {
        float riser, stepOffset;
    };
    // The game's step offset (0.3 m), and a larger one for the 0.3 m risers.
    const Case cases[] = {{0.10f, 0.3f}, {0.15f, 0.3f}, {0.20f, 0.3f}, {0.25f, 0.3f}, {0.30f, 0.3f},
                          {0.35f, 0.3f}, {0.30f, 0.4f}, {0.35f, 0.4f}, {0.45f, 0.4f}};
    const int count = 4;
    for (const Case& c : cases)
        for (const Clock& clock : kClocks) {
            SCOPED_TRACE(std::to_string(c.riser) + " m risers, step offset " + std::to_string(c.stepOffset) + ", " +
                         clock.name);
            Scene s(Stairs(c.riser, count), Vector3(0, 0, 0.5f),
                    [&](Kestrum::Player&, engine::CapsuleController& k) { k.stepOffset = c.stepOffset; });
            s.Settle();
            const std::vector<float> dts = FrameTimes(clock, 2.5f);
            const float z0 = s.Feet().z;
            float backwards = 0, prevZ = z0;
            Vector3 atLastSecond;
            s.Hold("Vertical", 1);
            s.Play(dts, [&](std::size_t k) {
                backwards = std::max(backwards, prevZ - s.Feet().z);
                prevZ = s.Feet().z;
                if (TimeTo(dts, k) <= 1.5f) atLastSecond = s.Feet();
            });
            const float top = c.riser * float(count);
            if (c.riser <= c.stepOffset + 1e-4f) {
                EXPECT_LT(backwards, 1e-3f) << "slid back";
                // Up on the landing and well along it (the flight ends at
                // z = 3.2; on the riser edges the slope factor slows the walk).
                EXPECT_NEAR(s.Feet().y, top + kSkin, 0.01f);
                EXPECT_GT(s.Feet().z, 5.0f);
                EXPECT_TRUE(s.player->IsGrounded());
            } else {
                // At the foot of the first riser, pushing, not climbing, and
                // standing still there (no jitter) for the last second.
                EXPECT_LT(s.Feet().y, kSkin + 0.01f);
                EXPECT_NEAR(s.Feet().z, 2 - kRadius - kSkin, 0.02f);
                EXPECT_LT(engine::Length(s.Feet() - atLastSecond), 1e-3f);
            }
        }
}

// ---- the levels' own obstacles ----

const char* const kLevels[] = {"The Lobby", "Habitable Zone", "Pipe Dreams"};
// Fewer frame rates on the real levels: the slowest, a jittered one, the fastest.
const Clock kLevelClocks[] = {{"60 Hz", 60}, {"144 Hz jittered", 144, true}, {"360 Hz", 360}};

// A real level loaded as the game loads it, with a private preference store
// and the creature held off (it would come and interfere).
class Level {
public:
    explicit Level(const char* name) {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/controller-scenarios");
        engine::PreferenceStore::ResetShared();
        SetUpGame(e);
        loaded = e.Scenes().Load(name);
        e.Run(10);
        if (GorvaneAI* creature = GorvaneAI::_instance.Get()) creature->Object().SetActive(false);
        object = e.FindWithTag("Player");
        player = object ? object->GetComponent<Kestrum::Player>() : nullptr;
    }
    ~Level() {
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }
    Vector3 Feet() const { return object->GetTransform().Position(); }
    // Stands the player at `start` facing `yaw` (degrees), lets it settle,
    // then walks forward through the frames `dts`; `each` runs after each.
    void WalkFrom(const Vector3& start, float yaw, const std::vector<float>& dts, const std::function<void()>& each = {}) {
        player->TeleportTo(start + Vector3(0, 0.05f, 0), true);
        player->SetTargetLookAngles({yaw, 0});
        e.Run(20, 1.0f / 60.0f);
        input.ScriptAxis("Vertical", 1);
        for (float dt : dts) {
            e.Step(dt);
            if (each) each();
        }
        input.ScriptAxis("Vertical", 0);
    }

    engine::Engine e;
    engine::InputManager& input = engine::InputManager::Of(e);
    engine::PhysicsWorld& world = engine::PhysicsWorld::Of(e);
    bool loaded = false;
    engine::SceneObject* object = nullptr;
    Kestrum::Player* player = nullptr;
};

// The unit vector of a yaw (degrees) on the ground.
Vector3 Facing(float yaw) { return Vector3(std::sin(yaw * engine::kDeg2Rad), 0, std::cos(yaw * engine::kDeg2Rad)); }

// Put down touching a wall with no skin between (where a play test stood the
// player in The Lobby; a push or a teleport leaves the same): the player gets
// its skin back and a jump rises, because the jump's ground check then sees
// the floor, not the wall beside the feet.
TEST(ControllerScenarios, APlayerLeftTouchingAWallGetsItsSkinBackAndJumps) {
    Level l("The Lobby");
    ASSERT_TRUE(l.loaded);
    for (const Clock& clock : kClocks) {
        SCOPED_TRACE(clock.name);
        l.WalkFrom(Vector3(1.5f + kRadius, 0, 39.1f), 210, {});
        EXPECT_NEAR(l.Feet().x, 1.5f + kRadius + kSkin, 1e-3f);
        EXPECT_TRUE(l.player->IsGrounded());
        const std::vector<float> dts = FrameTimes(clock, 1.0f);
        const float y0 = l.Feet().y;
        float apex = 0;
        l.input.ScriptButton("Jump", true);
        for (float dt : dts) {
            l.e.Step(dt);
            l.input.ScriptButton("Jump", false);
            apex = std::max(apex, l.Feet().y - y0);
        }
        EXPECT_NEAR(apex, ReferenceJump(dts).apex, 0.015f);
        EXPECT_TRUE(l.player->IsGrounded());
    }
}

// Every platform, piece of furniture and crate of the three levels (the
// first two of each kind per level), walked at from each side that is open
// to it: the 0.25 m platforms are stepped onto, everything taller than the
// step offset is not climbed (the crates are pushed, never mounted).
TEST(ControllerScenarios, TheLevelsPlatformsAreMountedFromEverySideAndTallerThingsNever) {
    struct Kind {
        const char* name;
        bool mounted;
    };
    const Kind kinds[] = {{"Spinning Platform", true}, {"Moving Platform", true}, {"Bed", false}, {"Sofa", false},
                          {"Desk", false},           {"Crate", false},          {"Heavy Crate", false}};
    int approaches = 0, mounts = 0;
    for (const char* level : kLevels)
        for (const Clock& clock : kLevelClocks) {
            Level l(level);
            ASSERT_TRUE(l.loaded) << level;
            for (const Kind& kind : kinds) {
                int found = 0;
                for (const auto& root : l.e.Roots()) {
                    if (root->Name() != kind.name || found == 2) continue;
                    ++found;
                    auto* box = root->GetComponentInChildren<engine::BoxCollider>();
                    ASSERT_NE(box, nullptr);
                    // A swinging platform would leave the walker's line:
                    // held still here (riding one is tested on its own).
                    if (auto* swing = root->GetComponent<Kestrum::Platform>()) swing->SetEnabled(false);
                    const Vector3 centre = box->GetTransform().Position();
                    const Vector3 size = box->size;
                    for (int side = 0; side < 4; ++side) {
                        const float yaw = 90.0f * float(side);
                        const Vector3 forward = Facing(yaw);
                        const float half = std::fabs(forward.x) * size.x * 0.5f + std::fabs(forward.z) * size.z * 0.5f;
                        const Vector3 start = Vector3(centre.x, 0, centre.z) - forward * (half + 1.2f);
                        // Only sides open to the obstacle: room for the
                        // capsule at the start, and the obstacle first ahead.
                        engine::RaycastHit ahead;
                        if (l.world.CheckSphere(start + Vector3(0, 0.9f, 0), 0.45f) ||
                            !l.world.Raycast(start + Vector3(0, 0.1f, 0), forward, ahead, half + 1.5f) ||
                            ahead.collider.Get() != box)
                            continue;
                        SCOPED_TRACE(std::string(level) + ", " + kind.name + " " + std::to_string(found) + " side " +
                                     std::to_string(side) + ", " + clock.name);
                        ++approaches;
                        float highest = 0;
                        // Far enough onto a platform; the highest place
                        // stood on counts.
                        l.WalkFrom(start, yaw, FrameTimes(clock, kind.mounted ? 1.4f : 0.9f), [&] {
                            if (l.player->IsGrounded()) highest = std::max(highest, l.Feet().y);
                        });
                        if (kind.mounted) {
                            EXPECT_NEAR(highest, size.y + kSkin, 0.01f) << "not mounted";
                            mounts += highest > size.y;
                        } else {
                            EXPECT_LT(highest, kSkin + 0.01f) << "climbed";
                        }
                    }
                }
            }
        }
    // The levels hold at least the spinning platform and the crates.
    EXPECT_GT(mounts, 6);
    EXPECT_GT(approaches, 30);
}

// Each level's ladders climbed from their foot: at the top the player steps
// off onto the catwalk it leads to and stands there.
TEST(ControllerScenarios, TheLevelsLaddersAreClimbedAndLeftOntoTheirCatwalks) {
    int climbs = 0;
    for (const char* level : kLevels)
        for (const Clock& clock : kLevelClocks) {
            Level l(level);
            ASSERT_TRUE(l.loaded) << level;
            for (const auto& root : l.e.Roots()) {
                if (root->Name() != "Ladder") continue;
                auto* rungs = root->GetComponentInChildren<engine::BoxCollider>();
                ASSERT_NE(rungs, nullptr);
                const Vector3 centre = rungs->GetTransform().Position();
                const Vector3 size = rungs->size;
                const float top = centre.y + size.y * 0.5f;
                // The ladder is thin toward its catwalk; it is climbed from the
                // open side facing it.
                for (int side = 0; side < 4; ++side) {
                    const float yaw = 90.0f * float(side);
                    const Vector3 forward = Facing(yaw);
                    if (std::fabs(forward.x) * size.x + std::fabs(forward.z) * size.z > 0.2f) continue;
                    const Vector3 start = Vector3(centre.x, 0, centre.z) - forward * 0.9f;
                    // Not from under a catwalk hung above the floor (its back).
                    if (l.world.CheckSphere(start + Vector3(0, 0.9f, 0), 0.45f) ||
                        l.world.Raycast(start + Vector3(0, 0.1f, 0), Vector3(0, 1, 0), top))
                        continue;
                    SCOPED_TRACE(std::string(level) + " side " + std::to_string(side) + ", " + clock.name);
                    ++climbs;
                    l.WalkFrom(start, yaw, FrameTimes(clock, 2.0f + top / 2.0f));
                    l.e.Run(30, 1.0f / 60.0f);
                    EXPECT_NEAR(l.Feet().y, top + kSkin, 0.02f) << "not on the catwalk";
                    EXPECT_TRUE(l.player->IsGrounded());
                }
            }
        }
    EXPECT_GE(climbs, 9);  // five ladders, each at three frame rates
}

// Sliding along the levels' walls past the seams where two wall pieces meet
// in one face (every wall cell of a column is its own box). Walking 30° into
// the wall, the capsule slides along it at the walk's projection, seam or
// not: from a start a skin-less touch of the face (as a push or a spawn
// leaves it) and from a start 0.3 m off, walking and sprinting.
TEST(ControllerScenarios, SlidingAlongTheLevelsWallsCarriesOnPastTheSeamsBetweenTheirPieces) {
    constexpr float kAngle = 30;  // degrees between the walk and the wall
    struct Seam {
        Vector3 at;     // on the face, at the seam, floor height
        Vector3 along;  // unit, along the face across the seam, the way walked
        Vector3 out;    // unit, the face's normal
    };
    int slides = 0;
    std::size_t seamsWalked = 0;
    for (const char* level : kLevels) {
        Level l(level);
        ASSERT_TRUE(l.loaded) << level;
        // Stamina would cut the sprints short over so many walks.
        l.player->GetComponent<Kestrum::Modules::StaminaModule>()->SetEnabled(false);
        std::vector<engine::BoxCollider*> boxes;
        for (const auto& root : l.e.Roots()) root->GetComponentsInChildren(boxes);
        std::erase_if(boxes, [](engine::BoxCollider* b) { return b->Object().Name() != "Wall"; });
        // Pairs of pieces that abut along one axis and share a face on the
        // other, with room in front of that face for the whole slide.
        std::vector<Seam> seams;
        for (engine::BoxCollider* a : boxes)
            for (engine::BoxCollider* b : boxes) {
                const Vector3 ca = a->GetTransform().Position(), cb = b->GetTransform().Position();
                for (int axis : {0, 2}) {
                    const int across = 2 - axis;
                    const float lo = ca[axis] + a->size.Get()[axis] * 0.5f, hi = cb[axis] - b->size.Get()[axis] * 0.5f;
                    if (std::fabs(lo - hi) > 1e-3f) continue;
                    for (float side : {-1.0f, 1.0f}) {
                        const float fa = ca[across] + side * a->size.Get()[across] * 0.5f;
                        const float fb = cb[across] + side * b->size.Get()[across] * 0.5f;
                        if (std::fabs(fa - fb) > 1e-3f) continue;
                        Seam seam;
                        seam.out = (axis == 0 ? Vector3(0, 0, 1) : Vector3(1, 0, 0)) * side;
                        seam.at = Vector3(0.0f);
                        seam.at[axis] = lo;
                        seam.at[across] = fa;
                        // Each way along the face that has floor and room
                        // for the whole walk: from a metre before the seam
                        // to three past it.
                        for (float way : {-1.0f, 1.0f}) {
                            seam.along = (axis == 0 ? Vector3(1, 0, 0) : Vector3(0, 0, 1)) * way;
                            bool open = true;
                            for (float t = -1.25f; t <= 3.0f && open; t += 0.25f) {
                                const Vector3 p = seam.at + seam.along * t + seam.out * (kRadius + 0.1f);
                                open = l.world.Raycast(p + Vector3(0, 0.2f, 0), Vector3(0, -1, 0), 0.4f);
                                for (float y : {0.5f, 1.3f})
                                    open = open && !l.world.CheckSphere(p + Vector3(0, y, 0), kRadius);
                            }
                            if (open) seams.push_back(seam);
                        }
                    }
                }
            }
        // Four seams of each level, spread over it (Pipe Dreams has none a
        // player meets: its walls are lined with pipes, one piece a run).
        const std::size_t count = std::min<std::size_t>(seams.size(), 4);
        seamsWalked += count;
        for (std::size_t k = 0; k < count; ++k)
            for (float off : {0.0f, 0.3f})
                for (bool sprint : {false, true})
                    for (const Clock& clock : kClocks) {
                        l.input.ScriptButton("Sprint", sprint);
                        const Seam& seam = seams[k * seams.size() / count];
                        const Vector3 along = seam.along;
                        const Vector3 start = seam.at - along * 1.0f + seam.out * (kRadius + off);
                        const Vector3 walk = along * std::cos(kAngle * engine::kDeg2Rad) -
                                             seam.out * std::sin(kAngle * engine::kDeg2Rad);
                        const float yaw = std::atan2(walk.x, walk.z) / engine::kDeg2Rad;
                        SCOPED_TRACE(std::string(level) + ", seam at (" + std::to_string(seam.at.x) + ", " +
                                     std::to_string(seam.at.z) + "), start " + std::to_string(off) + " m off" +
                                     (sprint ? ", sprinting, " : ", ") + clock.name);
                        ++slides;
                        // Past the seam by 1.2 m or more, within the room
                        // checked above.
                        const std::vector<float> dts = FrameTimes(clock, sprint ? 0.6f : 0.9f);
                        // From the end of the first frame: where the
                        // smoothed input, slope factor and sprint pace
                        // stand then.
                        float input = 0, slope = 0, pace = 0;
                        Vector3 from;
                        bool first = true;
                        l.WalkFrom(start, yaw, dts, [&] {
                            if (!first) return;
                            first = false;
                            from = l.Feet();
                            input = l.player->NormalizedDesiredMovement().z;
                            slope = l.player->CurrentSlopeSpeedMultiplier();
                            pace = l.player->CurrentSpeedMultiplier();
                        });
                        // The walk's projection on the face, all three
                        // factors approaching their targets at the
                        // acceleration rate.
                        const float target = sprint ? l.player->Movement().Sprint().SpeedMultiplier() : 1.0f;
                        float expected = 0;
                        for (std::size_t f = 1; f < dts.size(); ++f) {
                            const float rate = std::min(1.0f, kRate * dts[f]);
                            input += (1 - input) * rate;
                            slope += (1 - slope) * rate;
                            pace += (target - pace) * rate;
                            expected += kSpeed * input * slope * pace * dts[f];
                        }
                        expected *= std::cos(kAngle * engine::kDeg2Rad);
                        EXPECT_NEAR(engine::Dot(l.Feet() - from, along), expected, 0.03f * expected)
                            << "snagged " << engine::Dot(l.Feet() - seam.at, along) << " m past the seam";
                        // Against the face, never into it.
                        EXPECT_GT(engine::Dot(l.Feet() - seam.at, seam.out), kRadius - 1e-3f);
                    }
        l.input.ScriptButton("Sprint", false);
    }
    EXPECT_GE(seamsWalked, 8u);
    EXPECT_EQ(slides, int(seamsWalked) * 2 * 2 * 9);
}

}  // namespace
