// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The normal run of the built program: its exact bytes, its calls on standard
// output, and its indifference to arguments, environment and standard input.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/run.h"
#include "expected_output.h"

namespace {

// The sanitizers' settings and the coverage profile's name, the only
// environment that a sanitized or measured build needs; nothing in any other.
std::vector<std::string> build_environment() {
    std::vector<std::string> env;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LLVM_PROFILE_FILE"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    return env;
}

TEST(NormalRun, WritesTheSixLinesAndNothingElse) {
    const run_result run = run_program(QUABEL_EXE);
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

// The seamed build logs every fwrite and fputc call the program makes.
TEST(NormalRun, OnePlatformCallPerOutputOperation) {
    run_result run;
    EXPECT_EQ(calls_to(calls_made(QUABEL_SEAMED_EXE, {}, run), {"fwrite", "fputc"}), logged_writes());
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.exit_code, 0);
}

TEST(NormalRun, ArgumentsEnvironmentAndInputChangeNothing) {
    const run_options cases[] = {
        {.args = {"--help", "-", "", "a b", "\xff\xfe", "-n", "99"}},
        {.env = build_environment(), .inherit_env = false, .input = std::nullopt},
        {.env = {"LANG=tr_TR.UTF-8", "LC_ALL=C", "COLUMNS=3", "POSIXLY_CORRECT=1", "QUABEL_SEAM_FAIL_WRITE=1",
                 "QUABEL_PROBE=divide"}},
        {.args = {"/dev/full"}, .input = std::string("37\n27\n4\n")},
    };
    for (const run_options& options : cases) {
        const run_result run = run_program(QUABEL_EXE, options);
        EXPECT_EQ(run.out, expected_output);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 0);
    }
}

}  // namespace
