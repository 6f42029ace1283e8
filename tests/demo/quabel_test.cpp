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

// The calls a normal run is to make on standard output, as the seam logs them.
std::vector<std::string> expected_calls() {
    std::vector<std::string> expected;
    for (const expected_write& w : expected_writes) {
        const std::string shown = escaped(w.bytes);
        if (std::string(w.function) == "fputc")
            expected.push_back("fputc stdout [" + shown + "] ok");
        else
            expected.push_back("fwrite stdout 1 " + std::to_string(w.bytes.size()) + " [" + shown + "] ok");
    }
    return expected;
}

// The seamed build logs every fwrite and fputc call the program makes.
TEST(NormalRun, OnePlatformCallPerOutputOperation) {
    run_result run;
    EXPECT_EQ(calls_made(QUABEL_SEAMED_EXE, {}, run), expected_calls());
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.exit_code, 0);
}

#ifdef QUABEL_REFERENCE_EXE
// The benchmark's C reference does the same job through the same calls.
TEST(BenchmarkReference, SameBytesThroughTheSameCalls) {
    const run_result plain = run_program(QUABEL_REFERENCE_EXE);
    EXPECT_EQ(plain.out, expected_output);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.exit_code, 0);
    run_result run;
    EXPECT_EQ(calls_made(QUABEL_REFERENCE_SEAMED_EXE, {}, run), expected_calls());
}
#endif

// A program that the system cannot even load never runs: no output, no
// report, and no status of the program's. Under 64 KiB of address space the
// system ends it while it sets it up.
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
