// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The last-chance report, seen from outside: its exact form, the cut of a
// long message, no heap from raise to exit, and real refusals of the
// platform on the shipped program.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "../support/run.h"

namespace {

run_result probe(const std::string& which) {
    return run_program(REPORT_PROBE_EXE, {.env = {"QUABEL_PROBE=" + which}});
}

std::string letters(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + (i % 26));
    return text;
}

// The report's form: no colon after an empty message, carriage returns
// skipped, a message cut to 200 characters. The probe's line is ended first.
TEST(Report, Form) {
    struct row {
        std::string probe;
        std::string report;
    };
    std::vector<row> rows = {
        {.probe = "empty", .report = "\nraised PROGRAM_ERROR\n"},
        {.probe = "carriage-return", .report = "\nraised CONSTRAINT_ERROR : one\ntwo\n"},
    };
    for (const size_t given : {1, 199, 200, 201, 250, 1000})
        rows.push_back(
            {.probe = "length=" + std::to_string(given),
             .report = "\nraised CONSTRAINT_ERROR : " + letters(std::min<size_t>(given, 200)) + "\n"});
    for (const row& r : rows) {
        SCOPED_TRACE(r.probe);
        const run_result run = probe(r.probe);
        EXPECT_EQ(run.out, "partial\n");
        EXPECT_EQ(run.err, r.report);
        EXPECT_EQ(run.exit_code, 1);
    }
}

// The shut-down's failure replaces the one being reported, and nothing of
// the replaced message survives behind the new, shorter one.
TEST(Report, ReplacingFailureCarriesOnlyItsOwnMessage) {
    const run_result run = probe("replaced");
    EXPECT_EQ(run.out, "partial");
    EXPECT_TRUE(std::regex_match(run.err, std::regex("\nraised PROGRAM_ERROR : text_file\\.cpp:[0-9]+\n")))
        << run.err;
    EXPECT_EQ(run.exit_code, 1);
}

// The probe's heap refuses everything once exhausted and marks each request
// on standard error: the single mark is the cell creation that found the heap
// exhausted; raising, the shut-down, the report and exit ask for nothing.
TEST(Report, HeapExhaustedReportNeedsNoHeap) {
#ifdef QUABEL_SANITIZED
    GTEST_SKIP() << "the probe replaces the process's heap, which a sanitizer owns";
#endif
#ifdef QUABEL_COVERAGE
    GTEST_SKIP() << "the coverage run-time takes heap as the process ends, to write its profile";
#endif
    const run_result run = probe("heap-exhausted");
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.err, "{malloc}\nraised STORAGE_ERROR : heap exhausted\n");
    EXPECT_EQ(run.exit_code, 1);
}

// Standard output refused by the platform in each way it can be, on the
// shipped program; the report goes to standard error, or is lost with it,
// and the status is 1 all the same, never a signal's.
TEST(Report, PlatformRefusalsOfStandardOutput) {
    const std::regex device_error_report(
        "\nraised QUABEL\\.TEXT_FILES\\.DEVICE_ERROR : text_file\\.cpp:[0-9]+\n");
    for (const sink out : {sink::full_device, sink::closed, sink::pipe_without_reader}) {
        for (const sink err : {sink::capture, sink::closed, sink::full_device}) {
            SCOPED_TRACE("standard output " + std::to_string(static_cast<int>(out)) + ", standard error " +
                         std::to_string(static_cast<int>(err)));
            const run_result run = run_program(QUABEL_EXE, {.out = out, .err = err});
            if (err == sink::capture) {
                EXPECT_TRUE(std::regex_match(run.err, device_error_report)) << run.err;
            }
            EXPECT_EQ(run.signal, 0) << "ended by a signal, not by the report";
            EXPECT_EQ(run.exit_code, 1);
        }
    }
}

}  // namespace
