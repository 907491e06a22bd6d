// GraphicQualityController: a row of three exclusive toggles (low, medium,
// high) that stores the choice under "QualitySettings" and switches the
// platform's graphics quality level to 0, 1 or 2.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Toggle;
}

class GraphicQualityController : public engine::Component {
public:
    engine::Ref<engine::Toggle> toggle_QualityLow;
    engine::Ref<engine::Toggle> toggle_QualityMedium;
    engine::Ref<engine::Toggle> toggle_QualityHigh;

    // Store the level's name and apply it; the argument is unused.
    void SetQualitySettings_LOW(bool value);
    void SetQualitySettings_MEDIUM(bool value);
    void SetQualitySettings_HIGH(bool value);

    // The stored level applied once when the application launches (the
    // controller itself applies a level only from a toggle's handler).
    static void ApplyStoredLevel();
    // Stores level 0, 1 or 2 as the choice, as its toggle does, without
    // applying it: a level chosen at launch (the command line's), which the
    // launch then applies, so that the rows show the level in use.
    static void StoreLevel(int level);

    template <class V> void describe(V& v) {
        v.ref("toggle_QualityLow", toggle_QualityLow);
        v.ref("toggle_QualityMedium", toggle_QualityMedium);
        v.ref("toggle_QualityHigh", toggle_QualityHigh);
        v.action("SetQualitySettings_LOW", &GraphicQualityController::SetQualitySettings_LOW);
        v.action("SetQualitySettings_MEDIUM", &GraphicQualityController::SetQualitySettings_MEDIUM);
        v.action("SetQualitySettings_HIGH", &GraphicQualityController::SetQualitySettings_HIGH);
    }

protected:
    void OnStart() override;
};
