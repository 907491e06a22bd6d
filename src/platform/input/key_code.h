// Key codes of the keyboard and mouse buttons, as the game names them
// (letters and digits are their lower-case ASCII codes: P = 112, O = 111,
// G = 103), and the names used in content/input.json and input scripts.
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,  // digits 48..57
    A = 97,       // letters 97..122
    B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    F1 = 282,  // F1..F12 = 282..293
    F11 = 292,
    F12 = 293,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    Mouse0 = 323,  // left button
    Mouse1 = 324,  // right button
    Mouse2 = 325,  // middle button
};

inline constexpr int kKeyCodeCount = 512;

// "a", "space", "left shift", "up", "f1", "mouse 0", "escape", or a number.
// KeyCode::None for an unknown name.
KeyCode KeyFromName(std::string_view name);
// The name KeyFromName reads back ("left shift", "mouse 0", "f1"), or the
// number for a key without one; "" for None.
std::string KeyName(KeyCode key);

}  // namespace engine
