// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The last-chance report, seen from outside: its exact form, the cut of a
// long message, no heap from raise to exit, and real refusals of the
// platform on the shipped program.
#include <gtest/gtest.h>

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

TEST(Report, EmptyMessageHasNoColon) {
    const run_result run = probe("empty");
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.err, "\nraised PROGRAM_ERROR\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Report, CarriageReturnsAreSkipped) {
    const run_result run = probe("carriage-return");
    EXPECT_EQ(run.err, "\nraised CONSTRAINT_ERROR : one\ntwo\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST(Report, MessageIsCutToTwoHundredCharacters) {
    const struct {
        size_t given, reported;
    } cases[] = {{.given = 1, .reported = 1},     {.given = 199, .reported = 199},
                 {.given = 200, .reported = 200}, {.given = 201, .reported = 200},
                 {.given = 250, .reported = 200}, {.given = 1000, .reported = 200}};
    for (const auto& c : cases) {
        const run_result run = probe("length=" + std::to_string(c.given));
        EXPECT_EQ(run.err, "\nraised CONSTRAINT_ERROR : " + letters(c.reported) + "\n") << c.given;
        EXPECT_EQ(run.out, "partial\n");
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
    const run_result run = probe("heap-exhausted");
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.err, "{malloc}\nraised STORAGE_ERROR : heap exhausted\n");
    EXPECT_EQ(run.exit_code, 1);
}

const std::regex device_error_report(
    "\nraised QUABEL\\.TEXT_FILES\\.DEVICE_ERROR : text_file\\.cpp:[0-9]+\n");

TEST(Report, PlatformRefusalsOfStandardOutput) {
    for (const sink out : {sink::full_device, sink::closed, sink::pipe_without_reader}) {
        SCOPED_TRACE(static_cast<int>(out));
        const run_result run = run_program(QUABEL_EXE, {.out = out});
        EXPECT_TRUE(std::regex_match(run.err, device_error_report)) << run.err;
        EXPECT_EQ(run.signal, 0) << "ended by a signal, not by the report";
        EXPECT_EQ(run.exit_code, 1);
    }
}

TEST(Report, LostWhenStandardErrorIsClosedAndStatusIsStillOne) {
    for (const sink out : {sink::full_device, sink::closed, sink::pipe_without_reader}) {
        const run_result run = run_program(QUABEL_EXE, {.out = out, .err = sink::closed});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
    }
    const run_result refused = run_program(QUABEL_EXE, {.out = sink::full_device, .err = sink::full_device});
    EXPECT_EQ(refused.exit_code, 1);
}

}  // namespace
