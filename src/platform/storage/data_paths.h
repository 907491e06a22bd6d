// Where the game keeps the user's own files: the data folder (preferences,
// logs) and the pictures folder (screenshots). Plain functions over the
// environment; the executable may override the data folder from an option.
#pragma once

#include <string>

namespace engine {

// Replaces every other source of the data folder; an empty path removes the
// override. Set it before the first DataDir() (the preference store opens its
// file there once: call PreferenceStore::ResetShared() after a change).
void SetDataDirOverride(std::string path);

// The user's data folder, created with its parents when missing:
//   the override, else $GORVANE_DATA_DIR, else $XDG_DATA_HOME/gorvane, else
//   $HOME/.local/share/gorvane.
// Empty variables are ignored, and so is a relative XDG_DATA_HOME (the XDG
// rule). When the folder cannot be created the path is still returned, with
// one warning: whoever opens a file there then gets the error.
std::string DataDir();

// The folder for screenshots: $XDG_PICTURES_DIR, else $HOME/Pictures. Not
// created here: the screenshot writer creates it when it first saves one.
std::string PicturesDir();

}  // namespace engine
