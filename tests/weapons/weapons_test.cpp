// The guns: reload arithmetic, the empty gun, trigger modes, pellets, what a
// hit must be to hurt the creature, and the weapon manager's slots.
#include <gtest/gtest.h>

#include <string>

#include "platform/animation/clip_builder.h"
#include "platform/animation/clip_library.h"
#include "platform/physics/box_collider.h"
#include "weapon_fixture.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/m16.h"
#include "weapons/mp5.h"
#include "weapons/pistol01.h"
#include "weapons/rifle_premium.h"
#include "weapons/shotgun.h"

namespace {

// Drives the guns through the weapon manager, as the controls do, and reads the outcome from the
// magazine, the ammunition text, the inventory row, the manager's slots and the life the creature
// has lost. Guns come from MakeGun, hidden and without an animation player, so a reload here lasts
// until a test calls FinishReloading, or hides the gun, or resets the flag. InHand also equips the
// gun, loads it and runs 10 frames, about 0.17 s, which outlasts the fire-rate time of 0.09 s;
// tests that skip it must wait themselves before they expect a shot.
class WeaponsTest : public WeaponFixture {
protected:
    // The weight of the shot clip half a second after one shot, when the
    // clip's own transition fades in over 0.1 s.
    template <class Gun> float ShotClipWeightAfterHalfASecond() {
        // The clip library belongs to the engine, not to the gun, so a second call in the same
        // test finds the clips there and must not add them again.
        auto& clips = engine::ClipLibrary::Of(engine);
        if (!clips.Contains("Shot")) {
            clips.Add(engine::ClipBuilder("Idle", 1, true).Position("", 0, {0, 0, 0}).Build());
            clips.Add(engine::ClipBuilder("Shot", 5).Position("", 0, {0, 0, 0}).Build());
        }
        Gun& gun = MakeGun<Gun>("Gun");
        // The gun's type is a template parameter, so the word template is needed here for the
        // compiler to read the angle bracket as a template argument list. The player and clips are
        // set while the gun is still hidden, before equipping activates it.
        gun.animationPlayer = &gun.Object().template AddComponent<engine::AnimationPlayer>();
        gun.idleClip.clip = "Idle";
        gun.shotClip.clip = "Shot";
        gun.shotClip.fadeDuration = 0.1f;
        manager->EquipWeapon(&gun);
        // One round makes the trigger fire; with an empty magazine it would try to reload and the
        // shot clip would not start.
        gun.currentAmmo = 1;
        engine.Run(10, kDt);
        manager->ShootCurrentWeapon();
        // 30 frames of 1/60 s are the half second: a 0.1 s fade is long finished by then, a slower
        // one is caught partway.
        engine.Run(30, kDt);
        const float weight = gun.animationPlayer->Weight("Shot");
        // The weight is read first, since the player goes with the gun. Destroying the gun frees
        // its slot in the manager, so the next call can equip a new one.
        engine.DestroyImmediate(&gun.Object());
        return weight;
    }
};

TEST_F(WeaponsTest, ReloadTakesWhatTheMagazineMissesFromTheFirstAmmunitionSlot) {
    struct Case {
        const char* name;
        int held;      // cartridges in the inventory, 0 for none
        int magazine;  // before the reload
        int after;
        int left;      // in the inventory slot; 0: the kind is gone
        bool reloads;
    } cases[] = {
        {"12 held, 25 of 30", 12, 25, 30, 7, true},
        {"3 held, 25 of 30", 3, 25, 28, 0, true},
        {"full magazine", 12, 30, 30, 12, false},
        {"no ammunition", 0, 10, 10, 0, false},
    };
    // One gun serves all the cases; each case sets its magazine and inventory anew.
    Mp5& gun = InHand<Mp5>("Mp5", 0);
    auto other = MakeKind("Medkit", true, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!row.inventory->inventory.empty()) row.inventory->RemoveItem(row.inventory->inventory.front());
        // The other item goes in first and takes slot 0, which puts the ammunition in slot 1. The
        // reload therefore has to search by kind; taking from the first filled slot would fail.
        row.inventory->AddItem(other);
        if (c.held > 0) {
            // The item's amount is what AddItem puts in the slot, so it is set before adding.
            ammo->amount = c.held;
            row.inventory->AddItem(ammo);
        }
        gun.currentAmmo = c.magazine;
        // A case that reloaded leaves this flag set, as no animation ends it, and the next case
        // must start from a ready gun.
        gun.reloadingAmmo = false;
        // Blanked so that a refused reload can be told apart: the text must still be empty
        // afterwards.
        ammoText->SetText("");
        manager->ReloadCurrentWeapon();
        EXPECT_EQ(gun.currentAmmo, c.after);
        EXPECT_EQ(gun.reloadingAmmo, c.reloads);
        // With 12 held and 25 loaded, 5 move, giving 30 and leaving 7. With 3 held, all 3 move,
        // giving 28, and the kind leaves the inventory.
        EXPECT_EQ(ammoText->Text(), c.reloads ? std::to_string(c.after) : "");
        EXPECT_EQ(row.inventory->Contains(ammo), c.left > 0);
        if (c.left > 0) {
            EXPECT_EQ(row.Slot(1).amount, c.left);
        } else if (c.held > 0) {
            EXPECT_EQ(row.Slot(1).item, nullptr) << "the emptied slot is cleared";
        }
        EXPECT_TRUE(row.inventory->Contains(other));
    }
}

// The magazine lacks 10 and 12 are held, so the reload fills it. Holding the trigger for 20
// frames, a third of a second, spans more than three fire-rate times, so only the reload can be
// what holds the shots back.
TEST_F(WeaponsTest, NoShotDuringAReloadUntilItsAnimationEnds) {
    row.inventory->AddItem(ammo);
    RiflePremium& gun = InHand<RiflePremium>("Rifle", 20);
    manager->ReloadCurrentWeapon();
    EXPECT_EQ(gun.currentAmmo, 30);
    EXPECT_EQ(HoldTrigger(gun, 20), 0);
    gun.FinishReloading();
    EXPECT_GT(HoldTrigger(gun, 20), 0);
}

// Two outcomes of the trigger on an empty magazine. With cartridges in the inventory it reloads
// and fires nothing; the 12 held are fewer than the 30 missing, so all go in and the kind is gone.
// With none left it plays the click, but only if the gun's source is silent.
TEST_F(WeaponsTest, AnEmptyGunReloadsOnTheTriggerOrClicksOnlyWhenSilent) {
    row.inventory->AddItem(ammo);
    M16& gun = InHand<M16>("M16", 0);
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.currentAmmo, 12) << "the trigger reloaded the empty gun";
    EXPECT_TRUE(gun.reloadingAmmo);
    EXPECT_EQ(DamageDealt(), 0);
    EXPECT_FALSE(row.inventory->Contains(ammo));

    gun.FinishReloading();
    gun.currentAmmo = 0;
    // The reload sound may still be playing on this source and would suppress the click.
    gun.audioS->Stop();
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.audioS->VoiceCount(), 1) << "one click";
    engine.Step(kDt);
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.audioS->VoiceCount(), 1) << "no click over a click still playing";
    engine.Run(30, kDt);  // the click is over
    ASSERT_FALSE(gun.audioS->IsPlaying());
    // With the source silent again, one more press gives a new click.
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.audioS->VoiceCount(), 1);
    EXPECT_EQ(DamageDealt(), 0);
    EXPECT_EQ(gun.currentAmmo, 0);
}

TEST_F(WeaponsTest, ThePistolFiresOncePerPressAndTheOthersAtTheirFireRate) {
    // The hold of 60 frames is far longer than the fire-rate time, so a single shot shows that the
    // missing release, not the timer, stops the pistol.
    Pistol01& pistol = InHand<Pistol01>("Pistol", 30);
    EXPECT_EQ(HoldTrigger(pistol, 60), 1);
    EXPECT_EQ(ammoText->Text(), "29");
    manager->OnReleaseTrigger();
    EXPECT_EQ(HoldTrigger(pistol, 60), 1);
    // Two presses within the fire-rate time: only the first fires.
    manager->OnReleaseTrigger();
    EXPECT_EQ(HoldTrigger(pistol, 1), 1);
    manager->OnReleaseTrigger();
    // The press comes one frame, about 0.017 s, after the last shot, well inside 0.09 s. Three
    // shots of 10 have landed in all.
    EXPECT_EQ(HoldTrigger(pistol, 1), 0);
    EXPECT_EQ(DamageDealt(), 30);

    // Automatic guns need no release: one shot every 0.09 s, not every 6
    // frames of 1/60 s (0.1 s): 11 shots in a second held.
    M16& rifle = MakeGun<M16>("M16");
    manager->EquipWeapon(&rifle);
    rifle.currentAmmo = 30;
    // The rifle was equipped without a wait, so its first shot comes only after one fire-rate
    // time. 11 x 0.09 s is 0.99 s, which fits in the 60 frames; a timer restarted at each late
    // shot would give 60 / 6 = 10.
    EXPECT_EQ(HoldTrigger(rifle, 60), 11);
}

// The same 0.1 s fade is set on each gun. The first three follow it and reach full weight; the M16
// and Mp5 ignore it and fade over 2.5 s and 2 s, so half a second brings them to 0.2 and 0.25.
TEST_F(WeaponsTest, TheShotClipEntersByItsOwnTransitionOrAFixedSpeedFade) {
    EXPECT_NEAR(ShotClipWeightAfterHalfASecond<Pistol01>(), 1, 1e-4f);
    EXPECT_NEAR(ShotClipWeightAfterHalfASecond<RiflePremium>(), 1, 1e-4f);
    EXPECT_NEAR(ShotClipWeightAfterHalfASecond<Shotgun>(), 1, 1e-4f);
    EXPECT_NEAR(ShotClipWeightAfterHalfASecond<M16>(), 0.5f / 2.5f, 1e-3f);
    EXPECT_NEAR(ShotClipWeightAfterHalfASecond<Mp5>(), 0.5f / 2.0f, 1e-3f);
}

TEST_F(WeaponsTest, AShotgunShotThrowsFiveIndependentPelletsForOneCartridge) {
    Shotgun& gun = InHand<Shotgun>("Shotgun", 8);
    gun.inaccuracyDistance = 2;  // at 50 m: every pellet still on the 6 m box 5 m ahead
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.currentAmmo, 7);
    EXPECT_EQ(DamageDealt(), 5 * gun.damage);
    // The shotgun keeps a separate ray and hit for each pellet; the arrays pair them up in order
    // so the loop can check them by index.
    const Ray* rays[] = {&gun._ray, &gun._ray02, &gun._ray03, &gun._ray04, &gun._ray05};
    const engine::RaycastHit* hits[] = {&gun._hit, &gun._hit02, &gun._hit03, &gun._hit04, &gun._hit05};
    for (int i = 0; i < Shotgun::kPellets; ++i) {
        EXPECT_EQ(hits[i]->collider.Get(), hitBox->GetComponent<engine::BoxCollider>()) << "pellet " << i + 1;
        EXPECT_EQ(rays[i]->origin, camera->GetTransform().Position());
        // Compares each pellet with those before it, which covers every pair. Equal directions
        // would mean that pellets share one random spread.
        for (int j = 0; j < i; ++j) EXPECT_NE(rays[i]->direction, rays[j]->direction);
    }

    // Pellets that miss the box deal nothing; the cartridge is spent anyway.
    hitBox->GetComponent<engine::BoxCollider>()->size = {0.01f, 0.01f, 0.2f};
    // Waits out the fire rate. No release is needed, since the shotgun is automatic.
    engine.Run(10, kDt);
    manager->ShootCurrentWeapon();
    EXPECT_EQ(gun.currentAmmo, 6);
    EXPECT_EQ(DamageDealt(), 5 * gun.damage);
}

// Damage needs both conditions: the object is on the EnemyHitBox layer and that layer is in the
// gun's mask. The second case fails the mask, the third the layer. The mask does not filter the
// ray itself: the box is recorded as the hit in each case, and the cartridge is spent.
TEST_F(WeaponsTest, OnlyAHitOnTheHitBoxLayerInTheMaskHurtsTheCreature) {
    struct Case {
        const char* layer;
        unsigned mask;
        bool hurts;
    } cases[] = {
        {"EnemyHitBox", engine::LayerMask({"EnemyHitBox"}), true},
        {"EnemyHitBox", engine::LayerMask({"Default", "Enemy"}), false},
        {"Enemy", engine::LayerMask({"Default", "Enemy", "EnemyHitBox"}), false},
    };
    Pistol01& gun = InHand<Pistol01>("Pistol", 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " against mask " + std::to_string(c.mask));
        hitBox->SetLayer(engine::LayerFromName(c.layer));
        gun.layerMask = c.mask;
        // Damage adds up over the cases, so each one measures from its own starting point.
        const int before = DamageDealt(), rounds = gun.currentAmmo;
        engine.Run(10, kDt);
        // The pistol would not fire again for the next case without this.
        manager->OnReleaseTrigger();
        manager->ShootCurrentWeapon();
        EXPECT_EQ(gun.currentAmmo, rounds - 1);
        EXPECT_EQ(gun._hit.collider.Get(), hitBox->GetComponent<engine::BoxCollider>());
        EXPECT_EQ(DamageDealt() - before, c.hurts ? gun.damage : 0);
    }
}

// The Player-layer box at 1 m lies straight in the line of fire, yet the shot reaches the hit box
// at 5 m. The wall at 3 m does stop it: it becomes the recorded hit and the damage stays at 10.
TEST_F(WeaponsTest, ThePlayersOwnColliderNeverStopsAShotButAWallDoes) {
    Pistol01& gun = InHand<Pistol01>("Pistol", 30);
    engine::SceneObject& self = engine.CreateObject("Own Capsule");
    self.SetLayer(engine::LayerFromName("Player"));
    self.GetTransform().SetPosition({0, 1.5f, 1});
    self.AddComponent<engine::BoxCollider>();
    manager->ShootCurrentWeapon();
    EXPECT_EQ(DamageDealt(), 10);

    engine::SceneObject& wall = engine.CreateObject("Wall");
    wall.GetTransform().SetPosition({0, 1.5f, 3});
    wall.AddComponent<engine::BoxCollider>();
    engine.Run(10, kDt);
    manager->OnReleaseTrigger();
    manager->ShootCurrentWeapon();
    EXPECT_EQ(DamageDealt(), 10);
    EXPECT_EQ(gun._hit.collider.Get(), wall.GetComponent<engine::BoxCollider>());
}

TEST_F(WeaponsTest, EquipFillsTheSlotsThenReplacesTheGunInHand) {
    Pistol01& pistol = MakeGun<Pistol01>("Pistol");
    RiflePremium& rifle = MakeGun<RiflePremium>("Rifle");
    Shotgun& shotgun = MakeGun<Shotgun>("Shotgun");

    manager->EquipWeapon(&pistol);
    EXPECT_EQ(manager->weaponSlot_01.Get(), &pistol);
    EXPECT_EQ(manager->currentWeapon.Get(), &pistol);
    EXPECT_TRUE(pistol.Object().ActiveSelf());
    EXPECT_EQ(ammoText->Text(), "0") << "a gun starts empty";
    pistol.currentAmmo = 12;
    // Were the gun accepted again, it would fill both slots and switching would lead back to
    // itself.
    manager->EquipWeapon(&pistol);  // the same gun again: nothing
    EXPECT_EQ(manager->weaponSlot_02.Get(), nullptr);

    manager->EquipWeapon(&rifle);
    EXPECT_EQ(manager->weaponSlot_02.Get(), &rifle);
    EXPECT_EQ(manager->currentWeapon.Get(), &rifle);
    EXPECT_FALSE(pistol.Object().ActiveSelf());
    // Switching back shows that the hidden pistol kept its 12 rounds and that the text follows the
    // gun in hand.
    manager->SwitchWeapon();
    ASSERT_EQ(manager->currentWeapon.Get(), &pistol);
    EXPECT_EQ(ammoText->Text(), "12");

    // Pistol in hand in slot 1, rifle in slot 2: the shotgun takes slot 1.
    manager->EquipWeapon(&shotgun);
    EXPECT_EQ(manager->weaponSlot_01.Get(), &shotgun);
    EXPECT_EQ(manager->weaponSlot_02.Get(), &rifle);
    EXPECT_EQ(manager->currentWeapon.Get(), &shotgun);
    EXPECT_FALSE(pistol.Object().ActiveSelf());
    EXPECT_FALSE(rifle.Object().ActiveSelf());
    EXPECT_EQ(pistol.currentAmmo, 12) << "the replaced gun keeps its magazine";

    // With both slots full and nothing in hand (no control leaves it so; a
    // scene could), a gun is refused.
    shotgun.Object().SetActive(false);
    manager->currentWeapon = nullptr;
    manager->EquipWeapon(&pistol);
    EXPECT_EQ(manager->weaponSlot_01.Get(), &shotgun);
    EXPECT_EQ(manager->weaponSlot_02.Get(), &rifle);
    EXPECT_EQ(manager->currentWeapon.Get(), nullptr);
    EXPECT_FALSE(pistol.Object().ActiveSelf());

    // A carried gun destroyed frees its slot.
    engine.DestroyImmediate(&rifle.Object());
    manager->EquipWeapon(&pistol);
    EXPECT_EQ(manager->weaponSlot_02.Get(), &pistol);
    EXPECT_EQ(manager->currentWeapon.Get(), &pistol);
}

TEST_F(WeaponsTest, SwitchingNeedsTwoGunsAndNoReloadUnderWay) {
    M16& m16 = MakeGun<M16>("M16");
    manager->EquipWeapon(&m16);
    m16.currentAmmo = 5;
    manager->SwitchWeapon();
    EXPECT_EQ(manager->currentWeapon.Get(), &m16) << "one gun: nothing to switch to";
    EXPECT_FALSE(manager->switchWeapon_AudioS->IsPlaying());

    Mp5& mp5 = MakeGun<Mp5>("Mp5");
    // The Mp5 goes to slot 2 and into the hand, so the switch that follows must bring back the M16
    // with its 5 rounds.
    manager->EquipWeapon(&mp5);
    manager->SwitchWeapon();
    EXPECT_EQ(manager->currentWeapon.Get(), &m16);
    EXPECT_TRUE(m16.Object().ActiveSelf());
    EXPECT_FALSE(mp5.Object().ActiveSelf());
    EXPECT_EQ(ammoText->Text(), "5");
    EXPECT_TRUE(manager->switchWeapon_AudioS->IsPlaying());

    row.inventory->AddItem(ammo);
    manager->ReloadCurrentWeapon();
    // Stops the test if no reload began, since the refusal below would then prove nothing.
    ASSERT_TRUE(m16.reloadingAmmo);
    manager->SwitchWeapon();
    EXPECT_EQ(manager->currentWeapon.Get(), &m16) << "refused during the reload";
    m16.FinishReloading();
    manager->SwitchWeapon();
    EXPECT_EQ(manager->currentWeapon.Get(), &mp5);
}

// Hiding a gun completes the reload it had started (the cartridges are in
// the magazine already); a gun stored as reloading keeps waiting for a reload.
TEST_F(WeaponsTest, AGunHiddenDuringItsReloadIsReadyWhenBack) {
    row.inventory->AddItem(ammo);
    M16& stored = MakeGun<M16>("M16");
    // Set directly, as stored data would have it, without a call that starts a reload. Hiding the
    // gun must then leave the flag alone.
    stored.reloadingAmmo = true;
    manager->EquipWeapon(&stored);
    Mp5& mp5 = InHand<Mp5>("Mp5", 25);  // slot 2: hides the M16
    EXPECT_TRUE(stored.reloadingAmmo) << "it had started no reload";

    manager->ReloadCurrentWeapon();
    ASSERT_TRUE(mp5.reloadingAmmo);
    Pistol01& pistol = MakeGun<Pistol01>("Pistol");
    // Both slots are full, so the gun in hand is the one replaced and hidden. Its reload had
    // already moved 5 of the 12 cartridges, 25 to 30, so hiding only has to clear the flag.
    manager->EquipWeapon(&pistol);  // in place of the Mp5, mid-reload
    EXPECT_FALSE(mp5.reloadingAmmo);
    EXPECT_EQ(mp5.currentAmmo, 30);
    EXPECT_EQ(row.Slot(0).amount, 7) << "nothing taken twice, nothing given back";

    // The Mp5 now replaces the pistol in slot 2. Its fire-rate time has to pass again before the
    // single frame of trigger below can fire.
    manager->EquipWeapon(&mp5);  // taken up again
    engine.Run(10, kDt);
    EXPECT_EQ(HoldTrigger(mp5, 1), 1);
}

// ReloadADS raises the magazine from 3 to 30 directly: the 12 cartridges in the slot stay, and the
// gun is not put into its reloading state, so no animation has to end before it can fire.
TEST_F(WeaponsTest, TheAmmunitionRewardFillsTheMagazineWithoutTheInventory) {
    row.inventory->AddItem(ammo);
    Mp5& gun = InHand<Mp5>("Mp5", 3);
    manager->ReloadADS();
    EXPECT_EQ(gun.currentAmmo, 30);
    EXPECT_EQ(ammoText->Text(), "30");
    EXPECT_FALSE(gun.reloadingAmmo);
    EXPECT_EQ(row.Slot(0).amount, 12);
}

TEST_F(WeaponsTest, AimingRaisesNotImplementedAndChangesNothing) {
    Shotgun& gun = InHand<Shotgun>("Shotgun", 4);
    EXPECT_THROW(gun.Aim(), NotImplementedError);
    EXPECT_EQ(gun.currentAmmo, 4);
    EXPECT_FALSE(gun.reloadingAmmo);
    EXPECT_TRUE(gun.releasedTigger);
}

TEST_F(WeaponsTest, AWeaponPickUpEquipsOnceAndSoundsEveryTime) {
    Pistol01& pistol = MakeGun<Pistol01>("Pistol");
    engine::SceneObject& o = engine.CreateObject("Pistol Pick-up");
    auto& sound = o.AddComponent<engine::AudioSource>();
    sound.playOnAwake = false;
    sound.clip = engine::AudioSynth::Tone("pick", {});
    auto& pickUp = o.AddComponent<GetWeaponTrigger>();
    pickUp.weapon = &pistol;
    pickUp.Interact();
    EXPECT_EQ(manager->currentWeapon.Get(), &pistol);
    EXPECT_TRUE(sound.IsPlaying());
    // Silenced so that the next check can only pass if the second use starts the sound again.
    sound.Stop();
    pickUp.Interact();
    EXPECT_TRUE(sound.IsPlaying());
    // The second use hands the manager the gun it already holds, which changes no slot. The
    // pick-up stays active and usable, unlike a collected item.
    EXPECT_EQ(manager->weaponSlot_02.Get(), nullptr);
    EXPECT_TRUE(o.ActiveSelf());
}

}  // namespace
