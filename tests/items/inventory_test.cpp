// The inventory and its slots, filled through the world pick-ups: capacity,
// counting, consumption, and the fill order against the display order.
#include <gtest/gtest.h>

#include <algorithm>

#include "inventory_fixture.h"
#include "items/item_behaviour.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/physics/box_collider.h"

namespace {

// Items reach a row of six slots either through pick-ups placed in the world or by direct calls on
// the inventory, and the tests compare three views of the result: the list of held kinds, the
// slots by array index, and the order in which the row shows them. The engine is stepped once
// before each test so that the slots have started. An item kind is identified by its shared
// pointer, so pick-ups that share a pointer are of the same kind.
class InventoryTest : public testing::Test {
protected:
    void SetUp() override { engine.Step(1.0f / 60); }  // the slots start: counts hidden

    // Works for any component with an item field. The pick-up is only placed, and the caller
    // decides when to interact with it.
    template <class PickUp> PickUp& Place(const std::shared_ptr<Item>& item) {
        PickUp& p = engine.CreateObject(item->name + " pick-up").AddComponent<PickUp>();
        p.item = item;
        return p;
    }
    // Compares pointers and not names: two kinds made with the same name would be counted apart.
    long Listed(const std::shared_ptr<Item>& item) const {
        return std::count(row.inventory->inventory.begin(), row.inventory->inventory.end(), item);
    }

    engine::Engine engine;
    // Must be declared after the engine, because members are built in order and the row creates
    // its objects in that engine.
    InventoryRow row{engine};
    std::shared_ptr<Item> ammo = MakeKind("Pistol Ammo", true, 10);
};

TEST_F(InventoryTest, SixKindsFillTheRowAndAFullInventoryRefusesEvenAHeldCountableKind) {
    Item_Bullets& firstAmmo = Place<Item_Bullets>(ammo);
    firstAmmo.Interact();
    EXPECT_FALSE(firstAmmo.Object().ActiveSelf());
    // Five uncountable kinds and the ammunition take all six slots.
    for (int i = 1; i < 6; ++i) Place<Item_Generic>(MakeKind("Kind " + std::to_string(i), false, 1)).Interact();
    ASSERT_EQ(row.inventory->inventory.size(), 6u);
    EXPECT_EQ(row.Sprite(0), "Pistol Ammo Icon");
    // Starts at 1 because slot 0 holds the countable ammunition, which does show a count.
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(row.Sprite(i), "Kind " + std::to_string(i) + " Icon");
        EXPECT_FALSE(row.CountShown(i)) << "uncountable kinds show no count";
    }

    Item_Generic& seventh = Place<Item_Generic>(MakeKind("Seventh", false, 1));
    seventh.Interact();
    // Slot 0 could have taken these ten more, but a full inventory refuses before that is
    // considered, so the amount stays at 10.
    Item_Bullets& moreAmmo = Place<Item_Bullets>(ammo);
    moreAmmo.Interact();
    EXPECT_TRUE(seventh.Object().ActiveSelf());
    EXPECT_TRUE(moreAmmo.Object().ActiveSelf());
    EXPECT_EQ(row.inventory->inventory.size(), 6u);
    EXPECT_EQ(row.Slot(0).amount, 10);
}

TEST_F(InventoryTest, CountableKindsAddUpInOneSlotAndUncountableOnesTakeASlotEach) {
    Place<Item_Bullets>(ammo).Interact();
    EXPECT_TRUE(row.CountShown(0));
    // The second pick-up is of the same kind: 10 and 10 make 20 in slot 0, and the list still
    // names the kind once.
    Place<Item_Bullets>(ammo).Interact();
    EXPECT_EQ(Listed(ammo), 1);
    EXPECT_EQ(row.Slot(0).amount, 20);
    EXPECT_EQ(row.Count(0).Text(), "20");
    EXPECT_EQ(row.Slot(1).item, nullptr);

    auto key = MakeKind("Key", false, 1);
    Place<Item_Generic>(key).Interact();
    Place<Item_Generic>(key).Interact();
    // An uncountable kind is listed once for each one held, unlike the ammunition above.
    EXPECT_EQ(Listed(key), 2);
    EXPECT_EQ(row.Slot(1).item, key);
    EXPECT_EQ(row.Slot(2).item, key);
}

TEST_F(InventoryTest, ConsumingASlotEmptiesItMovesItToTheEndAndTheNextKindRefillsIt) {
    auto medkit = MakeKind("Medkit", true, 1);
    auto rifleAmmo = MakeKind("Rifle Ammo", true, 30);
    row.inventory->AddItem(ammo);
    row.inventory->AddItem(medkit);
    row.inventory->AddItem(rifleAmmo);

    // Takes part of the ten: 6 are left, so the kind keeps its slot and its place in the list.
    row.inventory->RemoveAmount(ammo, 4);
    EXPECT_EQ(row.Count(0).Text(), "6");
    EXPECT_EQ(Listed(ammo), 1);

    // Exactly what the middle slot holds: the kind goes, and the empty slots
    // are shown after the held ones, in array order.
    row.inventory->RemoveAmount(medkit, 1);
    EXPECT_EQ(Listed(medkit), 0);
    EXPECT_EQ(row.Slot(1).item, nullptr);
    EXPECT_EQ(row.Slot(1).amount, 0);
    EXPECT_EQ(row.Sprite(1), InventoryRow::kEmptySprite);
    EXPECT_EQ(row.Count(1).Text(), "");
    EXPECT_FALSE(row.CountShown(1));
    EXPECT_EQ(row.DisplayOrder(), (std::vector<int>{0, 2, 1, 3, 4, 5}));

    // The fill order is the array order: the new kind goes into slot 1, which
    // the row now shows after the others; slot 3 stays free.
    auto flare = MakeKind("Flare", true, 2);
    row.inventory->AddItem(flare);
    EXPECT_EQ(row.Slot(1).item, flare);
    EXPECT_EQ(row.Slot(1).amount, 2);
    // Adding does not sort the row again, so the refilled slot 1 stays behind slot 2.
    EXPECT_EQ(row.DisplayOrder(), (std::vector<int>{0, 2, 1, 3, 4, 5}));
    EXPECT_EQ(row.Slot(3).item, nullptr);

    // Unknown kinds change nothing.
    row.inventory->RemoveAmount(medkit, 1);
    // The medical kit is no longer listed, so neither call finds anything. The three kinds left
    // are the two ammunitions and the flare.
    row.inventory->RemoveItem(medkit);
    EXPECT_EQ(row.inventory->inventory.size(), 3u);
}

TEST_F(InventoryTest, RemoveItemTakesOneOccurrenceAndItsFirstSlot) {
    auto key = MakeKind("Key", false, 1);
    row.inventory->AddItem(key);
    row.inventory->AddItem(ammo);
    row.inventory->AddItem(key);
    // The key sits in slots 0 and 2. The first one goes, and slot 0 is shown behind slots 1 and 2,
    // which are still held.
    row.inventory->RemoveItem(key);
    EXPECT_EQ(Listed(key), 1);
    EXPECT_EQ(row.Slot(0).item, nullptr);
    EXPECT_EQ(row.Slot(2).item, key);
    EXPECT_EQ(row.DisplayOrder(), (std::vector<int>{1, 2, 0, 3, 4, 5}));
}

TEST_F(InventoryTest, InAFullRowTheRefilledMiddleSlotIsShownLast) {
    std::vector<std::shared_ptr<Item>> kinds;
    for (int i = 0; i < 6; ++i) kinds.push_back(MakeKind("Kind " + std::to_string(i), true, 1));
    for (const auto& k : kinds) row.inventory->AddItem(k);
    // Each kind holds 1, so this empties slot 2. No other slot is free, so it moves to the very
    // end of the display.
    row.inventory->RemoveAmount(kinds[2], 1);
    EXPECT_EQ(row.DisplayOrder(), (std::vector<int>{0, 1, 3, 4, 5, 2}));
    EXPECT_FALSE(row.inventory->IsFull());
    Item_Generic& pickUp = Place<Item_Generic>(MakeKind("New", false, 1));
    pickUp.Interact();
    EXPECT_FALSE(pickUp.Object().ActiveSelf());
    // The new item lands in array slot 2, the only free one, although the row shows that slot
    // last.
    EXPECT_EQ(row.Slot(2).item, pickUp.item);
    EXPECT_EQ(row.DisplayOrder(), (std::vector<int>{0, 1, 3, 4, 5, 2}));
}

TEST_F(InventoryTest, AWorldItemStaysToPlayItsSoundButCanBeTakenOnlyOnce) {
    engine::SceneObject& o = engine.CreateObject("Medkit pick-up");
    o.AddComponent<engine::BoxCollider>();
    auto& sound = o.AddComponent<engine::AudioSource>();
    // Without this the sound could start by itself, and the check that it plays would prove
    // nothing about the pick-up.
    sound.playOnAwake = false;
    sound.clip = engine::AudioSynth::Tone("pick", {});
    engine::SceneObject& model = o.CreateChild("Model");
    auto& pickUp = o.AddComponent<ItemBehaviour>();
    pickUp.item = MakeKind("Medkit", true, 1);
    pickUp.mesh = &model;

    pickUp.Interact();
    // The object has to stay active for its sound to be heard, so the model is hidden and the
    // collider switched off instead.
    EXPECT_TRUE(o.ActiveSelf());
    EXPECT_FALSE(model.ActiveSelf());
    EXPECT_FALSE(o.GetComponent<engine::BoxCollider>()->Enabled());
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(row.Slot(0).item, pickUp.item);

    // Refused when full: model, collider and sound as they were.
    InventoryRow full(engine, 1);
    full.inventory->AddItem(ammo);
    engine::SceneObject& other = engine.CreateObject("Other pick-up");
    other.AddComponent<engine::BoxCollider>();
    auto& otherPickUp = other.AddComponent<ItemBehaviour>();
    otherPickUp.item = pickUp.item;
    otherPickUp.mesh = &other.CreateChild("Model");
    otherPickUp.Interact();
    EXPECT_TRUE(otherPickUp.mesh->ActiveSelf());
    EXPECT_TRUE(other.GetComponent<engine::BoxCollider>()->Enabled());
}

}  // namespace
