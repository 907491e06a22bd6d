// The levels there are, from their own descriptions (content/levels/*.json),
// in playing order: each description names the level that follows it
// (`nextLevel`), so the order runs from a level no other one leads to along
// those links; the game's chain ("The Lobby", "Habitable Zone", "Pipe
// Dreams") is the longest and comes first, any other level after it. The
// menu lists these levels with the picture each description names and
// keeps a level locked (`lockedInMenu`) until the preference store has its
// name, which the level before it stores when it is finished. Adding a
// level is adding its description and map.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace level_catalogue {

struct Level {
    std::string name;                 // the scene name, also shown and stored
    std::string picture;              // sprite name of the menu's picture
    bool locked = false;              // locked in the menu until reached
    std::optional<std::string> next;  // the description's nextLevel
    // Why the description cannot be read ("" when it can): such a level is
    // listed (its load says why) but not offered in the menu.
    std::string problem;
};

// Every description in content/levels, in playing order (then, for levels
// in a loop of nextLevel links, by name).
std::vector<Level> Levels();

// The levels the menu offers: those of Levels() whose description reads.
std::vector<Level> MenuLevels();

// The sprite name of a level's picture when its description names none.
std::string DefaultPicture(const std::string& level);

// For each locked level no other level leads to (it could never be
// unlocked), one message naming its file.
std::vector<std::string> LockProblems(const std::vector<Level>& levels);

}  // namespace level_catalogue
