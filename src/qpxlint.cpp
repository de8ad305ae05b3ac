// qpxlint: checks the QPX and M3U playlists of a folder, its subfolders, or one playlist.
#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
    return Run(PlatformArguments(argc, argv));
}
