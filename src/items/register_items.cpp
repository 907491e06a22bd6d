#include "items/register_items.h"

#include "items/inventory_system.h"
#include "items/ui_slot_item.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

void RegisterItemComponents(engine::ComponentRegistry& registry) {
    registry.Add<UISlotItem>("UISlotItem");
    registry.Add<InventorySystem>("InventorySystem");
}
