/*
 * Deactivates its object only after the inventory has accepted the item.
 */
#include "items/item_generic.h"

#include "items/inventory_system.h"

void Item_Generic::OnInteract() {
    InventorySystem* inventory = InventorySystem::_instance.Get();
    if (inventory && inventory->TryAddItem(item)) Object().SetActive(false);
}
