// For the tests that run the whole program over the platform in memory.
#pragma once

#include "../platform/memory.h"
#include "run.h"

#include <string>
#include <vector>

struct TFakeResult {
    std::string Output;
    std::string Errors;
    int Status;
};

// Runs the program with `arguments` over the fake platform as it is set up now.
inline TFakeResult RunFake(std::vector<std::string> arguments) {
    int status =
        FakeRun([](void* context) { return Run(*static_cast<std::vector<std::string>*>(context)); }, &arguments);
    return TFakeResult{FakeOutput(), FakeErrors(), status};
}
