// Pistol01: the compact semi-automatic pistol: one shot per press of the
// trigger until the trigger is released. A component on the gun's object
// under the player's camera; shot and reload are WeaponBase's.
#pragma once

#include "weapons/weapon_base.h"

class Pistol01 final : public WeaponBase {
public:
    void OnShot() override;
    void OnReload() override { ReloadFromInventory(); }
    void OnAim() override { AimNotImplemented(); }
};
