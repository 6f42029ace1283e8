// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The start-up, refused by the platform call by call through the seamed
// build: nothing is written to standard output, and the report names what
// could not be set up.
#include <gtest/gtest.h>

#include "../support/run.h"

namespace {

TEST(StartUpRefused, EachCallOfTheStartUp) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {.call = "setvbuf:1", .message = "standard streams cannot be unbuffered"},
        {.call = "setvbuf:2", .message = "standard streams cannot be unbuffered"},
        {.call = "sigaltstack:1", .message = "fault handler stack refused"},
        {.call = "sigaction:1", .message = "fault handler refused"},
        {.call = "sigaction:5", .message = "fault handler refused"},
        {.call = "sigaction:6", .message = "write signals cannot be ignored"},
        {.call = "sigaction:7", .message = "write signals cannot be ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const run_result run =
            run_program(QUABEL_SEAMED_EXE, {.env = {std::string("QUABEL_SEAM_FAIL_SETUP=") + c.call}});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("\nraised PROGRAM_ERROR : ") + c.message + "\n");
        EXPECT_EQ(run.exit_code, 1);
    }
}

}  // namespace
