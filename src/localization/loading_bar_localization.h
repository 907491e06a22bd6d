// LoadingBarLocalization: sets the loading bar's caption at creation and
// after each language change.
#pragma once

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

class LoadingBarLocalization : public engine::Component {
public:
    engine::Ref<engine::UiText> UI_Text;

    template <class V> void describe(V& v) { engine::RequiredRef(v, "UI_Text", UI_Text); }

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
