/*
 * Stores component types and finds them by registered name or by C++ class. Insert fills both
 * maps. Create and Invoke begin with a Find and answer an unknown type with nullptr or false.
 */
#include "platform/scene/registry.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine {

const ComponentType& ComponentRegistry::Insert(std::type_index id, std::unique_ptr<ComponentType> type) {
    if (byName_.count(type->name)) LogWarning("component type '", type->name, "' registered twice; the last wins");
    const ComponentType* t = type.get();
    types_.push_back(std::move(type));
    // The key views the name inside the heap-held type, so a type must stay in types_ even after a
    // later registration replaces it.
    byName_[t->name] = t;
    byType_[id] = t;
    return *t;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(const Component& c) const {
    // typeid gives the exact class, so an unregistered subclass of a registered type is not found.
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    const ComponentType* t = Find(name);
    if (!t) return nullptr;
    std::unique_ptr<Component> c = t->create();
    c->typeName_ = t->name;
    return c;
}

std::vector<std::string_view> ComponentRegistry::Names() const {
    std::vector<std::string_view> names;
    for (const auto& t : types_) names.push_back(t->name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool ComponentRegistry::Invoke(Component& c, std::string_view action, const ActionArg& arg) const {
    const ComponentType* t = Find(c);
    if (!t) return false;
    const ActionInfo* a = t->FindAction(action);
    // Kinds must match exactly: an Int argument for a Float operation is refused, not converted.
    if (!a || a->argKind != arg.kind) return false;
    a->call(c, arg);
    return true;
}

}  // namespace engine
