// DisplaySettings: how the game's window shows its frames (windowed or
// fullscreen, the resolution, vsync, a frame-rate cap, the 3D view's render
// scale, a frame-rate counter) and where the window sits. Plain data: the
// game keeps it with its preferences and hands it to the Renderer, which
// applies it to its window (at once, and again when a window opens).
#pragma once

#include <climits>

namespace engine {

enum class WindowMode { Windowed, Fullscreen, Borderless };

struct DisplaySettings {
    WindowMode mode = WindowMode::Windowed;
    // Windowed: the window's size; fullscreen: the display mode nearest to
    // it. 0 keeps what the window has (the desktop's mode in fullscreen).
    // Borderless fullscreen always covers the desktop at its own mode.
    int width = 0, height = 0;
    // Windowed: the window's top-left corner on the desktop; INT_MIN (or a
    // place on no display, a screen since unplugged) keeps it centred.
    int x = INT_MIN, y = INT_MIN;
    // Waits for the display's refresh before each new frame: no tearing,
    // at most the display's rate.
    bool vsync = true;
    // Frames per second at most (the frame loop sleeps the rest); 0 for no
    // cap. With vsync on, the lower of the two holds.
    int frameCap = 0;
    // Of the window's resolution, for the 3D view alone (the interface stays
    // sharp), 0.5 to 1: lower is faster on a software driver or a weak
    // machine and blurrier. Multiplies the quality level's own scale.
    float renderScale = 1;
    // A small "NN fps" in the window's top left corner.
    bool frameCounter = false;

    static constexpr float kMinRenderScale = 0.5f, kMaxRenderScale = 1;
    // The caps offered, 0 (unlimited) last.
    static constexpr int kFrameCaps[] = {30, 60, 120, 144, 0};

    bool operator==(const DisplaySettings&) const = default;
};

// One size the display can show (a fullscreen mode), in pixels.
struct DisplaySize {
    int width = 0, height = 0;
    bool operator==(const DisplaySize&) const = default;
};

}  // namespace engine
