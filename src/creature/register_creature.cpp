/*
 * Adds the three creature components to the given registry under string names, which are separate
 * from the C++ class names and do not follow a rename.
 */
#include "creature/register_creature.h"

#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_hit_box.h"
#include "platform/audio/audio_source.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/registry.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/ui/slider.h"

void RegisterCreatureComponents(engine::ComponentRegistry& registry) {
    registry.Add<GorvaneAI>("GorvaneAI");
    registry.Add<GorvaneHitBox>("GorvaneHitBox");
    registry.Add<EnemyCalculatePath>("EnemyCalculatePath");
}
