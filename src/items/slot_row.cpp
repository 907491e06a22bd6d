/*
 * Spaces out the children that have a RectLayout, in sibling order.
 */
#include "items/slot_row.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"

void SlotRow::Arrange() {
    int place = 0;
    for (const auto& child : Object().Children()) {
        auto* layout = child->GetComponent<engine::RectLayout>();
        if (!layout) continue;
        // With 35 and 70 the places are 35, 105, 175; skipped children leave no gap.
        layout->anchoredPosition.x = first + spacing * float(place++);
    }
}
