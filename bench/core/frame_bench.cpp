// The engine's own cost per frame: 1000 objects with 3 components each and
// 1000 routines waiting, in steady state. Also counts heap allocations per
// frame (the goal is 0) with the allocation counter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "allocation_counter.h"
#include "platform/scene/engine.h"


namespace {

using namespace engine;

// A typical light behaviour: moves its object a little every frame.
class Spinner : public Component {
protected:
    void OnUpdate() override {
        angle_ += 90.0f * Time().deltaTime;
        GetTransform().SetLocalEulerAngles({0, angle_, 0});
    }
    float angle_ = 0;
};

class Counter : public Component {
protected:
    void OnUpdate() override { ++frames_; }
    void OnFixedUpdate() override { ++steps_; }
    int frames_ = 0, steps_ = 0;
};

class Late : public Component {
protected:
    void OnLateUpdate() override { sum_ += GetTransform().Position().x; }
    float sum_ = 0;
};

class Sleeper : public Component {
public:
    Routine Sleep() {
        for (;;) co_await WaitSeconds{3600.0f};
    }
};

void BM_Frame1000Objects(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = engine.CreateObject("O");
        o.GetTransform().SetPosition({float(i), 0, 0});
        o.AddComponent<Spinner>();
        o.AddComponent<Counter>();
        o.AddComponent<Late>();
    }
    SceneObject& sleepers = engine.CreateObject("Sleepers");
    for (int i = 0; i < 1000; ++i) {
        Sleeper& s = sleepers.AddComponent<Sleeper>();
        s.StartRoutine(s.Sleep());
    }
    engine.Run(120);  // reach the steady state
    long long before = AllocationCount();
    long long frames = 0;
    for (auto _ : state) {
        engine.Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(AllocationCount() - before) / double(frames);
    state.counters["components"] = double(engine.ActiveComponentCount());
    state.counters["routines"] = double(engine.Routines().Count());
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
