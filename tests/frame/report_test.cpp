// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The last-chance report, seen from outside: its exact form, the cut of a
// long message, no heap from raise to exit, and its writes after the
// shut-down's.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/check_locations.h"
#include "../support/report_form.h"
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
        {.probe = "empty", .report = report_without_message("PROGRAM_ERROR")},
        {.probe = "carriage_return", .report = report_of("CONSTRAINT_ERROR", "one\ntwo")},
    };
    for (const size_t given : {1, 199, 200, 201, 250, 1000})
        rows.push_back({.probe = "length=" + std::to_string(given),
                        .report = report_of("CONSTRAINT_ERROR", letters(std::min<size_t>(given, 200)))});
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
    EXPECT_TRUE(is_report_with_location(run.err, "PROGRAM_ERROR")) << run.err;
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
    const run_result run = probe("heap_exhausted");
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.err, "{malloc}" + report_of("STORAGE_ERROR", "heap exhausted"));
    EXPECT_EQ(run.exit_code, 1);
}

// The report goes out one character at a time with fputc on standard error,
// and only after the shut-down has ended the unfinished line.
TEST(Report, OfARefusalGoesOutCharacterByCharacterAfterTheShutDown) {
    // The first integer field refused: its line is left unfinished.
    const std::size_t refused = first_write("fwrite", true);
    run_result run;
    const std::vector<std::string> calls = calls_to(
        calls_made(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=" + std::to_string(refused)}}, run),
        {"fwrite", "fputc"});
    std::vector<std::string> expected;
    for (std::size_t i = 0; i + 1 < refused; ++i)
        expected.push_back(logged_write(expected_writes[i], false));
    expected.push_back(logged_write(expected_writes[refused - 1], true));
    expected.push_back(logged_write("fputc", "stdout", "\n", false));
    for (const char c : run.err)
        expected.push_back(logged_write("fputc", "stderr", std::string(1, c), false));
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(run.err, report_of("QUABEL.TEXT_FILES.DEVICE_ERROR", whole_write_location()));
}

}  // namespace
