// The input bindings file: any text loads or is refused, and a refused file
// leaves the bindings as they were; queries never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    engine::Engine engine;
    engine::InputManager& input = engine::InputManager::Of(engine);
    input.LoadBindings(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    input.ReportKey(engine::KeyCode::W, true);
    input.ReportGamepadAxis(engine::GamepadAxis::LeftY, -1);
    engine.Step(1.0f / 60.0f);
    for (const auto& axis : input.Axes()) (void)input.GetAxis(axis.name);
    for (const auto& button : input.Buttons()) (void)input.GetButtonDown(button.name);
    return 0;
}
