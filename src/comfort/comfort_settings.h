// ComfortSettings: the player's comfort and accessibility preferences
// (volumes, view, look, hold or toggle, captions), with their defaults, their
// ranges and their keys in the preference store. Plain data; ComfortOptions
// owns the live copy and applies it.
#pragma once

#include <string>

#include "platform/render/display_settings.h"

namespace engine {
class PreferenceStore;
}

namespace comfort {

struct ComfortSettings {
    // Linear gains of the mixer groups, 0 (silent) to 1 (as mixed). The
    // master gain multiplies the other three; mute silences everything
    // without losing the master gain.
    float masterVolume = 1;
    float effectsVolume = 1;
    float musicVolume = 1;
    float interfaceVolume = 1;
    bool mute = false;
    // Headphones (3D): the engine::HeadphoneMode, 0 automatic (on where the
    // output reports headphones, off on speakers), 1 off, 2 on.
    int headphones = 0;

    // Vertical field of view of the player's camera, degrees, 60 to 110:
    // narrow feels zoomed and can sicken on a wide screen; wide shows more
    // at the edges and distorts them.
    float fieldOfView = 75;
    // The walking bob and the landing dip of the camera.
    bool headBob = true;
    // Gain on the lit 3D picture, 0.5 (darker) to 2 (brighter); 1 as made.
    float brightness = 1;

    // Look: pitch turned round on every device; gamepad stick and touch drag
    // gains, 0.1 to 5, on top of the look sensitivity that the mouse uses.
    bool invertY = false;
    float gamepadLook = 1;
    float touchLook = 1;
    // Sprint: false holds to sprint; true switches sprinting on and off.
    bool sprintToggle = false;
    // Crouch: the Player's own choice (0 hold only, 1 toggle only, 2 both).
    // Both by default, as the levels set the player: the controls offer a
    // key to hold (Left Ctrl) and one to toggle (C), and each should work.
    int crouchMode = 2;

    // Captions of the sounds that tell where the creature is.
    bool captions = false;
    int captionSize = 1;  // 0 small, 1 medium, 2 large
    bool captionBackground = true;

    // Display (engine::DisplaySettings, where each is told): the window's
    // mode (0 windowed, 1 fullscreen, 2 borderless fullscreen), the
    // resolution (0 × 0: as the window opens), vsync, the frame cap (one of
    // DisplaySettings::kFrameCaps, 0 none), the render scale and the counter.
    int windowMode = 0;
    int resolutionWidth = 0, resolutionHeight = 0;
    bool vsync = true;
    int frameCap = 0;
    float renderScale = 1;
    bool frameCounter = false;
    // Where the window was last while windowed (kNoPlace: centred); kept by
    // ComfortOptions as the player moves it.
    static constexpr int kNoPlace = -1000000;
    int windowX = kNoPlace, windowY = kNoPlace;

    // The display part, for the Renderer.
    engine::DisplaySettings Display() const;

    // Ranges, for the sliders and for clamping stored values.
    static constexpr float kMinFieldOfView = 60, kMaxFieldOfView = 110;
    static constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2;
    static constexpr float kMinLook = 0.1f, kMaxLook = 5;

    // Stored values replace the defaults, clamped to their ranges; keys
    // that are absent keep the defaults.
    static ComfortSettings Load(const engine::PreferenceStore& store);
    void Save(engine::PreferenceStore& store) const;
    // Each value forced into its range.
    void Clamp();

    bool operator==(const ComfortSettings&) const = default;
};

}  // namespace comfort
