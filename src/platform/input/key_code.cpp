/*
 * Translates between key codes and their text names in both directions, using one table plus rules
 * for letters, digits, function keys and bare numbers. Reading lower-cases the text and tries the
 * narrowest form first, falling through to None; writing tests the same forms in the same order.
 */
#include "platform/input/key_code.h"

#include <cctype>
#include <charconv>
#include <string>

namespace engine {
namespace {

struct Named {
    const char* name;
    KeyCode code;
};
// Order matters for keys listed twice: KeyName stops at the first match, so the preferred spelling
// goes first.
constexpr Named kNames[] = {
    {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab},
    {"return", KeyCode::Return},       {"enter", KeyCode::Return},
    {"escape", KeyCode::Escape},       {"space", KeyCode::Space},
    {"delete", KeyCode::Delete},       {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},      {"right", KeyCode::RightArrow},
    {"left", KeyCode::LeftArrow},      {"right shift", KeyCode::RightShift},
    {"left shift", KeyCode::LeftShift}, {"right ctrl", KeyCode::RightControl},
    {"left ctrl", KeyCode::LeftControl}, {"right alt", KeyCode::RightAlt},
    {"left alt", KeyCode::LeftAlt},     {"mouse 0", KeyCode::Mouse0},
    {"mouse 1", KeyCode::Mouse1},       {"mouse 2", KeyCode::Mouse2},
};

}  // namespace

KeyCode KeyFromName(std::string_view name) {
    std::string n(name);
    for (char& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // A lone digit means the digit key, not a code: "7" gives 55.
    if (n.size() == 1 && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= '0' && n[0] <= '9'))) return KeyCode(n[0]);
    for (const Named& k : kNames)
        if (n == k.name) return k.code;
    if (n.size() >= 2 && n[0] == 'f') {
        int f = 0;
        auto [end, ec] = std::from_chars(n.data() + 1, n.data() + n.size(), f);
        // The whole rest must be a number from 1 to 12: "f12" gives 281 + 12 = 293, while "f13"
        // ends as None.
        if (ec == std::errc{} && end == n.data() + n.size() && f >= 1 && f <= 12) return KeyCode(281 + f);
    }
    int code = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
    // Codes without an enumerator pass too, so "300" is accepted, but 0, 512 and overflowing
    // numbers are not.
    if (ec == std::errc{} && end == n.data() + n.size() && code > 0 && code < kKeyCodeCount) return KeyCode(code);
    return KeyCode::None;
}

std::string KeyName(KeyCode key) {
    const int k = int(key);
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return std::string(1, char(k));
    for (const Named& n : kNames)
        if (n.code == key) return n.name;  // the first name of a key ("return", not "enter")
    if (k >= 282 && k <= 293) return "f" + std::to_string(k - 281);
    return k > 0 && k < kKeyCodeCount ? std::to_string(k) : std::string();
}

}  // namespace engine
