#include "weapons/pistol01.h"

void Pistol01::OnShot() {
    // Semi-automatic; the shot clip with its own transition.
    static constexpr FiringStyle kStyle{.semiAutomatic = true, .shotFadeSeconds = 0};
    FireShot(kStyle);
}
