// Kestrum::FootstepOverride: forces the footstep record used for its object,
// by the record's name (a level designer's tool).
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace Kestrum {

class FootstepOverride : public engine::Component {
public:
    std::string footstepOverrideName = "Default";

    const std::string& FootstepOverrideName() const { return footstepOverrideName; }
    void SetFootstepOverrideName(std::string v) { footstepOverrideName = std::move(v); }

    template <class V> void describe(V& v) { v.field("footstepOverrideName", footstepOverrideName); }
};

}  // namespace Kestrum
