// AudioListener: the ears of the game, a component on the main camera's
// object. One listener is active: the one enabled last (a warning is logged
// when a second one is enabled while another is). The AudioSystem reads its
// transform after the late steps of every frame; with no listener nothing is
// heard (sources still play and end on time).
#pragma once

#include "platform/scene/component.h"

namespace engine {

class AudioSystem;

class AudioListener : public Component {
public:
    template <class V> void describe(V&) {}

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;  // set while enabled
};

}  // namespace engine
