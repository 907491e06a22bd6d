/*
 * Hands out and recycles the slots behind every Ref, reusing the most recently freed index before
 * growing the table.
 */
#include "platform/scene/handle.h"

namespace engine::detail {

std::uint32_t HandleTable::Acquire(Handled* target) {
    if (slots_.empty()) slots_.push_back({});  // index 0 stays unused
    if (!free_.empty()) {
        std::uint32_t index = free_.back();
        free_.pop_back();
        // Release already bumped this slot's generation, so Refs to its former target no longer
        // match.
        slots_[index].target = target;
        return index;
    }
    slots_.push_back({target, 1});
    return std::uint32_t(slots_.size() - 1);
}

void HandleTable::Release(std::uint32_t index) {
    HandleSlot& s = slots_[index];
    s.target = nullptr;
    if (++s.generation == 0) s.generation = 1;  // 0 means "never set"
    free_.push_back(index);
}

}  // namespace engine::detail
