// InventorySystem: the player's inventory in a gameplay scene: the item kinds
// held, shown in a fixed row of slots (capacity = the number of slots). The
// counts live in the slots. One per scene, reached through _instance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "items/item.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class UISlotItem;

class InventorySystem : public engine::Component {
public:
    std::vector<std::shared_ptr<Item>> inventory;  // a kind is listed while it occupies a slot
    std::vector<engine::Ref<engine::SceneObject>> slot;  // each carries a UISlotItem; fill order
    static inline engine::Ref<InventorySystem> _instance{};

    void AddItem(std::shared_ptr<Item> newItem);
    // What every pick-up does: AddItem unless the inventory is full. A full
    // inventory refuses even a countable kind it already holds. False when
    // refused (or for no item).
    bool TryAddItem(const std::shared_ptr<Item>& newItem);
    void RemoveAmount(const std::shared_ptr<Item>& item, std::int32_t value);
    void RemoveItem(const std::shared_ptr<Item>& item);
    // Moves the empty slots to the end of the row as displayed.
    void OrganizeSlots();

    bool Contains(const std::shared_ptr<Item>& item) const;
    bool IsFull() const { return inventory.size() >= slot.size(); }
    UISlotItem* Slot(std::size_t index) const;
    // The first slot in array (fill) order holding `item`; with nullptr, the
    // first free slot. nullptr when there is none.
    UISlotItem* FirstSlotWith(const Item* item) const;

    template <class V> void describe(V& v) { v.field("slot", slot); }

protected:
    void OnCreate() override { _instance = this; }

private:
    void EraseFirst(const std::shared_ptr<Item>& item);
};
