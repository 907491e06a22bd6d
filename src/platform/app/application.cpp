#include "platform/app/application.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Most of what xdg-open says that is kept for the log.
constexpr std::size_t kOpenerOutputKept = 2048;

// The opener's output as one log line: its lines joined by " / ", control
// bytes as '?'.
std::string OutputLine(std::string output) {
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    std::string line;
    for (char c : output) {
        if (c == '\n') line += " / ";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) line += '?';
        else line += c;
    }
    return line;
}

// Waits for xdg-open to end while keeping what it writes (up to
// kOpenerOutputKept), then reports to `opening` and the log. What the
// browser it started writes later on the same pipe is read and dropped until
// the browser closes it: left unread, a full pipe would stall the browser.
void WatchXdgOpen(pid_t child, int fd, std::string url, std::shared_ptr<AddressOpening> opening) {
    std::string output;
    bool exited = false, open = true;
    int status = 0;
    char buffer[512];
    while (open || !exited) {
        if (open) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, exited ? -1 : 100) > 0) {
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n > 0 && !exited)
                    output.append(buffer, std::min(std::size_t(n), kOpenerOutputKept - output.size()));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) open = false;
            }
        }
        if (exited) continue;
        const pid_t done = waitpid(child, &status, open ? WNOHANG : 0);
        if (done == child) {
            exited = true;
            const bool opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const std::string said = OutputLine(output);
            if (opened) {
                if (!said.empty()) LogInfo("xdg-open: ", said);
                opening->Finish(true);
            } else {
                std::string problem = WIFEXITED(status) ? "xdg-open ended with status " + std::to_string(WEXITSTATUS(status))
                                                        : "xdg-open was killed by signal " + std::to_string(WTERMSIG(status));
                if (!said.empty()) problem += ": " + said;
                LogWarning("cannot open ", Printable(url), ": ", problem);
                opening->Finish(false, std::move(problem));
            }
        } else if (done < 0 && errno != EINTR) {
            exited = true;
            opening->Finish(true);  // reaped elsewhere: nothing known against it
        }
    }
    close(fd);
}

// Starts `xdg-open url` as a child process, arguments passed as they are (no
// shell sees the address), its input from /dev/null and its output into a
// pipe that a detached thread reads and reaps it by (WatchXdgOpen), so it
// leaves no zombie and writes nothing on the game's own stdout and stderr.
std::shared_ptr<AddressOpening> RunXdgOpen(const std::string& url) {
    auto opening = std::make_shared<AddressOpening>();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        const int error = errno;
        LogWarning("cannot open ", Printable(url), ": no pipe for xdg-open (", std::strerror(error), ")");
        opening->Finish(false, "no pipe for xdg-open");
        return opening;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        LogWarning("cannot open ", Printable(url), ": xdg-open cannot be started (", std::strerror(error), ")");
        opening->Finish(false, "xdg-open cannot be started");
        return opening;
    }
    std::thread(WatchXdgOpen, child, fds[0], url, opening).detach();
    return opening;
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

void AddressOpening::Finish(bool opened, std::string problem) {
    problem_ = std::move(problem);
    state_.store(opened ? State::Opened : State::Failed, std::memory_order_release);
}

std::shared_ptr<const AddressOpening> Application::WatchOpenAddress(std::string_view url) {
    std::string why;
    if (!IsWebAddress(url, &why)) {
        LogWarning("refused to open \"", Printable(url), "\": ", why);
        auto refused = std::make_shared<AddressOpening>();
        refused->Finish(false, why);
        return refused;
    }
    std::string address(url);
    if (!g_addressOpener) return RunXdgOpen(address);
    auto opening = std::make_shared<AddressOpening>();
    const bool opened = g_addressOpener(address);
    opening->Finish(opened, opened ? "" : "the opener failed");
    return opening;
}

bool Application::OpenAddress(std::string_view url) {
    return WatchOpenAddress(url)->Current() != AddressOpening::State::Failed;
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
