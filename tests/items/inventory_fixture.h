// A row of inventory slots (icon, button and count text each) with the
// InventorySystem that fills them, built in code in a running Engine, and
// item kinds made on the spot. Shared by the item, weapon and life tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "items/inventory_system.h"
#include "items/item.h"
#include "items/ui_slot_item.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

inline std::shared_ptr<Item> MakeKind(std::string name, bool countable, int amount) {
    auto item = std::make_shared<Item>();
    item->name = name;
    item->iconItem = name + " Icon";
    item->quantitativeItem = countable;
    item->amount = amount;
    return item;
}

struct InventoryRow {
    static constexpr const char* kEmptySprite = "Empty Slot";

    explicit InventoryRow(engine::Engine& engine, int count = 6) {
        row = &engine.CreateObject("Inventory Row");
        inventory = &engine.CreateObject("Inventory").AddComponent<InventorySystem>();
        for (int i = 0; i < count; ++i) {
            engine::SceneObject& s = row->CreateChild("Slot " + std::to_string(i));
            s.AddComponent<engine::UiImage>().sprite = kEmptySprite;
            s.AddComponent<engine::Button>();
            UISlotItem& slot = s.AddComponent<UISlotItem>();
            slot.defaultSprite = kEmptySprite;
            slot.amount_UI = &s.CreateChild("Amount").AddComponent<engine::UiText>();
            slots.push_back(&slot);
            inventory->slot.emplace_back(&s);
        }
    }
    UISlotItem& Slot(int i) const { return *slots[std::size_t(i)]; }
    const std::string& Sprite(int i) const { return Slot(i).Object().GetComponent<engine::UiImage>()->sprite; }
    engine::UiText& Count(int i) const { return *Slot(i).amount_UI.Get(); }
    bool CountShown(int i) const { return Count(i).Object().ActiveSelf(); }
    // The slots' array indices in the order the row displays them.
    std::vector<int> DisplayOrder() const {
        std::vector<int> order;
        for (const auto& child : row->Children())
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (&slots[i]->Object() == child.get()) order.push_back(int(i));
        return order;
    }

    engine::SceneObject* row = nullptr;
    InventorySystem* inventory = nullptr;
    std::vector<UISlotItem*> slots;
};
