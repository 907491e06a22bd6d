// Level floor plans: any text parses or is refused with a line number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "content/world/level_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto map = LevelMap::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "#.PlfcGEBXam12345DA",
                               "fuzz.map", &error);
    if (map)
        for (int z = -1; z <= map->Depth(); ++z)
            for (int x = -1; x <= map->Width(); ++x) (void)map->At(x, z);
    return 0;
}
