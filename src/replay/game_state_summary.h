// The game's state in one line, for comparing a replay with its recorded
// run: the active scene, the frame count, the language, the player's
// position and rotation (and the camera's) as exact hexadecimal floats, the
// player's life, the creature's state, position and life, and the inventory
// with its counts. Two runs in the same state print the same line, bit for
// bit.
#pragma once

#include <string>

namespace engine {
class Engine;
}

std::string GameStateSummary(engine::Engine& engine);
