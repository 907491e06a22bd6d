#include "weapons/rifle_premium.h"

void RiflePremium::OnShot() {
    // Automatic; the shot clip with its own transition.
    static constexpr FiringStyle kStyle{.semiAutomatic = false, .shotFadeSeconds = 0};
    FireShot(kStyle);
}
