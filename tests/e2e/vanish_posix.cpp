// Loaded into the program under test (LD_PRELOAD) to play the system's part in what a real
// system does only now and then.
//
// It removes one playlist at the moment the program opens it: after the walk has seen it,
// before the open reaches the file system. The race that a download or a cleaning script wins
// at random is won here every time.
//
// The playlist is named by the variable QPXLINT_VANISHING; every other open passes unchanged.
// The first opening of it goes to the test, whichever reads it first: the checker, or a worker
// of --jobs reading it through (O_NOCTTY), whose bytes the checker would take in place of its
// own read, or the default run's hint to the system to read it soon. With
// QPXLINT_VANISHING_INTO set, a symbolic link to that path takes the playlist's place.
//
// With QPXLINT_THREADS_STARTED=N it starts N threads and refuses every further one as a system
// at its process limit does (EAGAIN), adding a byte to the file QPXLINT_THREADS_REFUSED names
// for each refusal, so that a test can tell that refusals were met.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Removes the playlist when `path` names it: as given, or relative to a folder descriptor.
void VanishIfNamed(const char* path, int) {
    const char* vanishing = std::getenv("QPXLINT_VANISHING");
    if (vanishing == nullptr || path == nullptr) return;
    const char* name = std::strrchr(vanishing, '/');
    if (std::strcmp(path, vanishing) != 0 && (path[0] == '/' || name == nullptr || std::strcmp(path, name + 1) != 0))
        return;
    if (unlink(vanishing) != 0) return;  // gone already: its replacement stays
    const char* replacement = std::getenv("QPXLINT_VANISHING_INTO");
    if (replacement != nullptr && *replacement != '\0') symlink(replacement, vanishing);
}

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

template <typename TOpen>
TOpen Next(const char* name) {
    return reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, name));
}

using TOpenPath = int (*)(const char*, int, ...);
using TOpenAt = int (*)(int, const char*, int, ...);
using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> ThreadsAsked{0};

// Whether the system refuses this thread; a refusal is noted in the file the test reads.
bool RefusesThread() {
    const char* most = std::getenv("QPXLINT_THREADS_STARTED");
    if (most == nullptr || ThreadsAsked.fetch_add(1) < std::atol(most)) return false;
    const char* log = std::getenv("QPXLINT_THREADS_REFUSED");
    if (log != nullptr) {
        int fd = Next<TOpenPath>("open")(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            static_cast<void>(write(fd, "x", 1));
            close(fd);
        }
    }
    return true;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VanishIfNamed(path, flags);
    return Next<TOpenPath>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VanishIfNamed(path, flags);
    return Next<TOpenPath>("open64")(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VanishIfNamed(path, flags);
    return Next<TOpenAt>("openat")(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VanishIfNamed(path, flags);
    return Next<TOpenAt>("openat64")(folder, path, flags, mode);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
    if (RefusesThread()) return EAGAIN;
    return Next<TCreate>("pthread_create")(thread, attributes, body, argument);
}

}  // extern "C"
