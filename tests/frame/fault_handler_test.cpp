// The fault handler: processor faults in a stand-in main procedure, each
// after part of a line, turned into the one report and exit status 1.
#include <gtest/gtest.h>

#include "../support/run.h"

namespace {

TEST(FaultHandler, FaultsBecomeReportedFailures) {
    const struct {
        const char* fault;
        const char* report;
    } cases[] = {
        {"divide", "\nraised CONSTRAINT_ERROR : divide by zero\n"},
        {"null", "\nraised STORAGE_ERROR : memory access fault\n"},
        {"recurse", "\nraised STORAGE_ERROR : stack overflow\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const run_result run =
            run_program(FAULT_PROBE_EXE, {.env = {std::string("QUABEL_PROBE=") + c.fault}});
        EXPECT_EQ(run.out, "partial\n");
        EXPECT_EQ(run.err, c.report);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
    }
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
