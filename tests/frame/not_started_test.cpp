// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// A program that the system cannot even load never runs: no output, no
// report, and no status of the program's. The runner tells its own failure
// to start the program (a limit refused, an exec that failed) from this:
// here the exec succeeded, and the system ended the program while it
// loaded it.
#include <gtest/gtest.h>

#include "../support/run.h"

namespace {

// Under 64 KiB of address space the system ends it while it sets it up.
TEST(NotStarted, UnderAMemoryLimitTooTightToLoadIt) {
    if (under_emulator())
        GTEST_SKIP() << "the emulator, not the program, is what the limit stops";
#ifdef QUABEL_SANITIZED
    GTEST_SKIP() << "a sanitizer's run-time reports the limit itself";
#endif
    const run_result run = run_program(QUABEL_EXE, {.err = sink::pipe, .address_space_limit = 64 * 1024});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("raised"), std::string::npos) << run.err;
    EXPECT_TRUE(run.signal != 0 || (run.exit_code != 0 && run.exit_code != 1))
        << "exit " << run.exit_code << ", signal " << run.signal;
}

}  // namespace
