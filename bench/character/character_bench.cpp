// The capsule controller against Bullet's own btKinematicCharacterController
// on the same scripted walk through a maze of 200 boxes: flat runs, wall
// slides, a corner, steps, slopes, a box just taller than a step and a thin
// wall at speed. Prints the cost of one move of each (median and 99th
// percentile of the single moves, and the mean), their ratio, the heap
// allocations per move, and where each controller ended every leg of the
// walk against what a correct controller does; then runs the same walks as
// Google benchmarks.
//
// Like for like: Bullet's controller finds what it touches through its ghost
// object's pair cache, which only the broadphase fills. A world keeps it
// current once per step (the ghost's bounds, then the overlapping pairs), so
// the Bullet side does that before each move, and the figure counts it: our
// move also brings its world up to date first. The static boxes' bounds are
// not recomputed every step (Bullet's world option for static scenes).
// Still not alike: each controller makes its own frame (ours the Player's
// walk plus a push down by the step offset; Bullet's its walk direction and
// its own gravity and step), and Bullet's ghost rests about 4 cm inside
// surfaces where ours keeps a 2 cm skin.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"

namespace {

// Bullet's own allocator, counted beside operator new.
std::atomic<long long> g_bulletAllocations{0};

void* CountedAlloc(std::size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* BulletAlloc(size_t size) { return CountedAlloc(size); }
void BulletFree(void* p) { std::free(p); }

}  // namespace


namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;
constexpr float kStepOffset = 0.3f;
constexpr float kSlopeLimit = 45.0f;
constexpr int kBoxes = 200;
// How far from a floor, a top or a wall counts as touching it (m): Bullet's
// controller rests about 4 cm inside surfaces, ours a skin (2 cm) outside.
constexpr float kOn = 0.06f;

struct Box {
    Vector3 centre, size, euler;
};

// One leg of the walk: start, walk velocity, duration, and what a correct
// controller achieves (checked on the feet's end position).
struct Leg {
    std::string name;
    Vector3 start;
    Vector3 walk;
    float seconds;
    std::string expected;
    std::function<bool(const Vector3& feet)> correct;
    // Pushing against something it cannot pass: a correct controller then
    // stands still (less than 1 mm per frame over the last second).
    bool still = false;
};

// A ramp rising along +z at `degrees`, meeting the floor at (x, 0, footZ).
Box Ramp(float x, float footZ, float degrees, float length) {
    const float a = degrees * kDeg2Rad;
    const Vector3 along(0, std::sin(a), std::cos(a)), normal(0, std::cos(a), -std::sin(a));
    return {Vector3(x, 0, footZ) + along * (length / 2) - normal * 0.1f, {4, 0.2f, length}, {-degrees, 0, 0}};
}

// Lanes 6 m apart along x, each with its obstacle at z = 6; the walls
// between lanes and a maze of pillars beyond them make up 200 boxes.
struct Course {
    std::vector<Box> boxes;
    std::vector<Leg> legs;
};

Course BuildCourse() {
    Course c;
    c.boxes.push_back({{40, -0.5f, 20}, {120, 1, 80}, {}});  // floor
    auto lane = [](int i) { return float(i) * 6.0f; };
    int i = 0;
    // Flat run.
    c.legs.push_back({"flat run 14 m", {lane(i), 0, 0}, {0, 0, 3.5f}, 4.0f, "z = 14, y = 0",
                      [](const Vector3& p) { return std::fabs(p.z - 14) < 0.3f && std::fabs(p.y) < kOn; }});
    ++i;
    // Wall slide: a wall at 45 degrees across the lane.
    {
        const float x = lane(i);
        c.boxes.push_back({{x, 1.5f, 6}, {12, 3, 0.5f}, {0, 45, 0}});
        const Vector3 facing = -Rotate(Euler(0, 45, 0), VectorForward());
        const Vector3 wallCentre(x, 0, 6);
        c.legs.push_back({"slide along a 45 degree wall", {x, 0, 2}, {0, 0, 3.5f}, 3.0f,
                          "on the wall, slid > 2 m",
                          [=](const Vector3& p) {
                              const float gap = Dot(p - wallCentre, facing) - 0.25f - kRadius;
                              return std::fabs(gap) < kOn && p.x < x - 2.0f;
                          }});
    }
    ++i;
    // A 90 degree corner.
    {
        const float x = lane(i);
        c.boxes.push_back({{x + 2.5f, 1.5f, 6}, {1, 3, 10}, {}});
        c.boxes.push_back({{x, 1.5f, 8.5f}, {10, 3, 1}, {}});
        c.legs.push_back({"push into a 90 degree corner", {x, 0, 2}, {2.5f, 0, 2.5f}, 5.0f,
                          "in the corner, y = 0",
                          [=](const Vector3& p) {
                              return std::fabs(p.x - (x + 2 - kRadius)) < 0.05f &&
                                     std::fabs(p.z - (8 - kRadius)) < 0.05f && std::fabs(p.y) < kOn;
                          },
                          true});
    }
    ++i;
    for (float h : {0.2f, 0.3f, 0.5f}) {
        const float x = lane(i++);
        c.boxes.push_back({{x, h / 2, 12}, {4, h, 12}, {}});
        const bool climbs = h <= kStepOffset + 1e-4f;
        char name[64];
        std::snprintf(name, sizeof name, "step of %.1f m (offset 0.3)", double(h));
        c.legs.push_back({name, {x, 0, 2}, {0, 0, 3}, 3.0f, climbs ? "on top" : "stopped at its face",
                          [=](const Vector3& p) {
                              return climbs ? std::fabs(p.y - h) < kOn && p.z > 6.5f
                                            : std::fabs(p.y) < kOn && p.z < 6 - kRadius + 0.01f;
                          },
                          !climbs});
    }
    for (float degrees : {30.0f, 60.0f}) {
        const float x = lane(i++);
        c.boxes.push_back(Ramp(x, 6, degrees, 10));
        const bool climbs = degrees <= kSlopeLimit;
        char name[64];
        std::snprintf(name, sizeof name, "slope of %.0f degrees (limit 45)", double(degrees));
        const float t = std::tan(degrees * kDeg2Rad);
        c.legs.push_back({name, {x, 0, 2}, {0, 0, 3}, 4.0f, climbs ? "climbed, on the slope" : "stopped at its foot",
                          [=](const Vector3& p) {
                              return climbs ? p.z > 9 && std::fabs(p.y - (p.z - 6) * t) < 0.15f
                                            : p.z < 6 && std::fabs(p.y) < kOn;
                          },
                          !climbs});
    }
    {
        const float x = lane(i++);
        c.boxes.push_back({{x, 0.175f, 12}, {4, 0.35f, 12}, {}});
        c.legs.push_back({"box of 0.35 m (offset 0.3)", {x, 0, 2}, {0, 0, 3}, 3.0f, "stopped at its face",
                          [](const Vector3& p) { return std::fabs(p.y) < kOn && p.z < 6 - kRadius + 0.01f; },
                          true});
    }
    {
        const float x = lane(i++);
        c.boxes.push_back({{x, 1.5f, 16}, {4, 3, 0.05f}, {}});
        c.legs.push_back({"5 cm wall at 30 m/s", {x, 0, 0}, {0, 0, 30}, 2.0f, "stopped before it",
                          [](const Vector3& p) { return p.z < 16 - 0.025f - kRadius + 0.01f && p.z > 15; },
                          true});
    }
    // Walls between the lanes.
    for (int k = 0; k <= i; ++k) c.boxes.push_back({{lane(k) - 3, 1.5f, 10}, {0.3f, 3, 20}, {}});
    // A maze of pillars beyond the lanes, up to 200 boxes.
    for (int k = 0; int(c.boxes.size()) < kBoxes; ++k)
        c.boxes.push_back({{float(k % 20) * 3.0f - 2, 1.5f, 24 + float(k / 20) * 3.0f}, {1, 3, 1}, {}});
    return c;
}

// ---- ours ----

struct OurWalker {
    Engine engine;
    SceneObject* player = nullptr;
    CapsuleController* capsule = nullptr;
    bool wasGrounded = false;

    explicit OurWalker(const Course& course) {
        for (const Box& b : course.boxes) {
            SceneObject& o = engine.CreateObject("Box");
            o.GetTransform().SetPositionAndRotation(b.centre, Euler(b.euler));
            o.AddComponent<BoxCollider>().size = b.size;
        }
        player = &engine.CreateObject("Player");
        capsule = &player->AddComponent<CapsuleController>();
        capsule->radius = kRadius;
        capsule->height = kHeight;
        capsule->center = {0, kHeight / 2, 0};
        capsule->stepOffset = kStepOffset;
        capsule->slopeLimit = kSlopeLimit;
        capsule->onContact = [](const CapsuleContact&) {};
        engine.Step(kFrame);
    }
    void Start(const Vector3& feet) {
        player->GetTransform().SetPosition(feet);
        wasGrounded = false;
    }
    // The frame as the Player makes it: walk plus a push down by the step
    // offset on the ground, gravity in the air.
    void Frame(const Vector3& walk) {
        Vector3 motion(walk.x * kFrame, 0, walk.z * kFrame);
        if (capsule->IsGrounded())
            motion.y = -kStepOffset;
        else
            motion.y = ((wasGrounded ? 0.0f : capsule->Velocity().y) - 9.81f * kFrame) * kFrame;
        wasGrounded = capsule->IsGrounded();
        capsule->Move(motion);
    }
    Vector3 Feet() const { return player->GetTransform().Position(); }
};

// ---- Bullet's ----

struct BulletWalker {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btGhostPairCallback ghostPairs;
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btCapsuleShape capsuleShape{kRadius, kHeight - 2 * kRadius};
    btPairCachingGhostObject ghost;
    std::unique_ptr<btKinematicCharacterController> kcc;

    explicit BulletWalker(const Course& course) {
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const Box& b : course.boxes) {
            auto shape = std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f);
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape.get());
            const Quaternion q = Euler(b.euler);
            o->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(b.centre.x, b.centre.y, b.centre.z)));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(o));
        }
        ghost.setCollisionShape(&capsuleShape);
        ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        ghost.setWorldTransform(btTransform::getIdentity());
        world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        kcc = std::make_unique<btKinematicCharacterController>(&ghost, &capsuleShape, kStepOffset, btVector3(0, 1, 0));
        kcc->setMaxSlope(kSlopeLimit * kDeg2Rad);
        kcc->setGravity(btVector3(0, -9.81f, 0));
        world.updateAabbs();
        world.setForceUpdateAllAabbs(false);
    }
    ~BulletWalker() {
        world.removeCollisionObject(&ghost);
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Start(const Vector3& feet) {
        kcc->warp(btVector3(feet.x, feet.y + kHeight / 2, feet.z));
        kcc->setWalkDirection(btVector3(0, 0, 0));
    }
    // Keep the ghost's pairs as a world's step does; false reproduces the
    // stale pairs of a controller updated outside any world step.
    bool keepPairs = true;
    void Frame(const Vector3& walk) {
        if (keepPairs) {
            world.updateSingleAabb(&ghost);
            world.computeOverlappingPairs();
        }
        kcc->setWalkDirection(btVector3(walk.x, 0, walk.z) * kFrame);
        kcc->updateAction(&world, kFrame);
    }
    Vector3 Feet() const {
        const btVector3& o = ghost.getWorldTransform().getOrigin();
        return {o.x(), o.y() - kHeight / 2, o.z()};
    }
};

struct WalkResult {
    std::vector<double> moveSeconds;  // each move's own time
    std::vector<Vector3> ends;
    std::vector<float> worstLastSecond;  // largest per-frame move over the last second, m
    long long moves = 0;
    double seconds = 0;
    long long allocations = 0;
};

template <class Walker>
WalkResult RunWalk(Walker& w, const Course& course) {
    WalkResult r;
    for (const Leg& leg : course.legs) {
        w.Start(leg.start);
        for (int k = 0; k < 12; ++k) w.Frame(VectorZero());  // settle on the floor
        const int frames = int(std::lround(leg.seconds / kFrame));
        float worst = 0;
        Vector3 prev = w.Feet();
        r.moveSeconds.reserve(r.moveSeconds.size() + std::size_t(frames));
        const long long allocBefore = (AllocationCount() + g_bulletAllocations.load());
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < frames; ++k) {
            const auto m0 = std::chrono::steady_clock::now();
            w.Frame(leg.walk);
            r.moveSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count());
            if (k >= frames - 60) {
                const Vector3 p = w.Feet();
                worst = std::max(worst, Length(p - prev));
                prev = p;
            } else if (k == frames - 61) {
                prev = w.Feet();
            }
        }
        r.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.allocations += (AllocationCount() + g_bulletAllocations.load()) - allocBefore;
        r.moves += frames;
        r.ends.push_back(w.Feet());
        r.worstLastSecond.push_back(worst);
    }
    return r;
}

const Course& TheCourse() {
    static const Course course = BuildCourse();
    return course;
}

// Median, 99th percentile and mean of single moves, microseconds.
struct MoveCost {
    double median = 0, p99 = 0, mean = 0;
};
MoveCost CostOf(std::vector<double> seconds) {
    MoveCost c;
    if (seconds.empty()) return c;
    std::sort(seconds.begin(), seconds.end());
    c.median = seconds[seconds.size() / 2] * 1e6;
    c.p99 = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)] * 1e6;
    double sum = 0;
    for (double x : seconds) sum += x;
    c.mean = sum / double(seconds.size()) * 1e6;
    return c;
}

void PrintComparison() {
    const Course& course = TheCourse();
    OurWalker ours(course);
    BulletWalker theirs(course), stale(course);
    stale.keepPairs = false;
    RunWalk(ours, course);  // warm-up: buffers and caches reach their size
    RunWalk(theirs, course);
    RunWalk(stale, course);
    WalkResult a, b, c;
    const int repeats = 20;
    auto add = [](WalkResult& into, WalkResult&& r, bool first) {
        if (first) {
            into = std::move(r);
            return;
        }
        into.seconds += r.seconds;
        into.moves += r.moves;
        into.allocations += r.allocations;
        into.moveSeconds.insert(into.moveSeconds.end(), r.moveSeconds.begin(), r.moveSeconds.end());
    };
    // Interleaved, so that both sides see the same machine load.
    for (int k = 0; k < repeats; ++k) {
        add(a, RunWalk(ours, course), k == 0);
        add(b, RunWalk(theirs, course), k == 0);
        add(c, RunWalk(stale, course), k == 0);
    }
    const MoveCost ca = CostOf(a.moveSeconds), cb = CostOf(b.moveSeconds), cc = CostOf(c.moveSeconds);
    std::printf("Capsule controller vs btKinematicCharacterController, %d boxes, %zu legs, %lld moves x %d\n",
                int(course.boxes.size()), course.legs.size(), a.moves / repeats, repeats);
    std::printf("  us per move                                 median      p99     mean\n");
    std::printf("  ours                                      %8.2f %8.2f %8.2f\n", ca.median, ca.p99, ca.mean);
    std::printf("  Bullet's, pairs kept as a world does      %8.2f %8.2f %8.2f\n", cb.median, cb.p99, cb.mean);
    std::printf("  Bullet's, stale pairs (no world step)     %8.2f %8.2f %8.2f\n", cc.median, cc.p99, cc.mean);
    std::printf("  ratio ours/Bullet's (pairs kept)          %8.2f %8.2f %8.2f\n", ca.median / cb.median,
                ca.p99 / cb.p99, ca.mean / cb.mean);
    std::printf("  heap allocations per move: ours %.3f, Bullet's %.3f\n",
                double(a.allocations) / double(a.moves), double(b.allocations) / double(b.moves));
    std::printf("  %-34s %-24s %-30s %-30s\n", "leg", "correct result", "ours: feet (x, y, z)", "Bullet's: feet (x, y, z)");
    int ourOk = 0, theirOk = 0;
    for (std::size_t k = 0; k < course.legs.size(); ++k) {
        const Leg& leg = course.legs[k];
        const Vector3 p = a.ends[k] - leg.start * Vector3(1, 0, 0), q = b.ends[k] - leg.start * Vector3(1, 0, 0);
        const bool okA = leg.correct(a.ends[k]) && (!leg.still || a.worstLastSecond[k] < 0.001f);
        const bool okB = leg.correct(b.ends[k]) && (!leg.still || b.worstLastSecond[k] < 0.001f);
        ourOk += okA;
        theirOk += okB;
        char sa[64], sb[64];
        std::snprintf(sa, sizeof sa, "%s (%.2f, %.2f, %.2f)", okA ? "ok " : "BAD", double(p.x), double(p.y), double(p.z));
        std::snprintf(sb, sizeof sb, "%s (%.2f, %.2f, %.2f)", okB ? "ok " : "BAD", double(q.x), double(q.y), double(q.z));
        std::printf("  %-34s %-24s %-30s %-30s\n", leg.name.c_str(), leg.expected.c_str(), sa, sb);
        if (leg.still)
            std::printf("  %-34s %-24s moved %.4f m/frame         moved %.4f m/frame\n", "", "(last second)",
                        double(a.worstLastSecond[k]), double(b.worstLastSecond[k]));
    }
    std::printf("  correct legs: ours %d of %zu, Bullet's %d of %zu\n\n", ourOk, course.legs.size(), theirOk,
                course.legs.size());
    std::fflush(stdout);
}

void BM_CapsuleControllerWalk(benchmark::State& state) {
    OurWalker w(TheCourse());
    long long moves = 0;
    for (auto _ : state) moves += RunWalk(w, TheCourse()).moves;
    state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
}

void BM_BulletKinematicCharacterWalk(benchmark::State& state) {
    BulletWalker w(TheCourse());
    long long moves = 0;
    for (auto _ : state) moves += RunWalk(w, TheCourse()).moves;
    state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    PrintComparison();
    benchmark::RegisterBenchmark("BM_CapsuleControllerWalk", BM_CapsuleControllerWalk)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BulletKinematicCharacterWalk", BM_BulletKinematicCharacterWalk)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
