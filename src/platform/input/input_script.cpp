/*
 * Reads a timed input script from text into a list of events sorted by time. Parse takes the text
 * line by line, cuts comments, splits words and checks the value according to the event's kind.
 * The first bad line ends the whole parse, so a caller gets a complete script or none.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace engine {
namespace {

// The whole word must be a number, so "4.5x" fails. from_chars also accepts "inf" and "nan", which
// the last test refuses.
bool ParseFloat(std::string_view s, double& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size() && std::isfinite(out);
}

std::optional<float> ParseHeld(std::string_view s) {
    if (s == "1" || s == "down" || s == "true") return 1.0f;
    if (s == "0" || s == "up" || s == "false") return 0.0f;
    return std::nullopt;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string_view label, std::string* error) {
    InputScript script;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = std::string(label) + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words;
        std::istringstream ws(line);
        for (std::string w; ws >> w;) words.push_back(w);
        if (words.empty()) continue;
        if (words.size() < 4) return fail("expected: time kind name value");
        Event e;
        if (!ParseFloat(words[0], e.time) || e.time < 0) return fail("bad time '" + words[0] + "'");
        std::string name;
        // Joins the words between kind and value with single spaces: "2.5 button Crouch Toggle 1"
        // gives "Crouch Toggle".
        for (std::size_t i = 2; i + 1 < words.size(); ++i) name += (name.empty() ? "" : " ") + words[i];
        const std::string& value = words.back();
        if (words[1] == "axis") {
            e.kind = Kind::Axis;
            double v = 0;
            if (!ParseFloat(value, v)) return fail("bad axis value '" + value + "'");
            e.value = float(v);
        } else if (words[1] == "button" || words[1] == "key") {
            e.kind = words[1] == "button" ? Kind::Button : Kind::Key;
            auto held = ParseHeld(value);
            if (!held) return fail("a " + words[1] + " value is 1 or 0, not '" + value + "'");
            e.value = *held;
            if (e.kind == Kind::Key) {
                // Key names are resolved here, so a wrong one fails with its line number; axis and
                // button names are looked up when the event plays.
                e.key = KeyFromName(name);
                if (e.key == KeyCode::None) return fail("unknown key '" + name + "'");
            }
        } else {
            return fail("unknown kind '" + words[1] + "' (axis, button or key)");
        }
        e.name = std::move(name);
        script.events_.push_back(std::move(e));
    }
    // InputManager stops at the first event not yet due, so it needs this order. The sort is
    // stable so that a press and a release at the same time stay in the order written.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

}  // namespace engine
