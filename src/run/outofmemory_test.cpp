// A run that cannot get the memory it asks for ends as an output failure does: what it wrote
// is not lost, one line says why on the error stream, and the status is 217, never an abort.
// This test binary replaces the global allocation functions so that, while a test wants it,
// every request from a given size up fails as it would on a machine out of address space.
#include "run.h"

#include "../platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Requests of these sizes fail: from FailFromSize (0: none) up to, not including, FailUpTo.
size_t FailFromSize = 0;
size_t FailUpTo = SIZE_MAX;

void* Allocate(size_t size) {
    for (;;) {
        const bool fails = FailFromSize != 0 && size >= FailFromSize && size < FailUpTo;
        void* block = fails ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (block != nullptr) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

// The forms that give null rather than throw take the same memory, so that whichever form
// gives a block back frees it as it was taken (a temporary buffer of std::stable_sort is taken
// so and given back by the plain form).
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    const bool fails = FailFromSize != 0 && size >= FailFromSize && size < FailUpTo;
    return fails ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace {

TEST(RunOverFake, AnAllocationThatFailsEndsTheRunWithWhatWasWritten) {
    FakeReset();
    FakeSizedFile("/m/t.pt3", 10);
    FakeFile("/m/a.m3u", "t.pt3\n");
    // A folder whose listing needs a block of more than a megabyte, read after a.m3u's check.
    for (int i = 0; i < 100000; ++i) FakeFile("/m/z/a-long-name-" + std::to_string(i) + ".pt3", "");
    FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
    std::vector<std::string> arguments = {"/r", "/m"};
    FailFromSize = size_t{1} << 20;
    int status =
        FakeRun([](void* context) { return ::Run(*static_cast<std::vector<std::string>*>(context)); }, &arguments);
    FailFromSize = 0;
    EXPECT_EQ(FakeOutput(),
              "Playlist Files Checker\nSupported QPX (v1.0-1.6) and M3U (only filenames)\n\n"
              "Analizing /m/a.m3u...\nNo errors\n");
    EXPECT_EQ(FakeErrors(), "qpxlint: out of memory\n");
    EXPECT_EQ(status, 217);
}

// Workers are asked for on a system that starts no thread, while memory may be short besides:
// whatever the workers' state could not get, the run is the run without them, never an end
// for want of memory that run would not have met.
TEST(RunOverFake, WorkersThatCannotStartLeaveTheRunAsItIs) {
    // The requests that fail: none; a megabyte and more; those of a worker's buffers (32 KiB)
    // and of the workers' queue (8 to 16 KiB), which the run without workers does not make.
    struct TShortage {
        size_t From;
        size_t UpTo;
    };
    auto run = [](const std::vector<std::string>& arguments, TShortage shortage) {
        FakeReset();
        FakeSizedFile("/m/t.pt3", 10);
        FakeFile("/m/a.m3u", "t.pt3\n");
        FakeFile("/m/sub/b.m3u", "../t.pt3\nmissing.pt3\n");
        FakeSetClock(TNodeTime{FakeStartTime.Seconds + 60, 0});
        FailFromSize = shortage.From;
        FailUpTo = shortage.UpTo;
        std::vector<std::string> all = arguments;
        int status =
            FakeRun([](void* context) { return ::Run(*static_cast<std::vector<std::string>*>(context)); }, &all);
        FailFromSize = 0;
        FailUpTo = SIZE_MAX;
        return std::make_pair(status, FakeOutput() + "|" + FakeErrors());
    };
    const TShortage shortages[] = {{0, SIZE_MAX},
                                   {size_t{1} << 20, SIZE_MAX},
                                   {size_t{1} << 15, size_t{1} << 16},
                                   {size_t{1} << 13, size_t{1} << 14}};
    for (const TShortage& shortage : shortages) {
        SCOPED_TRACE(shortage.From);
        const auto alone = run({"--jobs=1", "/r", "/a", "/m"}, shortage);
        EXPECT_EQ(alone.first, 5);
        EXPECT_NE(alone.second.find("/m/sub/b.m3u"), std::string::npos);
        EXPECT_EQ(run({"--jobs=64", "/r", "/a", "/m"}, shortage), alone);
    }
}

}  // namespace
