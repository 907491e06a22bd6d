// The engine's log: one line per message, with a level, written to stderr and
// (once a file is set) to a log file. Tests capture lines with LogCapture.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

// Writes one line. Never throws; the message is written as given.
void Log(LogLevel level, std::string_view message);

namespace detail {
// The stream a line is put together in, reused so that a line costs no heap
// allocation once its buffer has grown; nullptr while it is in use (an
// argument's output that logs a line of its own).
std::ostringstream* TakeLineStream();
// Writes the line, then hands the stream back empty, with its buffer.
void WriteLineStream(LogLevel level, std::ostringstream& out);
}  // namespace detail

// Streams every argument into one line: LogWarning("file ", path, " is bad").
template <class... Args>
void LogAt(LogLevel level, const Args&... args) {
    if (std::ostringstream* out = detail::TakeLineStream()) {
        (*out << ... << args);
        detail::WriteLineStream(level, *out);
        return;
    }
    std::ostringstream out;
    (out << ... << args);
    Log(level, out.str());
}
template <class... Args> void LogDebug(const Args&... args) { LogAt(LogLevel::Debug, args...); }
template <class... Args> void LogInfo(const Args&... args) { LogAt(LogLevel::Info, args...); }
template <class... Args> void LogWarning(const Args&... args) { LogAt(LogLevel::Warning, args...); }
template <class... Args> void LogError(const Args&... args) { LogAt(LogLevel::Error, args...); }

// Lines below this level are not written to stderr (they still reach the file
// and any capture). Default: Info.
void SetLogStderrLevel(LogLevel level);

// Appends every later line to this file; an empty path closes it. Returns
// false (and logs to stderr) when the file cannot be opened.
bool SetLogFile(const std::string& path);

// The last lines logged (the newest 64, each cut at 256 bytes), kept in fixed
// storage so that a crash report, which may not allocate, can read them.
// Writes them oldest first as "[level] text" lines into `out` (at most `size`
// bytes, no terminating NUL) and returns the bytes written. Safe in a signal
// handler: it only copies memory.
std::size_t CopyRecentLogLines(char* out, std::size_t size);

struct LogLine {
    LogLevel level;
    std::string text;
};

// While alive, collects every line logged (and keeps them off stderr unless
// `echo` is set). Captures nest; the innermost one receives the lines.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    // Number of lines whose text contains `fragment` (any level).
    int Count(std::string_view fragment) const;
    int CountAt(LogLevel level) const;
    void Clear() { lines_.clear(); }

private:
    friend void Log(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
    LogCapture* outer_;
    bool echo_;
};

}  // namespace engine
