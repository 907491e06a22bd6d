// gorvane_icon FOLDER: writes the game's icon at the desktop's usual sizes as
// FOLDER/NxN/apps/gorvane.png (the layout of the hicolor icon theme), for the
// install. Run by the build.
#include <cstdio>
#include <string>

#include "content/interface_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gorvane_icon FOLDER\n");
        return 2;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        const std::string path = std::string(argv[1]) + "/" + n + "x" + n + "/apps/gorvane.png";
        if (!interface_pictures::DrawIcon(size).WritePng(path)) return 1;
    }
    return 0;
}
