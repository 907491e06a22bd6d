// InputScript: timed input for headless runs and tests, as text. One event
// a line, applied in the first frame whose game time reaches its time:
//
//   # time (s)  kind    name            value
//   0.0         axis    Vertical        1      axis held at 1 until changed
//   2.0         axis    Vertical        0
//   2.5         button  Jump            1      held ...
//   2.6         button  Jump            0      ... and released
//   3.0         axis    Mouse X         4.5    look: 4.5 axis units per frame
//   4.0         key     p               1      a key by name or code
//
// Names may contain spaces ("Crouch Toggle"): the value is the last word.
// Button and key values: 1 / 0, down / up, true / false.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/key_code.h"

namespace engine {

class InputScript {
public:
    enum class Kind { Axis, Button, Key };
    struct Event {
        double time = 0;
        Kind kind = Kind::Axis;
        std::string name;
        KeyCode key = KeyCode::None;
        float value = 0;  // axis value, or 1 / 0 for held / released
    };

    // nullopt with "LABEL:LINE: reason" in `error` on the first bad line.
    static std::optional<InputScript> Parse(std::string_view text, std::string_view label, std::string* error);

    // Sorted by time; events of the same time keep their order in the text.
    const std::vector<Event>& Events() const { return events_; }
    double Duration() const { return events_.empty() ? 0 : events_.back().time; }

private:
    std::vector<Event> events_;
};

}  // namespace engine
