// SceneObject: a named thing in a scene with a transform, a tag, a physics
// layer, an activation flag, components and children. Root objects are owned
// by the Engine, children by their parent, components by their object.
// Objects built by the scene loader live in a staging area (not in the world)
// until the whole scene has loaded; only objects in the world run hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/transform.h"

namespace engine {

class Component;
class Engine;
namespace detail {
class SceneFileLoader;
}

class SceneObject : public Handled {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    // In place: a name that fits the room of the old one costs no allocation.
    void SetName(std::string_view name) { name_.assign(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    // Physics layer, 0 to 31.
    int Layer() const { return layer_; }
    void SetLayer(int layer);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    // Own flag, and the derived one: own flag and every ancestor's.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // True while the object is part of the running world (not staged, not
    // destroyed).
    bool InWorld() const { return inWorld_; }
    bool KeptAcrossScenes() const { return keepAcrossScenes_; }

    // Hierarchy. A child is owned by its parent; SetParent moves ownership.
    SceneObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    // Makes this a child of `parent` (nullptr: a root of the same world), at
    // the end of its children. With keepWorld the world placement is kept.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    // Room for `count` children, for an object that takes many at run time
    // (a pool's shelf), so that taking them allocates nothing.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // Creates an empty child (active, in the world if this object is).
    SceneObject& CreateChild(std::string name);
    // "/"-separated path of child names below this object.
    SceneObject* FindChild(std::string_view path) const;
    // "Root/Child/Grandchild".
    std::string Path() const;

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    void AttachComponent(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    template <class T> T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDoomed(*c)) return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDoomed(*c)) out.push_back(t);
    }
    // This object first, then its descendants depth first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (const auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    // Counts every change that can change what the look-ups above find: a
    // component added or marked for destruction (before it is removed, and
    // each of a destroyed object's), a new parent, an activation change, an
    // object joining the world (the scene loader builds objects outside it
    // without counting). One count for all engines: a look-up kept with the
    // count it was made at is exact while the count holds.
    static std::uint64_t StructureCount() { return structureCount_; }

    // This object first, then its ancestors.
    template <class T> T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class Engine;
    friend class detail::SceneFileLoader;
    friend class Component;
    friend class SceneBuilder;

    static bool IsDoomed(const Component& c);
    static void StructureChanged() { ++structureCount_; }
    void RefreshActivation(bool parentActive);  // recomputes activeInHierarchy_ down the tree
    void CreateAndEnableComponents();
    void DisableComponents();
    // Into the world: first the whole tree joins (flags only), then its
    // components are created and enabled, parents first.
    void EnterWorld(Engine& engine);
    void JoinWorld(Engine& engine);
    void StartTree();
    void SetKeepAcrossScenes(bool keep);
    std::unique_ptr<SceneObject> DetachFromParent();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool inWorld_ = false;
    bool keepAcrossScenes_ = false;
    Engine* engine_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Transform transform_{*this};
    static inline std::uint64_t structureCount_ = 1;  // 0 is never current
};

}  // namespace engine
