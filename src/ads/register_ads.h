// Registers the advertising service, the rewarded power-ups and the Practice
// mode's advertisements for scene files.
#pragma once

namespace engine {
class ComponentRegistry;
}

void RegisterAdsComponents(engine::ComponentRegistry& registry);
