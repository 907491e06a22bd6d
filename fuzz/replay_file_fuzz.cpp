// Recordings: any bytes parse or are refused with their line; a parsed
// recording plays its input into the input layers without a crash. Each input
// is tried as it is and after this build's first two lines, so the fuzzer
// reaches the records past the version check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/replay/replay_file.h"
#include "platform/scene/engine.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_pointer.h"

namespace {

void Try(std::string_view text) {
    std::string error;
    auto file = engine::ReplayFile::Parse(text, "fuzz.replay", &error);
    if (!file) {
        if (error.rfind("fuzz.replay", 0) != 0) __builtin_trap();  // every refusal names the file
        return;
    }
    engine::Engine engine;
    engine::InputManager::Of(engine);
    engine::VirtualInput::Of(engine);
    engine::UiPointer::Of(engine);
    for (std::size_t i = 0; i < file->FrameCount() && i < 256; ++i) {
        file->ApplyInput(i);
        (void)file->FrameTime(i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Try(text);
    std::string headed = "gorvane-replay 1\nversion " + std::string(engine::Application::Version()) + "\n";
    headed.append(text);
    Try(headed);
    return 0;
}
