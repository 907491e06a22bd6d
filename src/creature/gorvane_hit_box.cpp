/*
 * Passes a hit on with the part's bonus added, or drops it when `enemy` resolves to nothing.
 */
#include "creature/gorvane_hit_box.h"

void GorvaneHitBox::DamageProvider(std::int32_t damage) {
    if (GorvaneAI* creature = enemy.Get()) creature->SetEnemyDamage(damage + hitBoxDamageBonus);
}
