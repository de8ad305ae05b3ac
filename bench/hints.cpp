// The cost of the hints of every-error mode on a real tree: the index pass over a target, and
// the hints for one missing entry.
//
//     hint_bench TARGET [FOLDER ENTRY]
//
// Lists TARGET (an absolute folder) into the hints' index as a run with "/e /r" does, and
// prints the files indexed, the index's memory, its bytes per file and the time of the pass.
// With FOLDER (absolute, below TARGET) and ENTRY, also the hints for ENTRY written in an M3U
// playlist of FOLDER: the time of the first ask, which judges every name of the folder, of the
// second, which makes the folder's typo index when it is large, and the median of 21 asks
// after them. A measurement, not a test.
#include "../src/checker/hints.h"
#include "../src/files/listings.h"
#include "../src/files/paths.h"
#include "../src/platform/platform.h"
#include "../src/run/hintindex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = PlatformArguments(argc, argv);
    if (arguments.size() != 1 && arguments.size() != 3) {
        std::fprintf(stderr, "usage: hint_bench TARGET [FOLDER ENTRY]\n");
        return 2;
    }
    std::string target = WithTrailingSeparator(arguments[0]);
    TFolderHandle folder = FromWorkingFolder;
    if (PlatformOpenFolder(FromWorkingFolder, target, folder).Outcome != OcOk) {
        std::fprintf(stderr, "hint_bench: cannot open %s\n", target.c_str());
        return 1;
    }
    TKeptListings kept;
    THints index(kept);
    auto start = std::chrono::steady_clock::now();
    IndexTargetForHints(kept, index, folder, target);
    double passMs = MillisecondsSince(start);
    size_t files = HintIndexFiles(index), bytes = HintIndexBytes(index);
    std::printf("index of %s: %zu files, %zu bytes (%.1f per file), pass %.1f ms (%.2f us per file)\n", target.c_str(),
                files, bytes, files > 0 ? double(bytes) / double(files) : 0.0, passMs,
                files > 0 ? passMs * 1000 / double(files) : 0.0);
    PlatformCloseFolder(folder);
    if (arguments.size() == 1) return 0;

    SetHintTarget(index, target);
    TPlaylistPlace place;
    place.FolderPath = WithTrailingSeparator(arguments[1]);
    place.Name = "bench.m3u";
    if (PlatformOpenFolder(FromWorkingFolder, place.FolderPath, place.Folder).Outcome != OcOk) {
        std::fprintf(stderr, "hint_bench: cannot open %s\n", place.FolderPath.c_str());
        return 1;
    }
    // As the walk does: the playlist's folder has its listing kept.
    std::unique_ptr<TListing> listing;
    if (ReadListing(kept, place.Folder, "*.*", listing).Outcome == OcOk) place.Listing = KeepListing(kept, listing);
    std::vector<std::string> hints;
    double firstMs[2] = {};
    for (double& ms : firstMs) {
        start = std::chrono::steady_clock::now();
        HintsForMissing(index, place, arguments[2], false, hints);
        ms = MillisecondsSince(start);
    }
    std::vector<double> times;
    for (int run = 0; run < 21; ++run) {
        start = std::chrono::steady_clock::now();
        HintsForMissing(index, place, arguments[2], false, hints);
        times.push_back(MillisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("hints for %s in %s: first %.3f ms, second %.3f ms, then %.3f ms (median of 21)\n",
                arguments[2].c_str(), place.FolderPath.c_str(), firstMs[0], firstMs[1], times[times.size() / 2]);
    for (const std::string& hint : hints) std::printf("  %s\n", hint.c_str());
    PlatformCloseFolder(place.Folder);
    return 0;
}
