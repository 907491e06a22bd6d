// Files the user names on the command line (input scripts, replays): read
// whole, as given. The game's own files go through Assets and the preference
// store instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

// The most a user's file may hold (a recording of hours of play is far less).
inline constexpr std::size_t kMaxUserFileBytes = std::size_t(256) << 20;

// The file's bytes; nullopt with a reason in `error` ("PATH: why") when it
// cannot be read, is a folder or is longer than kMaxUserFileBytes.
std::optional<std::string> ReadUserFile(const std::string& path, std::string* error = nullptr);

}  // namespace engine
