#include "platform/render/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/app/application.h"
#include "platform/core/log.h"

#if defined(__SANITIZE_ADDRESS__)
#define GORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GORVANE_ASAN 1
#endif
#endif

#ifdef GORVANE_ASAN
// LeakSanitizer and Mesa: the GL driver is unloaded at exit, and the blocks
// it keeps from its own globals then look leaked. Keeping the driver's
// libraries loaded (below) leaves those roots visible. libdbus (SDL's X11
// driver talks to the session bus) keeps a real but harmless cache.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace engine {
namespace {

// Where Mesa looks for its drivers: LIBGL_DRIVERS_PATH (as Mesa reads it:
// not for set-uid programs), then the distributions' folders.
std::vector<std::string> MesaDriverDirs() {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path && *path && getuid() == geteuid()) {
        for (std::string_view rest = path; !rest.empty();) {
            const std::size_t colon = rest.find(':');
            dirs.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib64/dri",
                            "/usr/lib/dri"})
        dirs.emplace_back(dir);
    return dirs;
}

#ifdef GORVANE_ASAN
void PinGlDriver() {
    static bool done = false;
    if (done) return;
    done = true;
    // Mesa's software rasteriser draws on worker threads of its own; when a
    // process ends while they wind down, LeakSanitizer's thread tracer can
    // crash ("Tracer caught signal 11") and fail a passing run. Sanitizer
    // builds draw on the calling thread unless the environment says otherwise.
    setenv("LP_NUM_THREADS", "0", 0);
    const char* libraries[] = {"libGL.so.1", "libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                               "libGLESv2.so.2"};
    for (const char* name : libraries) dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    for (const std::string& dir : MesaDriverDirs())
        if (dlopen((dir + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) break;
}
#else
void PinGlDriver() {}
#endif

// The GL driver's libraries, loaded on a worker while SDL's video starts.
// Opening an OpenGL window makes SDL load them itself, one after the other
// with everything else: libGL, the vendor's GLX library and, for Mesa, its
// driver with LLVM (25 ms or more of mapping, relocating and LLVM's own
// start on the software rasteriser). Loaded here first, in parallel with
// the X connection and SDL's input method set-up, SDL then finds them
// loaded. Mesa's drivers share one file (Debian links every name to it), so
// its software driver's name stands for any of them. A system whose GLX
// vendor is another (its library beside Mesa's, or named in the
// environment) does not load Mesa's driver. Same flags as the loaders, so
// their own calls have nothing left to do.
void PreloadGlDriver() {
    dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    void* mesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!mesa) return;
    if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && std::strcmp(vendor, "mesa") != 0)
        return;
    Dl_info info{};
    if (dladdr(dlsym(mesa, "__glx_Main"), &info) && info.dli_fname) {
        std::string dir = info.dli_fname;
        dir.erase(dir.find_last_of('/') + 1);
        if (access((dir + "libGLX_nvidia.so.0").c_str(), F_OK) == 0) return;
    }
    for (const std::string& dir : MesaDriverDirs()) {
        const std::string file = dir + "/swrast_dri.so";
        if (access(file.c_str(), R_OK) == 0) {
            dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
            return;
        }
    }
}

// Starts PreloadGlDriver on a worker; an empty thread when none can be had
// (SDL then loads the driver as usual). Sanitizer builds pin the driver on
// the calling thread instead (it sets the environment: before other threads).
std::jthread StartGlDriverPreload() {
#ifdef GORVANE_ASAN
    PinGlDriver();
    return {};
#else
    try {
        return std::jthread(PreloadGlDriver);
    } catch (const std::system_error&) {
        return {};
    }
#endif
}

// The worker of LoadDriverAside; joined by Open.
std::jthread& DriverLoad() {
    static std::jthread load;
    return load;
}

// Whether LoadDriverAside started SDL's events; Open hands that start over
// to the video subsystem (which holds events itself).
bool& EventsStartedAside() {
    static bool started = false;
    return started;
}

bool IsDisplaylessDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

}  // namespace

struct Window::Handles {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void Window::StartEvents() {
    static bool started = false;
    if (started) return;
    started = true;
    // SDL's first subsystem start looks for the desktop's session bus: it
    // dlopen's libdbus and, with no bus named, libdbus forks a bus launcher
    // and waits for it. Done first, while the process is small and no other
    // thread runs: started after the driver's load, that dlopen waited
    // behind the loader's lock for the whole load (tens of ms) and the
    // X connection, input method and the rest of the video start with it.
    // libdbus may also set the bus's address in the environment here, and
    // sanitizer builds set theirs for the driver.
    PinGlDriver();
    EventsStartedAside() = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

void Window::LoadDriverAside() {
    static bool started = false;
    if (started) return;
    started = true;
    StartEvents();
    DriverLoad() = StartGlDriverPreload();
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, WindowError* kind, std::string* error) {
    auto fail = [&](WindowError k, std::string message) -> std::unique_ptr<Window> {
        if (kind) *kind = k;
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (kind) *kind = WindowError::None;
    PinGlDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool driverNamed = asked && *asked;
    LoadDriverAside();
    const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (EventsStartedAside()) {
        EventsStartedAside() = false;
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    if (DriverLoad().joinable()) DriverLoad().join();
    if (!videoStarted)
        return fail(WindowError::NoDisplay, std::string("no video driver could start: ") + SDL_GetError());
    const char* driver = SDL_GetCurrentVideoDriver();
    if (options.requireDisplay && !driverNamed && IsDisplaylessDriver(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(WindowError::NoDisplay, "no display is available (neither X11 nor Wayland answered)");
    }

    std::unique_ptr<Window> w(new Window());
    w->handles_ = std::make_unique<Handles>();
    w->api_ = options.api;
    w->videoDriver_ = driver ? driver : "";
    SDL_GL_ResetAttributes();
    if (options.api == GraphicsApi::GlEs) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->handles_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           options.width, options.height, flags);
    if (!w->handles_->window) {
        std::string message = std::string("cannot open a window: ") + SDL_GetError();
        w.reset();
        return fail(WindowError::NoContext, message);
    }
    w->handles_->context = SDL_GL_CreateContext(w->handles_->window);
    if (!w->handles_->context) {
        std::string message = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        w.reset();
        return fail(WindowError::NoContext, message);
    }
    SDL_GL_MakeCurrent(w->handles_->window, w->handles_->context);
    w->SetVsync(options.vsync);
    w->fullscreen_ = options.fullscreen;
    w->mode_ = options.fullscreen ? WindowMode::Borderless : WindowMode::Windowed;
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    w->glDescription_ = text(GL_VERSION) + " / " + text(GL_RENDERER);
    LogInfo("window: ", w->videoDriver_, " video, GL ", w->glDescription_);
    return w;
}

Window::~Window() {
    if (handles_) {
        if (handles_->context) SDL_GL_DeleteContext(handles_->context);
        if (handles_->window) SDL_DestroyWindow(handles_->window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) PressFullscreenKey();
                else if (e.key.keysym.sym == SDLK_F12) screenshotKey_.Raise();
                break;
            default: break;
        }
        events_.Raise(e);
    }
    return !quit_ && !Application::QuitRequested();
}

namespace {

std::function<int(int)>& SwapIntervalCall() {
    static std::function<int(int)> call;
    return call;
}

int SetSwapInterval(int interval) {
    const auto& call = SwapIntervalCall();
    return call ? call(interval) : SDL_GL_SetSwapInterval(interval);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void Window::SetSwapIntervalForTests(std::function<int(int)> call) { SwapIntervalCall() = std::move(call); }

bool Window::SetVsync(bool on) {
    vsyncAsked_ = on;
    vsyncFallbackHz_ = 0;
    if (!on) {
        SetSwapInterval(0);
        vsync_ = false;
        return false;
    }
    if (SetSwapInterval(1) == 0) {
        vsync_ = true;
        SetFrameCap(0);
        return true;
    }
    vsync_ = false;
    SetSwapInterval(0);
    SDL_DisplayMode mode;
    const int display = handles_ && handles_->window ? SDL_GetWindowDisplayIndex(handles_->window) : 0;
    const double hz =
        SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    if (!warnedVsync_) {
        warnedVsync_ = true;
        LogWarning("window: the driver refuses vsync (", SDL_GetError(), "); frames are capped at ", hz, " per second");
    }
    vsyncFallbackHz_ = hz;
    SetFrameCap(hz);
    return false;
}

void Window::SetFrameCap(double hz) {
    capHz_ = hz > 0 ? hz : 0;
    nextPresent_ = 0;
}

void Window::Present() {
    if (capHz_ > 0) {
        const double period = 1.0 / capHz_;
        const double now = SteadySeconds();
        // Behind by more than a frame (a load, a stall): start afresh from
        // now instead of rushing frames out to catch up.
        if (nextPresent_ == 0 || now > nextPresent_ + period) nextPresent_ = now;
        else if (now < nextPresent_) std::this_thread::sleep_for(std::chrono::duration<double>(nextPresent_ - now));
        nextPresent_ += period;
    }
    SDL_GL_SwapWindow(handles_->window);
}

int Window::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(handles_->window, &w, &h);
    return w;
}

int Window::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(handles_->window, &w, &h);
    return h;
}

int Window::Width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(handles_->window, &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(handles_->window, &w, &h);
    return h;
}

void Window::PressFullscreenKey() {
    if (fullscreenKey_.SubscriberCount() > 0) fullscreenKey_.Raise();
    else SetFullscreen(!fullscreen_);
}

void Window::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(handles_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreen_ = fullscreen;
        mode_ = fullscreen ? WindowMode::Borderless : WindowMode::Windowed;
    } else {
        LogWarning("cannot switch fullscreen: ", SDL_GetError());
    }
}

std::vector<DisplaySize> Window::DisplayModes() const {
    std::vector<DisplaySize> sizes;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(handles_->window));
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
        const DisplaySize size{m.w, m.h};
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
    }
    std::sort(sizes.begin(), sizes.end(), [](const DisplaySize& a, const DisplaySize& b) {
        return a.width != b.width ? a.width > b.width : a.height > b.height;
    });
    return sizes;
}

void Window::WindowedGeometry(int& x, int& y, int& width, int& height) const {
    SDL_GetWindowPosition(handles_->window, &x, &y);
    SDL_GetWindowSize(handles_->window, &width, &height);
}

DesktopRect FitOnDisplay(DesktopRect window, DesktopRect display) {
    auto fit = [](int at, int size, int start, int room) {
        if (size >= room) return start;
        return std::clamp(at, start, start + room - size);
    };
    window.x = fit(window.x, window.width, display.x, display.width);
    window.y = fit(window.y, window.height, display.y, display.height);
    return window;
}

namespace {

// True when the rectangle's top-left part (a title bar's worth) lies on one
// of the displays: a place stored on a screen since unplugged is not.
bool OnSomeDisplay(int x, int y) {
    for (int d = 0, n = SDL_GetNumVideoDisplays(); d < n; ++d) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(d, &bounds) != 0) continue;
        if (x + 64 > bounds.x && x < bounds.x + bounds.w - 64 && y >= bounds.y && y < bounds.y + bounds.h - 32)
            return true;
    }
    return false;
}

}  // namespace

void Window::Apply(const DisplaySettings& s) {
    SDL_Window* window = handles_->window;
    const bool sized = s.width > 0 && s.height > 0;
    if (s.mode == WindowMode::Fullscreen) {
        // The display mode nearest the asked size; the desktop's without one.
        SDL_DisplayMode want{}, nearest{};
        want.w = s.width;
        want.h = s.height;
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (sized && SDL_GetClosestDisplayMode(display, &want, &nearest)) SDL_SetWindowDisplayMode(window, &nearest);
        else SDL_SetWindowDisplayMode(window, nullptr);
    }
    const Uint32 flags = s.mode == WindowMode::Fullscreen   ? SDL_WINDOW_FULLSCREEN
                         : s.mode == WindowMode::Borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP
                                                            : 0;
    const Uint32 current = SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (current != flags && SDL_SetWindowFullscreen(window, flags) != 0)
        LogWarning("window: cannot switch to ",
                   s.mode == WindowMode::Windowed ? "a window" : s.mode == WindowMode::Fullscreen ? "fullscreen"
                                                                                                  : "borderless fullscreen",
                   ": ", SDL_GetError());
    else
        mode_ = s.mode;
    fullscreen_ = mode_ != WindowMode::Windowed;
    if (mode_ == WindowMode::Windowed) {
        int x = 0, y = 0, w = 0, h = 0;
        WindowedGeometry(x, y, w, h);
        const bool resized = sized && (w != s.width || h != s.height);
        if (resized) SDL_SetWindowSize(window, s.width, s.height);
        const bool moved = s.x != INT_MIN && s.y != INT_MIN && (x != s.x || y != s.y) && OnSomeDisplay(s.x, s.y);
        if (moved) SDL_SetWindowPosition(window, s.x, s.y);
        // A window grown (or stored) past its display's edge moves back onto
        // it: a size as large as the screen kept the old place, and the next
        // start opened it there again, its far edge and buttons off screen.
        // X11 answers a resize late, so the wanted place and size are used.
        SDL_Rect usable{};
        const int display = SDL_GetWindowDisplayIndex(window);
        if ((resized || moved) && display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            const DesktopRect want{moved ? s.x : x, moved ? s.y : y, resized ? s.width : w, resized ? s.height : h};
            const DesktopRect fit = FitOnDisplay(want, {usable.x, usable.y, usable.w, usable.h});
            if (fit.x != want.x || fit.y != want.y) SDL_SetWindowPosition(window, fit.x, fit.y);
        }
    }
    if (s.vsync != vsyncAsked_) SetVsync(s.vsync);
    double cap = s.frameCap;
    if (vsyncFallbackHz_ > 0) cap = cap > 0 ? std::min(cap, vsyncFallbackHz_) : vsyncFallbackHz_;
    if (cap != capHz_) SetFrameCap(cap);
}

}  // namespace engine
