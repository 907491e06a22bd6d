// Input scripts: any text parses or is refused with its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto script =
        engine::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", &error);
    if (script) (void)script->Duration();
    return 0;
}
