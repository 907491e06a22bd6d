// content/ads.json: any bytes give the two game identifiers or "" for each
// (with one log line); read once until reset.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/ads_settings.h"
#include "content_file.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    WriteContentFile("ads.json", data, size);
    AdsSettings::Reset();
    const std::string android = AdsSettings::AndroidGameId();
    (void)AdsSettings::IOSGameId();
    // Read once: a second look gives the same answer.
    if (AdsSettings::AndroidGameId() != android) __builtin_trap();
    return 0;
}
