// The interface's palette, for every screen built in code: dark panels (see
// through during play, opaque over a settings page), controls a shade
// lighter, dark bar tracks, the warm gold accent for highlights, light warm
// text. Linear RGBA, 0..1.
#pragma once

#include "platform/core/math.h"

namespace interface_look {

inline const engine::Vector4 kPanel(0.05f, 0.05f, 0.06f, 0.7f);
inline const engine::Vector4 kPanelOpaque(0.05f, 0.05f, 0.06f, 1);
// Over the view and the HUD under a panel that stops play.
inline const engine::Vector4 kShade(0, 0, 0, 0.75f);
inline const engine::Vector4 kControl(0.16f, 0.17f, 0.2f, 0.95f);
inline const engine::Vector4 kTrack(0.1f, 0.1f, 0.1f, 0.8f);
inline const engine::Vector4 kAccent(0.85f, 0.76f, 0.48f, 1);
inline const engine::Vector4 kText(0.91f, 0.89f, 0.85f, 1);

}  // namespace interface_look
