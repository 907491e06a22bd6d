// The guns of a real level in the player's hands, with their own clips:
// taking up the level's other gun in the middle of a reload, and switching
// back, leaves a gun that fires.
#include <gtest/gtest.h>

#include "../bot/bot_fixture.h"
#include "content/weapon_models.h"
#include "items/inventory_system.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/input/virtual_input.h"
#include "platform/scene/scene_manager.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/m16.h"
#include "weapons/mp5.h"
#include "weapons/rifle_premium.h"
#include "weapons/shotgun.h"
#include "weapons/weapon_manager.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60;

class GunsInPlayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.engine.Scenes().Load("Pipe Dreams"));
        game.engine.Run(2);
        weapons = WeaponManager::_instance.Get();
        inventory = InventorySystem::_instance.Get();
        mp5 = weapons->Object().FindChild("Mp5")->GetComponent<Mp5>();
        shotgun = weapons->Object().FindChild("Shotgun")->GetComponent<Shotgun>();
        ASSERT_TRUE(weapons && inventory && mp5 && shotgun);
    }
    // The level's pick-up of `gun`, used as the player uses it.
    void PickUp(WeaponBase& gun) {
        std::vector<GetWeaponTrigger*> pickUps;
        for (const auto& root : game.engine.Roots()) root->GetComponentsInChildren<GetWeaponTrigger>(pickUps);
        for (GetWeaponTrigger* p : pickUps)
            if (p->weapon.Get() == &gun) return p->Interact();
        FAIL() << "no pick-up for " << gun.Object().Name();
    }
    // Shots fired holding the trigger for `frames` frames.
    int Fire(WeaponBase& gun, int frames) {
        const int before = gun.currentAmmo;
        for (int i = 0; i < frames; ++i) {
            game.engine.Step(kDt);
            weapons->ShootCurrentWeapon();
        }
        return before - gun.currentAmmo;
    }

    BotGame game{9};
    WeaponManager* weapons = nullptr;
    InventorySystem* inventory = nullptr;
    Mp5* mp5 = nullptr;
    Shotgun* shotgun = nullptr;
};

TEST_F(GunsInPlayTest, AGunHiddenDuringItsReloadFiresOnceBackInHand) {
    PickUp(*mp5);
    ASSERT_EQ(weapons->currentWeapon.Get(), mp5);
    inventory->AddItem(mp5->bulletObject);
    inventory->AddItem(shotgun->bulletObject);
    game.engine.Run(10);
    weapons->ShootCurrentWeapon();  // empty: the trigger reloads
    ASSERT_TRUE(mp5->reloadingAmmo);
    const int loaded = mp5->currentAmmo;
    ASSERT_GT(loaded, 0);

    // A quarter of a second into the reload the shotgun is taken up; the
    // shotgun is loaded and fired, and the Mp5 taken back.
    game.engine.Run(15);
    ASSERT_TRUE(mp5->reloadingAmmo);
    PickUp(*shotgun);
    ASSERT_EQ(weapons->currentWeapon.Get(), shotgun);
    EXPECT_FALSE(mp5->Object().ActiveSelf());
    EXPECT_EQ(mp5->currentAmmo, loaded) << "the reload is done, with what it had taken";
    game.engine.Run(60);  // past its fire-rate time
    weapons->ShootCurrentWeapon();  // empty: reloads
    EXPECT_TRUE(shotgun->reloadingAmmo);
    game.engine.Run(int(3.0f / kDt));
    EXPECT_EQ(Fire(*shotgun, 1), 1);
    weapons->SwitchWeapon();
    ASSERT_EQ(weapons->currentWeapon.Get(), mp5);
    ASSERT_NE(weapons->switchWeapon_AudioS->clip, nullptr);
    EXPECT_EQ(weapons->switchWeapon_AudioS->clip->Name(), weapon_models::kSwitchSound);
    EXPECT_TRUE(weapons->switchWeapon_AudioS->IsPlaying()) << "the switch is heard";

    // It fires, switches away and reloads again.
    game.engine.Run(10);
    EXPECT_FALSE(mp5->reloadingAmmo);
    EXPECT_GE(Fire(*mp5, 60), 10) << "one shot per 0.07 s";
    const int left = mp5->currentAmmo;
    weapons->ReloadCurrentWeapon();
    EXPECT_TRUE(mp5->reloadingAmmo);
    EXPECT_GT(mp5->currentAmmo, left);
    game.engine.Run(int(3.0f / kDt));
    EXPECT_FALSE(mp5->reloadingAmmo) << "the reload clip's end readies it";
    weapons->SwitchWeapon();
    EXPECT_EQ(weapons->currentWeapon.Get(), shotgun);
}

}  // namespace

// A held trigger through the gameplay controls, as the fire key holds it:
// each automatic gun of the levels fires once per fireRateTime at any frame
// rate. (A timer started afresh at each shot loses the part of a frame by
// which the shot came late: at 30 Hz the M16's 0.1 s became 0.133 s and the
// Mp5's 0.07 s became 0.1 s.)
TEST(HeldTriggerTest, EachAutomaticGunKeepsItsFireRateAtEveryFrameRate) {
    struct Case {
        const char* level;
        const char* gun;
    };
    const Case cases[] = {{"Habitable Zone", "M16"}, {"Habitable Zone", "RiflePremium"},
                          {"Pipe Dreams", "Mp5"}, {"Pipe Dreams", "Shotgun"}};
    const float kHeld = 3.0f;  // s of game time
    for (const Case& c : cases)
        for (const float hz : {30.0f, 60.0f, 144.0f, 360.0f}) {
            SCOPED_TRACE(std::string(c.gun) + " at " + std::to_string(int(hz)) + " Hz");
            BotGame game{3};
            ASSERT_TRUE(game.engine.Scenes().Load(c.level));
            game.engine.Run(2);
            WeaponManager* weapons = WeaponManager::_instance.Get();
            ASSERT_NE(weapons, nullptr);
            SceneObject* object = weapons->Object().FindChild(c.gun);
            WeaponBase* gun = object ? object->GetComponent<WeaponBase>() : nullptr;
            ASSERT_NE(gun, nullptr);
            weapons->EquipWeapon(gun);
            // A magazine that outlasts the test, and the gun ready in hand.
            gun->currentAmmo = 1000;
            gun->reloadingAmmo = false;
            game.engine.Run(int(hz), 1.0f / hz);
            const int before = gun->currentAmmo;
            VirtualInput::Get().SetVirtualButton("Fire", true);
            const int frames = int(std::lround(kHeld * hz));
            game.engine.Run(frames, 1.0f / hz);
            VirtualInput::Get().SetVirtualButton("Fire", false);
            game.engine.Run(1, 1.0f / hz);
            // The first shot at the press, then one per fireRateTime.
            const float expected = 1 + kHeld / gun->fireRateTime;
            EXPECT_NEAR(before - gun->currentAmmo, expected, 1.0f);
        }
}
