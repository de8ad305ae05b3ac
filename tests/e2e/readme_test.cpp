// The README's sample runs, run again: each indented block that starts with a line
// `$ qpxlint ...` is the command and its standard output byte for byte, optionally followed by
// `$ echo $?` and the exit status. The commands run in a copy of the bundled collections, where
// the README's placeholder for the repository's root stands for the copy's root. A command may
// pipe its output into jq (`$ qpxlint ... | jq ...`): the output shown is then jq's, and the
// status qpxlint's.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char Indent[] = "    ";
const char Command[] = "$ qpxlint";
const char StatusCommand[] = "$ echo $?";
const char JqPipe[] = " | jq ";
// The folder the README's sample runs are shown in; the copy's root takes its place.
const char ShownRoot[] = "/home/me/qpxlint";
// What the commands may name: the repository's folders that a clone holds.
const char* const Collections[] = {"examples", "samples"};

struct TSampleRun {
    int Line = 0;         // of the command in the README
    std::string Command;  // as written, after the prompt
    std::vector<std::string> Arguments;
    std::vector<std::string> Filter;  // jq's arguments, when the output is piped into jq
    std::string Output;
    int Status = -1;  // -1 when the README does not show it
};

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// Words as a POSIX shell splits this simple kind of command line: blanks between words, quotes
// (single or double) around parts that hold blanks or wildcards. False for anything else a
// shell would treat specially, which a sample run should not need.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '"' || c == '\'') {
            size_t end = line.find(c, i + 1);
            if (end == std::string::npos) return false;
            word += line.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (std::string("\\$`|&;<>()*?[]~#").find(c) != std::string::npos) {
            return false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return true;
}

// The sample runs of `readme`, in order. A block ends at the first line that is neither
// indented nor empty; empty lines count only when an indented line follows, as in Markdown.
std::vector<TSampleRun> SampleRuns(const std::string& readme) {
    std::vector<TSampleRun> runs;
    std::istringstream lines(readme);
    std::string line;
    int number = 0;
    bool inRun = false;
    bool statusNext = false;
    int blanks = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty()) {
            if (inRun) ++blanks;
            continue;
        }
        if (!StartsWith(line, Indent)) {
            EXPECT_FALSE(statusNext) << "README.md:" << number << ": `" << StatusCommand << "` without the status";
            inRun = statusNext = false;
            continue;
        }
        std::string text = line.substr(sizeof Indent - 1);
        if (StartsWith(text, Command + std::string(" "))) {
            TSampleRun run;
            run.Line = number;
            run.Command = text.substr(2);
            std::string words = text.substr(sizeof Command);
            size_t pipe = words.find(JqPipe);
            bool split = pipe == std::string::npos ? SplitWords(words, run.Arguments)
                                                   : SplitWords(words.substr(0, pipe), run.Arguments) &&
                                                         SplitWords(words.substr(pipe + sizeof JqPipe - 1), run.Filter);
            EXPECT_TRUE(split) << "README.md:" << number << ": not a command line this test can run: " << text;
            runs.push_back(run);
            inRun = true;
            statusNext = false;
            blanks = 0;
            continue;
        }
        if (!inRun) continue;
        TSampleRun& run = runs.back();
        if (statusNext) {
            run.Status = std::atoi(text.c_str());
            EXPECT_EQ(std::to_string(run.Status), text) << "README.md:" << number << ": not a status";
            inRun = statusNext = false;
            continue;
        }
        if (text == StatusCommand) {
            run.Output += std::string(blanks, '\n');  // an output may end in an empty line
            statusNext = true;
            blanks = 0;
            continue;
        }
        EXPECT_FALSE(StartsWith(text, "$ "))
            << "README.md:" << number << ": a command in a sample run other than qpxlint and `" << StatusCommand
            << "`: " << text;
        run.Output += std::string(blanks, '\n') + text + "\n";
        blanks = 0;
    }
    return runs;
}

std::string ShellQuoted(const std::string& word) {
    std::string quoted(1, '\'');
    for (char c : word) {
        if (c == '\'') {
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

// jq's output over `input`, run with `arguments`; false when jq could not be run.
bool RunJq(const std::vector<std::string>& arguments, const std::string& input, const std::string& folder,
           std::string& output) {
    const std::string inputFile = folder + "/jq-input";
    std::ofstream(inputFile, std::ios::binary) << input;
    std::string command = "jq";
    for (const std::string& argument : arguments) command.append(" ").append(ShellQuoted(argument));
    command.append(" < ").append(ShellQuoted(inputFile)).append(" 2>&1");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    size_t got;
    output.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    int status = pclose(pipe);
    fs::remove(inputFile);
    return status == 0;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(Readme, SampleRunsAreWhatTheProgramPrints) {
    // The paths a Windows build prints, and its line endings, are not the README's.
    if (TargetIsWindows()) {
        GTEST_SKIP() << "the README's sample runs are POSIX runs";
    }
    std::ifstream file(QPXLINT_SOURCE_DIR "/README.md", std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << QPXLINT_SOURCE_DIR "/README.md";
    std::ostringstream readme;
    readme << file.rdbuf();
    std::vector<TSampleRun> runs = SampleRuns(readme.str());
    ASSERT_FALSE(runs.empty()) << "README.md shows no sample run (an indented line `" << Command << " ...`)";

    TTempTree tree;
    for (const char* collection : Collections)
        fs::copy(fs::path(QPXLINT_SOURCE_DIR) / collection, fs::path(tree.Root) / collection,
                 fs::copy_options::recursive);
    for (const TSampleRun& run : runs) {
        // A run that fixes changes its copy: it gets one of its own, and the others the
        // collections as they are.
        bool fixes = std::find(run.Arguments.begin(), run.Arguments.end(), "--fix") != run.Arguments.end();
        TTempTree own;
        if (fixes)
            for (const char* collection : Collections)
                fs::copy(fs::path(QPXLINT_SOURCE_DIR) / collection, fs::path(own.Root) / collection,
                         fs::copy_options::recursive);
        const TTempTree& where = fixes ? own : tree;
        TRun actual = where.Run(run.Arguments);
        if (!run.Filter.empty()) {
            std::string filtered;
            bool ran = RunJq(run.Filter, actual.Output, where.Root, filtered);
            EXPECT_TRUE(ran) << "README.md:" << run.Line << ": jq (a package the tests need) failed: " << filtered;
            actual.Output = filtered;
        }
        EXPECT_EQ(actual.Output, Replaced(run.Output, ShownRoot, where.Root))
            << "README.md:" << run.Line << ": " << run.Command << "\nThe program printed:\n"
            << Replaced(actual.Output, where.Root, ShownRoot);
        if (run.Status >= 0) {
            EXPECT_EQ(actual.Status, run.Status) << "README.md:" << run.Line << ": " << run.Command;
        }
    }
}

}  // namespace
