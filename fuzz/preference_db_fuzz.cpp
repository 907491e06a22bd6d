// The preference database: whatever bytes the file holds, the store opens (a
// damaged file is moved aside for a fresh one) and reads and writes work.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/preference_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    namespace fs = std::filesystem;
    static const fs::path dir = fs::temp_directory_path() / ("gorvane-fuzz-db-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.db";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        engine::PreferenceStore store(file.string());
        (void)store.HasKey("Language");
        (void)store.GetString("Difficulty");
        (void)store.GetFloat("Sensitivity");
        // Every listed key reads back as held (what a recording keeps).
        for (const std::string& key : store.Keys())
            if (!store.HasKey(key)) __builtin_trap();
        store.SetString("Language", "English");
        if (store.GetString("Language") != "English") __builtin_trap();
    }
    fs::remove_all(dir);
    return 0;
}
