// EnemyState: the states of the creature's state machine (GorvaneAI), 32
// bits. Death is named but no state entry reaches it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class EnemyState : std::int32_t {
    None = 0,        // standing with an idle clip, no work (after escaping)
    Idle = 1,        // resting in place
    Patrol = 2,      // walking to a random point near the player
    GoToPlayer = 3,  // running at the player
    Attack = 4,      // striking the player
    Shout = 5,       // standing and roaring at the player
    GetAway = 6,     // running to a random point near the player, away
    LevelEscape = 7, // running to the escape point to leave the level
    Death = 8,
};

inline std::span<const std::string_view> EnumNames(EnemyState*) {
    static constexpr std::string_view names[] = {"None",  "Idle",    "Patrol",      "GoToPlayer", "Attack",
                                                 "Shout", "GetAway", "LevelEscape", "Death"};
    return names;
}
