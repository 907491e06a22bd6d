// Mp5: the automatic submachine gun: fires on every call of the fire control
// that its fire rate allows. A component on the gun's object under the
// player's camera; shot and reload are WeaponBase's.
#pragma once

#include "weapons/weapon_base.h"

class Mp5 final : public WeaponBase {
public:
    void OnShot() override;
    void OnReload() override { ReloadFromInventory(); }
    void OnAim() override { AimNotImplemented(); }
};
