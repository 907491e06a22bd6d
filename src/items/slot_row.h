// SlotRow: lays its children out in one row, left to right in their sibling
// (display) order, so that moving a child last among its siblings (the
// inventory's OrganizeSlots moves the empty slots there) moves it to the end
// of the row on screen. On the inventory's row object; it places the
// children's RectLayouts in every late step, after anything that reordered
// them that frame.
#pragma once

#include "platform/scene/component.h"

class SlotRow : public engine::Component {
public:
    // Reference px from the row's anchors to the first child's pivot, and
    // from each child's pivot to the next (a spacing under a child's width
    // overlaps them).
    float first = 35;
    float spacing = 70;

    // Places every child now.
    void Arrange();

    template <class V> void describe(V& v) {
        v.field("first", first);
        v.field("spacing", spacing);
    }

protected:
    void OnStart() override { Arrange(); }
    void OnLateUpdate() override { Arrange(); }
};
