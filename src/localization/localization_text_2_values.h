// Localization_Text_2Values: sets its text element, at creation and after
// each language change, to the text under a two-key path.
#pragma once

#include <cstdint>

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

class Localization_Text_2Values : public engine::Component {
public:
    std::string value01, value02;
    engine::Ref<engine::UiText> UI_Text;

    template <class V> void describe(V& v) {
        v.field("value01", value01);
        v.field("value02", value02);
        engine::RequiredRef(v, "UI_Text", UI_Text);
    }

protected:
    void OnCreate() override;
    // Sets the text again after a language change.
    void OnUpdate() override;

public:
    // Sets the text now, in the current language.
    void Apply();

private:
    std::uint64_t revision_ = 0;  // LocalizationController::Revision() when set
};
