#include "replace.h"

namespace {

// The name of the new file: hidden beside the playlist, and told by the program's name; the
// clock and a count make it one that is not there yet.
std::string NewFileName(const std::string& finalPath, int attempt) {
    size_t leaf = finalPath.find_last_of(PlatformSeparator == '/' ? "/" : "\\/");
    leaf = leaf == std::string::npos ? 0 : leaf + 1;
    TNodeTime now = PlatformNow();
    return finalPath.substr(0, leaf) + "." + finalPath.substr(leaf) + ".qpxlint-" + std::to_string(now.Nanoseconds) +
           "-" + std::to_string(attempt) + ".tmp";
}

bool SameFile(const TNodeFacts& a, const TNodeFacts& b) {
    return a.Id == b.Id && a.Size == b.Size && a.Modified.Seconds == b.Modified.Seconds &&
           a.Modified.Nanoseconds == b.Modified.Nanoseconds;
}

bool Fail(TReplaceFailure& failure, int code, const std::string& reason = "") {
    failure.Code = code;
    failure.Reason = reason;
    return false;
}

// Whether the file at `path` is still the one read, with one name and writable.
bool StillReplaceable(const std::string& path, const TReadFacts& read, TReplaceFailure& failure) {
    TFileHandle file = 0;
    TStatus opened = PlatformOpenFile(FromWorkingFolder, path, file);
    if (opened.Outcome != OcOk) return Fail(failure, opened.Code);
    TNodeFacts facts;
    TFileRights rights;
    TStatus looked = PlatformOpenFileFacts(file, facts, rights);
    PlatformCloseFile(file);
    if (looked.Outcome != OcOk) return Fail(failure, looked.Code);
    if (!SameFile(facts, read.Facts)) return Fail(failure, 0, "not fixed: it changed since it was read");
    if (rights.Links > 1) return Fail(failure, 0, "not fixed: it has more than one name (hard links)");
    if (!rights.Writable) return Fail(failure, 0, "not fixed: it is read-only");
    return true;
}

}  // namespace

bool ReplacePlaylist(TFolderHandle folder, const std::string& name, const TReadFacts& read, const std::string& bytes,
                     TReplaceFailure& failure) {
    std::string finalPath;
    TStatus resolved = PlatformFinalPath(folder, name, finalPath);
    if (resolved.Outcome != OcOk) return Fail(failure, resolved.Code);
    if (!StillReplaceable(finalPath, read, failure)) return false;

    std::string newPath;
    TFileHandle file = 0;
    TStatus created;
    for (int attempt = 0;; ++attempt) {
        newPath = NewFileName(finalPath, attempt);
        created = PlatformCreateFile(newPath, read.Rights.Permissions, file);
        if (created.Outcome == OcOk || !PlatformMeansExists(created.Code) || attempt == 15) break;
    }
    if (created.Outcome != OcOk) return Fail(failure, created.Code);
    TStatus step = PlatformKeepOwner(file, read.Rights);
    if (step.Outcome == OcOk) step = PlatformWriteFile(file, bytes.data(), bytes.size());
    if (step.Outcome == OcOk) step = PlatformFlushFile(file);
    PlatformCloseFile(file);
    // Looked at again just before the rename: a change made while the new file was written is
    // not overwritten.
    if (step.Outcome == OcOk && !StillReplaceable(finalPath, read, failure)) {
        static_cast<void>(PlatformRemoveFile(newPath));
        return false;
    }
    if (step.Outcome == OcOk) step = PlatformReplaceFile(newPath, finalPath);
    if (step.Outcome != OcOk) {
        static_cast<void>(PlatformRemoveFile(newPath));
        return Fail(failure, step.Code);
    }
    return true;
}
