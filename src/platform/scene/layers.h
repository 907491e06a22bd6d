// The names of the 32 physics layers, read once from content/layers.json
// ({"layers": ["Default", ...]}, index = position). Layers not named there
// have no name. Physics adds the collision matrix on top of these names. A
// file that cannot be used (not JSON, too deep, an entry that is no name, a
// name twice, a layer the game needs missing) gives one error naming it, and
// the game plays with its own table (the one it ships).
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
// False when content/layers.json was unusable (one error said why) and the
// game's own table of layers is in use.
bool LayerNamesFromFile();

}  // namespace engine
