// UiText: a line or block of text in the interface, drawn by the renderer in
// its element's rect. Owned by its object; the game writes `text`.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

enum class TextAlign { Left, Centre, Right };
inline std::span<const std::string_view> EnumNames(TextAlign*) {
    static constexpr std::string_view names[] = {"Left", "Centre", "Right"};
    return names;
}

class UiText : public Component {
public:
    std::string text;
    float fontSize = 28;  // reference px
    Vector4 colour{1.0f};
    TextAlign align = TextAlign::Centre;

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    template <class V> void describe(V& v) {
        v.field("text", text);
        v.field("fontSize", fontSize);
        v.field("colour", colour);
        v.field("align", align);
    }
};

}  // namespace engine
