// The player's footstep asset as the levels use it, made by the program:
// one record per surface kind (carpet, tile, metal, concrete floors; metal
// grating, wood, a ladder's metal rungs, upholstery), each with three step
// variants, a jump scuff and a landing thump. Registered under the name
// "Default"; each walkable thing in a level names its record through
// FootstepOverride.
#pragma once

#include <array>
#include <memory>

namespace Kestrum {
class FootstepAsset;
}

namespace surface_footsteps {

inline constexpr std::array<const char*, 8> kSurfaces = {"Carpet", "Tile",  "Metal", "Concrete",
                                                         "Grating", "Wood", "Rungs", "Fabric"};
inline constexpr const char* kDefaultSurface = "Concrete";
inline constexpr const char* kAssetName = "Default";

// Makes the asset (the same samples on every call).
std::shared_ptr<Kestrum::FootstepAsset> MakeAsset();

// Registers MakeAsset() under kAssetName.
void Register();

}  // namespace surface_footsteps
