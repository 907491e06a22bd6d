/*
 * Keeps the list of held items in step with the slots that show them. Adding raises the count of a
 * countable kind already held, or else lists the item and fills the first free slot. Removing
 * erases one list entry, clears its slot and regroups the row. Items are matched by pointer, not
 * by name.
 */
#include "items/inventory_system.h"

#include <algorithm>

#include "items/ui_slot_item.h"

UISlotItem* InventorySystem::Slot(std::size_t index) const {
    engine::SceneObject* o = index < slot.size() ? slot[index].Get() : nullptr;
    return o ? o->GetComponent<UISlotItem>() : nullptr;
}

UISlotItem* InventorySystem::FirstSlotWith(const Item* item) const {
    for (std::size_t i = 0; i < slot.size(); ++i)
        if (UISlotItem* s = Slot(i); s && s->item.get() == item) return s;
    return nullptr;
}

bool InventorySystem::Contains(const std::shared_ptr<Item>& item) const {
    return std::find(inventory.begin(), inventory.end(), item) != inventory.end();
}

void InventorySystem::EraseFirst(const std::shared_ptr<Item>& item) {
    auto it = std::find(inventory.begin(), inventory.end(), item);
    if (it != inventory.end()) inventory.erase(it);
}

void InventorySystem::AddItem(std::shared_ptr<Item> newItem) {
    if (!newItem) return;
    // An uncountable item held already falls through, so a second one gets its own list entry and
    // slot.
    if (Contains(newItem) && newItem->quantitativeItem) {
        if (UISlotItem* s = FirstSlotWith(newItem.get())) {
            s->amount += newItem->amount;
            s->ShowAmount();
        }
        return;
    }
    // Room for a kind per slot at the first pick-up: the list never grows in play.
    if (inventory.capacity() < slot.size()) inventory.reserve(slot.size());
    inventory.push_back(newItem);
    if (UISlotItem* free = FirstSlotWith(nullptr)) free->SetItem(newItem, newItem->amount);
}

bool InventorySystem::TryAddItem(const std::shared_ptr<Item>& newItem) {
    // AddItem does not test for room itself, so this check keeps items from being listed without a
    // slot.
    if (!newItem || IsFull()) return false;
    AddItem(newItem);
    return true;
}

void InventorySystem::RemoveAmount(const std::shared_ptr<Item>& item, std::int32_t value) {
    if (!Contains(item)) return;
    UISlotItem* s = FirstSlotWith(item.get());
    if (!s) return;
    s->amount -= value;
    // 12 less 5 leaves 7 and redraws the count; 3 less 5 gives -2 and empties the slot.
    if (s->amount > 0) {
        s->ShowAmount();
        return;
    }
    EraseFirst(item);
    s->ClearSlot();
    OrganizeSlots();
}

void InventorySystem::RemoveItem(const std::shared_ptr<Item>& item) {
    if (!Contains(item)) return;
    // The slot is found first: `item` may be the very list entry erased.
    UISlotItem* s = FirstSlotWith(item.get());
    EraseFirst(item);
    if (s) s->ClearSlot();
    OrganizeSlots();
}

// Empty slots are moved in array order, so A, B, C, D with B and D empty shows as A, C, B, D. The
// next item fills B, the first empty slot on display too.
void InventorySystem::OrganizeSlots() {
    // The display order changes; the array (fill) order never does.
    for (std::size_t i = 0; i < slot.size(); ++i)
        if (UISlotItem* s = Slot(i); s && !s->item) s->Object().SetAsLastSibling();
}
