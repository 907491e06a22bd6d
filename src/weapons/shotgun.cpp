#include "weapons/shotgun.h"

void Shotgun::OnShot() {
    // Automatic; the shot clip with its own transition.
    static constexpr FiringStyle kStyle{.semiAutomatic = false, .shotFadeSeconds = 0};
    const PelletRecord pellets[kPellets] = {
        {&_ray, &_hit}, {&_ray02, &_hit02}, {&_ray03, &_hit03}, {&_ray04, &_hit04}, {&_ray05, &_hit05}};
    FireShot(kStyle, pellets);
}
