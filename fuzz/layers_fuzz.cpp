// The layer names (content/layers.json): any text gives a usable table, the
// file's or (with one error) the game's own, and the collision matrix reads
// without a crash. Layers the game's code asks for by name always exist.
#include <cstddef>
#include <cstdint>

#include "content_file.h"
#include "platform/core/log.h"
#include "platform/physics/layer_mask.h"
#include "platform/scene/layers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    WriteContentFile("layers.json", data, size);
    engine::ReloadLayerNames();
    for (const char* needed : {"Default", "Ignore Raycast", "Player", "NoRaycastTrigger", "EnemyHitBox", "Interactive",
                               "Ladder"})
        if (engine::LayerFromName(needed) < 0) __builtin_trap();
    if (!engine::LayerNamesFromFile() && quiet.CountAt(engine::LogLevel::Error) == 0) __builtin_trap();
    for (int i = -1; i <= 32; ++i) (void)engine::LayerToName(i);
    (void)engine::LayerCollisionMatrix::FromContent();
    return 0;
}
