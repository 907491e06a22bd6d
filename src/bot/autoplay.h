// Autoplay: a player made of code. It plays a level only through the
// virtual-input layer, as a person with a touch screen would: the move and
// look axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y") and the buttons
// ("Fire", "Reload", "Interact", "Medkit", "Jump", "Sprint"). It reads the
// world freely (where things are, the navigation mesh, the inventory, the
// player's life, the creature's state) to decide what to do: fetch a gun,
// its ammunition and the medical kits, hunt the creature, heal when hurt, and
// walk into the exit once the creature has escaped.
//
// Contract: BeforeFrame() is called once right before each Engine::Step and
// every input write happens inside it, so the bot's input arrives between
// frames like a device's events. It keeps no wall clock; its only random
// source is its own, seeded at construction.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {
class Engine;
}

class Autoplay {
public:
    // What the bot has done so far (over every level it played).
    struct Stats {
        long long frames = 0;       // BeforeFrame calls
        int gunsPickedUp = 0;       // guns that came into hand through a pick-up
        int ammunitionPickedUp = 0; // ammunition pick-ups taken
        int medicalKitsPickedUp = 0;
        int medicalKitsUsed = 0;
        int shots = 0;              // presses of "Fire" while aiming at the creature
        int reloads = 0;            // presses of "Reload"
        int creatureEscapes = 0;    // levels in which the creature started its escape
        int unstickMoves = 0;       // times the bot found itself stuck and did something about it
        int levelsStarted = 0;      // gameplay scenes the bot has found a player in
    };

    // What the bot is after at the moment.
    enum class Goal { Wait, Gun, Ammunition, MedicalKit, Hunt, Exit, Explore };

    // `seed` seeds the bot's own random source (pass the engine's seed).
    explicit Autoplay(engine::Engine& engine, std::uint64_t seed = 1);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Looks at the world and writes this frame's input. Call once before
    // each Engine::Step.
    void BeforeFrame();

    const Stats& GetStats() const;
    Goal CurrentGoal() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

const char* GoalName(Autoplay::Goal goal);
