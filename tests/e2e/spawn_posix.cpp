// Starts the program under test on POSIX, through the cross-compiling emulator when one is set.
#include "harness.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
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

}  // namespace

TRun RunQpxlint(const std::vector<std::string>& arguments, const std::string& workingFolder,
                const TEnvironment& environment) {
    std::vector<std::string> command = SplitList(Setting("QPXLINT_EMULATOR", QPXLINT_EMULATOR));
    command.push_back(Setting("QPXLINT_BINARY", QPXLINT_BINARY));
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = ChildEnvironment(environment);

    char outName[] = "/tmp/qpxlint-out-XXXXXX";
    char errName[] = "/tmp/qpxlint-err-XXXXXX";
    int out = mkstemp(outName);
    int err = mkstemp(errName);
    if (out < 0 || err < 0) throw std::runtime_error("cannot make output files");

    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workingFolder.c_str()) != 0)
            _exit(126);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    waitpid(child, &status, 0);
    TRun run;
    run.Output = ReadAll(outName);
    run.Errors = ReadAll(errName);
    unlink(outName);
    unlink(errName);
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    run.Signalled = WIFSIGNALED(status);
    return run;
}
