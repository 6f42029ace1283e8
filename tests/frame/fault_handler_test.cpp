// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler: processor faults in a stand-in main procedure, each
// after part of a line, turned into the one report and exit status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "../support/run.h"

namespace {

// AddressSanitizer announces, once, that it does not follow the probe's
// switch to a stack of its own; that line is the sanitizer's, not the
// program's, and only a sanitized build has it.
std::string without_sanitizer_notice(const std::string& err) {
#ifdef QUABEL_SANITIZED
    const std::regex notice("==[0-9]+==WARNING: ASan doesn't fully support makecontext/swapcontext[^\n]*\n");
    return std::regex_replace(err, notice, "", std::regex_constants::format_first_only);
#else
    return err;
#endif
}

TEST(FaultHandler, FaultsBecomeReportedFailures) {
    const struct {
        const char* fault;
        const char* report;
    } cases[] = {
        {"overflow", "\nraised CONSTRAINT_ERROR : arithmetic overflow\n"},
        {"float", "\nraised CONSTRAINT_ERROR : arithmetic fault\n"},
        {"null", "\nraised STORAGE_ERROR : memory access fault\n"},
        {"recurse", "\nraised STORAGE_ERROR : stack overflow\n"},
        // The fault comes below the stack pointer, where a call stores.
        {"calls", "\nraised STORAGE_ERROR : stack overflow\n"},
        // The fault comes 16 KiB above the stack pointer, not at it.
        {"large-frames", "\nraised STORAGE_ERROR : stack overflow\n"},
        {"bus", "\nraised STORAGE_ERROR : bus error\n"},
        {"trap", "\nraised PROGRAM_ERROR : illegal instruction\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const run_result run =
            run_program(FAULT_PROBE_EXE, {.env = {std::string("QUABEL_PROBE=") + c.fault}});
        EXPECT_EQ(run.out, "partial\n");
        EXPECT_EQ(without_sanitizer_notice(run.err), c.report);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
    }
}

// An integer division by zero traps on x86; on aarch64 it does not: the
// quotient is 0 and the probe goes on to end its line, with no fault.
TEST(FaultHandler, IntegerDivisionByZero) {
    const run_result run = run_program(FAULT_PROBE_EXE, {.env = {"QUABEL_PROBE=divide"}});
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.signal, 0);
#ifdef __aarch64__
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
#else
    EXPECT_EQ(run.err, "\nraised CONSTRAINT_ERROR : divide by zero\n");
    EXPECT_EQ(run.exit_code, 1);
#endif
}

// Standard output is unbuffered: the unfinished line is on it as soon as
// the write returns, even if the process is then killed outright.
TEST(FaultHandler, UnfinishedLineIsOutBeforeAKill) {
    const run_result run = run_program(FAULT_PROBE_EXE, {.env = {"QUABEL_PROBE=killed"}});
    EXPECT_EQ(run.out, "partial");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.signal, SIGKILL);
}

// Without a fault the main procedure returns with its line unfinished, and
// main's shut-down ends it.
TEST(FaultHandler, NoFaultNoReport) {
    const run_result run = run_program(FAULT_PROBE_EXE);
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
