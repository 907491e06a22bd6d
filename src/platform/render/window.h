// Window: the game's SDL window and its OpenGL context (3.3 core on the
// desktop, or OpenGL ES 3.0 as on phones). Owned by the executable (or a
// test), which must keep it alive longer than the Engine whose Renderer draws
// into it. The frame loop calls PumpEvents() once per frame; input devices
// subscribe to Events() for every SDL event (the type stays opaque here).
// F11 raises FullscreenKey() (toggles fullscreen itself when nobody listens);
// F12 raises ScreenshotKey(). The display settings (mode, size, position,
// vsync, a frame cap) are applied by the Renderer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/render/display_settings.h"

union SDL_Event;

namespace engine {

enum class GraphicsApi { DesktopGl, GlEs };

struct WindowOptions {
    std::string title = "Gorvane";
    int width = 1280;  // window size in screen units
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    GraphicsApi api = GraphicsApi::DesktopGl;
    // Refuse to open when SDL finds no display and would fall back to its
    // offscreen or dummy driver, unless SDL_VIDEODRIVER asks for one by name
    // (tests and CI set SDL_VIDEODRIVER=offscreen for a GL context without a
    // display).
    bool requireDisplay = true;
};

enum class WindowError { None, NoDisplay, NoContext };

// A rectangle on the desktop, in screen units.
struct DesktopRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a window must go to lie wholly on a display whose usable area is
// `display`: moved in by the least, and to the display's left or top edge
// where it is wider or taller than the display (its title bar stays on it).
// A window that fits is left where it is.
DesktopRect FitOnDisplay(DesktopRect window, DesktopRect display);

class Window {
public:
    // nullptr on failure, with the kind and a message.
    static std::unique_ptr<Window> Open(const WindowOptions& options, WindowError* kind = nullptr,
                                        std::string* error = nullptr);
    // SDL's events (its session bus look-up, which may set the environment
    // and must not wait behind the driver's load; sanitizer builds also
    // set theirs for the driver here). Once per process; main thread,
    // before other threads. LoadDriverAside and Open start them too when
    // nobody did.
    static void StartEvents();
    // Open loads the GL driver's libraries on a worker while SDL's video
    // starts. A program can start that loading earlier; Open then waits for
    // it. While the libraries are mapped and relocated the dynamic loader
    // holds the lock a new thread's start needs (its TLS): a program starts
    // its other start-up threads first, or each waits out the whole load.
    // Once per process; main thread, after StartEvents.
    static void LoadDriverAside();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the waiting events (quit, resize, F11, F12) and passes each
    // to Events(). False once the user has asked to close the window.
    bool PumpEvents();
    bool QuitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    // Shows the finished frame; under a frame cap, first waits out the rest
    // of the frame's time.
    void Present();

    // Vsync: on when the driver takes it. Asked for and refused (some
    // drivers and remote displays cannot wait for the screen), it logs one
    // warning for the window's life and falls back to a frame cap at the
    // display's refresh rate (60 Hz when unknown), so the game still does
    // not spin at hundreds of frames a second. True when vsync itself is on.
    bool SetVsync(bool on);
    bool Vsync() const { return vsync_; }
    // A frame cap (frames per second; 0 for none) that Present keeps to.
    // Setting vsync on clears it; the fallback above sets it.
    void SetFrameCap(double hz);
    double FrameCap() const { return capHz_; }
    // For tests: stands in for the driver's swap interval call (its result:
    // 0 taken, -1 refused); an empty function puts the driver's back.
    static void SetSwapIntervalForTests(std::function<int(int)> call);

    // Size of the GL drawing surface in pixels (differs from the window size
    // on high-density screens).
    int DrawableWidth() const;
    int DrawableHeight() const;
    // Size of the window in the units of its mouse events (screen units).
    int Width() const;
    int Height() const;

    bool Fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool fullscreen);

    // ---- display settings ----
    // The sizes the window's display can show in fullscreen, largest first,
    // each once (refresh rates folded together); empty when the video
    // driver lists none (the offscreen driver).
    std::vector<DisplaySize> DisplayModes() const;
    // Applies mode, size, position, vsync and frame cap (the render scale
    // and the counter are the Renderer's). Only what differs from the
    // window's state is changed, so applying the same settings again does
    // nothing visible. A frame cap and a refused vsync's stand-in cap: the
    // lower holds.
    void Apply(const DisplaySettings& settings);
    // The window's mode as last applied (F11 switches Windowed and
    // Borderless), and its place and size on the desktop while windowed.
    WindowMode Mode() const { return mode_; }
    void WindowedGeometry(int& x, int& y, int& width, int& height) const;

    GraphicsApi Api() const { return api_; }
    // The SDL video driver ("x11", "wayland", "offscreen") and the GL
    // driver's own description ("4.5 (Core Profile) Mesa ... / llvmpipe").
    std::string_view VideoDriver() const { return videoDriver_; }
    const std::string& GlDescription() const { return glDescription_; }

    Event<const SDL_Event&>& Events() { return events_; }
    Event<>& ScreenshotKey() { return screenshotKey_; }
    // F11. A game that keeps display settings listens and switches its
    // stored mode (applied through the Renderer); with no listener the
    // window switches between Windowed and Borderless for the run.
    Event<>& FullscreenKey() { return fullscreenKey_; }
    // What F11 does (PumpEvents calls it for the key).
    void PressFullscreenKey();

private:
    Window() = default;

    struct Handles;  // SDL_Window*, SDL_GLContext
    std::unique_ptr<Handles> handles_;
    GraphicsApi api_ = GraphicsApi::DesktopGl;
    std::string videoDriver_;
    std::string glDescription_;
    bool fullscreen_ = false;
    bool quit_ = false;
    bool vsync_ = false;
    bool warnedVsync_ = false;
    double capHz_ = 0;
    double nextPresent_ = 0;  // s on the steady clock; 0 before the first capped frame
    WindowMode mode_ = WindowMode::Windowed;
    bool vsyncAsked_ = false;    // what SetVsync was last asked for
    double vsyncFallbackHz_ = 0;  // the cap standing in for a refused vsync; 0 when none
    Event<const SDL_Event&> events_;
    Event<> screenshotKey_;
    Event<> fullscreenKey_;
};

}  // namespace engine
