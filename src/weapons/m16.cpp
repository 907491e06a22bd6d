#include "weapons/m16.h"

void M16::OnShot() {
    // Automatic; the shot clip cross-fades in over 2.5 s at a fixed speed.
    static constexpr FiringStyle kStyle{.semiAutomatic = false, .shotFadeSeconds = 2.5f};
    FireShot(kStyle);
}
