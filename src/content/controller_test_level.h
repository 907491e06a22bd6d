// The controller's test level, built in code and registered as the scene
// "ControllerTest": a walled floor with a 0.3 m and a 0.5 m step, a 30° and a
// 60° slope, a 1 m ledge, a low ceiling (1.2 m clear), a ceiling just over a standing
// head (1.8 m clear), two ladders (upright and leaning) and a kinematic
// platform that slides to and fro along x and spins. The player stands at the
// origin facing +z, with its footsteps and modules as in the levels (see
// Fitting).
#pragma once

#include "platform/core/math.h"

namespace engine {
class Engine;
class SceneBuilder;
}  // namespace engine

namespace controller_test_level {

// Where things are (world metres), for tests and scripts.
inline const engine::Vector3 kStart{0.0f, 0.0f, 0.0f};
inline const engine::Vector3 kStep30cm{3.0f, 0.0f, 5.0f};      // centre of the 0.3 m step's top
inline const engine::Vector3 kStep50cm{6.0f, 0.0f, 5.0f};      // centre of the 0.5 m step's top
inline const engine::Vector3 kSlope30Foot{-4.0f, 0.0f, 2.0f};  // in front of the 30° slope, facing +z
inline const engine::Vector3 kSlope60Foot{-8.0f, 0.0f, 3.0f};  // in front of the 60° slope, facing +z
inline const engine::Vector3 kLedgeTop{0.0f, 1.0f, -8.0f};     // on the ledge; walk -z to fall off
inline const engine::Vector3 kUnderCeiling{8.0f, 0.0f, -6.0f};  // below the low ceiling (1.2 m clear)
inline const engine::Vector3 kUnderHeadCeiling{12.0f, 0.0f, -6.0f};  // 1.8 m clear: just over a standing head
inline const engine::Vector3 kPlatform{0.0f, 0.2f, 12.0f};      // on the moving platform
inline const engine::Vector3 kLadderFoot{-12.0f, 0.0f, -10.5f};  // facing +z, just before a 4 m ladder
inline const engine::Vector3 kLeaningLadderFoot{-15.0f, 0.0f, -10.8f};  // before a ladder leaning 10°

// How the level is fitted out. Played: as it is played (the README's): the
// platform moving, the player with footsteps and modules. Bare: the platform
// still and the controller alone, for the controller's own tests, which add
// what each needs.
enum class Fitting { Played, Bare };

// Registers the scene with the engine's scene manager.
void Register(engine::Engine& engine, Fitting fitting = Fitting::Played);
// Builds the level into `b` (the player included).
bool Build(engine::SceneBuilder& b, Fitting fitting = Fitting::Played);

}  // namespace controller_test_level
