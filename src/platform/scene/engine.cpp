/*
 * Runs the scene: Step advances the clock, then drives starts, physics steps, updates, routines,
 * late updates, rendering and queued destruction, in that order. ActivateComponent puts a
 * component in the frame list and DeactivateComponent leaves a null hole in its place, which
 * CompactFrameList closes once the frame's hooks are done, so indices hold while a loop runs. An
 * object is owned by roots_ or by its parent, and destroying it runs the hooks of its whole tree
 * before its memory is freed. Hooks are called through CallHook, so one that throws does not stop
 * the loop.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/log_once.h"
#include "platform/scene/object_template.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/preference_store.h"

namespace engine {

Engine::Engine() {
    if (current_) {
        LogError("a second Engine was created while one exists");
        std::abort();
    }
    // Set before the members are built, so Get() already works inside their constructors.
    current_ = this;
    registry_ = std::make_unique<ComponentRegistry>();
    scenes_ = std::make_unique<SceneManager>(*this);
    hookFailures_ = std::make_unique<RepeatedLog>();
}

Engine::~Engine() {
    // Objects first (their hooks may still reach services), then services.
    std::vector<SceneObject*> roots;
    // DestroyImmediate erases from roots_, so the loop below walks a copy.
    for (const auto& r : roots_) roots.push_back(r.get());
    for (SceneObject* r : roots) DestroyImmediate(r);
    scenes_.reset();
    services_.clear();
    registry_.reset();
    hookFailures_.reset();
    // Cleared last: hooks and service destructors above can still call Get().
    current_ = nullptr;
}

Engine& Engine::Get() {
    assert(current_ && "no Engine exists");
    return *current_;
}

// ---- frame loop ----

void Engine::Step(float frameTime) {
    inFrame_ = true;
    Clock& c = clock_;
    c.frameCount++;
    // A negative frame time counts as 0 and a long one is cut. With a maximum of 0.1, a frame of
    // 0.5 s advances unscaled time by 0.1 and, at time scale 0.5, game time by 0.05.
    c.unscaledDeltaTime = std::clamp(frameTime, 0.0f, c.maximumDeltaTime);
    c.deltaTime = c.unscaledDeltaTime * c.timeScale;
    c.unscaledTime += c.unscaledDeltaTime;
    c.time += c.deltaTime;
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->FrameBegin();

    RunPendingStarts();
    // Physics hooks read the fixed step from deltaTime, so the frame's own value is kept here and
    // put back after each step.
    const float frameDelta = c.deltaTime;
    // A step is due when physics time lags game time by a whole step (with the
    // same tolerance as routine waits, so 50 frames of 0.02 s give 50 steps).
    while (c.fixedTime + c.fixedDeltaTime <= c.time + 1e-6) {
        // With fixedTime 0.02, a step of 0.02 and time 0.07, steps run at 0.04 and 0.06. The 0.01
        // s left over counts towards a later frame.
        c.fixedTime += c.fixedDeltaTime;
        c.inPhysicsStep = true;
        c.deltaTime = c.fixedDeltaTime;
        RunFrameList(&Component::OnFixedUpdate, "OnFixedUpdate");
        for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->PhysicsStep(c.fixedDeltaTime);
        c.inPhysicsStep = false;
        c.deltaTime = frameDelta;
    }
    // Components activated by the physics steps get OnStart here and so take part in this frame's
    // OnUpdate.
    RunPendingStarts();
    RunFrameList(&Component::OnUpdate, "OnUpdate");
    routines_.ResumeDue(c.time, c.frameCount);
    RunFrameList(&Component::OnLateUpdate, "OnLateUpdate");
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->Render();
    // Runs after Render, so an object queued for destruction during this frame's updates is still
    // in the scene when the frame is drawn.
    RunPendingDestruction();
    CompactFrameList();
    // Preference writes that could not go through (a locked or full store)
    // are tried again here, between frames, never waiting.
    PreferenceStore::PumpShared();
    inFrame_ = false;
    scenes_->FrameEnd();
}

// Callers set their flags before calling, so a hook that throws leaves the component created,
// started or active as if it had returned; a failed OnStart is not tried again.
void Engine::CallHook(Component& c, void (Component::*hook)(), const char* hookName) {
    try {
        (c.*hook)();
    } catch (const std::exception& ex) {
        hookFailures_->Report(LogLevel::Error, std::string(c.TypeName()) + "." + hookName + " on '" +
                                                   c.object_->Name() + "' failed: " + ex.what());
    } catch (...) {
        hookFailures_->Report(LogLevel::Error,
                              std::string(c.TypeName()) + "." + hookName + " on '" + c.object_->Name() + "' failed");
    }
}

void Engine::RunFrameList(void (Component::*hook)(), const char* hookName) {
    // Components activated during this loop join in the next frame.
    const std::size_t n = frameList_.size();
    // Goes by index because a hook may grow the vector or null an entry further on. A component
    // still waiting for OnStart is passed over.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameList_[i];
        if (c && c->started_) CallHook(*c, hook, hookName);
    }
}

// Keeps the order: [A, null, B] becomes [A, B] and B's index goes from 2 to 1. It must not run
// inside RunFrameList, whose index would then skip entries.
void Engine::CompactFrameList() {
    if (frameListHoles_ == 0) return;
    std::size_t out = 0;
    for (Component* c : frameList_) {
        if (!c) continue;
        c->frameListIndex_ = int(out);
        frameList_[out++] = c;
    }
    frameList_.resize(out);
    frameListHoles_ = 0;
}

void Engine::RunPendingStarts() {
    while (!pendingStarts_.empty()) {
        // Swapping leaves pendingStarts_ empty to collect what the OnStart hooks activate; the
        // outer loop repeats until no start is left.
        startsBuffer_.swap(pendingStarts_);
        for (const Ref<Component>& ref : startsBuffer_) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared even if the component has been disabled meanwhile, so its next activation
            // queues it again.
            c->startPending_ = false;
            if (c->active_ && !c->started_) {
                c->started_ = true;
                CallHook(*c, &Component::OnStart, "OnStart");
            }
        }
        startsBuffer_.clear();
    }
}

// ---- lifecycle ----

void Engine::CreateComponent(Component& c) {
    if (c.created_) return;
    // Set before the hook, so a nested call cannot run OnCreate twice.
    c.created_ = true;
    CallHook(c, &Component::OnCreate, "OnCreate");
}

// Makes room for `more` activations at once, so that a batch does not regrow the lists step by
// step.
void Engine::ReserveComponents(std::size_t more) {
    frameList_.reserve(frameList_.size() + more);
    // The two start lists trade places at every round of starts.
    pendingStarts_.reserve(pendingStarts_.size() + more);
    startsBuffer_.reserve(pendingStarts_.capacity());
}

// The state and list slot are set before OnEnable, so a component that disables itself in that
// hook is taken out properly. startPending_ prevents a second queue entry when it is switched off
// and on before its first start.
void Engine::ActivateComponent(Component& c) {
    c.active_ = true;
    c.frameListIndex_ = int(frameList_.size());
    frameList_.push_back(&c);
    if (!c.started_ && !c.startPending_) {
        c.startPending_ = true;
        pendingStarts_.emplace_back(&c);
    }
    CallHook(c, &Component::OnEnable, "OnEnable");
}

void Engine::DeactivateComponent(Component& c) {
    // Goes false before OnDisable, so a SetEnabled(false) inside the hook does not deactivate the
    // component again.
    c.active_ = false;
    if (c.frameListIndex_ >= 0) {
        frameList_[std::size_t(c.frameListIndex_)] = nullptr;
        ++frameListHoles_;
        c.frameListIndex_ = -1;
    }
    c.StopAllRoutines();
    CallHook(c, &Component::OnDisable, "OnDisable");
    c.StopAllRoutines();  // OnDisable may have started one
}

// Runs the closing hooks but frees nothing; the caller does that. A second call returns at once.
// Deactivation comes first, so OnDisable runs before OnDestroy, and from destroying_ on,
// SetEnabled no longer activates and StartRoutine refuses.
void Engine::DestroyComponentNow(Component& c) {
    if (c.destroying_) return;
    if (c.active_) DeactivateComponent(c);
    c.destroying_ = true;  // look-ups skip it from here on
    SceneObject::StructureChanged();
    c.StopAllRoutines();
    if (c.created_) CallHook(c, &Component::OnDestroy, "OnDestroy");
    c.StopAllRoutines();
}

void Engine::DestroyObjectHooks(SceneObject& o) {
    // Disable the whole tree first, then destroy: OnDestroy never sees a
    // part of the tree still running.
    struct Walk {
        static void Disable(SceneObject& o) {
            if (o.inWorld_) o.DisableComponents();
            for (std::size_t i = 0; i < o.children_.size(); ++i) Disable(*o.children_[i]);
        }
        static void Destroy(Engine& e, SceneObject& o) {
            // An object's components get OnDestroy before those of its children, while inWorld_ is
            // cleared from the leaves upwards.
            for (std::size_t i = 0; i < o.components_.size(); ++i) e.DestroyComponentNow(*o.components_[i]);
            for (std::size_t i = 0; i < o.children_.size(); ++i) Destroy(e, *o.children_[i]);
            o.inWorld_ = false;
        }
    };
    Walk::Disable(o);
    Walk::Destroy(*this, o);
}

void Engine::DestroyImmediate(SceneObject* object) {
    if (!object) return;
    DestroyObjectHooks(*object);
    if (object->parent_) {
        object->DetachFromParent();  // the returned owner frees it here
    } else {
        // The returned owner is dropped here, which frees the object together with its children.
        ReleaseRoot(*object);
    }
}

void Engine::DestroyImmediate(Component* component) {
    if (!component) return;
    SceneObject& o = *component->object_;
    DestroyComponentNow(*component);
    // Looked up only after the hooks, since they may have added or removed components and shifted
    // the positions.
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [component](const auto& p) { return p.get() == component; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void Engine::Destroy(SceneObject* object, float delay) {
    if (!object) return;
    // Due times are in game time: a delay of 2 at time 10 falls due at 12, at the end of the first
    // frame to reach it, and a stopped clock holds it back. A negative delay counts as 0.
    pendingDestroy_.push_back({RefBase(object), false, clock_.time + std::max(0.0f, delay)});
}

void Engine::Destroy(Component* component, float delay) {
    if (!component) return;
    pendingDestroy_.push_back({RefBase(component), true, clock_.time + std::max(0.0f, delay)});
}

void Engine::RunPendingDestruction() {
    if (pendingDestroy_.empty()) return;
    // Hooks may queue more destruction: take the due ones out first.
    std::size_t n = pendingDestroy_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Copied, because a hook that queues more destruction can reallocate the vector. Entries
        // added now lie beyond n and wait for the next frame.
        PendingDestroy p = pendingDestroy_[i];
        if (p.due > clock_.time + 1e-6) continue;
        // An empty target marks the entry as handled for the erase below.
        pendingDestroy_[i].target.Reset();
        Handled* h = p.target.GetHandled();
        // The target may already be gone, for instance when it was queued twice or its parent was
        // destroyed first.
        if (!h) continue;
        if (p.isComponent)
            DestroyImmediate(static_cast<Component*>(h));
        else
            DestroyImmediate(static_cast<SceneObject*>(h));
    }
    std::erase_if(pendingDestroy_, [](const PendingDestroy& p) { return !p.target.GetHandled(); });
}

// ---- objects ----

SceneObject& Engine::CreateObject(std::string name) {
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *o;
    AdoptRoot(std::move(o));
    return ref;
}

void Engine::AdoptRoot(std::unique_ptr<SceneObject> object) {
    SceneObject& o = *object;
    // An object already in the world, such as a former child, becomes a root without entering
    // again.
    bool entering = !o.inWorld_;
    o.parent_ = nullptr;
    roots_.push_back(std::move(object));
    if (entering) o.EnterWorld(*this);
}

void Engine::AdoptRoots(std::vector<std::unique_ptr<SceneObject>>& roots) {
    // All roots join the world before the first tree starts, so one root's hooks can find the
    // others. References are held because a starting tree may destroy a later root.
    std::vector<Ref<SceneObject>> joined;
    joined.reserve(roots.size());
    for (auto& r : roots) {
        SceneObject& o = *r;
        o.parent_ = nullptr;
        roots_.push_back(std::move(r));
        o.JoinWorld(*this);
        joined.emplace_back(&o);
    }
    roots.clear();
    for (const Ref<SceneObject>& ref : joined)
        if (SceneObject* o = ref.Get()) o->StartTree();
}

// Hands over ownership without running hooks or clearing inWorld_, or returns null when the object
// is not a root.
std::unique_ptr<SceneObject> Engine::ReleaseRoot(SceneObject& object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<SceneObject> self = std::move(*it);
    roots_.erase(it);
    return self;
}

SceneObject* Engine::Instantiate(const ObjectTemplate& tmpl, const Vector3& position, const Quaternion& rotation,
                                 SceneObject* parent) {
    std::unique_ptr<SceneObject> made = tmpl.Build(*this);
    if (!made) return nullptr;
    SceneObject& o = *made;
    o.GetTransform().SetLocalPositionAndRotation(position, rotation);
    if (parent) {
        // Placed in the world first, then moved under the parent keeping it.
        o.parent_ = parent;
        o.keepAcrossScenes_ = parent->keepAcrossScenes_;
        // Position and rotation are given in world space. Under an unrotated, unscaled parent at
        // (10, 0, 0), position (12, 0, 0) becomes local (2, 0, 0).
        o.GetTransform().SetLocalPositionAndRotation(parent->GetTransform().InverseTransformPoint(position),
                                                     glm::inverse(parent->GetTransform().Rotation()) * rotation);
        parent->children_.push_back(std::move(made));
        // Under a parent outside the world, the new object does not enter it yet.
        if (parent->inWorld_) o.EnterWorld(*this);
    } else {
        AdoptRoot(std::move(made));
    }
    return &o;
}

void Engine::KeepAcrossScenes(SceneObject* object) {
    if (!object) return;
    if (object->parent_) {
        LogWarning("only a root object can be kept across scenes: '", object->Path(), "'");
        return;
    }
    object->SetKeepAcrossScenes(true);
}

void Engine::UnloadSceneObjects() {
    std::vector<SceneObject*> doomed;
    // Only roots are checked, so a kept root takes its whole tree along.
    for (const auto& r : roots_)
        if (!r->keepAcrossScenes_) doomed.push_back(r.get());
    for (SceneObject* o : doomed) DestroyImmediate(o);
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->SceneUnloaded();
    hookFailures_->Flush();
}

// Searches depth first, a parent before its children. An inactive object hides everything below
// it.
SceneObject* Engine::FindWithTag(std::string_view tag) const {
    struct Walk {
        static SceneObject* In(SceneObject& o, std::string_view tag) {
            if (!o.ActiveInHierarchy()) return nullptr;
            if (o.CompareTag(tag)) return &o;
            for (const auto& c : o.Children())
                if (SceneObject* f = In(*c, tag)) return f;
            return nullptr;
        }
    };
    for (const auto& r : roots_)
        if (SceneObject* f = Walk::In(*r, tag)) return f;
    return nullptr;
}

// Appends to `out` without clearing it, in the same order as FindWithTag searches.
void Engine::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    struct Walk {
        static void In(SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out) {
            if (!o.ActiveInHierarchy()) return;
            if (o.CompareTag(tag)) out.push_back(&o);
            for (const auto& c : o.Children()) In(*c, tag, out);
        }
    };
    for (const auto& r : roots_) Walk::In(*r, tag, out);
}

SceneObject* Engine::Find(std::string_view path) const {
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& r : roots_) {
        if (r->Name() != head || !r->ActiveInHierarchy()) continue;
        if (slash == std::string_view::npos) return r.get();
        // For "Lobby/Door/Handle", head is "Lobby" and FindChild gets "Door/Handle". If this root
        // has no active match, the next root of the same name is tried.
        SceneObject* f = r->FindChild(path.substr(slash + 1));
        if (f && f->ActiveInHierarchy()) return f;
    }
    return nullptr;
}

}  // namespace engine
