// The preference database: whatever bytes the file holds, the store opens (a
// damaged file is moved aside for a fresh one, any other failure keeps it and
// waits), reads and writes work, and nothing is lost in the same run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/preference_store.h"

namespace {

namespace fs = std::filesystem;

// On a memory file system when there is one: every write of the store syncs,
// which on a disk would cost more than everything else an input does.
fs::path ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("gorvane-fuzz-db-" + std::to_string(::getpid()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    static const fs::path dir = ScratchFolder();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.db";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    bool written = false;
    {
        engine::PreferenceStore store(file.string());
        (void)store.HasKey("Language");
        (void)store.GetString("Difficulty");
        (void)store.GetFloat("Sensitivity");
        // Every listed key reads back as held (what a recording keeps).
        for (const std::string& key : store.Keys())
            if (!store.HasKey(key)) __builtin_trap();
        store.SetString("Language", "English");
        store.SetFloat("Sensitivity", 0.5f);
        if (store.GetString("Language") != "English" || store.GetFloat("Sensitivity") != 0.5f) __builtin_trap();
        written = store.PendingWrites() == 0;
    }
    // What reached the file is there for the next run.
    if (written) {
        engine::PreferenceStore again(file.string());
        if (again.IsPersistent() && again.GetString("Language") != "English") __builtin_trap();
    }
    fs::remove_all(dir, ignored);
    return 0;
}
