// The application's own facts and services: version, platform kind, system
// language, the graphics quality level and opening a web address. A class of
// class-wide operations, used from the frame loop; tests override the parts
// that reach outside (platform kind, address opener).
#pragma once

#include <functional>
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
    // Replaces the opener, which receives only addresses that passed the
    // check; an empty function restores the default: runs `xdg-open URL`
    // without a shell and without waiting for it (false, with one warning,
    // when it cannot be started).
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
