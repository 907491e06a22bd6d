#include "platform/app/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/input/input_tap.h"

extern char** environ;

namespace engine {
namespace {

std::optional<PlatformKind> g_platformOverride;
int g_qualityLevel = 1;
std::function<bool(const std::string&)> g_addressOpener;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The address as it may appear in a log line: control bytes become '?'.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Whether `url` is an address we hand to a browser; `why` says why not.
bool IsWebAddress(std::string_view url, std::string* why) {
    if (url.empty()) {
        *why = "the address is empty";
        return false;
    }
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            *why = "the address holds a space or a control character";
            return false;
        }
    }
    std::size_t separator = url.find("://");
    std::string scheme;
    if (separator != std::string_view::npos)
        for (char c : url.substr(0, separator)) scheme += Lower(c);
    if (scheme != "http" && scheme != "https") {
        *why = "only http and https addresses are opened";
        return false;
    }
    // Authority: [user[:password]@]host[:port], up to the path, query or fragment.
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (host.starts_with('[')) {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
        if (host.size() <= 2 || host.back() != ']') host = {};
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) {
        *why = "the address has no host";
        return false;
    }
    return true;
}

// Starts `xdg-open url` as a child process, arguments passed as they are (no
// shell sees the address), and leaves it running: xdg-open may stay until the
// browser it started exits. A detached thread reaps it so it leaves no zombie.
bool RunXdgOpen(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        LogWarning("cannot open ", Printable(url), ": xdg-open cannot be started (", std::strerror(error), ")");
        return false;
    }
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

std::string_view Application::Version() { return GORVANE_VERSION; }

PlatformKind Application::CurrentPlatform() { return g_platformOverride.value_or(PlatformKind::Desktop); }

void Application::SetPlatformOverride(std::optional<PlatformKind> kind) { g_platformOverride = kind; }

LanguageInfo Application::LanguageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; some systems write "pt-BR".
    std::string_view language = locale.substr(0, locale.find_first_of("_.@-"));
    std::string code;
    if (language != "C" && language != "POSIX" && language.size() >= 2 && language.size() <= 3 &&
        std::all_of(language.begin(), language.end(), IsAsciiLetter)) {
        for (char c : language) code += Lower(c);
    } else {
        code = "en";
    }
    return {code};
}

LanguageInfo Application::SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LanguageOfLocale(value);
    }
    return LanguageOfLocale("C");
}

int Application::QualityLevel() { return g_qualityLevel; }

void Application::SetQualityLevel(int level) {
    level = std::clamp(level, 0, QualityLevelCount() - 1);
    if (level == g_qualityLevel) return;
    g_qualityLevel = level;
    QualityChanged().Raise(level);
}

Event<int>& Application::QualityChanged() {
    static Event<int> changed;
    return changed;
}

bool Application::OpenAddress(std::string_view url) {
    std::string why;
    if (!IsWebAddress(url, &why)) {
        LogWarning("refused to open \"", Printable(url), "\": ", why);
        return false;
    }
    std::string address(url);
    return g_addressOpener ? g_addressOpener(address) : RunXdgOpen(address);
}

void Application::SetAddressOpener(std::function<bool(const std::string&)> opener) {
    g_addressOpener = std::move(opener);
}

namespace {
bool gFocused = true;
}  // namespace

namespace {
bool gQuitRequested = false;
}  // namespace

void Application::RequestQuit() { gQuitRequested = true; }
bool Application::QuitRequested() { return gQuitRequested; }
void Application::ClearQuitRequest() { gQuitRequested = false; }

bool Application::HasFocus() { return gFocused; }

void Application::ReportFocus(bool focused) {
    if (focused == gFocused) return;
    InputTap tap({InputOp::Focus, 0, focused ? 1.0f : 0.0f});
    gFocused = focused;
    FocusChanged().Raise(focused);
}

Event<bool>& Application::FocusChanged() {
    static Event<bool> event;
    return event;
}

}  // namespace engine
