// The guns of a real level in the player's hands, with their own clips:
// taking up the level's other gun in the middle of a reload, and switching
// back, leaves a gun that fires.
#include <gtest/gtest.h>

#include "../bot/bot_fixture.h"
#include "content/weapon_models.h"
#include "items/inventory_system.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/scene_manager.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/mp5.h"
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
