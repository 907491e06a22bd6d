// ComponentRegistry: every component type the scene files may name, with its
// factory, its serialised fields and its bindable operations. Owned by the
// Engine; filled at start-up by each subsystem's registration function.
//
// A type lists its fields and operations once, in declaration order:
//
//   template <class V> void describe(V& v) {
//       v.field("maxEnemyLife", maxEnemyLife);
//       v.ref("pointToEscape", pointToEscape);     // Ref<SceneObject> or Ref<T>
//       RequiredRef(v, "camera", camera);          // the scene is refused without it
//       v.action("ApplyDamage", &GorvaneAI::ApplyDamage);
//   }
//
// Field kinds: bool, integers, float, double, std::string, Vector2/3/4,
// Quaternion (Euler degrees in files), Curve, enums (number, or name when
// the enum provides EnumNames), Ref<SceneObject>, Ref<component>,
// ObjectTemplate, ActionList, std::vector of any kind, shared data assets
// (std::shared_ptr<T> of a type with a static Find(name) library, named in
// files), structs that have their own describe, and wrappers of any of these
// that name it as their WrappedValue (NoticedField). Operations take no
// argument or one text, bool, float or int.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/scene/action_list.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/object_template.h"

namespace engine {

// The loader's view of the values being read. Enter/Leave walk into named
// members; the Read functions read the current value and report a type
// error themselves (the loader stops at the first error).
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Enters the named member of the current struct; false when it is absent
    // (the field keeps the value the constructor gave it).
    virtual bool Enter(std::string_view name) = 0;
    virtual void Leave() = 0;
    virtual std::size_t ArraySize() = 0;
    virtual void EnterIndex(std::size_t index) = 0;
    virtual void BeginStruct() = 0;
    virtual void EndStruct() = 0;

    virtual void Read(bool& v) = 0;
    virtual void Read(long long& v) = 0;
    virtual void Read(double& v) = 0;
    virtual void Read(std::string& v) = 0;
    virtual void Read(Vector2& v) = 0;
    virtual void Read(Vector3& v) = 0;
    virtual void Read(Vector4& v) = 0;
    virtual void Read(Quaternion& v) = 0;
    virtual void Read(Curve& v) = 0;
    virtual void ReadEnum(int& v, std::span<const std::string_view> names) = 0;
    virtual void ReadObjectRef(RefBase& v) = 0;
    virtual void ReadComponentRef(RefBase& v, Component* (*find)(SceneObject&)) = 0;
    virtual void ReadTemplate(ObjectTemplate& v) = 0;
    virtual void ReadActions(ActionList& v) = 0;
    // Stops the load with an error about the current value.
    [[noreturn]] virtual void Fail(const std::string& what) = 0;
};

// What the load-time check finds on one component (field paths as written in
// scene files).
struct ComponentWiring {
    std::vector<std::string> missing;  // Required references left unset
    struct TemplateField {
        std::string field;
        const ObjectTemplate* value;
    };
    std::vector<TemplateField> templates;  // templates it can instantiate (not empty ones)
};

namespace detail {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T> Component* FindComponentOf(SceneObject& o) { return o.GetComponent<T>(); }

struct LoadVisitor;
template <class T> void ReadValue(FieldReader& r, T& v);

struct LoadVisitor {
    FieldReader& reader;
    template <class T> void field(std::string_view name, T& value) {
        if (!reader.Enter(name)) return;
        ReadValue(reader, value);
        reader.Leave();
    }
    template <class T> void ref(std::string_view name, T& value, RefNeed = RefNeed::Optional) { field(name, value); }
    template <class M> void action(std::string_view, M) {}
};

template <class T> void ReadValue(FieldReader& r, T& v) {
    if constexpr (requires { typename T::WrappedValue; }) {
        // A field that tells its owner of each write (a collider's shape
        // fields): read as the value it wraps, then written whole.
        typename T::WrappedValue value = v;
        ReadValue(r, value);
        v = value;
    } else if constexpr (std::is_same_v<T, bool>) {
        r.Read(v);
    } else if constexpr (std::is_enum_v<T>) {
        int i = int(v);
        if constexpr (requires { EnumNames(static_cast<T*>(nullptr)); })
            r.ReadEnum(i, EnumNames(static_cast<T*>(nullptr)));
        else
            r.ReadEnum(i, {});
        v = T(i);
    } else if constexpr (std::is_integral_v<T>) {
        long long i = v;
        r.Read(i);
        v = T(i);
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = v;
        r.Read(d);
        v = T(d);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Vector2> ||
                         std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> ||
                         std::is_same_v<T, Quaternion> || std::is_same_v<T, Curve>) {
        r.Read(v);
    } else if constexpr (IsRef<T>::value) {
        using Target = typename T::Target;
        if constexpr (std::is_same_v<Target, SceneObject>)
            r.ReadObjectRef(v);
        else
            r.ReadComponentRef(v, &FindComponentOf<Target>);
    } else if constexpr (IsSharedPtr<T>::value) {
        // A shared data asset, named in the file and found in its type's
        // library: the type provides static Find(const std::string&).
        using Asset = std::remove_const_t<typename T::element_type>;
        static_assert(requires(const std::string& n) { Asset::Find(n); },
                      "an asset field's type needs a static Find(name)");
        std::string name;
        r.Read(name);
        if (name.empty()) {
            v = nullptr;
            return;
        }
        v = Asset::Find(name);
        if (!v) r.Fail("no asset named '" + name + "'");
    } else if constexpr (std::is_same_v<T, ObjectTemplate>) {
        r.ReadTemplate(v);
    } else if constexpr (std::is_same_v<T, ActionList>) {
        r.ReadActions(v);
    } else if constexpr (IsVector<T>::value) {
        std::size_t n = r.ArraySize();
        v.clear();
        v.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            r.EnterIndex(i);
            ReadValue(r, v[i]);
            r.Leave();
        }
    } else {
        static_assert(requires(LoadVisitor& lv) { v.describe(lv); }, "field type cannot be read from a scene file");
        r.BeginStruct();
        LoadVisitor sub{r};
        v.describe(sub);
        r.EndStruct();
    }
}

// Collects the names of the serialised fields (top level, declaration order).
struct FieldNameVisitor {
    std::vector<std::string>& names;
    template <class T> void field(std::string_view name, T&) { names.emplace_back(name); }
    template <class T> void ref(std::string_view name, T& value, RefNeed = RefNeed::Optional) { field(name, value); }
    template <class M> void action(std::string_view, M) {}
};

// What a component's wiring check reads: the paths of its Required
// references left unset ("mainSettings.camera") and of the templates it can
// instantiate ("drops[1]"), through nested structs and lists of them.
struct WiringVisitor {
    ComponentWiring& wiring;
    std::string prefix;
    template <class T> void field(std::string_view name, T& value) { Walk(prefix + std::string(name), value); }
    template <class T> void ref(std::string_view name, T& value, RefNeed need = RefNeed::Optional) {
        if (need == RefNeed::Required && !value) wiring.missing.push_back(prefix + std::string(name));
    }
    template <class M> void action(std::string_view, M) {}

    template <class T> void Walk(const std::string& path, T& value) {
        if constexpr (std::is_same_v<T, ObjectTemplate>) {
            if (value.Valid()) wiring.templates.push_back({path, &value});
        } else if constexpr (IsVector<T>::value) {
            for (std::size_t i = 0; i < value.size(); ++i)
                Walk(path + "[" + std::to_string(i) + "]", value[i]);
        } else if constexpr (requires(WiringVisitor& v) { value.describe(v); }) {
            WiringVisitor sub{wiring, path + "."};
            value.describe(sub);
        }
    }
};

template <class A> constexpr ActionArg::Kind ArgKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, std::string>) return ActionArg::Kind::Text;
    else if constexpr (std::is_same_v<D, bool>) return ActionArg::Kind::Bool;
    else if constexpr (std::is_same_v<D, float>) return ActionArg::Kind::Float;
    else if constexpr (std::is_same_v<D, int>) return ActionArg::Kind::Int;
    else static_assert(sizeof(D) == 0, "a bindable operation takes no argument or one text, bool, float or int");
}

template <class A> decltype(auto) ArgValue(const ActionArg& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, std::string>) return (a.text);
    else if constexpr (std::is_same_v<D, bool>) return a.boolean;
    else if constexpr (std::is_same_v<D, float>) return a.number;
    else return a.integer;
}

template <class T>
struct ActionVisitor {
    std::vector<ActionInfo>& actions;
    template <class F> void field(std::string_view, F&) {}
    template <class F> void ref(std::string_view, F&, RefNeed = RefNeed::Optional) {}
    template <class C>
    void action(std::string_view name, void (C::*method)()) {
        actions.push_back({std::string(name), ActionArg::Kind::None,
                           [method](Component& c, const ActionArg&) { (static_cast<C&>(static_cast<T&>(c)).*method)(); }});
    }
    template <class C, class A>
    void action(std::string_view name, void (C::*method)(A)) {
        actions.push_back({std::string(name), ArgKindOf<A>(), [method](Component& c, const ActionArg& a) {
                               (static_cast<C&>(static_cast<T&>(c)).*method)(ArgValue<A>(a));
                           }});
    }
};

}  // namespace detail

struct ComponentType {
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    void (*load)(Component&, FieldReader&) = nullptr;
    bool (*isInstance)(const Component&) = nullptr;
    // Appends the Required references the component leaves unset and the
    // templates it names.
    void (*wiring)(Component&, ComponentWiring&) = nullptr;
    std::vector<std::string> fields;
    std::vector<ActionInfo> actions;

    const ActionInfo* FindAction(std::string_view action) const {
        for (const auto& a : actions)
            if (a.name == action) return &a;
        return nullptr;
    }
};

class ComponentRegistry {
public:
    // Registers T under `name`. T needs a default constructor and describe.
    template <class T>
    const ComponentType& Add(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        type->load = [](Component& c, FieldReader& r) {
            detail::LoadVisitor v{r};
            static_cast<T&>(c).describe(v);
        };
        type->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        type->wiring = [](Component& c, ComponentWiring& wiring) {
            detail::WiringVisitor v{wiring, {}};
            static_cast<T&>(c).describe(v);
        };
        {
            T probe;  // describe needs an instance to name its members
            detail::FieldNameVisitor names{type->fields};
            probe.describe(names);
            detail::ActionVisitor<T> actions{type->actions};
            probe.describe(actions);
        }
        return Insert(std::type_index(typeid(T)), std::move(type));
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(const Component& c) const;
    // A new component of the named type, with its registered name set; nullptr
    // for an unknown name.
    std::unique_ptr<Component> Create(std::string_view name) const;
    std::vector<std::string_view> Names() const;

    // Calls a bound operation by name; false when there is no such operation or
    // the argument kind does not match.
    bool Invoke(Component& c, std::string_view action, const ActionArg& arg = {}) const;

private:
    const ComponentType& Insert(std::type_index id, std::unique_ptr<ComponentType> type);
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::string_view, const ComponentType*> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

}  // namespace engine
