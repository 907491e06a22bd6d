// RepeatedLog: for failures that may come back every frame (a component hook
// that throws each time it runs). The first time a message comes it is
// logged at once; after that it is only counted, and Flush() writes one line
// per message that came again, with how often it came in all. The owner
// flushes where the failures end (a scene's unload) and when it goes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"

namespace engine {

class RepeatedLog {
public:
    RepeatedLog() = default;
    RepeatedLog(const RepeatedLog&) = delete;
    RepeatedLog& operator=(const RepeatedLog&) = delete;
    ~RepeatedLog() { Flush(); }

    // Logs `message` the first time it comes (since the last Flush), counts it
    // after that. True when it was logged.
    bool Report(LogLevel level, std::string_view message);
    // How often `message` came since the last Flush (0: not at all).
    long long Count(std::string_view message) const;
    // "<message> (N times in all)" for each message that came more than once,
    // in the order they first came; then forgets them all.
    void Flush();

    // Distinct messages kept before the oldest are flushed (a flood of
    // different texts must not grow without end).
    static constexpr std::size_t kMaxMessages = 256;

private:
    struct Entry {
        LogLevel level;
        long long count;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
    Map entries_;
    std::vector<const Map::value_type*> order_;  // as they first came (map nodes stay put)
};

}  // namespace engine
