// Item_Generic: any other item lying in the level (a medical kit): using it adds its
// item to the inventory and deactivates its object. A component on the
// pick-up object, used through the interaction controller.
#pragma once

#include <memory>

#include "items/interactive_base.h"
#include "items/item.h"

class Item_Generic : public InteractiveBase {
public:
    std::shared_ptr<Item> item;

    // Refused (the object stays) while the inventory is full.
    void OnInteract() override;

    template <class V> void describe(V& v) { v.field("item", item); }
};
