/*
 * Keeps a slot's item, picture and count text together. The inventory changes the amount directly
 * and must then call ShowAmount, as nothing else redraws the text.
 */
#include "items/ui_slot_item.h"

#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

void UISlotItem::OnCreate() {
    ui_ImageItem = GetComponent<engine::UiImage>();
    myButton = GetComponent<engine::Button>();
    if (engine::Button* b = myButton.Get()) b->onClick.Add(engine::Bind(this, &UISlotItem::SelectSlot));
}

void UISlotItem::OnStart() { SetAmountVisible(false); }

void UISlotItem::SetAmountVisible(bool visible) {
    if (engine::UiText* t = amount_UI.Get()) t->Object().SetActive(visible);
}

void UISlotItem::ShowAmount() {
    if (engine::UiText* t = amount_UI.Get()) t->SetText(std::to_string(amount));
}

void UISlotItem::SetItem(std::shared_ptr<Item> newItem, std::int32_t newAmount) {
    item = std::move(newItem);
    if (engine::UiImage* image = ui_ImageItem.Get()) image->sprite = item ? item->iconItem : defaultSprite;
    if (item && item->quantitativeItem) {
        amount = newAmount;
        ShowAmount();
        SetAmountVisible(true);
    } else {
        SetAmountVisible(false);  // the stored amount is left as it was
    }
}

void UISlotItem::ClearSlot() {
    // A null item is what marks the slot as free to the inventory's search.
    item = nullptr;
    if (engine::UiImage* image = ui_ImageItem.Get()) image->sprite = defaultSprite;
    // SetItem leaves the amount alone for uncountable items, so without this reset one could
    // inherit the count of the stack held before.
    amount = 0;
    if (engine::UiText* t = amount_UI.Get()) t->SetText("");
    SetAmountVisible(false);
}
