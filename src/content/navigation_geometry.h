// The level geometry the navigation mesh is built from: the scene's static
// colliders turned into a NavMeshSource. Installed once per engine as the
// NavigationSystem's geometry collector (the executable and tests call
// InstallNavigationGeometry before loading a level); run by the
// NavigationSystem each time a scene with a "navigation" section loads.
//
// What counts: active, enabled, solid colliders with no rigid body attached
// (a kinematic platform moves, a dynamic crate is pushed about), outside the
// player's tree (tagged "Player") and outside any object that walks the mesh
// itself (a PathAgent on it or above it: the creature and its hit boxes).
//  - A box is either a slab or a block. A slab (height at most half its
//    narrower side: a floor, a step, a ledge) or a tilted box (a ramp) gives
//    its faces as surfaces, its top walkable. A block (a wall, a pillar, a
//    crate, a desk) is cut out of the mesh whole, so that its top never
//    becomes a walkable island.
//  - A mesh gives its triangles (walkable where they face up and are not
//    too steep).
//  - A sphere or a capsule is cut out as the box around it.
//  - A collider on or under a NavMeshObstacle (the roof) is cut out as a
//    block whatever its shape: nothing on top of it is walkable.
// The mesh keeps only what the level's walkers (the PathAgents, where they
// stand at load) can reach: a ledge above their climb is dropped.
#pragma once

namespace engine {
class Engine;
class NavMeshSource;
}  // namespace engine

// Makes `engine`'s NavigationSystem take its geometry from the scene's
// static colliders.
void InstallNavigationGeometry(engine::Engine& engine);
// Appends the static colliders of `engine`'s world to `source`.
void CollectNavigationGeometry(engine::Engine& engine, engine::NavMeshSource& source);
// Appends where each active PathAgent stands to `source`'s seeds.
void CollectNavigationSeeds(engine::Engine& engine, engine::NavMeshSource& source);
