// The application's own facts and services: version, platform kind, system
// language, the graphics quality level and opening a web address. A class of
// class-wide operations, used from the frame loop; tests override the parts
// that reach outside (platform kind, address opener).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/event.h"

namespace engine {

enum class PlatformKind { Desktop, Android, IPhone };

// A language as the system names it (which of them the game speaks is the
// game's business).
struct LanguageInfo {
    std::string code;  // ISO 639 code in lower case: "en", "pt", "es", "ru", ...
};

// What became of one opening of an address (Application::WatchOpenAddress):
// Running while the opener runs, then Opened or Failed. The opener may run
// on until the browser it started closes, so Running can last. Safe to read
// on any thread.
class AddressOpening {
public:
    enum class State { Running, Opened, Failed };

    State Current() const { return state_.load(std::memory_order_acquire); }
    // Why it failed, for the log (set before Current() says Failed).
    const std::string& Problem() const { return problem_; }

    // The opener's side: once, from whichever thread sees the end.
    void Finish(bool opened, std::string problem = {});

private:
    std::atomic<State> state_{State::Running};
    std::string problem_;
};

class Application {
public:
    // The build's version text, such as "0.1.0".
    static std::string_view Version();

    // Desktop in this build, unless a test overrides it (nullopt clears).
    static PlatformKind CurrentPlatform();
    static void SetPlatformOverride(std::optional<PlatformKind> kind);

    // The user's language from the locale variables LC_ALL, LC_MESSAGES, LANG
    // (the first one set and non-empty wins, as in POSIX); "C", "POSIX", an
    // unset locale or one that names no language gives English.
    static LanguageInfo SystemLanguage();
    // The language of one locale value: "pt_BR.UTF-8" -> {"pt"}.
    static LanguageInfo LanguageOfLocale(std::string_view locale);

    // Graphics quality levels 0 (low), 1 (medium), 2 (high). The level starts
    // at 1; what each level renders is the renderer's business.
    static int QualityLevelCount() { return 3; }
    static int QualityLevel();
    // Clamped to [0, QualityLevelCount() - 1]. Raises QualityChanged with the
    // new level when the level changes, and only then.
    static void SetQualityLevel(int level);
    static Event<int>& QualityChanged();

    // Opens an http:// or https:// address in the user's browser. Anything
    // else (another scheme, no host, spaces or control characters) is refused
    // with one warning and gives false. True means the opener was started,
    // not that a page was shown.
    static bool OpenAddress(std::string_view url);
    // The same, watched: the opening's state follows the opener to its end
    // (Failed at once for a refused address or an opener that cannot start).
    static std::shared_ptr<const AddressOpening> WatchOpenAddress(std::string_view url);
    // Replaces the opener, which receives only addresses that passed the
    // check (true: opened); an empty function restores the default: runs
    // `xdg-open URL` without a shell and without waiting for it (false, with
    // one warning, when it cannot be started). xdg-open's own output goes to
    // the log, never to the game's stdout or stderr; when it ends with a
    // failure (no browser, no opener for the address) the opening fails, with
    // one warning that quotes what it said.
    static void SetAddressOpener(std::function<bool(const std::string&)> opener);

    // Whether the game has the player's attention: its window has the input
    // focus and is not minimised (on phones: the app is in the foreground).
    // The window reports changes; FocusChanged is raised with the new state,
    // only when it changes. Starts focused.
    static bool HasFocus();
    static void ReportFocus(bool focused);
    static Event<bool>& FocusChanged();

    // The game asks to end (the menu's Quit button): the frame loop ends
    // after the current frame, as when the window is closed. Clear() forgets
    // a request (tests).
    static void RequestQuit();
    static bool QuitRequested();
    static void ClearQuitRequest();
};

}  // namespace engine
