/*
 * Binds the interface component classes to the names that scene files use for them, through one
 * call on the registry passed in. Selectable is left out, being only the base that controls build
 * on.
 */
#include "platform/ui/register_ui.h"

#include "platform/scene/registry.h"
#include "platform/ui/active_switch.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/toggle_group.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"

namespace engine {

void RegisterUiComponents(ComponentRegistry& registry) {
    // The string is separate from the class name: renaming the class leaves scenes alone, changing
    // the string does not.
    registry.Add<Canvas>("Canvas");
    registry.Add<RectLayout>("RectLayout");
    registry.Add<UiText>("UiText");
    registry.Add<UiImage>("UiImage");
    registry.Add<Button>("Button");
    registry.Add<Toggle>("Toggle");
    registry.Add<ToggleGroup>("ToggleGroup");
    registry.Add<Slider>("Slider");
    registry.Add<ActiveSwitch>("ActiveSwitch");
    registry.Add<WaypointMarker>("WaypointMarker");
    registry.Add<TouchControls>("TouchControls");
    registry.Add<FocusNavigator>("FocusNavigator");
}

}  // namespace engine
