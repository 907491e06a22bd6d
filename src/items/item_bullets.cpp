#include "items/item_bullets.h"

#include "items/inventory_system.h"

void Item_Bullets::OnInteract() {
    InventorySystem* inventory = InventorySystem::_instance.Get();
    if (inventory && inventory->TryAddItem(item)) Object().SetActive(false);
}
