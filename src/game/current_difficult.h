// The difficulty of a game, 32 bits. Stored in the preferences as the text
// "Practice", "Easy", "Normal", "Hard" or "Nightmare" under "Difficulty"
// (the member Pratice is spelled as the game has always spelled it; the
// stored text is spelled in full and comparisons are made on the text).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class CurrentDifficult : std::int32_t { Pratice = 0, Easy = 1, Normal = 2, Hard = 3, Nightmare = 4 };

inline std::span<const std::string_view> EnumNames(CurrentDifficult*) {
    static constexpr std::string_view names[] = {"Pratice", "Easy", "Normal", "Hard", "Nightmare"};
    return names;
}
