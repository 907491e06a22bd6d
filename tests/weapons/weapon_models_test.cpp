// The guns as the levels build them: hidden until taken, reloaded by the end
// of their reload animation, flashing for a few frames on a shot.
#include <gtest/gtest.h>

#include <string>

#include "content/weapon_models.h"
#include "weapon_fixture.h"

namespace {

class WeaponModelsTest : public WeaponFixture {};

TEST_F(WeaponModelsTest, EveryBuiltGunReloadsByItsAnimationAndFlashesOnAShot) {
    using weapon_models::Gun;
    for (Gun kind : {Gun::Pistol01, Gun::M16, Gun::Mp5, Gun::RiflePremium, Gun::Shotgun}) {
        SCOPED_TRACE(std::string(weapon_models::GunName(kind)));
        WeaponBase& gun = weapon_models::BuildGun(*camera, kind, ammo);
        EXPECT_FALSE(gun.Object().ActiveSelf());
        engine::SceneObject* flash = gun.Object().FindChild("Model/Muzzle Flash");
        ASSERT_NE(flash, nullptr);

        row.inventory->AddItem(ammo);
        manager->EquipWeapon(&gun);
        engine.Run(60, kDt);
        manager->ShootCurrentWeapon();  // empty: reloads
        ASSERT_GT(gun.currentAmmo, 0);
        EXPECT_TRUE(gun.reloadingAmmo);
        engine.Run(int(3.0f / kDt), kDt);
        EXPECT_FALSE(gun.reloadingAmmo) << "the reload clip's end readies the gun";

        const int before = DamageDealt();
        manager->ShootCurrentWeapon();
        engine.Step(kDt);
        EXPECT_GT(flash->GetTransform().LocalScale().x, 0);
        engine.Run(10, kDt);
        EXPECT_EQ(flash->GetTransform().LocalScale(), engine::VectorZero());
        EXPECT_GT(DamageDealt(), before);
        EXPECT_FALSE(gun.shotClips.empty());
        EXPECT_NE(gun.reloadingClip, nullptr);
        EXPECT_NE(gun.noAmmo, nullptr);
    }
}

}  // namespace
