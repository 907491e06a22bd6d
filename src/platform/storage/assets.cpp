#include "platform/storage/assets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string g_rootOverride;
std::string g_resolvedRoot;  // the search's answer, kept until the override changes

bool IsDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

fs::path ExecutableDir() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
}

std::string SearchContentRoot() {
    if (const char* env = std::getenv("GORVANE_CONTENT_DIR"); env && *env) return env;
    fs::path dir = ExecutableDir();
    // A folder named content counts only when it holds the game's files: a
    // build tree has folders of that name too (its tests of content code).
    auto holdsContent = [](const fs::path& content) {
        std::error_code error;
        return IsDirectory(content) && fs::is_regular_file(content / "layers.json", error);
    };
    // Installed: PREFIX/bin/gorvane reads PREFIX/share/gorvane/content.
    if (fs::path installed = dir.parent_path() / "share" / "gorvane" / "content"; !dir.empty() && holdsContent(installed))
        return installed.lexically_normal().string();
    for (int level = 0; level < 3 && !dir.empty(); ++level) {
        if (holdsContent(dir / "content")) return (dir / "content").string();
        dir = dir.parent_path();
    }
    return GORVANE_SOURCE_CONTENT_DIR;
}

// True when `inner` is `outer` or lies below it; both canonical.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Where an asset path lives on disk: the canonical file (or folder) inside
// the canonical content root. Refusals and absences fill `error`.
std::optional<fs::path> Resolve(std::string_view assetPath, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<fs::path> {
        if (error) *error = "asset \"" + std::string(assetPath) + "\": " + why;
        return std::nullopt;
    };
    if (assetPath.find('\0') != std::string_view::npos) return fail("the path holds a NUL byte");
    fs::path relative = fs::path(std::string(assetPath)).relative_path();
    for (const fs::path& part : relative)
        if (part == "..") return fail("the path leaves the content folder (\"..\")");

    std::string root = Assets::ContentRoot();
    std::error_code code;
    fs::path canonicalRoot = fs::canonical(root, code);
    if (code) return fail("the content folder " + root + " is unusable: " + code.message());
    fs::path joined = canonicalRoot / relative;
    fs::path canonical = fs::canonical(joined, code);
    if (code) return fail("no such file under " + root + " (" + code.message() + ")");
    if (!IsInside(canonical, canonicalRoot))
        return fail("the path leads outside the content folder (to " + canonical.string() + ")");
    return canonical;
}

}  // namespace

void Assets::SetContentRoot(std::string path) {
    g_rootOverride = std::move(path);
    g_resolvedRoot.clear();
}

std::string Assets::ContentRoot() {
    if (!g_rootOverride.empty()) return g_rootOverride;
    if (g_resolvedRoot.empty()) {
        g_resolvedRoot = SearchContentRoot();
        LogInfo("assets: content folder ", g_resolvedRoot);
    }
    return g_resolvedRoot;
}

std::optional<std::string> Assets::ReadText(std::string_view path, std::string* error) {
    std::optional<fs::path> file = Resolve(path, error);
    if (!file) return std::nullopt;
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = "asset \"" + std::string(path) + "\": " + why;
        return std::nullopt;
    };
    std::error_code code;
    if (!fs::is_regular_file(*file, code)) return fail("not a file");
    std::ifstream in(*file, std::ios::binary);
    if (!in) return fail("cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return fail("read error");
    return std::move(text).str();
}

bool Assets::Exists(std::string_view path) {
    std::optional<fs::path> file = Resolve(path, nullptr);
    std::error_code code;
    return file && fs::is_regular_file(*file, code);
}

std::vector<std::string> Assets::List(std::string_view folder, std::string_view extension) {
    std::vector<std::string> paths;
    std::optional<fs::path> dir = Resolve(folder, nullptr);
    if (!dir || !IsDirectory(*dir)) return paths;

    // The asset path of the folder, normalised to "/A/B" ("" for the root).
    std::string prefix;
    for (const fs::path& part : fs::path(std::string(folder)).relative_path()) {
        if (part.empty() || part == ".") continue;
        prefix += '/';
        prefix += part.string();
    }

    std::error_code code;
    for (fs::directory_iterator it(*dir, code), end; !code && it != end; it.increment(code)) {
        std::string name = it->path().filename().string();
        if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        std::string assetPath = prefix + "/" + name;
        // Goes through Resolve again so that a link out of the folder is left out.
        if (Exists(assetPath)) paths.push_back(std::move(assetPath));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace engine
