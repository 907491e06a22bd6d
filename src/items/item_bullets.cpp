#include "items/item_bullets.h"

#include "audio/interface_sounds.h"
#include "items/inventory_system.h"

void Item_Bullets::OnInteract() {
    InventorySystem* inventory = InventorySystem::_instance.Get();
    if (!inventory || !inventory->TryAddItem(item)) return;
    Object().SetActive(false);
    interface_sounds::Play(interface_sounds::kPickUp);  // its object is gone: a 2D one-shot
}
