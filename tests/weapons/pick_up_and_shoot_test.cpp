// One scene file, the real components end to end: the player picks up a
// pistol and its ammunition through the look ray, reloads, and shoots the
// creature until it runs for its escape.
#include <gtest/gtest.h>

#include <memory>

#include "../support/game_fixture.h"
#include "content/weapon_models.h"
#include "creature/gorvane_ai.h"
#include "creature/register_creature.h"
#include "items/interact_controller.h"
#include "items/inventory_system.h"
#include "items/item.h"
#include "items/ui_slot_item.h"
#include "items/register_items.h"
#include "platform/audio/audio_components.h"
#include "platform/scene/registry.h"
#include "platform/ui/ui_text.h"
#include "weapons/pistol01.h"
#include "weapons/register_weapons.h"
#include "weapons/weapon_manager.h"

namespace {

// Layers by index (content/layers.json): EnemyHitBox 7, Interactive 8, so the
// controller's mask is 1 << 8 and the pistol's 1 << 7.
constexpr const char* kScene = R"J({"objects": [
  {"name": "Player", "tag": "Player", "layer": "Player", "children": [
    {"name": "Camera", "tag": "MainCamera", "position": [0, 1.5, 0], "children": [
      {"name": "Pistol", "active": false, "components": [
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "Pistol01", "damage": 10, "range": 50, "fireRateTime": 0.2, "maxAmmo": 12,
         "inaccuracyDistance": 0.1, "bulletObject": "Scene Pistol Ammo", "layerMask": 128,
         "audioS": "Player/Camera/Pistol", "reloadingAmmo": false}]}]}]},
  {"name": "Interaction", "components": [{"type": "InteractController", "layerMask": 256,
                                          "interactIcon": "Icon"}]},
  {"name": "Icon", "active": false},
  {"name": "Inventory", "components": [{"type": "InventorySystem", "slot": ["Row/Slot 1", "Row/Slot 2"]}]},
  {"name": "Row", "children": [
    {"name": "Slot 1", "components": [{"type": "UiImage"}, {"type": "Button"},
      {"type": "UISlotItem", "defaultSprite": "Empty", "amount_UI": "Row/Slot 1/Count"}],
     "children": [{"name": "Count", "components": [{"type": "UiText"}]}]},
    {"name": "Slot 2", "components": [{"type": "UiImage"}, {"type": "Button"},
      {"type": "UISlotItem", "defaultSprite": "Empty", "amount_UI": "Row/Slot 2/Count"}],
     "children": [{"name": "Count", "components": [{"type": "UiText"}]}]}]},
  {"name": "Weapons", "components": [{"type": "AudioSource", "playOnAwake": false},
                                     {"type": "WeaponManager", "currentWeaponAmmo": "Ammo Count"}]},
  {"name": "Ammo Count", "components": [{"type": "UiText"}]},
  {"name": "Pistol Pick-up", "layer": "Interactive", "position": [0, 1.5, 2], "components": [
    {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "AudioSource", "playOnAwake": false},
    {"type": "GetWeaponTrigger", "weapon": "Player/Camera/Pistol"}]},
  {"name": "Ammo Pick-up", "layer": "Interactive", "position": [2, 1.5, 0], "components": [
    {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "Item_Bullets", "item": "Scene Pistol Ammo"}]},
  {"name": "Blocker"},
  {"name": "Creature", "position": [0, 0, -10], "components": [
    {"type": "GorvaneAI", "maxEnemyLife": 30, "nextLevelCollider": "Blocker"}],
   "children": [{"name": "Body", "layer": "EnemyHitBox", "position": [0, 1.5, 0], "components": [
     {"type": "BoxCollider", "size": [2, 2, 1]}]}]}
]})J";

// Plays one short game from scene text to the creature's flight, with the player's acts reduced to
// turning the camera, calling Interact and calling the weapon manager. The constructor registers
// the component types and the ammunition kind first, because the scene refers to both by string
// and needs them once it loads. From there each step feeds the next: one pick-up puts the pistol
// in hand, the other fills the inventory, the reload moves cartridges into the magazine, and the
// shots take the creature's life to 0.
class PickUpAndShootTest : public GameFixture {
protected:
    PickUpAndShootTest() {
        RegisterItemComponents(engine.Registry());
        RegisterWeaponComponents(engine.Registry());
        weapon_models::RegisterGunComponents(engine.Registry());
        RegisterCreatureComponents(engine.Registry());
        engine::RegisterAudioComponents(engine.Registry());
        // The scene uses this key twice, as the pistol's bulletObject and as the item of the
        // ammunition pick-up, so what the player collects is what the reload looks for. With 20
        // cartridges against a magazine of 12, the reload leaves a remainder to check.
        auto ammo = std::make_shared<Item>();
        ammo->name = "Pistol Ammo";
        ammo->quantitativeItem = true;
        ammo->amount = 20;
        Item::Register("Scene Pistol Ammo", ammo);
    }
    // Turns the camera about the vertical axis: 0 looks along +z, 90 along +x, 180 along -z. The
    // frame that follows lets the interaction controller act on the new direction before the
    // caller reads the icon or interacts.
    void Look(float yawDegrees) {
        Find("Player/Camera").GetTransform().SetRotation(engine::Euler(0, yawDegrees, 0));
        Frames(1);
    }
};

TEST_F(PickUpAndShootTest, ThePlayerArmsReloadsAndDrivesTheCreatureAway) {
    LoadScene("Range", kScene);
    Frames(1);
    InteractController& interaction = Get<InteractController>("Interaction");
    WeaponManager& weapons = Get<WeaponManager>("Weapons");
    GorvaneAI& creature = Get<GorvaneAI>("Creature");
    ASSERT_EQ(creature.currentEnemyLife, 30);

    // Reached through the controller's own reference, because the icon starts inactive and a
    // lookup by path does not return inactive objects.
    engine::SceneObject& icon = *interaction.interactIcon.Get();
    Look(0);  // the pistol pick-up, 2 m ahead
    EXPECT_TRUE(icon.ActiveSelf());
    interaction.Interact();
    // Looked up only now for the same reason: the pistol is inactive in the scene until the
    // pick-up equips it.
    Pistol01* pistol = engine.Find("Player/Camera/Pistol")->GetComponent<Pistol01>();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(weapons.currentWeapon.Get(), pistol);
    EXPECT_EQ(Get<engine::UiText>("Ammo Count").Text(), "0");

    Look(90);  // the ammunition, 2 m to the right
    interaction.Interact();
    EXPECT_EQ(engine.Find("Ammo Pick-up"), nullptr) << "taken: its object is deactivated";
    EXPECT_EQ(Get<InventorySystem>("Inventory").Slot(0)->amount, 20);

    Look(180);  // the creature, 10 m behind
    EXPECT_FALSE(icon.ActiveSelf());
    Frames(15);  // past the fire-rate time since the pistol came to hand
    weapons.ShootCurrentWeapon();  // empty: the trigger reloads
    // The magazine lacks 12 - 0 = 12 and the slot holds 20, so 12 move over and 8 stay.
    EXPECT_EQ(pistol->currentAmmo, 12);
    EXPECT_EQ(Get<InventorySystem>("Inventory").Slot(0)->amount, 8);
    // The scene's pistol has no animation player, so the test ends the reload itself; until then
    // the gun would not fire.
    pistol->FinishReloading();  // the reload animation's end

    // The pistol fires once per press, so each round waits out the fire rate, shoots and releases;
    // without the release the second and third calls would do nothing.
    for (int shot = 0; shot < 3; ++shot) {
        Frames(15);
        weapons.ShootCurrentWeapon();
        weapons.OnReleaseTrigger();
    }
    EXPECT_EQ(pistol->currentAmmo, 9);
    EXPECT_EQ(Get<engine::UiText>("Ammo Count").Text(), "9");
    // Three hits of 10 use up the life of 30 exactly, and at 0 the creature goes into its escape
    // state.
    EXPECT_EQ(creature.currentEnemyLife, 0);
    EXPECT_EQ(creature.currentEnemyState, EnemyState::LevelEscape);
    EXPECT_EQ(engine.Find("Blocker"), nullptr) << "the way to the next level is open";
}

}  // namespace
