// LoadingBarLocalization: sets the loading bar's caption at creation.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

class LoadingBarLocalization : public engine::Component {
public:
    engine::Ref<engine::UiText> UI_Text;

    template <class V> void describe(V& v) { v.ref("UI_Text", UI_Text); }

protected:
    void OnCreate() override;
};
