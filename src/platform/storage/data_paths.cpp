/*
 * Works out the per-user folders afresh on each call from a process-wide override and the
 * environment, so a change to either shows in the next result. DataDir() takes the first usable
 * candidate from ChooseDataDir() and creates it, while PicturesDir() touches no disk; both fall
 * back on HomeDir(). The override is a plain global without a lock, so set it before other threads
 * ask.
 */
#include "platform/storage/data_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

namespace engine {
namespace {

std::string g_dataDirOverride;

// The value of an environment variable, or "" when unset.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // No HOME (a service, a stripped environment): ask the user database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0])
        return entry->pw_dir;
    return ".";
}

std::string ChooseDataDir() {
    if (!g_dataDirOverride.empty()) return g_dataDirOverride;
    if (std::string dir = Env("GORVANE_DATA_DIR"); !dir.empty()) return dir;
    // A relative value falls through: XDG_DATA_HOME=data is skipped, while /data gives
    // /data/gorvane.
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return (std::filesystem::path(xdg) / "gorvane").string();
    return (std::filesystem::path(HomeDir()) / ".local" / "share" / "gorvane").string();
}

}  // namespace

void SetDataDirOverride(std::string path) { g_dataDirOverride = std::move(path); }

std::string DataDir() {
    std::string dir = ChooseDataDir();
    // With an error code create_directories() reports failure without throwing; an existing folder
    // is no error.
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) LogWarning("cannot create the data folder ", dir, ": ", error.message());
    return dir;
}

std::string PicturesDir() {
    if (std::string dir = Env("XDG_PICTURES_DIR"); !dir.empty()) return dir;
    return (std::filesystem::path(HomeDir()) / "Pictures").string();
}

}  // namespace engine
