/*
 * Names argument kinds and runs bound actions in the order they were added, choosing the argument
 * for each.
 */
#include "platform/scene/action_list.h"

#include "platform/scene/component.h"

namespace engine {

std::string_view ActionArgKindName(ActionArg::Kind kind) {
    switch (kind) {
        case ActionArg::Kind::None: return "none";
        case ActionArg::Kind::Text: return "text";
        case ActionArg::Kind::Bool: return "bool";
        case ActionArg::Kind::Float: return "float";
        case ActionArg::Kind::Int: return "int";
    }
    return "?";
}

void ActionList::Invoke(const ActionArg& value) const {
    // This copy of the pointer keeps the vector alive: an action added during the loop first runs
    // at the next Invoke.
    std::shared_ptr<const std::vector<Bound>> actions = bound_;
    if (!actions) return;
    for (const Bound& b : *actions) {
        if (b.callback) {
            b.callback();
        } else if (Component* c = b.target.Get()) {
            // Kinds are not converted: an open Float argument given a Bool keeps b.arg.
            bool useValue = b.dynamic && value.kind == b.action->argKind;
            b.action->call(*c, useValue ? value : b.arg);
        }
    }
}

}  // namespace engine
