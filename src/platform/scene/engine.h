// Engine: the running world. It owns the root scene objects, the clock, the
// frame loop, the timed routines, the scene manager, the component registry
// and the services (physics, audio, rendering) that plug into the frame.
// One Engine exists at a time; game code reaches it through Engine::Get().
//
// One frame (Step):
//   1. the clock advances by the frame time (capped at maximumDeltaTime);
//      every service's FrameBegin (input);
//   2. for each due physics step of fixedDeltaTime: the components' physics
//      steps, then every service's PhysicsStep (simulation, triggers);
//   3. the components' frame steps;
//   4. the timed routines due in this frame;
//   5. the components' late steps;
//   6. every service's Render;
//   7. pending destruction, then a pending scene change.
// Components that became active are started (OnStart) before 2 and before 3.
// A hook that throws is logged the first time; the same failure again is
// counted, and its count logged when the scene is unloaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/routine_scheduler.h"
#include "platform/scene/scene_object.h"

namespace engine {

class SceneManager;
class ComponentRegistry;
class ObjectTemplate;
class RepeatedLog;

// What the frame loop reads of time. Seconds.
struct Clock {
    // Game time of the current frame (scaled), and its unscaled twin.
    double time = 0;
    double unscaledTime = 0;
    // Length of the current frame (scaled). Inside a physics step it is the
    // physics step, so per-step code can use it as well.
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    // Physics step length: 0.02 s. Smaller is more precise and costlier.
    float fixedDeltaTime = 0.02f;
    // Cap on one frame's time, so a stall does not explode into many physics
    // steps.
    float maximumDeltaTime = 0.3333f;
    // Multiplies frame time; 0 freezes game time (unscaled time still runs).
    float timeScale = 1;
    // Physics time: advances in fixed steps up to `time`.
    double fixedTime = 0;
    std::int64_t frameCount = 0;
    bool inPhysicsStep = false;
};

// A service that plugs into the frame loop. Owned by the Engine.
class EngineService {
public:
    virtual ~EngineService() = default;
    // At the start of each frame, after the clock has advanced (input).
    virtual void FrameBegin() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void Render() {}
    // Called after the objects of a scene have been destroyed.
    virtual void SceneUnloaded() {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* Current() { return current_; }
    // Unique per Engine made in this process (for caches keyed by engine).
    std::uint64_t Id() const { return id_; }

    const Clock& Time() const { return clock_; }
    Clock& MutableTime() { return clock_; }

    // Runs one frame of the given length (seconds).
    void Step(float frameTime);
    void Run(int frames, float frameTime = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) Step(frameTime);
    }
    bool InFrame() const { return inFrame_; }

    // Objects.
    SceneObject& CreateObject(std::string name = "Object");
    // Creates the template's objects at a world position and rotation, as a
    // root or under `parent`. nullptr (and a log line) if the template fails.
    SceneObject* Instantiate(const ObjectTemplate& tmpl, const Vector3& position, const Quaternion& rotation,
                             SceneObject* parent = nullptr);
    // Destruction at the end of the frame (delay 0) or after `delay` seconds
    // of game time.
    void Destroy(SceneObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    // Destruction at once. Never destroy the object whose hook is running.
    void DestroyImmediate(SceneObject* object);
    void DestroyImmediate(Component* component);
    // Keeps a root object (and its children) alive across scene changes.
    void KeepAcrossScenes(SceneObject* object);

    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }

    // Look-ups over active objects.
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    // "Root/Child" path from a root object's name.
    SceneObject* Find(std::string_view path) const;
    // The active object tagged "MainCamera".
    SceneObject* MainCamera() const { return FindWithTag("MainCamera"); }
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& root : roots_)
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    SceneManager& Scenes() { return *scenes_; }
    ComponentRegistry& Registry() { return *registry_; }
    RoutineScheduler& Routines() { return routines_; }

    // Services.
    template <class S> S& AddService(std::unique_ptr<S> service) {
        S& ref = *service;
        services_.push_back(std::move(service));
        return ref;
    }
    template <class S> S* GetService() const {
        for (const auto& s : services_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }

    // Number of components in the frame list (enabled, active, created).
    std::size_t ActiveComponentCount() const { return frameList_.size() - frameListHoles_; }
    // Room in the frame list and the start list for `more` components beyond
    // those active now: called at a scene's load with the count of its
    // inactive ones, so that activating them in play (a gun drawn, a crate
    // dropped) never grows the lists.
    void ReserveComponents(std::size_t more);

    // The hook failures logged once so far, with their counts (tests read them).
    RepeatedLog& HookFailures() { return *hookFailures_; }

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneManager;

    // Lifecycle plumbing used by SceneObject and Component.
    void CallHook(Component& c, void (Component::*hook)(), const char* hookName);
    void CreateComponent(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void DestroyComponentNow(Component& c);
    void DestroyObjectHooks(SceneObject& o);
    void RunPendingStarts();
    void RunFrameList(void (Component::*hook)(), const char* hookName);
    void CompactFrameList();
    void RunPendingDestruction();
    void AdoptRoot(std::unique_ptr<SceneObject> object);  // into the world
    // A whole scene's roots: all of them join the world before any component
    // is created, so OnCreate can find every object of the scene.
    void AdoptRoots(std::vector<std::unique_ptr<SceneObject>>& roots);
    std::unique_ptr<SceneObject> ReleaseRoot(SceneObject& object);
    void UnloadSceneObjects();  // destroys every root not kept across scenes

    static inline Engine* current_ = nullptr;
    static inline std::uint64_t lastId_ = 0;
    std::uint64_t id_ = ++lastId_;

    Clock clock_;
    bool inFrame_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> frameList_;
    std::size_t frameListHoles_ = 0;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Component>> startsBuffer_;
    struct PendingDestroy {
        RefBase target;
        bool isComponent;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    RoutineScheduler routines_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineService>> services_;
    // A hook that fails every frame is logged once; its count comes when its
    // scene is unloaded (or the engine goes).
    std::unique_ptr<RepeatedLog> hookFailures_;
};

// The service S of the running engine, made by S::Of(engine) on first use
// and cached per engine (the plain look-up walks every service).
template <class S> S& CachedService() {
    static std::uint64_t engineId = 0;
    static S* cached = nullptr;
    Engine& e = Engine::Get();
    if (engineId != e.Id()) {
        cached = &S::Of(e);
        engineId = e.Id();
    }
    return *cached;
}

// The clock of the running engine.
inline const Clock& Time() { return Engine::Get().Time(); }

}  // namespace engine
