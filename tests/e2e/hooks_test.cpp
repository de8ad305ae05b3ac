// The pre-commit hook and the CI problem matcher as the repository ships them: the hook's own
// entry, arguments and file pattern run over the staged files of a scratch git repository,
// and the matcher's patterns read what that run wrote.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of `key: value` in the hook's manifest, unquoted.
std::string ManifestValue(const std::string& manifest, const std::string& key) {
    std::smatch found;
    if (!std::regex_search(manifest, found, std::regex("\\n[-\\s]*" + key + ": ([^\\n]*)"))) return "";
    std::string value = found[1];
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    return value;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// "[a, b]" as its items.
std::vector<std::string> FlowList(const std::string& text) {
    std::string inner = text.substr(1, text.size() - 2);
    for (char& c : inner)
        if (c == ',') c = ' ';
    return Words(inner);
}

// The file pattern's "(?i)" is Python's way to ignore case; std::regex takes it as a flag.
std::regex FilePattern(std::string pattern) {
    auto flags = std::regex::ECMAScript;
    if (pattern.starts_with("(?i)")) {
        pattern = pattern.substr(4);
        flags |= std::regex::icase;
    }
    return std::regex(pattern, flags);
}

struct TMatch {
    std::string Owner, File, Line, Message;
};

// Each line of `output` as the matchers of `matcherJson` read it: the first whose pattern
// matches. The JSON is the matcher file's, whose patterns are one regexp each.
std::vector<TMatch> Annotations(const std::string& matcherJson, const std::string& output) {
    std::vector<std::pair<std::string, std::regex>> matchers;
    std::regex entry("\"owner\": \"([^\"]+)\"[^]*?\"regexp\": \"((?:[^\"\\\\]|\\\\.)*)\"");
    for (auto it = std::sregex_iterator(matcherJson.begin(), matcherJson.end(), entry); it != std::sregex_iterator();
         ++it) {
        std::string escaped = (*it)[2], pattern;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 1 < escaped.size()) ++i;
            pattern += escaped[i];
        }
        matchers.emplace_back((*it)[1], std::regex(pattern));
    }
    std::vector<TMatch> matches;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [owner, pattern] : matchers) {
            std::smatch found;
            if (!std::regex_match(line, found, pattern)) continue;
            matches.push_back({owner, found[1], found[2], found[3]});
            break;
        }
    }
    return matches;
}

TEST(Hooks, PreCommitEntryOverStagedPlaylistsAndTheMatcherReadsIt) {
    if (TargetIsWindows()) GTEST_SKIP() << "git and the hook run on the POSIX host";
    if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no git here";
    const std::string manifest = ReadText(std::string(QPXLINT_SOURCE_DIR) + "/.pre-commit-hooks.yaml");
    ASSERT_NE(ManifestValue(manifest, "id"), "") << manifest;
    std::vector<std::string> command = Words(ManifestValue(manifest, "entry"));
    ASSERT_FALSE(command.empty());
    ASSERT_EQ(command[0], "qpxlint");
    std::vector<std::string> arguments(command.begin() + 1, command.end());
    for (const std::string& argument : FlowList(ManifestValue(manifest, "args"))) arguments.push_back(argument);
    std::regex files = FilePattern(ManifestValue(manifest, "files"));

    TTempTree tree;
    tree.Sized("music/Tune.pt3", 100);
    tree.File("good.m3u", "music/Tune.pt3\n");
    tree.File("Lists/BAD.M3U", "../music/tune.pt3\n../music/gone.pt3\n");
    tree.File("bad.qpx", QpxHeader() + "\r\nmusic\\Tnue.pt3\r\nmusic\\Tune.pt3\r\n<\r\nLoop=x\r\n>\r\n");
    tree.File("notes.txt", "gone.pt3\n");       // no playlist: the pattern leaves it out
    tree.File("unstaged.m3u", "gone.pt3\n");    // not staged: not handed over
    tree.File("a dir/with space.qpx", "junk");  // a name with a space is one argument
    const std::string git =
        "cd '" + tree.Root + "' && git init -q . && git add good.m3u Lists notes.txt bad.qpx 'a dir'";
    ASSERT_EQ(std::system(git.c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + tree.Root + "' && git diff --cached --name-only > staged.txt").c_str()), 0);
    std::istringstream staged(ReadText(tree.Root + "/staged.txt"));
    for (std::string name; std::getline(staged, name);)
        if (std::regex_search(name, files)) arguments.push_back(name);

    TRun run = tree.Run(arguments);
    const std::string bad = TargetPath(tree.Root + "/Lists/BAD.M3U");
    const std::string qpx = TargetPath(tree.Root + "/bad.qpx");
    const std::string junk = TargetPath(tree.Root + "/a dir/with space.qpx");
    // In the order git names them, every error of each.
    EXPECT_EQ(run.Output, Lines({bad + ":2: File not found", junk + ":1: Not QPX-file", qpx + ":2: File not found",
                                 qpx + ":2: note: did you mean: music\\Tune.pt3", qpx + ":5: Unrecognized parameter"}));
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.Status, 5);  // the first error's

    // The CI annotations over the same form, warnings and notes included.
    TRun every = tree.Run({"/e", "/w", "/g", "/r", "--", "Lists/BAD.M3U", "bad.qpx"});
    std::vector<TMatch> matches =
        Annotations(ReadText(std::string(QPXLINT_SOURCE_DIR) + "/.github/qpxlint-matcher.json"), every.Output);
    std::vector<std::string> seen;
    for (const TMatch& match : matches)
        seen.push_back(match.Owner + " " + match.File + " " + match.Line + " " + match.Message);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "qpxlint-warning " + bad + " 1 File found only when letter case is ignored",
                        "qpxlint-error " + bad + " 2 File not found",
                        "qpxlint-error " + qpx + " 2 File not found",
                        "qpxlint-note " + qpx + " 2 did you mean: music\\Tune.pt3",
                        "qpxlint-error " + qpx + " 5 Unrecognized parameter",
                    }))
        << every.Output;
}

}  // namespace
