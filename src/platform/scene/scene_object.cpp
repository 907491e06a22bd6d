/*
 * Maintains a tree of named objects in which a parent owns its children, and turns changes to that
 * tree into component creation, activation and deactivation through the engine. An object's own
 * active flag is combined with its parent's effective state, and the cached result decides which
 * components run. Entering the world happens in two passes: state is set over the whole subtree,
 * then hooks start. Hooks may change the tree while it is being walked, so loops that run them go
 * by index and test flags again after each call.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/log.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

// Components go before children's destruction ends; hooks have already run
// (Engine::DestroyImmediate) for objects that were in the world.
SceneObject::~SceneObject() {
    components_.clear();
    children_.clear();
}

bool SceneObject::IsDoomed(const Component& c) { return c.destroying_; }

// Layers 0 to 31 are accepted; 32 or -1 logs a warning and leaves the old layer in place.
void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        LogWarning("layer ", layer, " of '", name_, "' is outside 0..31; kept ", layer_);
        return;
    }
    // What physics follows of an object is its placement and its layer: a
    // layer change counts as a change for services that skip unchanged worlds.
    if (layer == layer_) return;
    ++Transform::changeCount_;
    layer_ = layer;
    if (transform_.watches_) transform_.NotifyWatches();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActivation(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the effective state from the top down. An unchanged result ends the walk, because the
// children depend on nothing else above them: switching on an object under an inactive parent
// changes only its own flag, and its components wait until the parent is activated.
void SceneObject::RefreshActivation(bool parentActive) {
    bool now = activeSelf_ && parentActive;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    StructureChanged();
    if (now) {
        if (inWorld_) CreateAndEnableComponents();
    } else {
        if (inWorld_) DisableComponents();
    }
    // Index loop: a hook may add children.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActivation(now);
}

void SceneObject::CreateAndEnableComponents() {
    // Index loop: OnCreate may add components; hooks may deactivate us.
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        Component& c = *components_[i];
        if (c.destroying_) continue;
        // Creation comes before activation and is skipped once done, so an object switched off and
        // on again only activates its components anew. The creation hook may disable or doom the
        // component or deactivate the object, hence the full test on the next line.
        if (!c.created_) engine_->CreateComponent(c);
        if (c.enabled_ && activeInHierarchy_ && !c.active_ && !c.destroying_) engine_->ActivateComponent(c);
    }
}

void SceneObject::DisableComponents() {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i]->active_) engine_->DeactivateComponent(*components_[i]);
}

void SceneObject::EnterWorld(Engine& engine) {
    JoinWorld(engine);
    StartTree();
}

// Sets a parent's effective state before its children read it, and runs no component hooks, so the
// first hook in StartTree already finds the whole subtree marked as in the world.
void SceneObject::JoinWorld(Engine& engine) {
    engine_ = &engine;
    inWorld_ = true;
    StructureChanged();
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    activeInHierarchy_ = activeSelf_ && parentActive;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->JoinWorld(engine);
}

void SceneObject::StartTree() {
    if (!inWorld_) return;  // destroyed by an earlier hook
    if (activeInHierarchy_) CreateAndEnableComponents();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->StartTree();
}

void SceneObject::SetKeepAcrossScenes(bool keep) {
    keepAcrossScenes_ = keep;
    for (const auto& child : children_) child->SetKeepAcrossScenes(keep);
}

// Takes ownership of the component. On an object that is inactive or outside the world it is only
// stored; CreateAndEnableComponents picks it up later. The reference `c` stays valid after the
// move because only the owning pointer changes hands.
void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    if (c.typeName_.empty())
        if (Engine* e = Engine::Current())
            if (const ComponentType* t = e->Registry().Find(c)) c.typeName_ = t->name;
    components_.push_back(std::move(component));
    StructureChanged();
    if (inWorld_ && activeInHierarchy_) {
        engine_->CreateComponent(c);
        if (c.enabled_ && activeInHierarchy_ && !c.active_) engine_->ActivateComponent(c);
    }
}

// Needs a parent, and relies on that parent's list holding this object. The returned pointer is
// then the sole owner: dropping it destroys the object.
std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
    assert(parent_);
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Starting the walk at the new parent itself also rejects making an object its own child. A
    // cycle would leave the subtree owning itself and make upward walks such as Path endless.
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) {
            LogWarning("cannot make '", name_, "' a child of its own descendant '", parent->name_, "'");
            return;
        }
    // World values must be read before the move, since afterwards they would be computed from the
    // new parent.
    Vector3 worldPosition = transform_.Position();
    Quaternion worldRotation = transform_.Rotation();
    Vector3 worldScale = transform_.LossyScale();

    std::unique_ptr<SceneObject> self;
    if (parent_) {
        self = DetachFromParent();
    } else if (inWorld_) {
        self = engine_->ReleaseRoot(*this);
    } else {
        LogWarning("'", name_, "' has no owner to move from");
        return;
    }
    if (parent) {
        parent_ = parent;
        keepAcrossScenes_ = parent->keepAcrossScenes_;
        parent->children_.push_back(std::move(self));
    } else {
        engine_->AdoptRoot(std::move(self));
    }
    StructureChanged();
    transform_.worldDirty_ = false;  // force the dirty walk below
    transform_.MarkWorldDirty();
    if (keepWorld) {
        transform_.SetPositionAndRotation(worldPosition, worldRotation);
        // Exact for axis-aligned scales; a zero parent scale keeps the local one.
        Vector3 parentScale = parent ? parent->transform_.LossyScale() : Vector3(1.0f);
        Vector3 local = transform_.LocalScale();
        // For example, a world scale of 6 under a parent scale of 2 gives a local scale of 3.
        for (int i = 0; i < 3; ++i)
            if (parentScale[i] != 0.0f) local[i] = worldScale[i] / parentScale[i];
        transform_.SetLocalScale(local);
    }
    bool parentActive = parent ? parent->activeInHierarchy_ : true;
    if (inWorld_) RefreshActivation(parentActive);
}

int SceneObject::SiblingIndex() const {
    // Roots are ordered in the engine's list. An object with neither parent nor engine searches
    // its own children, where it cannot be, and so gets 0.
    const auto& list = parent_ ? parent_->children_ : engine_ ? engine_->roots_ : children_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return int(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    if (!parent_ && !engine_) return;
    auto& list = parent_ ? parent_->children_ : engine_->roots_;
    int from = SiblingIndex();
    // The target is the position in the finished list: moving A to 2 in A, B, C first leaves B, C,
    // then inserts at the end to give B, C, A.
    int to = std::clamp(index, 0, int(list.size()) - 1);
    if (from == to) return;
    auto self = std::move(list[std::size_t(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

// The huge index is clamped to the last position.
void SceneObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

SceneObject& SceneObject::CreateChild(std::string name) {
    auto child = std::make_unique<SceneObject>(std::move(name));
    SceneObject& ref = *child;
    child->parent_ = this;
    child->keepAcrossScenes_ = keepAcrossScenes_;
    children_.push_back(std::move(child));
    // The child is linked to its parent first, because JoinWorld derives its active state from
    // there.
    if (inWorld_) ref.EnterWorld(*engine_);
    return ref;
}

// Matches one name per level, so "A/B" takes child A, then its child B. An empty path returns this
// object. Among children of the same name the first wins, with no return to a later one if the
// rest of the path fails.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (const auto& child : at->children_)
            if (child->name_ == head) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<SceneObject*>(at);
}

// Starts with the root's own name, whereas FindChild expects names from below the object it is
// called on.
std::string SceneObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

}  // namespace engine
