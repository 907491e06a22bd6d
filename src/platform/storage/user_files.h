// Files the user names on the command line (input scripts, replays): read
// whole, as given. The game's own files go through Assets and the preference
// store instead.
#pragma once

#include <optional>
#include <string>

namespace engine {

// The file's bytes; nullopt with a reason in `error` when it cannot be read.
std::optional<std::string> ReadUserFile(const std::string& path, std::string* error = nullptr);

}  // namespace engine
