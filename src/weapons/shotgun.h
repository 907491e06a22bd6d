// Shotgun: the pump shotgun: each shot throws five pellets, each with its
// own random aim and its own ray and hit record, for one cartridge; every
// pellet on the creature deals the full damage. Automatic. A component on
// the gun's object under the player's camera; shot and reload are
// WeaponBase's.
#pragma once

#include "weapons/weapon_base.h"

class Shotgun final : public WeaponBase {
public:
    static constexpr int kPellets = 5;

    // Pellets 2 to 5 (pellet 1 is _ray and _hit).
    Ray _ray02, _ray03, _ray04, _ray05;
    engine::RaycastHit _hit02, _hit03, _hit04, _hit05;

    void OnShot() override;
    void OnReload() override { ReloadFromInventory(); }
    void OnAim() override { AimNotImplemented(); }
};
