// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The process runner's own test: it reads a child's two pipes together, so
// that no order of the child's writes, nor their size, can make it wait for
// ever on one pipe while the child waits on the other; and a program that
// it cannot start is its own failure, not a status of the program's, and
// leaves none of the runner's files behind.
#include <gtest/gtest.h>

#include "run.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

TEST(ProcessRunner, ReadsBothPipesTogether) {
    // Well past a pipe's capacity (64 KiB on Linux), in each order.
    const struct {
        std::vector<std::string> writes;
        size_t out = 0;
        size_t err = 0;
    } cases[] = {
        {.writes = {"err", "300000", "out", "10"}, .out = 10, .err = 300000},
        {.writes = {"out", "300000", "err", "10"}, .out = 300000, .err = 10},
        {.writes = {"err", "100000", "out", "100000", "err", "100000"}, .out = 100000, .err = 200000},
    };
    for (const auto& c : cases) {
        const run_result run =
            run_program(FLOOD_PROBE_EXE, {.args = c.writes, .out = sink::pipe, .err = sink::pipe});
        EXPECT_EQ(run.out, std::string(c.out, 'o'));
        EXPECT_EQ(run.err, std::string(c.err, 'e'));
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(ProcessRunner, FailsWhereItCannotStartTheProgram) {
    if (under_emulator())
        GTEST_SKIP() << "the emulator starts, and it is what does not find the program";
    const std::string missing = std::string(FLOOD_PROBE_EXE) + ".moved-away";
    // Its files (standard input, a captured output) in a folder of this
    // test's own, which the failed run must leave empty.
    char folder[] = "/tmp/quabel-runner-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* const kept = std::getenv("TMPDIR");
    const std::string before = kept != nullptr ? kept : "";
    ASSERT_EQ(setenv("TMPDIR", folder, 1), 0);
    try {
        (void)run_program(missing, {.out = sink::capture, .err = sink::pipe});
        ADD_FAILURE() << "a run of " << missing << " that is not there came back";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("exec: "), std::string::npos) << e.what();
    }
    if (kept != nullptr)
        (void)setenv("TMPDIR", before.c_str(), 1);
    else
        (void)unsetenv("TMPDIR");
    EXPECT_EQ(rmdir(folder), 0) << folder
                                << " is left with the runner's files in it: " << std::strerror(errno);
}

}  // namespace
