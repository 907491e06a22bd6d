// The game's state in one line, for comparing a replay with its recorded
// run: the active scene, the frame count, the player's position and
// rotation (and the camera's) as exact hexadecimal floats, the player's
// life, the creature's state, position and life, and the inventory with
// its counts. Two runs in the same state print the same line, bit for bit.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

std::string GameStateSummary(engine::Engine& engine);

// The stored preferences that change how a run plays (difficulty, look
// sensitivity, quality, language, unlocked levels): a recording keeps them.
std::span<const std::string_view> SimulationPreferenceKeys();
