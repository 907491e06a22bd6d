// The packed read-only assets: the files under the content folder (language
// files, scenes, level maps, settings), read by asset paths such as
// "/Localizations/English.json". A class of class-wide operations; the
// executable sets the content folder once at start-up, everyone else reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Asset paths are relative to the content folder, with '/' between folders;
// the leading '/' is optional ("/Localizations/English.json" and
// "Localizations/English.json" name the same file). A path with a ".."
// component, or one that resolves (through symbolic links) to a place outside
// the content folder, is refused: nothing outside the folder can be read.
//
// Not thread-safe against SetContentRoot(); reads may run on any thread once
// the root is set.
class Assets {
public:
    // Fixes the content folder; an empty path goes back to the search below.
    static void SetContentRoot(std::string path);

    // The content folder in use: the one set above, else $GORVANE_CONTENT_DIR,
    // else a "content" folder beside the executable or one or two levels above
    // it, else the source tree's content folder (a build without install).
    static std::string ContentRoot();

    // The whole file as bytes; nullopt with a reason in `error` when the path
    // is refused, the file is absent or unreadable.
    static std::optional<std::string> ReadText(std::string_view path, std::string* error = nullptr);

    // True when the path names a regular file inside the content folder.
    static bool Exists(std::string_view path);

    // The asset paths ("/Scenes/a.json") of the regular files directly inside
    // `folder` whose names end with `extension` (".json"; "" for every file),
    // sorted by byte value. An absent or refused folder gives an empty list.
    static std::vector<std::string> List(std::string_view folder, std::string_view extension);
};

}  // namespace engine
