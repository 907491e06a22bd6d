#include "platform/app/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/app/application.h"
#include "platform/core/log.h"

namespace engine {
namespace {

// Everything the handlers need is ready before a crash: a signal handler may
// not allocate, and the heap may be what broke.
constexpr std::size_t kPathBytes = 4096;
char g_folder[kPathBytes];          // the data folder, NUL-terminated
char g_recentLines[64 * 256 + 64];  // the log's last lines, copied at the crash
volatile sig_atomic_t g_reporting = 0;
bool g_forceSignal = false, g_forceException = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};

// The alternate stack that the signal handler runs on, so that a stack
// overflow can still be reported.
alignas(16) char g_signalStack[64 * 1024];

constexpr const char* kMarkerName = "last-crash";

void Put(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(std::size_t(n));
    }
}

// Appends `text` to the NUL-terminated `buffer` of `size` bytes.
void Append(char* buffer, std::size_t size, std::string_view text) {
    std::size_t n = std::strlen(buffer);
    std::size_t take = text.size() < size - 1 - n ? text.size() : size - 1 - n;
    std::memcpy(buffer + n, text.data(), take);
    buffer[n + take] = '\0';
}

// Writes `value` with at least `digits` digits into `out`; returns the length.
std::size_t FormatNumber(char* out, long long value, int digits) {
    char reversed[24];
    std::size_t n = 0;
    bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 || int(n) < digits);
    std::size_t length = 0;
    if (negative) out[length++] = '-';
    while (n > 0) out[length++] = reversed[--n];
    return length;
}

// "YYYYMMDD-HHMMSS" of a Unix time in UTC, by arithmetic alone (the C
// library's calendar functions are not safe in a signal handler).
void FormatStamp(std::time_t t, char out[16]) {
    long long seconds = static_cast<long long>(t);
    long long days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2);
    std::size_t n = 0;
    n += FormatNumber(out + n, year, 4);
    n += FormatNumber(out + n, month, 2);
    n += FormatNumber(out + n, day, 2);
    out[n++] = '-';
    n += FormatNumber(out + n, rest / 3600, 2);
    n += FormatNumber(out + n, rest / 60 % 60, 2);
    n += FormatNumber(out + n, rest % 60, 2);
    out[n] = '\0';
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV (segmentation fault)";
        case SIGABRT: return "SIGABRT (abort)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
    }
    return "a fatal signal";
}

// Writes the crash file and the marker that names it; `what` says why the
// process dies. Async-signal-safe apart from backtrace(), whose first call
// (which loads the unwinder) InstallCrashReports has already made.
void WriteReport(std::string_view what) {
    char stamp[16];
    FormatStamp(std::time(nullptr), stamp);
    char path[kPathBytes] = "";
    Append(path, sizeof path, g_folder);
    Append(path, sizeof path, "/crash-");
    Append(path, sizeof path, stamp);
    char pid[24];
    pid[0] = '-';
    pid[1 + FormatNumber(pid + 1, ::getpid(), 1)] = '\0';
    Append(path, sizeof path, pid);
    Append(path, sizeof path, ".txt");
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    Put(fd, "gorvane ");
    Put(fd, Application::Version());
    Put(fd, " crashed (");
    Put(fd, stamp);
    Put(fd, " UTC): ");
    Put(fd, what);
    Put(fd, "\n\nThe log's last lines:\n");
    std::size_t n = CopyRecentLogLines(g_recentLines, sizeof g_recentLines);
    Put(fd, std::string_view(g_recentLines, n));
    Put(fd, "\nBacktrace (innermost first):\n");
    void* frames[64];
    int depth = backtrace(frames, 64);
    backtrace_symbols_fd(frames, depth, fd);
    ::close(fd);

    // The marker holds the report's path for the next start.
    char marker[kPathBytes] = "";
    Append(marker, sizeof marker, g_folder);
    Append(marker, sizeof marker, "/");
    Append(marker, sizeof marker, kMarkerName);
    int mfd = ::open(marker, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mfd < 0) return;
    Put(mfd, path);
    Put(mfd, "\n");
    ::close(mfd);
    // Also where the player sees it when started from a terminal.
    Put(STDERR_FILENO, "gorvane: crashed; the report is in ");
    Put(STDERR_FILENO, path);
    Put(STDERR_FILENO, "\n");
}

void OnFatalSignal(int signal) {
    // A second fault while reporting (or in another thread) dies at once:
    // SA_RESETHAND has put the default action back.
    if (!g_reporting) {
        g_reporting = 1;
        WriteReport(SignalName(signal));
    }
    // Die of the same signal, so the exit status (and any core dump) says so.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void OnTerminate() {
    std::string what = "an uncaught exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = std::string("an uncaught exception: ") + e.what();
        } catch (...) {
            what = "an uncaught exception of an unknown type";
        }
    } else {
        what = "std::terminate called without an exception";
    }
    if (!g_reporting) {
        g_reporting = 1;
        WriteReport(what);
    }
    // The abort that follows is not a second crash.
    ::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

void InstallCrashReports(const std::string& folder) {
    g_folder[0] = '\0';
    Append(g_folder, sizeof g_folder, folder);
    // backtrace() loads libgcc's unwinder on its first call, which allocates.
    void* warm[1];
    backtrace(warm, 1);

    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals) sigaction(s, &action, nullptr);
    std::set_terminate(OnTerminate);

#ifdef GORVANE_FORCED_CRASH
    if (const char* force = std::getenv("GORVANE_FORCE_CRASH"); force && *force) {
        const std::string_view kind = force;
        g_forceSignal = kind == "signal";
        g_forceException = kind == "exception";
        if (!g_forceSignal && !g_forceException)
            LogWarning("GORVANE_FORCE_CRASH takes signal or exception, not '", kind, "'");
    }
#endif
}

std::string ReportLastCrash(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path marker = fs::path(folder) / kMarkerName;
    std::ifstream in(marker);
    if (!in) return {};
    std::string path;
    std::getline(in, path);
    in.close();
    std::error_code error;
    fs::remove(marker, error);
    if (path.empty()) return {};
    LogWarning("the last run crashed; its report is ", path);
    return path;
}

void CrashIfForced() {
    if (g_forceSignal) {
        LogInfo("GORVANE_FORCE_CRASH: dying of a segmentation fault now");
        ::raise(SIGSEGV);
    }
    if (g_forceException) {
        g_forceException = false;
        LogInfo("GORVANE_FORCE_CRASH: throwing an exception that nothing catches");
        throw std::runtime_error("forced by GORVANE_FORCE_CRASH");
    }
}

}  // namespace engine
