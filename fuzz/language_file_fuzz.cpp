// Language files: any bytes parse into a tree or give an error; every look-up
// of the game's key paths on the tree gives a text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "localization/localization_controller.h"
#include "platform/storage/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The store's own check: a file it takes holds every path of the key tree.
    engine::JsonNode checked;
    if (LocalizationController::FileProblem(text, &checked).empty() &&
        checked["MainMenuScene"]["Main_Panel"]["PlayGame_Button"].ToText().empty() &&
        !checked["MainMenuScene"]["Main_Panel"]["PlayGame_Button"].IsString())
        __builtin_trap();
    std::string error;
    auto tree = engine::JsonNode::Parse(text, &error);
    if (!tree) return 0;
    const char* paths[][4] = {
        {"MainMenuScene", "Main_Panel", "PlayGame_Button", nullptr},
        {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", "Normal_Description"},
        {"GamePlayScenes", "FeedBackPlayer", "GorvaneEscaped", nullptr},
        {"GamePlayScene", "Settings", "Restart", nullptr},
    };
    for (auto& path : paths) {
        engine::JsonNode node = *tree;
        for (const char* key : path)
            if (key) node = node[key];
        (void)node.ToText();
    }
    for (const std::string& key : tree->Keys()) (void)(*tree)[key].ToText();
    for (std::size_t i = 0; i < tree->Size() && i < 64; ++i) (void)tree->At(i).ToText();
    return 0;
}
