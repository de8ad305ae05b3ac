// The command line, the target test and the folder walk.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

std::string Usage() {
    return Lines({"  Usage:", " qpxlint [/r] [foldername]", "  or", " qpxlint [/r] [filename]", "",
                  "/r - recurse subfolders", "Wildcards are allowed in names."});
}

const char NoErrors[] = "No errors";

TEST(CommandLine, WrongArgumentsShowTheUsage) {
    TTempTree tree;
    const std::vector<std::vector<std::string>> cases = {
        {},                    // none
        {"a", "b"},            // two, the first not the switch
        {"/r", "a", "b"},      // three
        {"/x", "."},           // an unknown switch
    };
    for (const auto& arguments : cases) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + Usage()) << arguments.size() << " arguments";
        EXPECT_EQ(run.Status, 1);
    }
}

TEST(CommandLine, MissingTargetGivesTheSystemText) {
    TTempTree tree;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"nothere"}, {"/r"}, {"-R", "nothere"}, {""}}) {
        TRun run = tree.Run(arguments);
        EXPECT_EQ(run.Output, Banner() + "No such file or directory\n" + Lines({""})) << arguments[0];
        EXPECT_EQ(run.Status, 1);
    }
}

}  // namespace
