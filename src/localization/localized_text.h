// Sets a text element to the text under a path of keys in the current
// language ("" when the path is missing); nothing when the element is gone.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

void SetLocalizedText(const engine::Ref<engine::UiText>& text, std::initializer_list<std::string_view> path);
