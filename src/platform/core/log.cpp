/*
 * Sends each message, under one mutex, to the innermost capture, stderr, the log file and a ring
 * of recent lines, as each applies. Lines put together from several arguments use a per-thread
 * stream that TakeLineStream lends and WriteLineStream takes back, so the two calls must be
 * paired. Captures form a stack through one global pointer. CopyRecentLogLines reads the ring
 * without taking the mutex, which an interrupted thread might be holding.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

LogLevel g_stderrLevel = LogLevel::Info;
std::FILE* g_file = nullptr;
LogCapture* g_capture = nullptr;

// The recent lines, a ring in static storage (see CopyRecentLogLines).
constexpr std::size_t kRecentLines = 64;
constexpr std::size_t kRecentLineBytes = 256;
struct RecentLine {
    char text[kRecentLineBytes];  // "[level] message", cut to fit
    std::size_t length;
};
RecentLine g_recent[kRecentLines];
std::size_t g_recentNext = 0;  // lines written so far; the ring's next slot is this modulo its size
// One line at a time: workers log too (sounds and pictures made aside, the
// game's set-up while the window opens).
std::mutex g_lineMutex;

void Remember(LogLevel level, std::string_view message) {
    RecentLine& line = g_recent[g_recentNext % kRecentLines];
    const std::string_view name = LogLevelName(level);
    std::size_t n = 0;
    auto put = [&](std::string_view part) {
        // Never wraps below zero, since take is capped by it. After "[info] " (7 bytes) a message
        // has 249 bytes left, and the rest is cut.
        const std::size_t room = kRecentLineBytes - n;
        const std::size_t take = part.size() < room ? part.size() : room;
        std::memcpy(line.text + n, part.data(), take);
        n += take;
    };
    put("[");
    put(name);
    put("] ");
    put(message);
    line.length = n;
    ++g_recentNext;
}

void WriteLine(std::FILE* out, LogLevel level, std::string_view message) {
    // The explicit precisions bound each read, because a string_view need not end in NUL.
    std::fprintf(out, "[%.*s] %.*s\n", int(LogLevelName(level).size()), LogLevelName(level).data(),
                 int(message.size()), message.data());
    // Lines still in the stdio buffer would be lost if the process crashed.
    std::fflush(out);
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log(LogLevel level, std::string_view message) {
    const std::lock_guard<std::mutex> lock(g_lineMutex);
    bool toStderr = level >= g_stderrLevel;
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(message)});
        // A capture can only hold lines back: with echo on, the stderr level still applies.
        toStderr = toStderr && g_capture->echo_;
    }
    if (toStderr) WriteLine(stderr, level, message);
    if (g_file) WriteLine(g_file, level, message);
    Remember(level, message);
}

std::size_t CopyRecentLogLines(char* out, std::size_t size) {
    // After 70 lines the count is 64 and i runs from 6 to 69, oldest first.
    const std::size_t count = g_recentNext < kRecentLines ? g_recentNext : kRecentLines;
    std::size_t n = 0;
    for (std::size_t i = g_recentNext - count; i < g_recentNext && n < size; ++i) {
        const RecentLine& line = g_recent[i % kRecentLines];
        std::size_t take = line.length < size - n ? line.length : size - n;
        std::memcpy(out + n, line.text, take);
        n += take;
        // When `out` is too small, the newest lines are the ones left out.
        if (n < size) out[n++] = '\n';
    }
    return n;
}

namespace detail {

namespace {
thread_local std::ostringstream t_line;
thread_local bool t_lineInUse = false;
}  // namespace

std::ostringstream* TakeLineStream() {
    if (t_lineInUse) return nullptr;
    t_lineInUse = true;
    return &t_line;
}

void WriteLineStream(LogLevel level, std::ostringstream& out) {
    std::string text = std::move(out).str();
    Log(level, text);
    text.clear();
    out.str(std::move(text));  // the buffer goes back, its room kept
    // A manipulator among the arguments must not reach the next line.
    out.clear();
    out.flags(std::ios_base::skipws | std::ios_base::dec);
    out.precision(6);
    out.width(0);
    out.fill(' ');
    // Released last: until then a nested log call gets nullptr and uses a stream of its own.
    t_lineInUse = false;
}

}  // namespace detail

void SetLogStderrLevel(LogLevel level) { g_stderrLevel = level; }

bool SetLogFile(const std::string& path) {
    if (g_file) {
        std::fclose(g_file);
        g_file = nullptr;
    }
    if (path.empty()) return true;
    g_file = std::fopen(path.c_str(), "a");
    if (!g_file) {
        // g_file is null here, so this warning cannot go to a file.
        LogWarning("cannot open the log file ", path);
        return false;
    }
    return true;
}

LogCapture::LogCapture(bool echo) : outer_(g_capture), echo_(echo) { g_capture = this; }

// Captures must end in reverse order of creation, or g_capture would be left pointing at a
// destroyed one.
LogCapture::~LogCapture() { g_capture = outer_; }

int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    // A line counts once however often it holds the fragment; an empty fragment matches every
    // line.
    for (const auto& line : lines_) n += line.text.find(fragment) != std::string::npos;
    return n;
}

int LogCapture::CountAt(LogLevel level) const {
    int n = 0;
    for (const auto& line : lines_) n += line.level == level;
    return n;
}

}  // namespace engine
