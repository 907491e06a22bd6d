// A gun range built in code: the main camera at (0, 1.5, 0) looking along
// +z, the guns as hidden children of the camera, a weapon manager with its
// magazine text, an inventory row, and the creature (its state machine
// switched off) behind a hit box 5 m ahead.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../items/inventory_fixture.h"
#include "creature/gorvane_ai.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/ui/ui_text.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

class WeaponFixture : public testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60;
    static constexpr int kCreatureLife = 1000;

    WeaponFixture() {
        camera = &engine.CreateObject("Camera");
        camera->SetTag("MainCamera");
        camera->GetTransform().SetPosition({0, 1.5f, 0});

        engine::SceneObject& m = engine.CreateObject("Weapons");
        m.AddComponent<engine::AudioSource>().playOnAwake = false;
        m.GetComponent<engine::AudioSource>()->clip = engine::AudioSynth::Tone("switch", {});
        manager = &m.AddComponent<WeaponManager>();
        ammoText = &engine.CreateObject("Ammo Text").AddComponent<engine::UiText>();
        manager->currentWeaponAmmo = ammoText;

        // Switched off before its start: it only counts the damage.
        creature = &engine.CreateObject("Creature").AddComponent<GorvaneAI>();
        creature->SetEnabled(false);
        creature->currentEnemyLife = kCreatureLife;
        hitBox = &engine.CreateObject("Hit Box");
        hitBox->SetLayer(engine::LayerFromName("EnemyHitBox"));
        hitBox->GetTransform().SetPosition({0, 1.5f, 5});
        hitBox->AddComponent<engine::BoxCollider>().size = {6, 6, 0.2f};
    }

    // A gun under the camera, hidden until equipped, ready to fire: 10 damage,
    // 50 m, a magazine of 30, a shot every 6 frames, no spread.
    template <class Gun> Gun& MakeGun(const char* name) {
        engine::SceneObject& o = camera->CreateChild(name);
        o.SetActive(false);
        auto& sound = o.AddComponent<engine::AudioSource>();
        sound.playOnAwake = false;
        Gun& gun = o.AddComponent<Gun>();
        gun.damage = 10;
        gun.range = 50;
        gun.maxAmmo = 30;
        gun.fireRateTime = 0.09f;
        gun.inaccuracyDistance = 0;
        gun.layerMask = engine::LayerMask({"Default", "EnemyHitBox", "Enemy"});
        gun.bulletObject = ammo;
        gun.reloadingAmmo = false;
        gun.audioS = &sound;
        gun.shotClips = {engine::AudioSynth::Tone("bang", {})};
        gun.reloadingClip = engine::AudioSynth::Tone("reload", {});
        gun.noAmmo = engine::AudioSynth::Tone("click", {});
        return gun;
    }
    // Equips the gun, lets its fire-rate timer run out and loads it.
    template <class Gun> Gun& InHand(const char* name, int rounds) {
        Gun& gun = MakeGun<Gun>(name);
        manager->EquipWeapon(&gun);
        gun.currentAmmo = rounds;
        engine.Run(10, kDt);
        return gun;
    }
    int DamageDealt() const { return kCreatureLife - creature->currentEnemyLife; }
    // Calls the fire control once per frame for `frames` frames; shots fired.
    int HoldTrigger(WeaponBase& gun, int frames) {
        int before = gun.currentAmmo;
        for (int i = 0; i < frames; ++i) {
            engine.Step(kDt);
            manager->ShootCurrentWeapon();
        }
        return before - gun.currentAmmo;
    }

    engine::Engine engine;
    std::shared_ptr<Item> ammo = MakeKind("Rifle Ammo", true, 12);
    InventoryRow row{engine};
    engine::SceneObject* camera = nullptr;
    WeaponManager* manager = nullptr;
    engine::UiText* ammoText = nullptr;
    GorvaneAI* creature = nullptr;
    engine::SceneObject* hitBox = nullptr;
};
