// content/settings.json: any bytes give the store-page address or "" (with
// one log line); never anything but an http(s) address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content_file.h"
#include "game/game_settings.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    WriteContentFile("settings.json", data, size);
    GameSettings::Reset();
    const std::string& address = GameSettings::StorePageAddress();
    if (!address.empty() && address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) __builtin_trap();
    return 0;
}
