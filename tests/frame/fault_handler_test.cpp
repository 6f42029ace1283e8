// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler: processor faults in a stand-in main procedure, each
// after part of a line, turned into the one report and exit status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "frame/main_stack.h"

#include "../support/report_form.h"
#include "../support/run.h"
#include "fixture_texts.h"
#include "processor_quirks.h"

namespace {

// AddressSanitizer announces, once, that it does not follow the switch to
// the handler's alternate stack, and, on a stack without a size limit, that
// it ignores the stack's bounds; those lines are the sanitizer's, not the
// program's, and only a sanitized build has them.
std::string without_sanitizer_notice(const std::string& err) {
#ifdef QUABEL_SANITIZED
    // Its lines: "==N==WARNING: ASan doesn't fully support
    // makecontext/swapcontext ...", and "==N==WARNING: ASan is ignoring
    // requested __asan_handle_no_return ..." with the two lines after it.
    const auto sanitizers = [](const std::string& line) {
        const std::size_t warning = line.find("==WARNING: ASan ");
        return (line.starts_with("==") && warning != std::string::npos &&
                (line.find("ASan doesn't fully support makecontext/swapcontext", warning) !=
                     std::string::npos ||
                 line.find("ASan is ignoring requested __asan_handle_no_return", warning) !=
                     std::string::npos)) ||
               line == "False positive error reports may follow" || line.starts_with("For details see ");
    };
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string line = err.substr(at, end - at);
        if (!line.ends_with('\n') || !sanitizers(line.substr(0, line.size() - 1)))
            kept += line;
        at = end;
    }
    return kept;
#else
    return err;
#endif
}

// The report that the probe's case ends with, as the fixture gives it
// ("NAME : message", as it follows "raised "; "none" is no report).
std::string expected_report(const std::string& probe) {
    for (const expected_fault_report& row : expected_fault_reports)
        if (row.probe == probe) {
            const std::string report = row.report;
            const std::size_t colon = report.find(" : ");
            return report == "none" ? "" : report_of(report.substr(0, colon), report.substr(colon + 3));
        }
    ADD_FAILURE() << "no case " << probe << " in the fixture of fault reports";
    return "";
}

struct fault_row {
    const char* probe = nullptr;
    // Why the row cannot run here, or nothing; a row without it runs
    // everywhere.
    const char* (*cannot_run)() = nullptr;
    // The limit on the probe's stack, where the row sets one, and otherwise
    // the usual; and the row's name, where the probe alone does not tell the
    // rows apart.
    std::optional<rlim_t> stack_limit = std::nullopt;
    const char* name = nullptr;
    // A case whose report is right for this row too, where the system may
    // give either.
    const char* or_as = nullptr;
};

constexpr rlim_t mebibytes = rlim_t{1024} * 1024;

// The stack limit of a row that sets none: 8 MiB, the usual, whatever the
// caller's own. qemu-user gives a stack that grows up at least 80 MiB,
// whatever its limit, where the kernel applies the limit: there the rows
// run with a limit beyond that.
constexpr rlim_t beyond_an_emulators_upward_stack = 128 * mebibytes;

rlim_t usual_stack_limit() {
    return under_emulator() && stack_grows_up() ? beyond_an_emulators_upward_stack : 8 * mebibytes;
}

// An emulator does not raise the floating-point faults of the processor it
// emulates: neither qemu-user nor qemu-system, which runs a guest's kernel
// (x32's).
const char* needs_floating_point_traps() {
    if (quirks::floating_point_traps && !under_emulator() && !QUABEL_IN_GUEST)
        return nullptr;
    return "the probe traps floating-point faults only where it unmasks them, run by the processor itself";
}

// No processor built here has an integer-overflow fault, and only PA-RISC a
// conditional trap, so the probe sends the signal with their codes itself.
// An emulator may take a signal with a processor's code for a fault of its
// own (qemu 8 and later do, and stop); the handler's code is the same on
// every processor, and runs natively.
const char* needs_the_signal_delivered_as_sent() {
    return under_emulator()
               ? "under an emulator, a processor's fault code in a signal sent by the program is the "
                 "emulator's"
               : nullptr;
}

// qemu-user before 10 stops on some processors' division-by-zero and
// breakpoint traps; 10.0 delivers them as Linux does.
const char* needs_traps_delivered() {
    if (quirks::emulator_stops_on_traps_before_10 && under_emulator() && QUABEL_EMULATOR_VERSION < 10)
        return "qemu-user before 10 stops on this processor's division-by-zero and breakpoint traps";
    return nullptr;
}

const char* needs_a_trap_instruction() {
    if (quirks::no_trap_instruction)
        return "this processor has no trap instruction that a program can execute";
    if (quirks::emulator_breakpoint_is_a_system_call && under_emulator())
        return "qemu-user takes this processor's breakpoint trap for a system call";
    return needs_traps_delivered();
}

// Calls that store nothing else overflow a stack that register windows
// fill: Linux then ends the program with a SIGSEGV that names no address
// (SI_KERNEL), which the handler cannot place in the stack, and qemu-user
// saves no window as Linux does (7.2 ends the program with SIGILL, 10 never
// ends it).
const char* needs_frames_stored_by_the_program() {
    if (quirks::register_windows && under_emulator())
        return "qemu-user does not save register windows on the stack as Linux does";
    return nullptr;
}

// Under qemu-user the space below the guest's stack is the emulator's: it
// refuses the probe a page placed there (qemu 7 a 32-bit guest, qemu 10
// every guest). The handler's code is the same on every processor, and runs
// natively.
const char* needs_a_page_placed_below_the_stack() {
    return under_emulator() ? "qemu-user refuses a page at a fixed address below the guest's stack" : nullptr;
}

// The handler takes an illegal instruction with a sent signal's code for a
// sent signal, and leaves the process to it. The handler's code is the same
// on every processor, and runs natively.
const char* needs_the_kernels_code_for_an_illegal_instruction() {
    if (quirks::emulator_sends_the_illegal_instruction && under_emulator())
        return "qemu-user gives this processor's illegal instruction the code of a sent signal";
    return nullptr;
}

// qemu-user on a host of 4 KiB pages maps no file beyond its end for a
// processor whose pages are larger (alpha's and sparc64's 8 KiB): it refuses
// the mapping of an empty file, and backs the pages beyond a file's end with
// memory, which no bus error guards. The kernel itself does, and the probe
// maps a page of the system's size.
const char* needs_pages_of_the_hosts_size_under_an_emulator() {
    return under_emulator() && sysconf(_SC_PAGESIZE) > 4096
               ? "qemu-user maps no page beyond a file's end where the processor's pages are larger than "
                 "the host's"
               : nullptr;
}

// qemu-user gives its program no limit for one that the processor's signed
// word cannot hold (every limit near the address space's size), and would
// make the stack that large if it could.
const char* needs_a_limit_of_the_address_spaces_size() {
    return under_emulator() ? "qemu-user gives its program no stack limit for one of the address space's size"
                            : nullptr;
}

constexpr const char* calls_also_reported_as = quirks::register_windows ? "null" : nullptr;

class Faults : public testing::TestWithParam<fault_row> {};

TEST_P(Faults, BecomeAReportedFailure) {
    const fault_row& f = GetParam();
    if (const char* reason = f.cannot_run != nullptr ? f.cannot_run() : nullptr)
        GTEST_SKIP() << reason;
    const run_options options = {.env = {std::string("QUABEL_PROBE=") + f.probe},
                                 .stack_limit = f.stack_limit.value_or(usual_stack_limit())};
    if (const std::optional<std::string> reason = limits_out_of_reach(options))
        GTEST_SKIP() << *reason;
    const run_result run = run_program(FAULT_PROBE_EXE, options);
    EXPECT_EQ(run.out, "partial\n");
    const std::string err = without_sanitizer_notice(without_emulator_notices(run.err));
    EXPECT_EQ(err, f.or_as != nullptr && err == expected_report(f.or_as) ? err : expected_report(f.probe));
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 1);
}

const fault_row fault_rows[] = {
    {.probe = "integer_overflow", .cannot_run = needs_the_signal_delivered_as_sent},
    {.probe = "conditional_trap", .cannot_run = needs_the_signal_delivered_as_sent},
    {.probe = "float", .cannot_run = needs_floating_point_traps},
    {.probe = "null"},
    // A stack without a size limit: a fault far below it is still no stack
    // overflow.
    {.probe = "null", .stack_limit = RLIM_INFINITY, .name = "null_with_unlimited_stack"},
    // The largest finite limit, which spans the whole address space below the
    // stack: the null page is still no stack overflow.
    {.probe = "null",
     .cannot_run = needs_a_limit_of_the_address_spaces_size,
     .stack_limit = RLIM_INFINITY - 1,
     .name = "null_with_the_largest_finite_stack_limit"},
    {.probe = "recurse"},
    // The stack's own limit counts, not a usual size: this one is sixteen
    // times the usual.
    {.probe = "recurse", .stack_limit = 128 * mebibytes, .name = "recurse_on_a_128_MiB_stack"},
    // The fault comes below the stack pointer, where a call stores.
    {.probe = "calls", .cannot_run = needs_frames_stored_by_the_program, .or_as = calls_also_reported_as},
    // The fault comes inside a frame, far above the stack pointer.
    {.probe = "large_frames"},
    // The fault comes 64 KiB beyond the stack's size limit, where a frame
    // larger than that lands.
    {.probe = "beyond_stack_limit", .cannot_run = needs_a_page_placed_below_the_stack},
    // The fault comes 128 MiB from anything else: no stack overflow, on a
    // stack with a limit or without one.
    {.probe = "far_from_stack"},
    {.probe = "far_from_stack", .stack_limit = RLIM_INFINITY, .name = "far_from_stack_with_unlimited_stack"},
    {.probe = "bus", .cannot_run = needs_pages_of_the_hosts_size_under_an_emulator},
    {.probe = "illegal_instruction", .cannot_run = needs_the_kernels_code_for_an_illegal_instruction},
    {.probe = "trap_instruction", .cannot_run = needs_a_trap_instruction},
};

INSTANTIATE_TEST_SUITE_P(Each, Faults, testing::ValuesIn(fault_rows),
                         [](const testing::TestParamInfo<fault_row>& info) {
                             return std::string(info.param.name != nullptr ? info.param.name
                                                                           : info.param.probe);
                         });

// An integer division by zero traps on x86, s390x, m68k and SPARC, and the
// run-time library's division finds it on 32-bit Arm, which has no divide
// instruction, and on alpha; on PA-RISC the division routines check the
// divisor with a conditional trap. Where the compiler guards each division
// with a trap instruction, Linux delivers it as a division by zero (SIGFPE,
// FPE_INTDIV), but qemu-user (7.2 and 10 alike) as a plain trap, SIGTRAP.
// Where the processor finds no such fault, the quotient is some number, and
// the probe goes on to end its line: the processor's quirks say which.
TEST(FaultHandler, IntegerDivisionByZero) {
    if (const char* reason = needs_traps_delivered())
        GTEST_SKIP() << reason;
    const run_result run = run_program(FAULT_PROBE_EXE, {.env = {"QUABEL_PROBE=divide"}});
    EXPECT_EQ(run.out, "partial\n");
    EXPECT_EQ(run.signal, 0);
    const bool some_number = run.exit_code == 0 && run.err.empty();
    ASSERT_EQ(some_number, quirks::division_gives_a_number)
        << quirks::table << ": a division by zero on " << quirks::processor
        << (some_number ? " gives some number and no report: add it to the row division_gives_a_number"
                        : " is reported: take it out of the row division_gives_a_number")
        << " (status " << run.exit_code << ", standard error [" << run.err << "])";
    if (some_number)
        return;
    const bool as_a_trap = quirks::division_by_trap_instruction && under_emulator();
    EXPECT_EQ(without_emulator_notices(run.err), expected_report(as_a_trap ? "trap_instruction" : "divide"));
    EXPECT_EQ(run.exit_code, 1);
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
