// One level played by the autoplay bot from its start, as a player would
// play it: until the game goes on (another scene loads, or the last level's
// closing screen opens) or a frame budget runs out, answering a death with
// Play again (the level starts over; the clock runs on). What it measured:
// the balance of a level at a difficulty (bench/balance, tests/bot).
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Engine;
}

struct LevelRun {
    bool finished = false;
    double seconds = 0;   // game time to finish (or of the whole budget)
    float damage = 0;     // life the player lost, over every attempt
    int deaths = 0;
    int shots = 0;        // the bot's presses of "Fire" at the creature
    int hits = 0;         // frames in which the creature lost life (a shotgun's pellets are one)
};

// Plays `level` in `engine` (set up for the game, with the difficulty
// stored) at 60 frames a second with a bot seeded with `seed`, for at most
// `frames` frames. An unknown level is not finished.
LevelRun PlayLevel(engine::Engine& engine, const std::string& level, std::uint64_t seed, long long frames);
