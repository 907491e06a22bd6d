// Extensions: small helpers of the player controller and its modules: layer
// mask membership and blank-text tests. Class-wide, no state.
// (The capsule outline for debug drawing waits for a debug-line facility.)
#pragma once

#include <optional>
#include <string_view>

namespace Kestrum {

class Extensions {
public:
    Extensions() = delete;

    // True when `mask` has the bit of `layer`; the layer is taken modulo 32
    // (40 and -24 both mean layer 8), as a shift of a 32-bit mask does.
    static bool Contains(unsigned mask, int layer);

    // True when the text is absent, empty, or only white space (ASCII and
    // the Unicode spaces, line and paragraph separators, in UTF-8).
    static bool IsNullOrWhitespace(std::optional<std::string_view> text);
};

}  // namespace Kestrum
