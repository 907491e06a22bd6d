// MainCameraListener: makes the world heard from where it is seen. At the
// start of each frame, while no audio listener is enabled, it adds one to
// the main camera (Engine::MainCamera()), unless that camera already carries
// a listener that the scene switched off on purpose. An EngineService that
// the executable adds in window runs, next to the OpenAL output; headless
// runs, which hear nothing, leave the scenes as they are.
#pragma once

#include "platform/scene/engine.h"

namespace engine {

class MainCameraListener final : public EngineService {
public:
    static MainCameraListener& Of(Engine& engine);

    void FrameBegin() override;

    // How many listeners it has added (one per scene that had none).
    int Added() const { return added_; }

private:
    int added_ = 0;
};

}  // namespace engine
