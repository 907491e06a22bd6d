// The creature as scene objects, built in code: its rig (empty joints that
// the clips turn) with the low-poly parts that hang from them (a tall, thin,
// long-limbed, hunched shape: dark body, pale skin on the head, chest,
// forearms and feet, eyes that glow), its hit boxes on the "EnemyHitBox"
// layer, and the whole creature with its agent, path search, animation
// player, voices, two sensors and GorvaneAI wired together. Level builders
// call it on an object of their scene and set the level's own parts (escape
// point, blocker, music, life bar) on the returned GorvaneAI.
#pragma once

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

class GorvaneAI;

namespace gorvane_model {

// About 2.8 m from the feet (the root's origin) to the top of the head.
inline constexpr float kHeight = 2.8f;
// The eyes of its sensors, m above the root.
inline constexpr float kEyeHeight = 2.5f;

// Adds the creature's clips and sounds to `engine`'s clip library and audio
// service (once; again replaces them).
void AddGorvaneAssets(engine::Engine& engine);

// The rig, its parts and its hit boxes below `root`. The hit boxes have no
// creature set (BuildGorvane sets it).
void BuildModel(engine::SceneObject& root);

// The whole creature on `root` (the model included); adds the assets first
// when the clip library lacks them. Per-scene values keep the defaults
// chosen here: life 300, walk 1.4 m/s, chase 5.5 m/s, breaks off a chase
// after 60 points of damage, patrols within 12 m of the player.
GorvaneAI& BuildGorvane(engine::SceneObject& root);

}  // namespace gorvane_model
