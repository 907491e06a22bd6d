// GorvaneHitBox: a part of the creature's body with a collider of its own
// that passes the damage it takes, plus its bonus, on to the creature. A
// component on that part's object; it only acts when an operation calls it.
#pragma once

#include <cstdint>

#include "creature/gorvane_ai.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class GorvaneHitBox : public engine::Component {
public:
    // Life points added to every damage through this part (set per object).
    std::int32_t hitBoxDamageBonus = 0;
    // The creature this part belongs to (set per object).
    engine::Ref<GorvaneAI> enemy;

    void DamageProvider(std::int32_t damage);

    template <class V> void describe(V& v) {
        v.field("hitBoxDamageBonus", hitBoxDamageBonus);
        engine::RequiredRef(v, "enemy", enemy);
        v.action("DamageProvider", &GorvaneHitBox::DamageProvider);
    }
};
