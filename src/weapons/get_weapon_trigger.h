// GetWeaponTrigger: a weapon pick-up standing in the level: using it hands
// its gun (an object already under the player's camera, hidden) to the
// weapon manager and plays its pick-up sound. It stays and can be used
// again; a gun already carried is ignored, but the sound plays each time. A
// component on the pick-up object, used through the interaction controller.
#pragma once

#include "items/interactive_base.h"
#include "platform/scene/handle.h"
#include "weapons/weapon_base.h"

namespace engine {
class AudioSource;
}

class GetWeaponTrigger : public InteractiveBase {
public:
    engine::Ref<WeaponBase> weapon;
    engine::Ref<engine::AudioSource> _audioS;  // on this object, at creation

    void OnInteract() override;

    template <class V> void describe(V& v) { engine::RequiredRef(v, "weapon", weapon); }

protected:
    void OnCreate() override;
};
