// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The start-up: refused by the platform call by call through the seamed
// build, each call in turn until the run completes, nothing is written to
// standard output and the report names what could not be set up; and once
// it is done, standard output is unbuffered.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>

#include "../demo/expected_output.h"
#include "../support/report_form.h"
#include "../support/run.h"

namespace {

// The message that a refused start-up call of each kind ends the run with,
// in a report of PROGRAM_ERROR: a kind is the call's function and the last
// word of what it sets, as the seam logs it ("sigaction 13 ignore refused"
// is of the kind "sigaction ignore", "setvbuf stdout refused" of the kind
// "setvbuf stdout").
const struct {
    const char* kind;
    const char* message;
} start_up_failures[] = {
    {.kind = "setvbuf stdout", .message = "standard streams cannot be unbuffered"},
    {.kind = "setvbuf stderr", .message = "standard streams cannot be unbuffered"},
    {.kind = "sigaltstack set", .message = "fault handler stack refused"},
    {.kind = "sigaction handler", .message = "fault handler refused"},
    {.kind = "sigaction ignore", .message = "write signals cannot be ignored"},
};

std::string kind_of(const std::string& call) {
    const std::string detail = call.substr(0, call.rfind(' '));
    return call.substr(0, call.find(' ')) + detail.substr(detail.rfind(' '));
}

std::string report_for(const std::string& kind) {
    for (const auto& row : start_up_failures)
        if (kind == row.kind)
            return report_of("PROGRAM_ERROR", row.message);
    ADD_FAILURE() << "no report for a refused call of the kind " << kind;
    return "";
}

TEST(StartUpRefused, EachCallInTurnUntilTheRunCompletes) {
    std::set<std::string> refused_kinds;
    for (int n = 1;; ++n) {
        run_result run;
        const std::vector<std::string> calls =
            calls_made(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_SETUP=" + std::to_string(n)}}, run);
        const auto refused =
            std::ranges::find_if(calls, [](const std::string& c) { return c.ends_with(" refused"); });
        if (refused == calls.end()) {
            // Every start-up call has been refused in turn.
            EXPECT_EQ(run.out, expected_output);
            EXPECT_EQ(run.exit_code, 0);
            break;
        }
        SCOPED_TRACE("start-up call " + std::to_string(n) + ": " + *refused);
        refused_kinds.insert(kind_of(*refused));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, report_for(kind_of(*refused)));
        EXPECT_EQ(run.exit_code, 1);
        ASSERT_LT(n, 100) << "the start-up never ends";
    }
    for (const auto& row : start_up_failures)
        EXPECT_TRUE(refused_kinds.contains(row.kind))
            << "no start-up call of the kind " << row.kind << " was refused";
}

// Standard output is unbuffered: the unfinished line is on it as soon as
// the write returns, even if the process is then killed outright.
TEST(StartUp, UnbufferedOutputIsOutBeforeAKill) {
    const run_result run = run_program(FAULT_PROBE_EXE, {.env = {"QUABEL_PROBE=killed"}});
    EXPECT_EQ(run.out, "partial");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.signal, SIGKILL);
}

}  // namespace
