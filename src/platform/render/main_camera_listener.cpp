/*
 * Gives the main camera an audio listener at frame start when none is active, and counts the ones
 * it adds.
 */
#include "platform/render/main_camera_listener.h"

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"

namespace engine {

MainCameraListener& MainCameraListener::Of(Engine& engine) {
    if (auto* s = engine.GetService<MainCameraListener>()) return *s;
    AudioSystem::Of(engine);
    return engine.AddService(std::make_unique<MainCameraListener>());
}

void MainCameraListener::FrameBegin() {
    Engine& engine = Engine::Get();
    if (AudioSystem::Of(engine).ActiveListener()) return;
    SceneObject* camera = engine.MainCamera();
    // Without the component check, a camera whose listener is switched off would gain a second
    // one.
    if (!camera || camera->GetComponent<AudioListener>()) return;
    camera->AddComponent<AudioListener>();
    ++added_;
}

}  // namespace engine
