// GetWeaponTrigger_Rewarded: a gun pick-up that hands its gun over only after
// the player has watched a rewarded video to its end. Used through the look
// ray like every usable object; each use asks for a new video, and each
// completed video equips the gun once. (It lives beside the advertising
// service: the guns' own library cannot depend on it.)
#pragma once

#include "items/interactive_base.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioSource;
}
class WeaponBase;

class GetWeaponTrigger_Rewarded : public InteractiveBase {
public:
    engine::Ref<WeaponBase> weapon;  // hidden under the player's camera
    engine::Ref<engine::AudioSource> _audioS;  // the pick-up sound, on this object

    void OnInteract() override;
    // Called by the advertising service once the video was watched to the end.
    void OnEquipe();

    template <class V> void describe(V& v) { v.ref("weapon", weapon); }

protected:
    void OnCreate() override;
};
