// For targets whose file the game reads from the content folder: a scratch
// content folder (made once per process, removed at its exit), and writing
// one file into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage/assets.h"

inline void WriteContentFile(const char* name, const std::uint8_t* data, std::size_t size) {
    struct Scratch {
        std::string path;
        Scratch() {
            path = (std::filesystem::temp_directory_path() / "gorvane-fuzz-XXXXXX").string();
            if (!mkdtemp(path.data())) std::abort();
            engine::Assets::SetContentRoot(path);
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    std::ofstream out(scratch.path + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) std::abort();
}
