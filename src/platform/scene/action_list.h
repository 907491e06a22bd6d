// ActionList: public operations of components bound by scene data, called
// later in order (a button's click actions, a trigger's actions, animation
// events). A bound action whose target has been destroyed does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/handle.h"

namespace engine {

class Component;

// The argument of a bindable operation: none, or one text, bool, float or int.
struct ActionArg {
    enum class Kind { None, Text, Bool, Float, Int };
    Kind kind = Kind::None;
    std::string text;
    bool boolean = false;
    float number = 0;
    int integer = 0;

    static ActionArg Of(bool b) { ActionArg a; a.kind = Kind::Bool; a.boolean = b; return a; }
    static ActionArg Of(float f) { ActionArg a; a.kind = Kind::Float; a.number = f; return a; }
};

std::string_view ActionArgKindName(ActionArg::Kind kind);

// One bindable operation of a component type.
struct ActionInfo {
    std::string name;
    ActionArg::Kind argKind = ActionArg::Kind::None;
    std::function<void(Component&, const ActionArg&)> call;
};

class ActionList {
public:
    // `dynamic`: the argument is left open in the scene and comes from the
    // control that invokes the list (a toggle's new state, a slider's value).
    void Add(Component& target, const ActionInfo& action, ActionArg arg, bool dynamic = false) {
        Append({Ref<Component>(&target), &action, std::move(arg), {}, dynamic});
    }
    // An action wired by code.
    void Add(std::function<void()> callback) { Append({{}, nullptr, {}, std::move(callback)}); }
    void Clear() { bound_.reset(); }
    std::size_t Size() const { return bound_ ? bound_->size() : 0; }
    bool Empty() const { return Size() == 0; }

    // Calls every action in order; one whose target is gone is skipped. Open
    // arguments get `value` when it is of their kind, else their default.
    void Invoke() const { Invoke(ActionArg{}); }
    void Invoke(const ActionArg& value) const;

private:
    struct Bound {
        Ref<Component> target;
        const ActionInfo* action;  // owned by the registry, lives for the run
        ActionArg arg;
        std::function<void()> callback;
        bool dynamic = false;
    };
    // Copy-on-write, like Event: invoking holds the list it began with, so an
    // action that destroys the list's owner (or edits the list) is safe, and
    // invoking allocates nothing.
    void Append(Bound b) {
        auto next = bound_ ? std::make_shared<std::vector<Bound>>(*bound_) : std::make_shared<std::vector<Bound>>();
        next->push_back(std::move(b));
        bound_ = std::move(next);
    }
    std::shared_ptr<const std::vector<Bound>> bound_;
};

}  // namespace engine
