// Everything an Engine needs before the game's first scene: every component
// type registered for scene files, the engine services the game relies on,
// the scenes built by code, and the stored settings applied at launch. Used
// by the executable and by tests that run the real game.
#pragma once

namespace engine {
class Engine;
}

void SetUpGame(engine::Engine& engine);
