// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The last-chance report, seen from outside: its exact form, the cut of a
// long message, no heap from raise to exit, its writes, the two checks'
// locations, and real refusals of the platform on the shipped program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "../support/check_locations.h"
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
        {.probe = "carriage_return", .report = "\nraised CONSTRAINT_ERROR : one\ntwo\n"},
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
    const run_result run = probe("heap_exhausted");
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

// The report goes out one character at a time with fputc on standard error,
// and only after the shut-down has ended the unfinished line.
TEST(Report, OfARefusalGoesOutCharacterByCharacterAfterTheShutDown) {
    run_result run;
    const std::vector<std::string> calls =
        calls_made(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=5"}}, run);
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[4], "fwrite stdout 1 11 [         37] refused");
    EXPECT_EQ(calls[5], "fputc stdout [\\n] ok");
    std::vector<std::string> expected(calls.begin(), calls.begin() + 6);
    for (const char c : run.err)
        expected.push_back(
            std::string("fputc stderr [").append(c == '\n' ? "\\n" : std::string(1, c)).append("] ok"));
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(run.err, "\nraised QUABEL.TEXT_FILES.DEVICE_ERROR : " + whole_write_location() + "\n");
}

// The two checks' locations, as the program gives them: each of the form
// file:line, naming a line that raises the failure, and not the same.
TEST(Report, LocationsNameTwoDifferentChecks) {
    const std::string& whole = whole_write_location();
    const std::string& line_end = line_end_location();
    const std::regex form("[a-z_]+\\.cpp:[0-9]+");
    EXPECT_TRUE(std::regex_match(whole, form)) << whole;
    EXPECT_TRUE(std::regex_match(line_end, form)) << line_end;
    EXPECT_NE(whole, line_end);

    // Each names a line of a source file of the frame that raises the failure.
    for (const std::string& location : {whole, line_end}) {
        const auto colon = location.find(':');
        std::ifstream source(std::string(QUABEL_SOURCE_DIR) + "/src/frame/" + location.substr(0, colon));
        ASSERT_TRUE(source.good()) << location;
        std::string line;
        for (int n = std::stoi(location.substr(colon + 1)); n > 0; --n)
            std::getline(source, line);
        EXPECT_NE(line.find("raise_failure"), std::string::npos) << location << ": " << line;
    }
}

}  // namespace
