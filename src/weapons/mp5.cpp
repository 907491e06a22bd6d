#include "weapons/mp5.h"

void Mp5::OnShot() {
    // Automatic; the shot clip cross-fades in over 2 s at a fixed speed.
    static constexpr FiringStyle kStyle{.semiAutomatic = false, .shotFadeSeconds = 2.0f};
    FireShot(kStyle);
}
