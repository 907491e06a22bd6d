// The guns as the levels build them: hidden until taken, reloaded by the end
// of their reload animation, flashing for a few frames on a shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/weapon_models.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "weapon_fixture.h"

namespace {

class WeaponModelsTest : public WeaponFixture {};

TEST_F(WeaponModelsTest, EveryBuiltGunReloadsByItsAnimationAndFlashesOnAShot) {
    for (const weapon_models::GunKind& kind : weapon_models::Guns()) {
        SCOPED_TRACE(std::string(kind.name));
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

// Switching guns has a sound of its own: short, audible, softer than any
// shot. A weapon manager on the camera the guns are built under gets it,
// unless its source has a clip already.
TEST_F(WeaponModelsTest, TheManagerOnTheCameraSwitchesWithTheGunsSound) {
    const auto peak = [](const engine::AudioClip& clip) {
        float p = 0;
        for (float s : clip.Samples()) p = std::max(p, std::abs(s));
        return p;
    };
    for (bool ownClip : {false, true}) {
        SCOPED_TRACE(ownClip ? "a clip of its own" : "no clip");
        engine::SceneObject& rig = engine.CreateObject("Rig Camera");
        auto& source = rig.AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        const auto own = engine::AudioSynth::Tone("own", {});
        if (ownClip) source.clip = own;
        auto& weapons = rig.AddComponent<WeaponManager>();
        WeaponBase& mp5 = weapon_models::BuildGun(rig, weapon_models::GunNamed("Mp5"), ammo);
        WeaponBase& shotgun = weapon_models::BuildGun(rig, weapon_models::GunNamed("Shotgun"), ammo);
        ASSERT_NE(source.clip, nullptr);
        if (ownClip) {
            EXPECT_EQ(source.clip, own);
            continue;
        }
        const engine::AudioClip& clip = *source.clip;
        EXPECT_EQ(clip.Name(), weapon_models::kSwitchSound);
        EXPECT_NEAR(clip.Length(), 0.35f, 0.01f);
        EXPECT_GT(peak(clip), 0.3f);
        for (const auto& shot : mp5.shotClips) EXPECT_LT(peak(clip), peak(*shot));
        weapons.EquipWeapon(&mp5);
        weapons.EquipWeapon(&shotgun);
        weapons.SwitchWeapon();
        EXPECT_EQ(weapons.currentWeapon.Get(), &mp5);
        EXPECT_TRUE(source.IsPlaying());
    }
}

}  // namespace
