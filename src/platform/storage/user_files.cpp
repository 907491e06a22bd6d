#include "platform/storage/user_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace engine {

std::optional<std::string> ReadUserFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = path + ": " + why;
        return std::nullopt;
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return fail("a folder, not a file");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) return fail(std::strerror(errno));
    // Read in pieces up to the limit, so that an endless source (/dev/zero,
    // a pipe that never ends) is refused instead of read forever.
    std::string text;
    char piece[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(piece, 1, sizeof piece, in.get());
        if (text.size() + got > kMaxUserFileBytes)
            return fail("longer than " + std::to_string(kMaxUserFileBytes >> 20) + " MiB");
        text.append(piece, got);
        if (got < sizeof piece) break;
    }
    if (std::ferror(in.get())) return fail(std::string("read error: ") + std::strerror(errno));
    return text;
}

}  // namespace engine
