/*
 * Pairs each component class with the string that scene files use for it. InteractiveBase is
 * absent because it is abstract and cannot be made by itself; its derived pick-ups are listed
 * instead.
 */
#include "items/register_items.h"

#include "items/air_drop_controller.h"
#include "items/interact_controller.h"
#include "items/inventory_system.h"
#include "items/item_behaviour.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/plane_behaviour.h"
#include "items/slot_row.h"
#include "items/trigger_event_tag.h"
#include "items/ui_slot_item.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

void RegisterItemComponents(engine::ComponentRegistry& registry) {
    // The strings are independent of the class names: a class can be renamed without touching
    // scene files as long as its string stays.
    registry.Add<UISlotItem>("UISlotItem");
    registry.Add<InventorySystem>("InventorySystem");
    registry.Add<ItemBehaviour>("ItemBehaviour");
    registry.Add<Item_Bullets>("Item_Bullets");
    registry.Add<Item_Generic>("Item_Generic");
    registry.Add<InteractController>("InteractController");
    registry.Add<Trigger_Event_Tag>("Trigger_Event_Tag");
    registry.Add<AirDropController>("AirDropController");
    registry.Add<PlaneBehaviour>("PlaneBehaviour");
    registry.Add<SlotRow>("SlotRow");
}
