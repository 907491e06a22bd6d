// UISlotItem: one interface slot of the inventory: shows one item kind's
// icon and, for countable kinds, how many are held (the count lives here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "items/item.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Button;
class UiImage;
class UiText;
}  // namespace engine

class UISlotItem : public engine::Component {
public:
    std::shared_ptr<Item> item;                // the kind held here; none when empty
    engine::Ref<engine::UiImage> ui_ImageItem;  // the image on this object, at creation
    std::string defaultSprite;                 // the empty slot's picture
    std::int32_t amount = 0;
    engine::Ref<engine::UiText> amount_UI;
    engine::Ref<engine::Button> myButton;      // the button on this object, at creation

    void SetItem(std::shared_ptr<Item> newItem, std::int32_t newAmount);
    void ClearSlot();
    void SelectSlot() {}  // selecting a slot does nothing
    // Shows `amount` on the slot's text.
    void ShowAmount();

    template <class V> void describe(V& v) {
        v.field("item", item);
        v.field("defaultSprite", defaultSprite);
        v.field("amount", amount);
        engine::RequiredRef(v, "amount_UI", amount_UI);
        v.action("SelectSlot", &UISlotItem::SelectSlot);
    }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void SetAmountVisible(bool visible);
};
