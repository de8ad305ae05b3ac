// Starts the program under test on POSIX, through the cross-compiling emulator when one is set.
#include "harness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ';'))
        if (!item.empty()) items.push_back(item);
    return items;
}

std::string Setting(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ChildEnvironment(const TEnvironment& overrides) {
    TEnvironment settings = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}};
    settings.insert(settings.end(), overrides.begin(), overrides.end());
    std::vector<std::string> result;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& setting : settings) replaced = replaced || setting.first == name;
        if (!replaced) result.push_back(entry);
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < settings.size(); ++j) later = later || settings[j].first == settings[i].first;
        if (!later && !settings[i].second.empty()) result.push_back(settings[i].first + "=" + settings[i].second);
    }
    return result;
}

// The user an unprivileged run becomes when the tests run as root.
struct TUser {
    uid_t Uid;
    gid_t Gid;
};

TUser Nobody() {
    if (const passwd* entry = getpwnam("nobody")) return TUser{entry->pw_uid, entry->pw_gid};
    return TUser{65534, 65534};
}

// In a forked child: gives up root's rights for good. Without them there is nothing to give up.
bool DropPrivileges(const TUser& user) {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(user.Gid) == 0 && setuid(user.Uid) == 0;
}

// A copy of the program in a folder everyone may enter: the build folder may be closed to an
// unprivileged user. Made once and removed when the tests end.
struct TSharedCopy {
    std::string Folder;
    std::string Binary;
    ~TSharedCopy() {
        if (!Folder.empty()) RemoveTree(Folder);
    }
};

const std::string& SharedBinary(const std::string& binary) {
    static TSharedCopy copy;
    if (copy.Binary.empty()) {
        namespace fs = std::filesystem;
        copy.Folder = MakeTempFolder();
        copy.Binary = copy.Folder + "/" + fs::path(binary).filename().string();
        fs::copy_file(binary, copy.Binary);
        const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(copy.Folder, everyone);
        fs::permissions(copy.Binary, everyone);
    }
    return copy.Binary;
}

const char VanishingVariable[] = "QPXLINT_VANISHING";
const char ReplacementVariable[] = "QPXLINT_VANISHING_INTO";

// Waits for the child, killing it once `deadline` has passed (when there is one).
int WaitFor(pid_t child, bool limited, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
    int status = 0;
    if (!limited) {
        waitpid(child, &status, 0);
        return status;
    }
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Reads the pipe a little at a time, pausing after each piece, so that the writer meets a
// full pipe again and again.
std::string ReadSlowly(int pipe, bool limited, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    char piece[300];
    for (;;) {
        pollfd ready{pipe, POLLIN, 0};
        if (poll(&ready, 1, 50) == 0) {
            if (limited && std::chrono::steady_clock::now() >= deadline) break;
            continue;
        }
        ssize_t got = read(pipe, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(piece, static_cast<size_t>(got));
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return text;
}

bool Limit(int resource, int kib) {
    if (kib == 0) return true;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(kib) * 1024;
    return setrlimit(resource, &limit) == 0;
}

bool LimitDescriptors(int most) {
    if (most == 0) return true;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(most);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool EnterInSteps(const std::vector<std::string>& steps) {
    for (const std::string& step : steps)
        if (chdir(step.c_str()) != 0) return false;
    return true;
}

}  // namespace

TRun RunQpxlint(const std::vector<std::string>& arguments, const std::string& workingFolder,
                const TEnvironment& environment) {
    return RunQpxlintUnder(arguments, workingFolder, TRunConditions{}, environment);
}

namespace {

TRun RunOnce(const std::vector<std::string>& arguments, const std::string& workingFolder,
             const TRunConditions& conditions, const TEnvironment& environment);

// A switch asking for read-ahead, in any spelling: a run that has one keeps it as it is.
bool AsksForJobs(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.starts_with("--jobs=") || argument.starts_with("-j") || argument.starts_with("-J") ||
            argument.starts_with("/j:") || argument.starts_with("/J:"))
            return true;
    }
    return false;
}

// A lone argument asking for the help or the version: with a switch before it, it would be
// the target.
bool AsksForInfo(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return false;
    const std::string& only = arguments[0];
    return only == "/?" || only == "-h" || only == "-H" || only == "--help" || only == "--version";
}

}  // namespace

// Drops the files of a test's tree from the page cache, so that the workers read its playlists
// and hand them over, as they do on a cold disk or a share: read from the cache, the check would
// read them itself. Only below the temporary folder, where the suite makes its trees.
void EvictTree(const std::string& root) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error || root.compare(0, temporary.string().size(), temporary.string()) != 0) return;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        int fd = open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (fdatasync(fd) == 0) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// With QPXLINT_E2E_JOBS=N every run reads ahead with N threads: "--jobs=N" goes before its
// arguments, so that the whole suite holds the read-ahead to the output of the default run.
// The tree is dropped from the cache first, so that what the workers hand over is tested too.
// A command line that is no check is misuse either way, but its usage text names the added
// switch: such a run is made again as it was written.
TRun RunQpxlintUnder(const std::vector<std::string>& arguments, const std::string& workingFolder,
                     const TRunConditions& conditions, const TEnvironment& environment) {
    std::string jobs = Setting("QPXLINT_E2E_JOBS", "");
    if (jobs.find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("QPXLINT_E2E_JOBS is a count of threads, not \"" + jobs + "\"");
    if (jobs.empty() || arguments.empty() || AsksForJobs(arguments) || AsksForInfo(arguments))
        return RunOnce(arguments, workingFolder, conditions, environment);
    std::vector<std::string> withJobs = {"--jobs=" + jobs};
    withJobs.insert(withJobs.end(), arguments.begin(), arguments.end());
    EvictTree(workingFolder);
    TRun run = RunOnce(withJobs, workingFolder, conditions, environment);
    if (run.Status == 1 && run.Output.find(" qpxlint [/r] [foldername]") != std::string::npos)
        return RunOnce(arguments, workingFolder, conditions, environment);
    return run;
}

namespace {

TRun RunOnce(const std::vector<std::string>& arguments, const std::string& workingFolder,
             const TRunConditions& conditions, const TEnvironment& environment) {
    std::vector<std::string> command = SplitList(Setting("QPXLINT_EMULATOR", QPXLINT_EMULATOR));
    std::string binary = Setting("QPXLINT_BINARY", QPXLINT_BINARY);
    command.push_back(conditions.Unprivileged ? SharedBinary(binary) : binary);
    command.insert(command.end(), arguments.begin(), arguments.end());
    TEnvironment settings = environment;
    if (!conditions.VanishingPlaylist.empty()) {
        if (!CanMakeVanish()) throw std::runtime_error("no way to make a playlist vanish here");
        settings.emplace_back("LD_PRELOAD", QPXLINT_VANISH_LIBRARY);
        settings.emplace_back(VanishingVariable, conditions.VanishingPlaylist);
        settings.emplace_back(ReplacementVariable, conditions.ReplacedBy);
    }
    if (conditions.ThreadsStarted >= 0) {
        if (!CanMakeVanish()) throw std::runtime_error("no way to refuse threads here");
        settings.emplace_back("LD_PRELOAD", QPXLINT_VANISH_LIBRARY);
        settings.emplace_back("QPXLINT_THREADS_STARTED", std::to_string(conditions.ThreadsStarted));
        settings.emplace_back("QPXLINT_THREADS_REFUSED", conditions.ThreadsRefusedLog);
    }
    std::vector<std::string> variables = ChildEnvironment(settings);

    std::string inName = "/dev/null";
    if (!conditions.Input.empty()) {
        char name[] = "/tmp/qpxlint-in-XXXXXX";
        int in = mkostemp(name, O_CLOEXEC);
        if (in < 0 || write(in, conditions.Input.data(), conditions.Input.size()) !=
                          static_cast<ssize_t>(conditions.Input.size()))
            throw std::runtime_error("cannot make the input file");
        close(in);
        inName = name;
    }
    char outName[] = "/tmp/qpxlint-out-XXXXXX";
    char errName[] = "/tmp/qpxlint-err-XXXXXX";
    int out = mkostemp(outName, O_CLOEXEC);
    int err = mkostemp(errName, O_CLOEXEC);
    if (out < 0 || err < 0) throw std::runtime_error("cannot make output files");

    // The descriptor that becomes standard output (-1: none), and the pipe end read here.
    int output = out;
    int reading = -1;
    if (conditions.Output == OmClosed) output = -1;
    if (conditions.Output == OmDevice) {
        output = open(conditions.Device.c_str(), O_WRONLY | O_CLOEXEC);
        if (output < 0) throw std::runtime_error("cannot open " + conditions.Device);
    }
    if (conditions.Output == OmBrokenPipe || conditions.Output == OmSlowPipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        output = ends[1];
        reading = ends[0];
        if (conditions.Output == OmBrokenPipe) {
            close(reading);
            reading = -1;
        } else {
            fcntl(output, F_SETPIPE_SZ, 4096);  // the smallest pipe: writes fill it often
            if (conditions.NonBlocking) fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
        }
    }

    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const TUser user = Nobody();
    // A working folder deeper than the system takes in one name is entered a piece at a time:
    // the first piece as it starts, every further one relative to the last.
    std::vector<std::string> steps;
    for (size_t at = 0; at < workingFolder.size();) {
        size_t end = workingFolder.size();
        if (end - at > 2048) {
            end = workingFolder.rfind('/', at + 2048);
            if (end == std::string::npos || end <= at) end = workingFolder.size();
        }
        steps.push_back(workingFolder.substr(at, end - at));
        at = end + 1;
    }

    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        int in = open(inName.c_str(), O_RDONLY);
        bool ready = in >= 0 && dup2(in, 0) >= 0 && dup2(err, 2) >= 0 &&
                     (output < 0 ? close(1) == 0 : dup2(output, 1) >= 0) && EnterInSteps(steps) &&
                     Limit(RLIMIT_STACK, conditions.StackLimitKiB) && Limit(RLIMIT_AS, conditions.AddressSpaceKiB) &&
                     LimitDescriptors(conditions.Descriptors) &&
                     (!conditions.WorkingFolderRemoved || rmdir(workingFolder.c_str()) == 0) &&
                     (!conditions.Unprivileged || DropPrivileges(user));
        if (!ready) _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (output >= 0 && output != out) close(output);
    close(out);
    close(err);
    const bool limited = conditions.TimeLimitSeconds > 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(conditions.TimeLimitSeconds);
    TRun run;
    if (reading >= 0) {
        run.Output = ReadSlowly(reading, limited, deadline);
        close(reading);
    }
    int status = WaitFor(child, limited, deadline, run.TimedOut);
    if (conditions.Output == OmCaptured) run.Output = ReadAll(outName);
    run.Errors = ReadAll(errName);
    unlink(outName);
    unlink(errName);
    if (!conditions.Input.empty()) unlink(inName.c_str());
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    run.Signalled = WIFSIGNALED(status);
    return run;
}

}  // namespace

bool CanMakeVanish() {
    return QPXLINT_VANISH_LIBRARY[0] != '\0';
}

bool CanRead(const std::string& path, const TRunConditions& conditions) {
    const TUser user = Nobody();
    pid_t child = fork();
    if (child == 0) {
        if (conditions.Unprivileged && !DropPrivileges(user)) _exit(2);
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeFifo(const std::string& root, const std::string& relative) {
    return mkfifo((root + "/" + relative).c_str(), 0644) == 0;
}

bool MakeCharacterDevice(const std::string& root, const std::string& relative) {
    struct stat null;
    if (stat("/dev/null", &null) != 0) return false;
    return mknod((root + "/" + relative).c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
}
