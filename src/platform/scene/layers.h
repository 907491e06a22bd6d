// The names of the 32 physics layers, read once from content/layers.json
// ({"layers": ["Default", ...]}, index = position). Layers not named there
// have no name. Physics adds the collision matrix on top of these names.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// -1 for a name that is not a layer.
int LayerFromName(std::string_view name);
// "" for an unnamed layer or an index outside 0..31.
std::string_view LayerToName(int layer);
// A mask with the bits of the named layers (unknown names add nothing).
unsigned LayerMask(std::initializer_list<std::string_view> names);
// Re-reads the names (tests that switch the content folder).
void ReloadLayerNames();

}  // namespace engine
