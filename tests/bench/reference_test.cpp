// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The benchmark's C reference, which the benchmark measures quabel against:
// it does the same job through the same calls on standard output.
#include <gtest/gtest.h>

#include "../demo/expected_output.h"
#include "../support/run.h"

namespace {

TEST(BenchmarkReference, SameBytesThroughTheSameCalls) {
    const run_result plain = run_program(QUABEL_REFERENCE_EXE);
    EXPECT_EQ(plain.out, expected_output);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.exit_code, 0);
    run_result run;
    EXPECT_EQ(calls_to(calls_made(QUABEL_REFERENCE_SEAMED_EXE, {}, run), {"fwrite", "fputc"}),
              logged_writes());
}

}  // namespace
