// Everything an Engine needs before the game's first scene: every component
// type registered for scene files, the engine services the game relies on,
// the scenes built by code, and the stored settings applied at launch. Used
// by the executable and by tests that run the real game.
#pragma once

namespace engine {
class Engine;
}

#include <future>

void SetUpGame(engine::Engine& engine);

// The same set-up on a worker thread, so that the window can open
// meanwhile; what belongs to the calling thread (the routine frames kept
// ready for play) is done here at once. The engine must not be stepped, nor
// given services, until the returned future is ready (wait on it).
std::future<void> SetUpGameAside(engine::Engine& engine);
